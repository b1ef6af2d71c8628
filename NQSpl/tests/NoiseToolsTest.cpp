#include "NQSpl/CNoiseFilterEngine.h"
#include "NQSpl/FilterEntryPoints.h"
#include "NQSpl/INQNoiseTools.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "NQSpl/tests/rawdata/TestRawData.h"
#include "platform/com/Bstr.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

using Entry = std::pair<const char*, Variant>;

Variant Long(int32_t v) { return Variant(v); }

using nqspltest::Values;
Variant Array(VARTYPE vt, const std::vector<double>& values) { return nqspltest::Vec(values, vt); }

std::vector<double> Signal(size_t n, double offset = 1000) {
  std::mt19937 rng(4);
  std::normal_distribution<double> gauss(0, 20);
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i % 100) - 50;
    v[i] = std::round(offset + 5000 * std::exp(-x * x / 30) + gauss(rng));
  }
  return v;
}

// Every algorithm with a full set of its parameters.
std::vector<Entry> Settings(LONG algorithm) {
  std::vector<Entry> e{{"SPLSmoothAlgorithm", Long(algorithm)}};
  switch (algorithm) {
    case 0:
      e.insert(e.end(), {{"SPLSGPointsLeft", Long(3)},
                         {"SPLSGPointsRight", Long(3)},
                         {"SPLSGPolyOrder", Long(2)},
                         {"SPLSGDeriv", Long(0)}});
      break;
    case 1:
      e.push_back({"SPLGaussFilterWidth", Long(7)});
      break;
    case 2:
      e.push_back({"SPLMedianFilterWidth", Long(5)});
      break;
    case 3:
      e.insert(e.end(), {{"SPLWaveletSoftThreshold", Variant(int16_t{0})},
                         {"SPLWaveletAutoCalcNoise", Variant(int16_t{-1})},
                         {"SPLWaveletSNThreshold", Variant(3.0)}});
      break;
    default:
      e.insert(e.end(), {{"SPLWaveletNotchMinFeature", Long(4)}, {"SPLWaveletNotchMaxFeature", Long(64)}});
  }
  return e;
}

class NoiseTools : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    TestRawDataReset();
    tools = Create<INQNoiseTools>("NQSPL.NQNoiseTools.2");
    ASSERT_TRUE(tools);
  }
  void TearDown() override {
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);  // every LockData matched by one UnlockData
    SplServerFixture::TearDown();
  }
  ComPtr<INQParameterSet> SetOf(const std::vector<Entry>& entries) {
    auto set = NewSet();
    for (const auto& [name, value] : entries) Put(set.Get(), name, value);
    return set;
  }
  // A raw-data object of the type holding the values, through the test service.
  ComPtr<INQRawData> Raw(LONG type, const std::vector<double>& values, BOOL readOnly = FALSE) {
    ComPtr<INQRawData> data;
    EXPECT_EQ(TestRawDataMake(type, static_cast<LONG>(values.size()), readOnly, &data), S_OK);
    WithSamples(data.Get(), [&](LONG t, void* p, LONG n) {
      for (LONG i = 0; i < n; ++i) Store(t, p, i, values[static_cast<size_t>(i)]);
    });
    return data;
  }
  std::vector<double> RawValues(INQRawData* data) {
    std::vector<double> out;
    WithSamples(data, [&](LONG t, void* p, LONG n) {
      for (LONG i = 0; i < n; ++i) out.push_back(Load(t, p, i));
    });
    return out;
  }
  static void WithSamples(INQRawData* data, const std::function<void(LONG, void*, LONG)>& f) {
    nqspl::RawDataService service;
    ASSERT_EQ(service.Open(), S_OK);
    nqspl::RawDataAccess access(service);
    ASSERT_EQ(access.Lock(data), S_OK);
    f(access.Type(), access.Samples(), access.Count());
  }
  static void Store(LONG type, void* p, LONG i, double v) {
    switch (type) {
      case NQRawDataUShort:
        static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(v);
        break;
      case NQRawDataLong:
        static_cast<int32_t*>(p)[i] = static_cast<int32_t>(v);
        break;
      case NQRawDataFloat:
        static_cast<float*>(p)[i] = static_cast<float>(v);
        break;
      default:
        static_cast<double*>(p)[i] = v;
    }
  }
  static double Load(LONG type, const void* p, LONG i) {
    switch (type) {
      case NQRawDataUShort:
        return static_cast<const uint16_t*>(p)[i];
      case NQRawDataLong:
        return static_cast<const int32_t*>(p)[i];
      case NQRawDataFloat:
        return static_cast<const float*>(p)[i];
      default:
        return static_cast<const double*>(p)[i];
    }
  }
  Variant Recorded(INQParameterSet* set, HRESULT (INQParameterSet::*get)(BSTR*, VARIANT*), const char* name) {
    Bstr n(name);
    Variant v;
    EXPECT_EQ((set->*get)(&n, &v), S_OK) << name;
    return v;
  }
  bool Has(INQParameterSet* set, const char* name) {
    Bstr n(name);
    VARIANT_BOOL present = VARIANT_FALSE;
    set->get_IsPresent(&n, &present);
    return present == VARIANT_TRUE;
  }

  ComPtr<INQNoiseTools> tools;
};

// The engine's own result for an algorithm on doubles, to compare the tools' dispatch with.
std::vector<double> EngineDouble(LONG algorithm, std::vector<double> v) {
  CNoiseFilterEngine e;
  const auto n = static_cast<unsigned long>(v.size());
  switch (algorithm) {
    case 0:
      e.SmoothSGDouble(v.data(), n, 3, 3, 0, 2);
      break;
    case 1:
      e.GaussianFilterDouble(v.data(), n, 7);
      break;
    case 2:
      e.MedianFilterDouble(v.data(), n, 5);
      break;
    case 3:
      e.WaveletDenoiseAutoDouble(v.data(), n, 3, false);
      break;
    default:
      e.WaveletNotchDouble(v.data(), n, 4, 64);
  }
  return v;
}

}  // namespace

TEST_F(NoiseTools, EntryPointsReadTheirParametersAndStopAtTheFirstMissingOne) {
  const auto input = Signal(300);
  // Each entry point on its own set: the result is the engine's, and a set without one parameter fails with the
  // set's "not found" and leaves the data alone.
  struct Case {
    LONG algorithm;
    std::function<HRESULT(INQParameterSet*, std::vector<double>&)> run;
  };
  const Case cases[] = {
      {0, [](INQParameterSet* p, std::vector<double>& v) { return SmoothSGDoubleFromParams(p, v.data(), 300); }},
      {2, [](INQParameterSet* p, std::vector<double>& v) { return MedianFilterDoubleFromParams(p, v.data(), 300); }},
      {3,
       [](INQParameterSet* p, std::vector<double>& v) { return WaveletThresholdDoubleFromParams(p, v.data(), 300); }},
      {4, [](INQParameterSet* p, std::vector<double>& v) { return WaveletNotchDoubleFromParams(p, v.data(), 300); }},
  };
  for (const Case& c : cases) {
    auto entries = Settings(c.algorithm);
    auto v = input;
    ASSERT_EQ(c.run(SetOf(entries).Get(), v), S_OK) << c.algorithm;
    EXPECT_EQ(v, EngineDouble(c.algorithm, input)) << c.algorithm;
    for (size_t skip = 1; skip < entries.size(); ++skip) {
      auto fewer = entries;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(skip));
      auto kept = input;
      EXPECT_EQ(c.run(SetOf(fewer).Get(), kept), E_PARAMETER_NOT_FOUND) << c.algorithm << " " << entries[skip].first;
      EXPECT_EQ(kept, input);
    }
    auto kept = input;
    EXPECT_EQ(c.run(nullptr, kept), E_POINTER);
    EXPECT_EQ(kept, input);
  }
}

TEST_F(NoiseTools, EntryPointsTakeOnlyTheNoiseParameterTheyNeedAndRefuseWideOrNegativeValues) {
  // A given noise level needs no signal-to-noise threshold.
  auto fixed = SetOf({{"SPLWaveletSoftThreshold", Variant(int16_t{-1})},
                      {"SPLWaveletAutoCalcNoise", Variant(int16_t{0})},
                      {"SPLWaveletDenoiseNoiseLevel", Variant(1e9)}});
  std::vector<float> f(64, 5.0f);
  ASSERT_EQ(WaveletThresholdFloatFromParams(fixed.Get(), f.data(), 64), S_OK);
  EXPECT_EQ(f, std::vector<float>(64, 0.0f));
  std::vector<int16_t> s(64, -5);
  std::vector<uint16_t> u(64, 5);
  std::vector<int32_t> l(64, 5);
  ASSERT_EQ(WaveletThresholdShortFromParams(fixed.Get(), s.data(), 64), S_OK);
  ASSERT_EQ(WaveletThresholdUShortFromParams(fixed.Get(), u.data(), 64), S_OK);
  ASSERT_EQ(WaveletThresholdLongFromParams(fixed.Get(), l.data(), 64), S_OK);
  EXPECT_EQ(s[10] + u[10] + l[10], 0);
  // The whole feature range keeps every type as it was.
  auto all = SetOf({{"SPLWaveletNotchMinFeature", Long(0)}, {"SPLWaveletNotchMaxFeature", Long(INT32_MAX)}});
  std::vector<int16_t> s2(50, -300);
  std::vector<uint16_t> u2(50, 60000);
  std::vector<int32_t> l2(50, 1 << 22);
  std::vector<float> f2(50, 2.5f);
  ASSERT_EQ(WaveletNotchShortFromParams(all.Get(), s2.data(), 50), S_OK);
  ASSERT_EQ(WaveletNotchUShortFromParams(all.Get(), u2.data(), 50), S_OK);
  ASSERT_EQ(WaveletNotchLongFromParams(all.Get(), l2.data(), 50), S_OK);
  ASSERT_EQ(WaveletNotchFloatFromParams(all.Get(), f2.data(), 50), S_OK);
  EXPECT_EQ(s2, std::vector<int16_t>(50, -300));
  EXPECT_EQ(u2, std::vector<uint16_t>(50, 60000));
  EXPECT_EQ(l2, std::vector<int32_t>(50, 1 << 22));
  for (float x : f2) EXPECT_NEAR(x, 2.5f, 1e-5);

  // A median width that only fits in 32 bits is refused rather than cut to its low 16 bits.
  std::vector<double> d{1, 9, 2, 8, 3};
  for (auto [width, result, filtered] :
       {std::tuple{3, S_OK, true}, std::tuple{65539, E_INVALIDARG, false}, std::tuple{32768, E_INVALIDARG, false}}) {
    auto set = SetOf({{"SPLMedianFilterWidth", Long(width)}});
    auto v = d;
    std::vector<float> fv(d.begin(), d.end());
    std::vector<int16_t> sv(d.begin(), d.end());
    std::vector<int32_t> lv(d.begin(), d.end());
    EXPECT_EQ(MedianFilterDoubleFromParams(set.Get(), v.data(), 5), result) << width;
    EXPECT_EQ(MedianFilterFloatFromParams(set.Get(), fv.data(), 5), result);
    EXPECT_EQ(MedianFilterShortFromParams(set.Get(), sv.data(), 5), result);
    EXPECT_EQ(MedianFilterLongFromParams(set.Get(), lv.data(), 5), result);
    EXPECT_EQ(v, filtered ? (std::vector<double>{1, 2, 8, 3, 3}) : d);
    EXPECT_EQ(lv[1], filtered ? 2 : 9);
  }
  // A derivative of 0xFFFFFFFF reaches the engine as -1 and is refused; a negative width fails the conversion.
  auto deriv = SetOf({{"SPLSGPointsLeft", Long(2)},
                      {"SPLSGPointsRight", Long(2)},
                      {"SPLSGPolyOrder", Long(2)},
                      {"SPLSGDeriv", Variant(4294967295.0)}});
  auto kept = d;
  EXPECT_EQ(SmoothSGDoubleFromParams(deriv.Get(), kept.data(), 5), E_INVALIDARG);
  EXPECT_EQ(kept, d);
  auto negative = SetOf({{"SPLMedianFilterWidth", Long(-3)}});
  EXPECT_EQ(MedianFilterDoubleFromParams(negative.Get(), kept.data(), 5), DISP_E_OVERFLOW);
  EXPECT_EQ(kept, d);
}

TEST_F(NoiseTools, FilterSADispatchesEveryAlgorithmAndElementType) {
  const auto input = Signal(256);
  for (LONG algorithm = 0; algorithm <= 4; ++algorithm) {
    auto set = SetOf(Settings(algorithm));
    Variant r8 = Array(VT_R8, input);
    ASSERT_EQ(tools->FilterSA(set.Get(), &r8), S_OK) << algorithm;
    EXPECT_EQ(Values(r8), EngineDouble(algorithm, input)) << algorithm;
    // Single precision and 16-bit samples land close to the double result.
    const auto want = EngineDouble(algorithm, input);
    for (VARTYPE vt : {VARTYPE{VT_R4}, VARTYPE{VT_I2}}) {
      Variant a = Array(vt, input);
      ASSERT_EQ(tools->FilterSA(set.Get(), &a), S_OK) << algorithm << " vt " << vt;
      const auto got = Values(a);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1 + 1e-3 * std::fabs(want[i])) << algorithm << " vt " << vt << " " << i;
    }
  }
}

TEST_F(NoiseTools, FilterSARefusesBadArgumentsAndLeavesTheArray) {
  const std::vector<double> input{1, 9, 2, 8, 3};
  auto sg = SetOf(Settings(0));
  auto kept = [&](Variant& v) { return Values(v) == input; };
  Variant a = Array(VT_R8, input);
  auto noAlgorithm = SetOf({{"SPLGaussFilterWidth", Long(3)}});
  EXPECT_EQ(tools->FilterSA(noAlgorithm.Get(), &a), E_PARAMETER_NOT_FOUND);
  EXPECT_TRUE(kept(a));
  auto five = SetOf({{"SPLSmoothAlgorithm", Long(5)}});
  EXPECT_EQ(tools->FilterSA(five.Get(), &a), E_INVALIDARG);
  EXPECT_TRUE(kept(a));
  Variant i4 = Array(VT_I4, input);
  EXPECT_EQ(tools->FilterSA(sg.Get(), &i4), E_INVALIDARG);
  Variant m = nqspltest::Matrix2(), misstated = nqspltest::Misstated(4), scalar = nqspltest::Scalar(2);
  EXPECT_EQ(tools->FilterSA(sg.Get(), &m), E_INVALIDARG);
  EXPECT_EQ(tools->FilterSA(sg.Get(), &misstated), E_INVALIDARG);
  EXPECT_EQ(tools->FilterSA(sg.Get(), &scalar), E_INVALIDARG);
  EXPECT_EQ(tools->FilterSA(nullptr, &a), E_POINTER);
  EXPECT_EQ(tools->FilterSA(sg.Get(), nullptr), E_POINTER);
  // The engine's refusals reach the caller with the data unchanged: a window beyond the validation range, a
  // Gaussian width of 0, an empty array.
  auto wide = SetOf({{"SPLSmoothAlgorithm", Long(0)},
                     {"SPLSGPointsLeft", Long(40000)},
                     {"SPLSGPointsRight", Long(2)},
                     {"SPLSGPolyOrder", Long(2)},
                     {"SPLSGDeriv", Long(0)}});
  EXPECT_EQ(tools->FilterSA(wide.Get(), &a), E_INVALIDARG);
  auto gaussZero = SetOf({{"SPLSmoothAlgorithm", Long(1)}, {"SPLGaussFilterWidth", Long(0)}});
  EXPECT_EQ(tools->FilterSA(gaussZero.Get(), &a), E_FAIL);
  EXPECT_TRUE(kept(a));
  Variant empty = Array(VT_R8, {});
  EXPECT_EQ(tools->FilterSA(sg.Get(), &empty), S_OK);
  // Windows far longer than the data stay within the array.
  const std::vector<std::vector<Entry>> longWindows{
      {{"SPLSmoothAlgorithm", Long(0)},
       {"SPLSGPointsLeft", Long(500)},
       {"SPLSGPointsRight", Long(500)},
       {"SPLSGPolyOrder", Long(4)},
       {"SPLSGDeriv", Long(0)}},
      {{"SPLSmoothAlgorithm", Long(1)}, {"SPLGaussFilterWidth", Long(32767)}},
      {{"SPLSmoothAlgorithm", Long(2)}, {"SPLMedianFilterWidth", Long(32767)}}};
  for (const auto& entries : longWindows) {
    for (VARTYPE vt : {VARTYPE{VT_R8}, VARTYPE{VT_R4}, VARTYPE{VT_I2}}) {
      Variant few = Array(vt, {100, 200, 300});
      EXPECT_EQ(tools->FilterSA(SetOf(entries).Get(), &few), S_OK) << entries[0].second.lVal << " vt " << vt;
      for (double x : Values(few)) EXPECT_TRUE(std::isfinite(x) && std::fabs(x) <= 300);
    }
  }
  // NaN samples pass through without harm.
  Variant nan = Array(VT_R8, {1, std::nan(""), 3, 4, 5, 6, 7, 8});
  for (LONG algorithm = 0; algorithm <= 4; ++algorithm)
    EXPECT_EQ(tools->FilterSA(SetOf(Settings(algorithm)).Get(), &nan), S_OK) << algorithm;
}

TEST_F(NoiseTools, FilterOnRawDataDispatchesEveryTypeAndUnlocksOnEveryPath) {
  const auto input = Signal(256, 2000);
  for (LONG algorithm = 0; algorithm <= 4; ++algorithm) {
    const auto want = EngineDouble(algorithm, input);
    auto set = SetOf(Settings(algorithm));
    for (LONG type : {NQRawDataDouble, NQRawDataFloat, NQRawDataLong, NQRawDataUShort}) {
      auto data = Raw(type, input);
      ASSERT_EQ(tools->Filter(set.Get(), data.Get()), S_OK) << algorithm << " type " << type;
      const auto got = RawValues(data.Get());
      const double tolerance = type == NQRawDataDouble ? 0 : 1 + 1e-3 * 8000;
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], std::max(want[i], type == NQRawDataUShort ? 0.0 : -1e9), tolerance)
            << algorithm << " type " << type << " " << i;
    }
  }
  auto set = SetOf(Settings(1));
  // Read-only data are refused before the service is asked.
  auto locked = Raw(NQRawDataFloat, input, VARIANT_TRUE);
  EXPECT_EQ(tools->Filter(set.Get(), locked.Get()), E_INVALIDARG);
  EXPECT_EQ(RawValues(locked.Get()), RawValues(Raw(NQRawDataFloat, input).Get()));
  // A failed unlock fails a filter that worked; a failed lock or an unknown algorithm leaves the data.
  const HRESULT failure = static_cast<HRESULT>(0x80041234u);
  auto data = Raw(NQRawDataDouble, input);
  TestRawDataFailNext("UnlockData", failure);
  EXPECT_EQ(tools->Filter(set.Get(), data.Get()), failure);
  data = Raw(NQRawDataDouble, input);
  TestRawDataFailNext("LockData", failure);
  EXPECT_EQ(tools->Filter(set.Get(), data.Get()), failure);
  TestRawDataFailNext("Init", failure);
  EXPECT_EQ(tools->Filter(set.Get(), data.Get()), failure);
  const LONG locks = TestRawDataCalls("LockData");
  EXPECT_EQ(tools->Filter(SetOf({{"SPLGaussFilterWidth", Long(3)}}).Get(), data.Get()), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(TestRawDataCalls("LockData"), locks);  // the algorithm is read before the samples are opened
  EXPECT_EQ(tools->Filter(SetOf({{"SPLSmoothAlgorithm", Long(7)}}).Get(), data.Get()), E_INVALIDARG);
  EXPECT_EQ(tools->Filter(SetOf({{"SPLSmoothAlgorithm", Long(0)}}).Get(), data.Get()), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(RawValues(data.Get()), input);
  EXPECT_EQ(tools->Filter(nullptr, data.Get()), E_POINTER);
  EXPECT_EQ(tools->Filter(set.Get(), nullptr), E_POINTER);
}

TEST_F(NoiseTools, NoiseOverTheClampedRangeOnArraysAndRawData) {
  std::vector<double> v(200);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>((i * 37) % 101);
  auto rms = [&](size_t first, size_t last) {
    double out = 0;
    CalcRMSNoiseDouble(v.data() + first, static_cast<unsigned long>(last - first + 1), &out);
    return out;
  };
  auto set = [&](LONG algorithm, LONG start, LONG end) {
    return SetOf({{"SPLNoiseCalcAlgorithm", Long(algorithm)},
                  {"SPLNoiseCalcRangeStartIndex", Long(start)},
                  {"SPLNoiseCalcRangeEndIndex", Long(end)}});
  };
  Variant x = Array(VT_R8, {0});
  Variant y = Array(VT_R8, v);
  double noise = -1;
  // Fewer than 32 points: the whole array. A start below 0 starts at 0.
  ASSERT_EQ(tools->CalcNoiseSA(set(1, 50, 69).Get(), &x, &y, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, rms(0, 199));
  ASSERT_EQ(tools->CalcNoiseSA(set(1, -5, 100).Get(), &x, &y, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, rms(0, 100));
  // A negative end: up to the last element on arrays, the whole object on raw data.
  std::vector<double> hundred(v.begin(), v.begin() + 100);
  Variant y100 = Array(VT_R8, hundred);
  ASSERT_EQ(tools->CalcNoiseSA(set(1, 10, -1).Get(), &x, &y100, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, rms(10, 99));
  auto raw = Raw(NQRawDataDouble, hundred);
  ASSERT_EQ(tools->CalcNoise(set(1, 10, -1).Get(), raw.Get(), &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, rms(0, 99));
  ASSERT_EQ(tools->CalcNoise(set(1, 10, 5000).Get(), raw.Get(), &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, rms(10, 99));
  // The wavelet estimate per type, as the engine gives it.
  CNoiseFilterEngine engine;
  double want = 0;
  ASSERT_EQ(engine.CalcWaveletNoiseDouble(v.data(), 200, &want), S_OK);
  ASSERT_EQ(tools->CalcNoiseSA(set(0, 0, 199).Get(), &x, &y, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, want);
  for (LONG type : {NQRawDataFloat, NQRawDataLong, NQRawDataUShort}) {
    ASSERT_EQ(tools->CalcNoise(set(0, 0, 199).Get(), Raw(type, v).Get(), &noise), S_OK) << type;
    EXPECT_NEAR(noise, want, 1e-4 * want) << type;
  }
  Variant i2 = Array(VT_I2, v);
  ASSERT_EQ(tools->CalcNoiseSA(set(0, 0, 199).Get(), &x, &i2, &noise), S_OK);
  EXPECT_NEAR(noise, want, 1e-4 * want);
  // Errors: a null abscissa although it is never read, an unknown algorithm, a missing index, a failing lock.
  EXPECT_EQ(tools->CalcNoiseSA(set(1, 0, 10).Get(), nullptr, &y, &noise), E_POINTER);
  EXPECT_EQ(tools->CalcNoiseSA(set(2, 0, 10).Get(), &x, &y, &noise), E_INVALIDARG);
  EXPECT_EQ(tools->CalcNoise(set(2, 0, 10).Get(), raw.Get(), &noise), E_INVALIDARG);
  auto noEnd = SetOf({{"SPLNoiseCalcAlgorithm", Long(1)}, {"SPLNoiseCalcRangeStartIndex", Long(0)}});
  EXPECT_EQ(tools->CalcNoiseSA(noEnd.Get(), &x, &y, &noise), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(tools->CalcNoise(noEnd.Get(), raw.Get(), &noise), E_PARAMETER_NOT_FOUND);
  const HRESULT failure = static_cast<HRESULT>(0x80041235u);
  TestRawDataFailNext("UnlockData", failure);
  EXPECT_EQ(tools->CalcNoise(set(1, 0, 99).Get(), raw.Get(), &noise), failure);
  Variant empty = Array(VT_R8, {});
  EXPECT_EQ(tools->CalcNoiseSA(set(0, 0, 10).Get(), &x, &empty, &noise), E_INVALIDARG);
  EXPECT_EQ(tools->CalcNoise(set(1, 0, 10).Get(), raw.Get(), nullptr), E_POINTER);
}

TEST_F(NoiseTools, ValidateFilterRecordsWhatTheEngineWouldRefuse) {
  struct Case {
    std::vector<Entry> entries;
    HRESULT result;
    std::vector<const char*> recorded;
  };
  auto sg = [](LONG left, LONG right, LONG order, LONG deriv) {
    return std::vector<Entry>{{"SPLSmoothAlgorithm", Long(0)},
                              {"SPLSGPointsLeft", Long(left)},
                              {"SPLSGPointsRight", Long(right)},
                              {"SPLSGPolyOrder", Long(order)},
                              {"SPLSGDeriv", Long(deriv)}};
  };
  const Case cases[] = {
      {sg(3, 3, 4, 0), S_OK, {}},
      // Fewer points than unknowns: both sides listed, and the call fails as the engine would.
      {sg(1, 1, 4, 0), E_FAIL, {"SPLSGPointsLeft", "SPLSGPointsRight"}},
      // Enough for the engine but flagged: listed, still S_OK.
      {sg(2, 2, 4, 1), S_OK, {"SPLSGPointsLeft", "SPLSGPointsRight"}},
      {sg(4, 4, 2, 3), E_FAIL, {"SPLSGDeriv"}},
      {sg(3, 3, 7, 0), E_FAIL, {"SPLSGPolyOrder"}},
      {{{"SPLSmoothAlgorithm", Long(1)}, {"SPLGaussFilterWidth", Long(2)}},
       E_INVALID_PARAMETER_VALUE,
       {"SPLGaussFilterWidth"}},
      {{{"SPLSmoothAlgorithm", Long(2)}, {"SPLMedianFilterWidth", Long(65539)}},
       E_INVALID_PARAMETER_VALUE,
       {"SPLMedianFilterWidth"}},
      {{{"SPLSmoothAlgorithm", Long(2)}}, E_PARAMETER_NOT_FOUND, {"SPLMedianFilterWidth"}},
      {{{"SPLSmoothAlgorithm", Long(3)},
        {"SPLWaveletSoftThreshold", Variant(int16_t{-1})},
        {"SPLWaveletAutoCalcNoise", Variant(int16_t{0})},
        {"SPLWaveletDenoiseNoiseLevel", Variant(2.0)}},
       S_OK,
       {}},
      {{{"SPLSmoothAlgorithm", Long(3)},
        {"SPLWaveletSoftThreshold", Variant(int16_t{1})},
        {"SPLWaveletAutoCalcNoise", Variant(int16_t{-1})},
        {"SPLWaveletSNThreshold", Variant(-2.0)}},
       E_FAIL,
       {"SPLWaveletSoftThreshold", "SPLWaveletSNThreshold"}},
      {{{"SPLSmoothAlgorithm", Long(4)}, {"SPLWaveletNotchMinFeature", Long(-1)}},
       E_FAIL,
       {"SPLWaveletNotchMinFeature", "SPLWaveletNotchMaxFeature"}},
      {{{"SPLSmoothAlgorithm", Long(9)}}, E_INVALID_PARAMETER_VALUE, {"SPLSmoothAlgorithm"}},
  };
  for (const Case& c : cases) {
    auto in = SetOf(c.entries), invalid = NewSet();
    EXPECT_EQ(tools->ValidateFilter(in.Get(), invalid.Get()), c.result) << c.entries[0].second.lVal;
    LONG count = 0;
    invalid->get_Count(&count);
    EXPECT_EQ(count, static_cast<LONG>(c.recorded.size()));
    for (const char* name : c.recorded) EXPECT_TRUE(Has(invalid.Get(), name)) << name;
  }
  // The short window's entries: own value, info "invalid", default (order + deriv) / 2 + 1, limits up to 32767.
  auto in = SetOf(sg(1, 2, 4, 0)), invalid = NewSet();
  ASSERT_EQ(tools->ValidateFilter(in.Get(), invalid.Get()), E_FAIL);
  EXPECT_EQ(Recorded(invalid.Get(), &INQParameterSet::get_Value, "SPLSGPointsRight").lVal, 2);
  EXPECT_EQ(Recorded(invalid.Get(), &INQParameterSet::get_Info, "SPLSGPointsRight").lVal, E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(Recorded(invalid.Get(), &INQParameterSet::get_Default, "SPLSGPointsLeft").lVal, 3);
  Bstr name("SPLSGPointsLeft");
  Variant min, max, strings, values;
  ASSERT_EQ(invalid->get_Limits(&name, &min, &max, &strings, &values), S_OK);
  EXPECT_EQ(min.lVal, 3);
  EXPECT_EQ(max.lVal, 32767);

  auto noise = SetOf({{"SPLNoiseCalcAlgorithm", Long(1)}});
  auto invalid2 = NewSet();
  EXPECT_EQ(tools->ValidateCalcNoise(noise.Get(), invalid2.Get()), S_OK);
  auto badNoise = SetOf({{"SPLNoiseCalcAlgorithm", Long(2)}});
  EXPECT_EQ(tools->ValidateCalcNoise(badNoise.Get(), invalid2.Get()), E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(Recorded(invalid2.Get(), &INQParameterSet::get_Default, "SPLNoiseCalcAlgorithm").lVal, 0);
  EXPECT_EQ(tools->ValidateFilter(nullptr, invalid2.Get()), E_POINTER);
}

TEST_F(NoiseTools, LateBoundCallsReachTheMethodsByName) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(tools->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  const std::pair<const char*, DISPID> names[] = {{"FilterSA", 1},          {"Filter", 2},
                                                  {"CalcNoise", 3},         {"CalcNoiseSA", 4},
                                                  {"ValidateCalcNoise", 5}, {"ValidateFilter", 6}};
  for (const auto& [text, id] : names) {
    Bstr name(text);
    LPOLESTR n = name.Get();
    DISPID got = -1;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &n, 1, 0, &got), S_OK) << text;
    EXPECT_EQ(got, id);
  }
  // CalcNoiseSA(params, x, y) returns the noise as its value.
  auto set = SetOf({{"SPLNoiseCalcAlgorithm", Long(1)},
                    {"SPLNoiseCalcRangeStartIndex", Long(0)},
                    {"SPLNoiseCalcRangeEndIndex", Long(0)}});
  Variant y = Array(VT_R8, {1, 3}), x = Array(VT_R8, {0});
  VARIANT args[3];
  args[0] = y;
  args[1] = x;
  args[2].vt = VT_DISPATCH;
  args[2].pdispVal = set.Get();
  DISPPARAMS params{args, nullptr, 3, 0};
  Variant result;
  ASSERT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_DOUBLE_EQ(result.dblVal, std::sqrt(2.0));
}
