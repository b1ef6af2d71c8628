/*
 * Tests how two spectra are accumulated into one: the intensities, the combined parameters, the
 * stop code, the calibration and the error results. The fixture samples simple functions through
 * the raw-data service, wraps the samples as spectra with a shot count and a calibration, and
 * passes pairs of them to AccumulateSpectrum. Results are read back as doubles through a fresh
 * access. The test raw-data service counts calls and open accesses and can be told to fail, and
 * the tests use that shared state to check that accesses are ended after success and failure
 * alike.
 */
#include "NQSpl/CNQSpecAccum.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "NQSpl/tests/rawdata/TestRawData.h"
#include "calibration_mgmt/INQCalibration.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Vec;

namespace {

// Keeps one open raw-data service for building inputs and one accumulator under test. The base
// SetUp has to run first, because it registers the servers that the creation by ProgID looks up.
class SpecAccum : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    TestRawDataReset();
    ASSERT_EQ(service_.Open(), S_OK);
    accum_ = Create<INQSpecAccum>("NQSPL.NQSpecAccum.2");
    ASSERT_TRUE(accum_);
  }
  void TearDown() override {
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);  // every access opened was ended
    SplServerFixture::TearDown();
  }

  // Samples value(i) on the grid start + i * increment.
  ComPtr<INQRawData> Samples(LONG type, LONG count, double start, double increment,
                             const std::function<double(LONG)>& value) {
    ComPtr<INQRawData> data;
    nqspl::RawDataAccess access(service_);
    EXPECT_EQ(access.Create(type, count, start, increment, &data), S_OK);
    for (LONG i = 0; i < count; ++i) {
      // The function works in double and the casts below narrow its result. For the two integer
      // types they drop the fraction, so the tests pass functions with whole values there.
      const double v = value(i);
      switch (type) {
        case NQRawDataUShort:
          access.SamplesAs<uint16_t>()[i] = static_cast<uint16_t>(v);
          break;
        case NQRawDataLong:
          access.SamplesAs<int32_t>()[i] = static_cast<int32_t>(v);
          break;
        case NQRawDataFloat:
          access.SamplesAs<float>()[i] = static_cast<float>(v);
          break;
        default:
          access.SamplesAs<double>()[i] = v;
      }
    }
    // Ended by hand rather than at the end of the scope, so that the result can be checked and the
    // samples are finished before a spectrum is made from them.
    EXPECT_EQ(access.Unlock(), S_OK);
    return data;
  }
  // An equation-10 calibration whose time offset is c0.
  static ComPtr<INQCalibration> Calibration(double c0) {
    auto set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-4021"));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", Vec({c0, 1.1e-6, 2e-5}));
    auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
    EXPECT_EQ(cal->SetParams(set.Get(), nullptr), S_OK);
    return cal;
  }
  // The info set starts with SPCTotalShots alone, which lets a test predict the exact number of
  // parameters in a result. Zero and negative shot counts are accepted here, since the refusal
  // cases need spectra that carry them.
  ComPtr<INQSpectrum> Spectrum(ComPtr<INQRawData> y, LONG shots, double c0 = 45.0) {
    auto info = NewSet();
    Put(info.Get(), "SPCTotalShots", Variant(int32_t(shots)));
    auto cal = Calibration(c0);
    ComPtr<INQSpectrum> spectrum;
    EXPECT_EQ(service_.CreateSpectrum(info.Get(), y.Get(), cal.Get(), &spectrum), S_OK);
    return spectrum;
  }
  // The set returned is the spectrum's live one, not a copy. A Put or DeleteParameter through it
  // changes what a later AccumulateSpectrum sees, and several tests prepare their inputs that way.
  static ComPtr<INQParameterSet> Info(INQSpectrum* s) {
    ComPtr<INQParameterSet> info;
    EXPECT_EQ(s->GetInfo(&info), S_OK);
    return info;
  }
  // Being static, it opens a service of its own instead of using service_. The access is not
  // unlocked by hand; it ends with its scope, which the open-access count in TearDown confirms.
  // Widening to double is exact for all four sample types, so small whole values can be compared
  // with EXPECT_EQ.
  static std::vector<double> Read(INQSpectrum* s, LONG* type = nullptr, double* start = nullptr) {
    ComPtr<INQRawData> y;
    EXPECT_EQ(s->GetYData(&y), S_OK);
    nqspl::RawDataService service;
    EXPECT_EQ(service.Open(), S_OK);
    nqspl::RawDataAccess access(service);
    EXPECT_EQ(access.Lock(y.Get()), S_OK);
    if (type) *type = access.Type();
    if (start) *start = access.Start();
    std::vector<double> out(static_cast<size_t>(access.Count()));
    for (size_t i = 0; i < out.size(); ++i) {
      // Decodes by the type the data reports, not by one the caller expects, so a result stored in
      // the wrong type still reads correctly and shows up through the type output.
      switch (access.Type()) {
        case NQRawDataUShort:
          out[i] = access.SamplesAs<uint16_t>()[i];
          break;
        case NQRawDataLong:
          out[i] = access.SamplesAs<int32_t>()[i];
          break;
        case NQRawDataFloat:
          out[i] = access.SamplesAs<float>()[i];
          break;
        default:
          out[i] = access.SamplesAs<double>()[i];
      }
    }
    return out;
  }
  // A missing name gives false rather than a test failure, so the caller can add its own message.
  // The set may come from a temporary ComPtr, which lives until the end of the calling expression.
  static bool Value(INQParameterSet* set, const char* name, Variant* v) {
    Bstr n(name);
    return SUCCEEDED(set->get_Value(&n, v));
  }

  nqspl::RawDataService service_;
  ComPtr<INQSpecAccum> accum_;
};

// The two ramps differ in base and slope, so a point taken from the wrong spectrum or one step off
// changes the sum. At index 10 they give 110 and 1020.
double First(LONG i) { return 100.0 + i; }
double Second(LONG i) { return 1000.0 + 2.0 * i; }

}  // namespace

// With 300 and 100 shots the weights are 0.75 and 0.25, so point 0 of the first case is 0.75 * 100
// + 0.25 * 1000 = 325. A point covered by one spectrum keeps that spectrum's weight and is not
// scaled up to 1.
TEST_F(SpecAccum, IntensitiesAreTheShotWeightedMeanOverTheUnionOfTheRanges) {
  // Start differences become whole steps of 0.5. A start of 5.0 puts the second spectrum 10 points
  // in, giving 1010 points. At -1.35 the first spectrum lies 2.7 steps in and lands on point 2;
  // the result has 1003 points, and neither spectrum reaches the last. At 600.0 the second begins
  // at point 1200, which leaves points 1000 to 1199 as the gap.
  const struct {
    double s2;
    LONG count;
    LONG shift1, shift2;  // where each spectrum's point 0 lands in the result
  } cases[] = {{0.0, 1000, 0, 0}, {5.0, 1010, 0, 10}, {-1.35, 1003, 2, 0}, {600.0, 2200, 0, 1200}};
  for (const auto& c : cases) {
    auto a = Spectrum(Samples(NQRawDataDouble, 1000, 0.0, 0.5, First), 300);
    auto b = Spectrum(Samples(NQRawDataDouble, 1000, c.s2, 0.5, Second), 100);
    ComPtr<INQSpectrum> r;
    ASSERT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), S_OK) << c.s2;
    // Set to a value that no case expects, so a start that was never read cannot pass.
    double start = 1;
    const auto y = Read(r.Get(), nullptr, &start);
    // The result begins at exactly the lower start, -1.35 included, although the points of the
    // other spectrum are moved onto whole steps.
    EXPECT_EQ(start, std::min(0.0, c.s2));
    ASSERT_EQ(y.size(), static_cast<size_t>(c.count)) << c.s2;
    for (LONG i = 0; i < c.count; ++i) {
      double expect = 0;  // the gap between ranges that do not meet stays 0
      if (i >= c.shift1 && i - c.shift1 < 1000) expect += 0.75 * First(i - c.shift1);
      if (i >= c.shift2 && i - c.shift2 < 1000) expect += 0.25 * Second(i - c.shift2);
      ASSERT_DOUBLE_EQ(y[i], expect) << c.s2 << " at " << i;
    }
    Variant shots;
    ASSERT_TRUE(Value(Info(r.Get()).Get(), "SPCTotalShots", &shots));
    EXPECT_EQ(shots.vt, VT_I4);
    EXPECT_EQ(shots.lVal, 400);
  }
}

// The second spectrum starts one step after the first, so the three result points are first only,
// both, and second only. With 7 of 14 shots each, both weights are 0.5: 101 gives 50.5, 2 gives 1,
// and the overlap gives 51.5 where the type can hold a fraction.
TEST_F(SpecAccum, SampleTypesStoreAsTheirTypeAfterEachPass) {
  // Equal shots: 101 alone is stored as 50; in the overlap the truncated first half is added to.
  const struct {
    LONG type;
    double alone, overlap;
  } cases[] = {{NQRawDataUShort, 50, 50 + 1},
               {NQRawDataLong, 50, 50 + 1},
               {NQRawDataFloat, 50.5, 51.5},
               {NQRawDataDouble, 50.5, 51.5}};
  for (const auto& c : cases) {
    auto a = Spectrum(Samples(c.type, 2, 0.0, 1.0, [](LONG) { return 101; }), 7);
    auto b = Spectrum(Samples(c.type, 2, 1.0, 1.0, [](LONG) { return 2; }), 7);
    ComPtr<INQSpectrum> r;
    ASSERT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), S_OK);
    LONG type = 0;
    const auto y = Read(r.Get(), &type);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(y.size(), 3u);
    EXPECT_EQ(y[0], c.alone) << c.type;
    EXPECT_EQ(y[1], c.overlap) << c.type;
    EXPECT_EQ(y[2], 1) << c.type;
  }
}

// Each parameter has its own rule: the smaller of 10 and 4, the larger of 10 and 12, the sum 3 +
// 5, and for the pressure the shot-weighted mean 0.75 * 2 + 0.25 * 6 = 3, where a plain mean would
// give 4.
TEST_F(SpecAccum, StatisticsCombineRowByRow) {
  auto a = Spectrum(Samples(NQRawDataFloat, 4, 0, 1, First), 300);
  auto b = Spectrum(Samples(NQRawDataFloat, 4, 0, 1, Second), 100);
  auto ia = Info(a.Get()), ib = Info(b.Get());
  Put(ia.Get(), "SPCLaserIntensityMin", Variant(int32_t(10)));
  Put(ib.Get(), "SPCLaserIntensityMin", Variant("4"));  // converted to I4
  Put(ia.Get(), "SPCLocationXMax", Variant(int32_t(10)));
  Put(ib.Get(), "SPCLocationXMax", Variant(int32_t(12)));
  Put(ia.Get(), "SPCTotalAccumulations", Variant(int32_t(3)));
  Put(ib.Get(), "SPCTotalAccumulations", Variant(int32_t(5)));
  Put(ia.Get(), "IRCForelinePressureTORR", Variant(2.0));
  Put(ib.Get(), "IRCForelinePressureTORR", Variant(6.0));
  Put(ia.Get(), "SPCTotalIONCount", Variant(8.0));            // one side only: taken as it is
  Put(ib.Get(), "SPCLocationYMin", Variant("not a number"));  // usable nowhere: not written
  Put(ia.Get(), "SPCStopCode", Variant(int32_t(5)));
  Put(ib.Get(), "SPCStopCode", Variant(int32_t(5)));
  Put(ia.Get(), "SomethingElse", Variant(1.0));  // never carried over
  ComPtr<INQSpectrum> r;
  ASSERT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), S_OK);
  auto info = Info(r.Get());
  const struct {
    const char* name;
    VARTYPE vt;
    double value;
  } expected[] = {{"SPCTotalShots", VT_I4, 400},
                  {"SPCLaserIntensityMin", VT_I4, 4},
                  {"SPCLocationXMax", VT_I4, 12},
                  {"SPCTotalAccumulations", VT_I4, 8},
                  {"IRCForelinePressureTORR", VT_R8, 3},
                  {"SPCTotalIONCount", VT_R8, 8},
                  {"SPCStopCode", VT_I4, 5}};
  for (const auto& e : expected) {
    Variant v;
    ASSERT_TRUE(Value(info.Get(), e.name, &v)) << e.name;
    EXPECT_EQ(v.vt, e.vt) << e.name;
    EXPECT_DOUBLE_EQ(e.vt == VT_I4 ? v.lVal : v.dblVal, e.value) << e.name;
  }
  LONG n = 0;
  // The exact count shows that nothing else got in, neither SomethingElse nor SPCLocationYMin with
  // its unusable text.
  ASSERT_EQ(info->get_Count(&n), S_OK);
  EXPECT_EQ(n, static_cast<LONG>(std::size(expected)));
  // The caller's sets are unchanged.
  Variant original;
  // The conversion to I4 must not be written back, so the input still holds its text.
  ASSERT_TRUE(Value(ib.Get(), "SPCLaserIntensityMin", &original));
  EXPECT_EQ(original.vt, VT_BSTR);
}

// A stop code survives only when both spectra hold it with the same type and value. Otherwise the
// result gets one fixed I4 code, also when just one side has a stop code, unlike the statistics
// above, which take a single side as it is. Two equal 64-bit codes count as different too.
TEST_F(SpecAccum, StopCodesAgreeOnlyWithTheSameTypeAndValue) {
  const struct {
    Variant first, second;
    bool firstKept;
  } cases[] = {{Variant(int32_t(5)), Variant(int32_t(5)), true}, {Variant(int32_t(5)), Variant(int16_t(5)), false},
               {Variant("done"), Variant("done"), true},         {Variant("done"), Variant("dome"), false},
               {Variant(int32_t(5)), Variant(), false},  // one side only
               {Variant(int64_t(5)), Variant(int64_t(5)), false}};
  for (const auto& c : cases) {
    auto a = Spectrum(Samples(NQRawDataFloat, 2, 0, 1, First), 1);
    auto b = Spectrum(Samples(NQRawDataFloat, 2, 0, 1, Second), 1);
    Put(Info(a.Get()).Get(), "SPCStopCode", c.first);
    // An empty variant in the table means that the second spectrum gets no stop code at all, not
    // one with an empty value.
    if (c.second.vt != VT_EMPTY) Put(Info(b.Get()).Get(), "SPCStopCode", c.second);
    ComPtr<INQSpectrum> r;
    ASSERT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), S_OK);
    Variant stop;
    ASSERT_TRUE(Value(Info(r.Get()).Get(), "SPCStopCode", &stop));
    if (c.firstKept) {
      EXPECT_TRUE(nqspl::StopCodesEqual(stop, c.first));
    } else {
      EXPECT_EQ(stop.vt, VT_I4);
      EXPECT_EQ(stop.lVal, 0x2004809E);
    }
  }
}

// Time offsets of 10 and 45 make the two calibrations give different times for one mass, so a
// matching time identifies the second. The pointer comparison shows that the result has an object
// of its own.
TEST_F(SpecAccum, TheResultCarriesACopyOfTheSecondCalibration) {
  auto a = Spectrum(Samples(NQRawDataFloat, 2, 0, 1, First), 1, 10.0);
  auto b = Spectrum(Samples(NQRawDataFloat, 2, 0, 1, Second), 1, 45.0);
  ComPtr<INQSpectrum> r;
  ASSERT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), S_OK);
  ComPtr<INQCalibration> cal, second;
  ASSERT_EQ(r->GetCalibration(&cal), S_OK);
  ASSERT_EQ(b->GetCalibration(&second), S_OK);
  ASSERT_TRUE(cal);
  EXPECT_NE(cal.Get(), second.Get());
  // Different starting values keep two calls that write nothing from comparing equal.
  double got = 0, want = 1;
  ASSERT_EQ(cal->MassToTime(1000.0, &got), S_OK);
  ASSERT_EQ(second->MassToTime(1000.0, &want), S_OK);
  EXPECT_DOUBLE_EQ(got, want);
}

TEST_F(SpecAccum, RefusalsWriteNoResultAndEndEveryAccess) {
  const double nan = std::nan("");
  // The next double above 0.5. Increments have to match exactly, with no tolerance.
  const double bumped = std::nextafter(0.5, 1.0);
  // Shots of 10 and -5 have a positive total of 5 but would give weights 2 and -1; -1 and 3 would
  // give -0.5 and 1.5. A start of 1e12 at increment 0.5 would need about 2e12 points, more than a
  // LONG can count.
  const struct {
    LONG type2;
    double start1, start2, inc1, inc2;
    LONG shots1, shots2;
    HRESULT hr;
  } cases[] = {
      {NQRawDataFloat, 0, 0, 0.5, 0.5, 0, 0, E_FAIL},    // no shots
      {NQRawDataFloat, 0, 0, 0.5, 0.5, 5, -5, E_FAIL},   // total not positive
      {NQRawDataFloat, 0, 0, 0.5, 0.5, 10, -5, E_FAIL},  // a negative count: weights beyond 0 to 1
      {NQRawDataFloat, 0, 0, 0.5, 0.5, -1, 3, E_FAIL},
      {NQRawDataLong, 0, 0, 0.5, 0.5, 1, 1, E_INVALIDARG},      // sample types differ
      {NQRawDataFloat, 0, 0, 0.5, bumped, 1, 1, E_INVALIDARG},  // increments differ in the last bit
      {NQRawDataFloat, 0, 0, 0.0, 0.0, 1, 1, E_INVALIDARG},     // no grid
      {NQRawDataFloat, 0, 0, -0.5, -0.5, 1, 1, E_INVALIDARG},
      {NQRawDataFloat, 0, 0, nan, nan, 1, 1, E_INVALIDARG},
      {NQRawDataFloat, 0, nan, 0.5, 0.5, 1, 1, E_INVALIDARG},
      {NQRawDataFloat, 0, 1e12, 0.5, 0.5, 1, 1, E_INVALIDARG},  // far too many points
  };
  for (const auto& c : cases) {
    auto a = Spectrum(Samples(NQRawDataFloat, 3, c.start1, c.inc1, First), c.shots1);
    auto b = Spectrum(Samples(c.type2, 3, c.start2, c.inc2, Second), c.shots2);
    // A made-up address shows that the output was not touched at all, which a null could not tell
    // from being cleared. It is a raw pointer because a ComPtr would try to release that address.
    INQSpectrum* r = reinterpret_cast<INQSpectrum*>(0x1);
    EXPECT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), c.hr) << c.start2 << " " << c.inc2;
    EXPECT_EQ(r, reinterpret_cast<INQSpectrum*>(0x1));
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);
  }
  ComPtr<INQSpectrum> r;
  auto a = Spectrum(Samples(NQRawDataFloat, 3, 0, 1, First), 1);
  EXPECT_EQ(accum_->AccumulateSpectrum(nullptr, a.Get(), &r), E_POINTER);
  // Both inputs are valid here, which leaves the null result pointer as the only cause.
  EXPECT_EQ(accum_->AccumulateSpectrum(a.Get(), a.Get(), nullptr), E_POINTER);
  // A missing shot count is the parameter set's own failure.
  auto b = Spectrum(Samples(NQRawDataFloat, 3, 0, 1, First), 1);
  Bstr shots("SPCTotalShots");
  ASSERT_EQ(Info(b.Get())->DeleteParameter(&shots), S_OK);
  EXPECT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), E_PARAMETER_NOT_FOUND);
}

// Each operation fails once during a call that would otherwise succeed. The Init case shows that
// AccumulateSpectrum initializes the service within each call, since the fixture's own was opened
// in SetUp. The same two inputs serve all rounds, so a failed call must leave them usable.
TEST_F(SpecAccum, EachServiceFailureIsPassedOnWithEveryAccessEnded) {
  const HRESULT failure = static_cast<HRESULT>(0x80041234u);
  auto a = Spectrum(Samples(NQRawDataFloat, 3, 0, 1, First), 1);
  auto b = Spectrum(Samples(NQRawDataFloat, 3, 1, 1, Second), 1);
  for (const char* op : {"Init", "LockData", "CreateRawData", "UnlockData", "CreateSpectrum"}) {
    // Armed only after the inputs exist, because building them uses the same service operations
    // and would use up the failure.
    TestRawDataFailNext(op, failure);
    INQSpectrum* r = nullptr;
    EXPECT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), failure) << op;
    EXPECT_EQ(r, nullptr) << op;
    EXPECT_EQ(TestRawDataOpenAccesses(), 0) << op;
  }
  // A successful call opens two accesses, creates one and ends all three.
  TestRawDataReset();
  ComPtr<INQSpectrum> r;
  ASSERT_EQ(accum_->AccumulateSpectrum(a.Get(), b.Get(), &r), S_OK);
  EXPECT_EQ(TestRawDataCalls("LockData"), 2);
  EXPECT_EQ(TestRawDataCalls("UnlockData"), 3);
  // The inputs are unchanged.
  const auto y = Read(a.Get());
  EXPECT_EQ(y, (std::vector<double>{100, 101, 102}));
}
