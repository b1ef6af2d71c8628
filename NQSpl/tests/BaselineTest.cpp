/*
 * Tests a baseline corrector through its COM interface, both on SAFEARRAYs held in a VARIANT and
 * on raw-data objects whose samples are reached by locking them. The fixture makes the corrector
 * for each test, and its helpers build a parameter set, fill a raw-data object and copy its
 * samples back out. A test then corrects the data in place and compares the samples or the error
 * code. Accesses opened on raw data must be closed by the end of a test, as TearDown counts those
 * left open.
 */
#include "NQSpl/CNQBaselineCorrection.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "NQSpl/tests/rawdata/TestRawData.h"
#include "platform/com/Bstr.h"

#include <cmath>
#include <cstring>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

// Expected when the parameter set has no algorithm entry. A missing width is reported differently:
// the raw path gives E_INVALIDARG for it.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);
// Validate's result for a value it does not accept, also stored as that parameter's Info in the
// output set.
constexpr HRESULT kBadValue = static_cast<HRESULT>(0xE0040204u);

// The base SetUp runs first and the base TearDown last, so the raw-data reset, the creation of the
// corrector and the open-access check all happen while the server fixture is up.
class Baseline : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    TestRawDataReset();
    baseline_ = Create<INQBaselineCorrection>("NQSPL.NQBaselineCorrection");
  }
  void TearDown() override {
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);
    SplServerFixture::TearDown();
  }
  // Stores the values unchecked, so tests can also ask for an unsupported algorithm such as 1 or a
  // width of 0.
  static ComPtr<INQParameterSet> Settings(int32_t algorithm, int32_t width) {
    auto set = NewSet();
    Put(set.Get(), "SPLCorrectBaselineAlgorithm", Variant(algorithm));
    Put(set.Get(), "SPLBaselinePeakWidth", Variant(width));
    return set;
  }
  // A raw-data object of the type holding the values.
  template <class T>
  static ComPtr<INQRawData> Raw(LONG type, const std::vector<T>& values, BOOL readOnly = FALSE) {
    // The memcpy below counts bytes by sizeof(T), so the type code and T must agree. The checks
    // are EXPECTs because GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_EQ(RawSampleSize(type), sizeof(T));
    ComPtr<INQRawData> data;
    EXPECT_EQ(TestRawDataMake(type, static_cast<LONG>(values.size()), readOnly, &data), S_OK);
    nqspl::RawDataService service;
    EXPECT_EQ(service.Open(), S_OK);
    nqspl::RawDataAccess access(service);
    EXPECT_EQ(access.Lock(data.Get()), S_OK);
    std::memcpy(access.Samples(), values.data(), values.size() * sizeof(T));
    EXPECT_EQ(access.Unlock(), S_OK);
    return data;
  }
  template <class T>
  static std::vector<T> Samples(INQRawData* data) {
    nqspl::RawDataService service;
    EXPECT_EQ(service.Open(), S_OK);
    nqspl::RawDataAccess access(service);
    EXPECT_EQ(access.Lock(data), S_OK);
    // Copied into a vector before Unlock, so what the caller gets does not depend on the lock.
    std::vector<T> out(access.SamplesAs<T>(), access.SamplesAs<T>() + access.Count());
    EXPECT_EQ(access.Unlock(), S_OK);
    return out;
  }
  // Takes the getter as a member pointer, so the same lookup serves both get_Info and get_Default.
  static Variant Field(HRESULT (INQParameterSet::*get)(BSTR*, VARIANT*), INQParameterSet* set, const char* name) {
    Bstr n(name);
    Variant v;
    EXPECT_EQ((set->*get)(&n, &v), S_OK) << name;
    return v;
  }

  ComPtr<INQBaselineCorrection> baseline_;
};

// A plateau with one narrow spike: the baseline is the plateau.
std::vector<double> Plateau(size_t n) {
  std::vector<double> v(n, 50.0);
  // For 41 points the spike is at index 20. An even index matters: the worker takes its medians
  // over the even samples, so the spike really enters the windows and has to be outvoted there.
  v[n / 2] = 90;
  return v;
}

}  // namespace

TEST_F(Baseline, ArrayPathCorrectsEachTypeLikeTheWorker) {
  auto params = Settings(0, 3);
  for (VARTYPE vt : {VT_R8, VT_R4, VT_I2}) {
    Variant y = Vec(Plateau(41), vt);
    if (vt == VT_I2) {
      Variant i2;
      i2.vt = VT_ARRAY | VT_I2;
      i2.parray = SafeArrayCreateVector(VT_I2, 0, 41);
      int16_t* d = nullptr;
      SafeArrayAccessData(i2.parray, reinterpret_cast<void**>(&d));
      for (size_t i = 0; i < 41; ++i) d[i] = static_cast<int16_t>(Plateau(41)[i]);
      // The access is undone before the call and again after reading, since a SAFEARRAY that is
      // still locked cannot be destroyed.
      SafeArrayUnaccessData(i2.parray);
      ASSERT_EQ(baseline_->CorrectBaselineSA(params.Get(), &i2), S_OK);
      int16_t* r = nullptr;
      SafeArrayAccessData(i2.parray, reinterpret_cast<void**>(&r));
      // Width 3 acts as 5, which gives a median window of 125 half-rate samples. One spike among
      // them leaves the median at 50, so the spike becomes 90 - 50 = 40 and the plateau 0.
      for (size_t i = 0; i < 41; ++i) EXPECT_EQ(r[i], i == 20 ? 40 : 0) << i;
      SafeArrayUnaccessData(i2.parray);
      continue;
    }
    ASSERT_EQ(baseline_->CorrectBaselineSA(params.Get(), &y), S_OK);
    auto out = Values(y);
    for (size_t i = 0; i < 41; ++i) EXPECT_EQ(out[i], i == 20 ? 40 : 0) << i;
  }
}

TEST_F(Baseline, ArrayPathRefusalsLeaveTheDataAlone) {
  const std::vector<double> original = Plateau(41);
  Variant matrix = nqspltest::Matrix2(), lie = nqspltest::Misstated(41);
  Variant i4;
  i4.vt = VT_ARRAY | VT_I4;
  i4.parray = SafeArrayCreateVector(VT_I4, 0, 41);
  auto good = Settings(0, 5);
  EXPECT_EQ(baseline_->CorrectBaselineSA(good.Get(), &matrix), E_INVALIDARG);
  EXPECT_EQ(baseline_->CorrectBaselineSA(good.Get(), &i4), E_INVALIDARG);
  EXPECT_EQ(baseline_->CorrectBaselineSA(good.Get(), &lie), E_INVALIDARG);
  // The matrix is invalid too, so this also fixes the precedence: a null parameter set is reported
  // before a bad array.
  EXPECT_EQ(baseline_->CorrectBaselineSA(nullptr, &matrix), E_POINTER);
  // In turn: an algorithm that is not supported, a width of 0, and a set without any entries,
  // where the lookup error itself must come back.
  struct {
    ComPtr<INQParameterSet> params;
    HRESULT expected;
  } cases[] = {{Settings(1, 5), E_INVALIDARG}, {Settings(0, 0), E_INVALIDARG}, {NewSet(), kNotFound}};
  for (auto& c : cases) {
    // A fresh copy for each case, so a change made by one refusal could not hide in the next
    // comparison.
    Variant y = Vec(original);
    EXPECT_EQ(baseline_->CorrectBaselineSA(c.params.Get(), &y), c.expected);
    EXPECT_EQ(Values(y), original);
  }
}

TEST_F(Baseline, RawPathConvertsClampsAndUnlocks) {
  auto params = Settings(0, 5);
  // Unsigned 16-bit: a dip below the plateau ends negative and is held at 0; a half rounds toward zero.
  std::vector<uint16_t> u(41, 100);
  u[20] = 96;   // 96 - 100 = -4: 0, not the pattern of -4
  u[11] = 107;  // an odd position between two baseline samples of 100
  auto ushort = Raw(NQRawDataUShort, u);
  ASSERT_EQ(baseline_->CorrectBaseline(params.Get(), ushort.Get()), S_OK);
  auto corrected = Samples<uint16_t>(ushort.Get());
  EXPECT_EQ(corrected[20], 0);
  // The baseline at 11 is the mean of its neighbours at 10 and 12, (100 + 100) / 2, so 107 - 100 =
  // 7 remains.
  EXPECT_EQ(corrected[11], 7);
  // The first sample is kept as its own baseline, so it corrects to 0 whatever its value.
  EXPECT_EQ(corrected[0], 0);

  std::vector<int32_t> l(41, -1000);
  l[20] = 2000000000;
  auto longs = Raw(NQRawDataLong, l);
  ASSERT_EQ(baseline_->CorrectBaseline(params.Get(), longs.Get()), S_OK);
  auto lc = Samples<int32_t>(longs.Get());
  EXPECT_EQ(lc[0], 0);
  // The exact result is 2000000000 + 1000. Floats of this size are 128 apart, so rounding the
  // input and then the difference can move it by up to 64 each time, which the tolerance of 200
  // covers.
  EXPECT_NEAR(lc[20], 2000001000, 200);  // through a float buffer

  auto doubles = Raw(NQRawDataDouble, Plateau(41));
  ASSERT_EQ(baseline_->CorrectBaseline(params.Get(), doubles.Get()), S_OK);
  EXPECT_EQ(Samples<double>(doubles.Get())[20], 40);
  std::vector<float> f(41, 3.5f);
  auto floats = Raw(NQRawDataFloat, f);
  ASSERT_EQ(baseline_->CorrectBaseline(params.Get(), floats.Get()), S_OK);
  EXPECT_EQ(Samples<float>(floats.Get()), std::vector<float>(41, 0.0f));
}

TEST_F(Baseline, RawPathRefusalsAndServiceFailures) {
  const std::vector<double> original = Plateau(41);
  auto readOnly = Raw(NQRawDataDouble, original, -1);
  EXPECT_EQ(baseline_->CorrectBaseline(Settings(0, 5).Get(), readOnly.Get()), E_INVALIDARG);
  // Algorithm 1 must be refused for each of the four sample types, not just for doubles.
  for (auto data :
       {Raw(NQRawDataDouble, std::vector<double>(41, 1.0)), Raw(NQRawDataUShort, std::vector<uint16_t>(41, 1)),
        Raw(NQRawDataLong, std::vector<int32_t>(41, 1)), Raw(NQRawDataFloat, std::vector<float>(41, 1))})
    EXPECT_EQ(baseline_->CorrectBaseline(Settings(1, 5).Get(), data.Get()), E_INVALIDARG);
  auto data = Raw(NQRawDataDouble, original);
  // The algorithm is present and the width is not, which separates this case from the empty set
  // below.
  auto noWidth = NewSet();
  Put(noWidth.Get(), "SPLCorrectBaselineAlgorithm", Variant(int32_t{0}));
  EXPECT_EQ(baseline_->CorrectBaseline(noWidth.Get(), data.Get()), E_INVALIDARG);  // width 0
  EXPECT_EQ(baseline_->CorrectBaseline(NewSet().Get(), data.Get()), kNotFound);
  // The two refusals above must not have altered a single sample.
  EXPECT_EQ(Samples<double>(data.Get()), original);

  const HRESULT failure = static_cast<HRESULT>(0x80041234u);
  // Fails one service step per round and expects its code back unchanged. All rounds share one
  // object, and TearDown then checks that no access was left open on the way out.
  for (const char* op : {"Init", "LockData", "UnlockData"}) {
    TestRawDataFailNext(op, failure);
    EXPECT_EQ(baseline_->CorrectBaseline(Settings(0, 5).Get(), data.Get()), failure) << op;
  }
  EXPECT_EQ(baseline_->CorrectBaseline(Settings(0, 5).Get(), nullptr), E_POINTER);
}

TEST_F(Baseline, ValidateRecordsTheAlgorithmAndTheWidth) {
  auto invalid = NewSet();
  EXPECT_EQ(baseline_->Validate(Settings(0, 5).Get(), invalid.Get()), S_OK);
  // Validate is stricter than the correction: a width of 2 is an error here, while the worker
  // accepts small widths and raises them to 5.
  EXPECT_EQ(baseline_->Validate(Settings(0, 2).Get(), invalid.Get()), kBadValue);
  EXPECT_EQ(Field(&INQParameterSet::get_Info, invalid.Get(), "SPLBaselinePeakWidth").lVal, kBadValue);
  EXPECT_EQ(Field(&INQParameterSet::get_Default, invalid.Get(), "SPLBaselinePeakWidth").lVal, 5);

  auto second = NewSet();
  EXPECT_EQ(baseline_->Validate(Settings(1, 5).Get(), second.Get()), kBadValue);
  EXPECT_EQ(Field(&INQParameterSet::get_Info, second.Get(), "SPLCorrectBaselineAlgorithm").lVal, kBadValue);
  Bstr name("SPLCorrectBaselineAlgorithm");
  Variant min, max, strings, values;
  // For a parameter with named choices the limits carry an array of strings, whose first entry
  // names algorithm 0.
  ASSERT_EQ(second->get_Limits(&name, &min, &max, &strings, &values), S_OK);
  ASSERT_TRUE(strings.vt & VT_ARRAY);
  BSTR first = nullptr;
  LONG zero = 0;
  // SafeArrayGetElement hands out a copy of the string, so it has to be freed below.
  ASSERT_EQ(SafeArrayGetElement(strings.parray, &zero, &first), S_OK);
  EXPECT_EQ(Bstr(first).ToAnsi(), "splMedianBaseline");
  SysFreeString(first);

  auto third = NewSet();
  EXPECT_EQ(baseline_->Validate(NewSet().Get(), third.Get()), kNotFound);
  EXPECT_EQ(baseline_->Validate(nullptr, third.Get()), E_POINTER);
}
