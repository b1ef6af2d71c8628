#include "NQSpl/CNQSellory.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/SplNamedParams.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "platform/com/DispatchDriver.h"
#include "platform/core/testing/CommaLocale.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// Expected when a parameter that a call needs is absent from the parameter set.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What the stand-in instrument model does and saw. Its default c1 is A * (base + slope * detector offset).
struct InstrumentModel {
  double d0 = 100, c1Base = 1000, c1Slope = 37, d2 = 0.002;
  HRESULT setParams = S_OK;
  int builds = 0;
  // One entry for each successful build, in build order, so a test can tell the builds for the
  // spots from the later steps of the offset search.
  std::vector<double> aFactors, offsets;
};
// Global because the instruments are created through COM inside the object under test, where a
// test has no pointer to them. SetUp resets it, and tests reset it again between stages to restart
// the counts.
InstrumentModel g_model;

// Turns the A factor and detector offset of the set into default coefficients and records both.
// With the initial model, a factor of 1 and an offset of 2.5 give c1 = 1 * (1000 + 37 * 2.5) =
// 1092.5.
std::array<double, 3> ModelDefaults(INQParameterSet* set) {
  double a = 1, offset = 0;
  nqspl::ReadDouble(set, "IRCCalAFactor", &a);
  nqspl::ReadDouble(set, "IRCDetectorPositionOffsetMM", &offset);
  g_model.aFactors.push_back(a);
  g_model.offsets.push_back(offset);
  return {g_model.d0, a * (g_model.c1Base + g_model.c1Slope * offset), g_model.d2};
}

// Builds a real calibration object from its current and default coefficients. Both vectors must
// have the length the equation needs; Add appends a fourth coefficient for equation 11.
ComPtr<INQCalibration> Calibration(const std::vector<double>& current, const std::vector<double>& defaults,
                                   LONG equation = 10) {
  ComPtr<INQParameterSet> set;
  ComPtr<INQCalibration> cal;
  EXPECT_EQ(set.CoCreateInstance(CLSID_NQParameterSet), S_OK);
  EXPECT_EQ(cal.CoCreateInstance(CLSID_NQCalibration), S_OK);
  const auto put = [&](const char* name, Variant v) {
    Bstr n(name);
    EXPECT_EQ(set->InsertParameter(&n, &v), S_OK) << name;
  };
  put("IRCInstrumentSerialNumber", Variant("SN-4021"));
  put("IRCCalibrationEquationId", Variant(int32_t{equation}));
  put("IRCIonAnalysisMode", Variant(int32_t{2}));
  put("IRCDefaultCalibrationCoefficients", nqspltest::Vec(defaults));
  put("IRCCurrentCalibrationCoefficients", nqspltest::Vec(current));
  EXPECT_EQ(cal->SetParams(set.Get(), nullptr), S_OK);
  return cal;
}

// The instrument model's calibration: only its default coefficients are asked for (they may be ones a real
// calibration refuses).
class DefaultsOnly : public korvane::com::DispatchObject<DefaultsOnly, INQCalibration> {
 public:
  explicit DefaultsOnly(const std::array<double, 3>& d) : d_(d) {}
  static const korvane::com::DispatchTable& Dispatch() {
    static const korvane::com::DispatchTable table(std::vector<korvane::com::DispatchEntry>{});
    return table;
  }
  // Detach moves the array into the caller's VARIANT, so the caller has to clear it.
  HRESULT GetDefaultCoeffs(VARIANT* out) override { return nqspltest::Vec({d_[0], d_[1], d_[2]}).Detach(out); }
  // This and the remaining methods refuse, so if the object under test came to depend on one of
  // them, it would get an error instead of an invented value.
  HRESULT SetParams(INQParameterSet*, INQParameterSet*) override { return E_NOTIMPL; }
  HRESULT GetParams(INQParameterSet**) override { return E_NOTIMPL; }
  HRESULT ExternalCal(INQParameterSet*) override { return E_NOTIMPL; }
  HRESULT InternalCal(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT TimeToMass(double, double*) override { return E_NOTIMPL; }
  HRESULT TimeToMassArray(VARIANT*, LONG) override { return E_NOTIMPL; }
  HRESULT TimeSeriesToMassArray(double, double, LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT MassToTime(double, double*) override { return E_NOTIMPL; }
  HRESULT Copy(INQCalibration**) override { return E_NOTIMPL; }
  HRESULT MassToTimeArray(VARIANT*, LONG) override { return E_NOTIMPL; }
  HRESULT RevertToDefaultCal() override { return E_NOTIMPL; }
  HRESULT SetReadOnly() override { return E_NOTIMPL; }
  HRESULT get_PeakListID(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_PeakListID(VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetCurrentCoeffs(VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetState(LONG*) override { return E_NOTIMPL; }
  HRESULT GetEquationId(LONG*) override { return E_NOTIMPL; }
  HRESULT GetInstrumentMode(LONG*) override { return E_NOTIMPL; }
  HRESULT get_IsReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  std::array<double, 3> d_;
};

// Takes the place of the instrument calibration. SetParams computes the defaults, and GetCalObject
// then wraps them in a new DefaultsOnly, so SetParams has to come first; before it the
// coefficients are all zero.
class StandInInstrument : public korvane::com::DispatchObject<StandInInstrument, INQInstrCalib> {
 public:
  static const korvane::com::DispatchTable& Dispatch() {
    static const korvane::com::DispatchTable table(std::vector<korvane::com::DispatchEntry>{});
    return table;
  }
  HRESULT SetParams(INQParameterSet* set, INQParameterSet*) override {
    // Counted before the forced failure is looked at, so builds includes failed attempts while
    // aFactors and offsets do not.
    ++g_model.builds;
    if (FAILED(g_model.setParams)) return g_model.setParams;
    defaults_ = ModelDefaults(set);
    return S_OK;
  }
  HRESULT GetCalObject(INQCalibration** cal) override { return DefaultsOnly::CreateInstance(cal, defaults_); }
  HRESULT GetParams(INQParameterSet**) override { return E_NOTIMPL; }
  HRESULT GetDelayTimes(INQParameterSet**) override { return E_NOTIMPL; }
  HRESULT Copy(INQInstrCalib**) override { return E_NOTIMPL; }
  HRESULT GetCoefficients(INQParameterSet**) override { return E_NOTIMPL; }
  HRESULT SetReadOnly() override { return E_NOTIMPL; }
  HRESULT get_IsReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetInterimParamSet(INQParameterSet**) override { return E_NOTIMPL; }
  HRESULT SetParams2(INQParameterSet*) override { return E_NOTIMPL; }

 private:
  std::array<double, 3> defaults_{};
};

// Class factory that answers requests for the instrument calibration class with a new
// StandInInstrument.
class StandInFactory : public korvane::com::ComObject<StandInFactory, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return StandInInstrument::CreateInstance(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// One measured spot: its position, the current coefficients c0, c1 and c2, and the default c1. The
// defaults share c0 and c2 with the current ones, so a spot's two calibrations differ in c1 at
// most.
struct Spot {
  double x, y, c1;
  double d1 = 0;  // the default c1; 0 takes c1
  double c0 = 100, c2 = 0;
  std::vector<double> masses = {1046.542, 2093.087, 3147.471};
  LONG equation = 10;
};

class Sellory : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    g_model = InstrumentModel{};
    ComPtr<IClassFactory> factory;
    using Base = korvane::com::ComObject<StandInFactory, IClassFactory>;
    // Called through the base because the factory's own CreateInstance, the IClassFactory method,
    // hides the static one that makes the object.
    ASSERT_EQ(Base::CreateInstance(&factory), S_OK);
    // Multiple use lets this one registration serve every instrument a test causes to be created.
    // The cookie is kept for revoking it in TearDown.
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_NQInstrCalib, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
        S_OK);
    ASSERT_EQ(
        CoCreateInstance(CLSID_NQSellory, nullptr, CLSCTX_ALL, IID_INQSellory, reinterpret_cast<void**>(&sellory_)),
        S_OK);
  }
  void TearDown() override {
    sellory_ = nullptr;
    CoRevokeClassObject(cookie_);
    SplServerFixture::TearDown();
  }

  // Makes a peak list from masses. With the default of -1 each peak is its own calibrant, its
  // reference mass being equal to its centroid; a reference of 0 gives peaks without a calibrant.
  static ComPtr<INQPeakList> List(const std::vector<double>& masses, float reference = -1) {
    auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
    ComPtr<IRecordInfo> info;
    EXPECT_EQ(GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, info.GetAddressOf()),
              S_OK);
    for (double m : masses) {
      NQPeakListPeakStr p{};
      p.centroidCoordinate = static_cast<float>(m);
      p.referenceMass = reference < 0 ? static_cast<float>(m) : reference;
      p.height = 100;
      // The variant only borrows the peak on the stack and the record info, so it must not be
      // cleared here.
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_RECORD;
      v.pvRecord = &p;
      v.pRecInfo = info.Get();
      EXPECT_EQ(list->AddPeak(&v), S_OK);
    }
    return list;
  }
  // The limits are placed evenly around the spot, so their middle is the position: x = 10 gives
  // 9.5 to 10.5. The last three values are the starting points from which default parameters are
  // calculated.
  static ComPtr<INQParameterSet> SpotSet(double x, double y) {
    auto set = NewSet();
    Put(set.Get(), "SPCLocationXMin", Variant(x - 0.5));
    Put(set.Get(), "SPCLocationXMax", Variant(x + 0.5));
    Put(set.Get(), "SPCLocationYMin", Variant(y - 0.25));
    Put(set.Get(), "SPCLocationYMax", Variant(y + 0.25));
    Put(set.Get(), "IRCDetectorPositionOffsetMM", Variant(0.0));
    Put(set.Get(), "IRCTOFOffsetNS", Variant(5.0));
    Put(set.Get(), "IRCParamBFactor", Variant(2.0));
    return set;
  }
  // Peaks calibrated exactly by the spot's own calibration, so each spot's estimate is its c1.
  void Add(const Spot& s) {
    std::vector<double> current{s.c0, s.c1, s.c2}, defaults{s.c0, s.d1 > 0 ? s.d1 : s.c1, s.c2};
    if (s.equation == 11) current.push_back(0), defaults.push_back(0);
    ASSERT_EQ(sellory_->AddData(List(s.masses), Calibration(current, defaults, s.equation), SpotSet(s.x, s.y)), S_OK);
  }
  // An 8 x 4 grid of spots (x 0..35, y -15..15) whose c1 follows the surface.
  void AddGrid(const std::function<double(double, double)>& c1, size_t count = 32) {
    // The index runs along x first: i = 9 is (5, -5) and i = 31 is (35, 15). A count of 1 adds
    // just (0, -15).
    for (size_t i = 0; i < count; ++i)
      Add({5.0 * static_cast<double>(i % 8), 10.0 * static_cast<double>(i / 8) - 15,
           c1(5.0 * static_cast<double>(i % 8), 10.0 * static_cast<double>(i / 8) - 15)});
  }
  // Returns nine numbers: the degree 2, the origin x and y, the constant term, and then the slopes
  // and curvatures.
  std::vector<double> SourceModel() {
    Bstr text;
    EXPECT_EQ(sellory_->GetSourceModel(text.Out()), S_OK);
    return *nqspl::ParseModel(text.ToAnsi(), 9, 2);
  }
  std::string Text(bool source) {
    Bstr text;
    EXPECT_EQ(source ? sellory_->GetSourceModel(text.Out()) : sellory_->GetPlateModel(text.Out()), S_OK);
    return text.ToAnsi();
  }
  static double Value(INQParameterSet* set, const char* name) {
    // Starts as NaN, so a value that was not read also fails the numeric comparisons made with it.
    double v = kNaN;
    EXPECT_EQ(nqspl::ReadDouble(set, name, &v), S_OK) << name;
    return v;
  }
  // Runs the calculation and checks its result code. When a failure is expected, the output
  // pointer must also stay null.
  ComPtr<INQParameterSet> Defaults(LONG flags, HRESULT expected = S_OK) {
    ComPtr<INQParameterSet> results;
    EXPECT_EQ(sellory_->CalcDefaultCalParams(flags, &results), expected);
    if (FAILED(expected)) {
      EXPECT_FALSE(results);
    }
    return results;
  }

  ComPtr<INQSellory> sellory_;
  DWORD cookie_ = 0;
};

TEST_F(Sellory, ModelTextsReadLenientlyAndRefuseWhatIsNotAModel) {
  EXPECT_EQ(Text(true), "2,0,0,1,0,0,0,0,0");
  EXPECT_EQ(Text(false), "1,0,0,1,0,0");
  struct Case {
    bool source;
    std::string text;
    HRESULT hr;
    const char* after;  // the model text afterwards
  };
  // Nine valid pieces followed by a very long tail, which must be neither parsed nor refused.
  const std::string longText = "2,1,2,3,4,5,6,7,8" + std::string(200000, ',') + "garbage";
  // Empty pieces are skipped and text after a number is dropped, so "1.5abc" reads as 1.5 and
  // "0x10" as 16. A text is refused when fewer pieces remain than the model needs, when a needed
  // piece does not begin with a number, or when the first number is not the model's degree.
  const Case cases[] = {
      {true, "2,,10.5,-3,1,0,0,0,0,0", S_OK, "2,10.5,-3,1,0,0,0,0,0"},
      {true, ",2, 1.5abc,\t-2e1,1,0x10,0,0,0,0,", S_OK, "2,1.5,-20,1,16,0,0,0,0"},
      {true, longText, S_OK, "2,1,2,3,4,5,6,7,8"},
      {true, "2,0,0,1,0,0,0,0", E_INVALIDARG, "2,0,0,1,0,0,0,0,0"},  // eight pieces
      {true, "", E_INVALIDARG, "2,0,0,1,0,0,0,0,0"},
      {true, "3,0,0,1,0,0,0,0,0", E_INVALIDARG, "2,0,0,1,0,0,0,0,0"},
      {true, "2,0,x,1,0,0,0,0,0", E_INVALIDARG, "2,0,0,1,0,0,0,0,0"},
      {true, "2,0,0,1,0,0,0,0,\xE9", E_INVALIDARG, "2,0,0,1,0,0,0,0,0"},
      {true, "2,0,0,1,0,0,0,0,--1", E_INVALIDARG, "2,0,0,1,0,0,0,0,0"},
      {false, "2,0,0,1,0,0", E_INVALIDARG, "1,0,0,1,0,0"},
      {false, "1,5,7,1,0.001,-0.002", S_OK, "1,5,7,1,0.001,-0.002"},
      {false, "abc,5,7,1,0,0", E_INVALIDARG, "1,0,0,1,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // Both models go back to a known state before each case, so a refused text can be seen to have
    // changed nothing.
    ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,0,0,1,0,0,0,0,0")), S_OK);
    ASSERT_EQ(sellory_->SetPlateModel(Bstr("1,0,0,1,0,0")), S_OK);
    Bstr text(c.text);
    EXPECT_EQ(c.source ? sellory_->SetSourceModel(text) : sellory_->SetPlateModel(text), c.hr);
    EXPECT_EQ(Text(c.source), c.after);
  }
  EXPECT_EQ(sellory_->SetPlateModel(nullptr), E_INVALIDARG);
  EXPECT_EQ(sellory_->GetSourceModel(nullptr), E_POINTER);

  // Fifteen significant digits both ways, whatever the thread's locale; setting the source keeps the plate.
  ASSERT_EQ(sellory_->SetPlateModel(Bstr("1,5,7,1,0.001,-0.002")), S_OK);
  korvane::testing::ThreadCommaLocale comma;
  // Ten pieces are given and the tenth is ignored. Under a comma locale, a conversion that
  // followed the thread's settings would stop at the decimal points or write commas that clash
  // with the separators.
  ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,12.3456789012345,-0.000123456789012345,1,2.5e-07,1e+300,3,4,5,6")), S_OK);
  EXPECT_EQ(Text(true), "2,12.3456789012345,-0.000123456789012345,1,2.5e-07,1e+300,3,4,5");
  EXPECT_EQ(Text(false), "1,5,7,1,0.001,-0.002");
}

TEST_F(Sellory, TolerancesAcceptOnlyPositiveValuesAndWorkLateBound) {
  double v = 0;
  EXPECT_EQ(sellory_->get_SourceModelFitTolerancePPM(&v), S_OK);
  EXPECT_EQ(v, 25);
  EXPECT_EQ(sellory_->get_PlateModelFitTolerancePPM(&v), S_OK);
  EXPECT_EQ(v, 50);
  // NaN is listed because a plain test for "zero or less" is false for it and would let it
  // through.
  for (double bad : {0.0, -5.0, kNaN}) {
    EXPECT_EQ(sellory_->put_SourceModelFitTolerancePPM(bad), E_INVALIDARG);
    EXPECT_EQ(sellory_->put_PlateModelFitTolerancePPM(bad), E_INVALIDARG);
  }
  EXPECT_EQ(sellory_->put_PlateModelFitTolerancePPM(7.5), S_OK);
  EXPECT_EQ(sellory_->get_PlateModelFitTolerancePPM(&v), S_OK);
  EXPECT_EQ(v, 7.5);
  EXPECT_EQ(sellory_->get_SourceModelFitTolerancePPM(nullptr), E_POINTER);

  // The same property is now reached by name through IDispatch, which checks the names and
  // argument types of the dispatch table.
  korvane::com::DispatchDriver late(sellory_.Get());
  late.Put("SourceModelFitTolerancePPM", Variant(12.0));
  EXPECT_EQ(late.Get("SourceModelFitTolerancePPM").dblVal, 12.0);
  EXPECT_EQ(Bstr::Copy(late.Call("GetPlateModel").bstrVal).ToAnsi(), "1,0,0,1,0,0");
  EXPECT_EQ(late.Call("GetNumDataPoints").lVal, 0);
}

TEST_F(Sellory, DataPointsAreAddedOnlyWhole) {
  LONG n = -1;
  auto cal = Calibration({100, 1000, 0}, {100, 1000, 0});
  auto set = SpotSet(1, 2);
  EXPECT_EQ(sellory_->AddData(nullptr, cal, set), E_POINTER);
  // A list that offers nothing to calibrate with is not an error: the answer is S_FALSE and no
  // point is stored.
  EXPECT_EQ(sellory_->AddData(List({}), cal, set), S_FALSE);
  EXPECT_EQ(sellory_->AddData(List({1000, 2000}, 0), cal, set), S_FALSE);  // no calibrant
  Bstr yMax("SPCLocationYMax");
  auto partial = SpotSet(1, 2);
  // One missing limit is enough to refuse the spot, and the count below shows that nothing of it
  // was kept.
  ASSERT_EQ(partial->DeleteParameter(&yMax), S_OK);
  EXPECT_EQ(sellory_->AddData(List({1000}), cal, partial), kNotFound);
  EXPECT_EQ(sellory_->GetNumDataPoints(&n), S_OK);
  EXPECT_EQ(n, 0);

  EXPECT_EQ(sellory_->AddData(List({1000}), cal, set), S_OK);
  EXPECT_EQ(sellory_->GetNumDataPoints(&n), S_OK);
  EXPECT_EQ(n, 1);
  // Set before ClearData to show that clearing drops the spots but leaves the models alone.
  ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,4,4,1,0,0,0,0,0")), S_OK);
  EXPECT_EQ(sellory_->ClearData(), S_OK);
  EXPECT_EQ(sellory_->GetNumDataPoints(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Text(true), "2,4,4,1,0,0,0,0,0");
  EXPECT_EQ(sellory_->GetNumDataPoints(nullptr), E_POINTER);
}

TEST_F(Sellory, SourceModelReproducesAQuadraticSurfaceAboutItsExtremum) {
  // The surface is a bowl, since 4 * 1e-4 * 3e-4 is greater than the square of 2e-5, and its
  // minimum (13.3, -4.1) lies within the grid. The fit can therefore take that minimum as its
  // origin.
  const double k = 2.5e3, xe = 13.3, ye = -4.1;
  const auto surface = [&](double x, double y) {
    const double dx = x - xe, dy = y - ye;
    return k * (1 + 1e-4 * dx * dx + 2e-5 * dx * dy + 3e-4 * dy * dy);
  };
  AddGrid(surface, 31);
  // 31 points are one too few. The point added next repeats position (0, -15), so the minimum
  // applies to the number of points, not of distinct positions.
  EXPECT_EQ(sellory_->CalcSourceModel(nullptr), SPL_E_SELLORY_TOO_FEW_POINTS);
  AddGrid(surface, 1);
  ASSERT_EQ(sellory_->SetPlateModel(Bstr("1,5,7,1,0.001,0.002")), S_OK);
  auto stats = NewSet();
  ASSERT_EQ(sellory_->CalcSourceModel(stats), S_OK);
  EXPECT_LT(Value(stats, "SPLSellorySourceModelPPMStdev"), 1e-6);

  const std::vector<double> m = SourceModel();
  EXPECT_NEAR(m[1], xe, 1e-9 * xe);
  EXPECT_NEAR(m[2], ye, 1e-9 * std::fabs(ye));
  // The model is relative to its value at the origin. The surface equals k there, so the constant
  // is 1 and the model reproduces surface / k.
  EXPECT_EQ(m[3], 1.0);
  for (double x : {0.0, 7.5, 13.3, 35.0})
    for (double y : {-15.0, -4.1, 15.0})
      EXPECT_NEAR(nqspl::EvaluateModel(m.data(), 9, x, y), surface(x, y) / k, 1e-9 * surface(x, y) / k);
  EXPECT_EQ(Text(false), "1,0,0,1,0,0");  // an accepted source fit resets the plate model
}

TEST_F(Sellory, SourceModelOriginFallsBackToTheCentreOfTheSpots) {
  struct Case {
    const char* name;
    std::function<double(double, double)> c1;
  };
  // Three shapes without a usable extremum: the saddle curves up in x and down in y, the bowl has
  // its minimum at x = 60 while the spots end at 35, and the plane has none at all.
  const Case cases[] = {
      {"saddle", [](double x, double y) { return 2e3 * (1 + 1e-4 * (x - 17) * (x - 17) - 2e-4 * y * y); }},
      {"bowl outside", [](double x, double y) { return 2e3 * (1 + 1e-4 * (x - 60) * (x - 60) + 1e-4 * y * y); }},
      {"plane", [](double x, double y) { return 2e3 * (1 + 1e-3 * x + 2e-3 * y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the spots of the previous shape would be fitted together with the new ones.
    ASSERT_EQ(sellory_->ClearData(), S_OK);
    AddGrid(c.c1);
    ASSERT_EQ(sellory_->CalcSourceModel(nullptr), S_OK);
    const std::vector<double> m = SourceModel();
    // The grid covers x from 0 to 35 and y from -15 to 15, which puts its centre at (17.5, 0). The
    // model is then scaled to the fitted c1 at that point.
    EXPECT_EQ(m[1], 17.5);
    EXPECT_EQ(m[2], 0.0);
    EXPECT_NEAR(nqspl::EvaluateModel(m.data(), 9, 35, 15), c.c1(35, 15) / c.c1(17.5, 0), 1e-9);
  }
}

TEST_F(Sellory, RejectedFitsReportTheirScatterAndKeepTheModels) {
  // Scatter of about 0.1 % over a plane.
  AddGrid([](double x, double y) { return 2e3 * (1 + 1e-3 * std::sin(x * 7 + y)); });
  ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,1,1,1,0,0,0,0,0")), S_OK);
  ASSERT_EQ(sellory_->SetPlateModel(Bstr("1,5,7,1,0.001,0.002")), S_OK);
  auto stats = NewSet();
  EXPECT_EQ(sellory_->CalcSourceModel(stats), SPL_E_SELLORY_FIT_TOLERANCE);
  const double sigma = Value(stats, "SPLSellorySourceModelPPMStdev");
  EXPECT_GT(sigma, 25);
  // The same spots give the same scatter, so only the tolerance decides: half of sigma refuses the
  // fit and twice sigma accepts it.
  ASSERT_EQ(sellory_->put_SourceModelFitTolerancePPM(sigma / 2), S_OK);
  EXPECT_EQ(sellory_->CalcSourceModel(stats), SPL_E_SELLORY_FIT_TOLERANCE);  // replaces the value
  EXPECT_EQ(Value(stats, "SPLSellorySourceModelPPMStdev"), sigma);
  ASSERT_EQ(sellory_->put_SourceModelFitTolerancePPM(sigma * 2), S_OK);
  EXPECT_EQ(sellory_->CalcSourceModel(stats), S_OK);
  EXPECT_EQ(Text(false), "1,0,0,1,0,0");

  // A spot whose estimate is no number (its calibrant's flight time equals c0) gives no usable fit.
  ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,1,1,1,0,0,0,0,0")), S_OK);
  ASSERT_EQ(sellory_->SetPlateModel(Bstr("1,5,7,1,0.001,0.002")), S_OK);
  Add({3, 3, 2e3, 0, 100, 0.01, {10000}});
  Bstr name("SPLSellorySourceModelPPMStdev");
  // Removes the value of the earlier fit, so the NaN read below must have been stored by this one.
  // Value also expects the read to succeed, so a missing parameter would not pass as NaN.
  ASSERT_EQ(stats->DeleteParameter(&name), S_OK);
  EXPECT_EQ(sellory_->CalcSourceModel(stats), SPL_E_SELLORY_FIT_TOLERANCE);
  EXPECT_TRUE(std::isnan(Value(stats, "SPLSellorySourceModelPPMStdev")));
  // The same spot spoils the plate fit as well, and both models must come through the two refusals
  // unchanged.
  EXPECT_EQ(sellory_->CalcPlateModel(stats), SPL_E_SELLORY_FIT_TOLERANCE);
  EXPECT_EQ(Text(true), "2,1,1,1,0,0,0,0,0");
  EXPECT_EQ(Text(false), "1,5,7,1,0.001,0.002");
}

TEST_F(Sellory, PlateModelFitsTheRatioToTheDefaultsAboutTheSourceOrigin) {
  const auto ratio = [](double x, double y) { return 1.0002 * (1 + 1e-4 * (x - 5) - 3e-4 * (y - 7)); };
  // The positions (0, 0), (4, 3) and (8, 12) are not on one line, so the refusal comes from having
  // three points where four are needed.
  for (int i = 0; i < 3; ++i) Add({i * 4.0, i * i * 3.0, 1500 * ratio(i * 4.0, i * i * 3.0), 1500});
  EXPECT_EQ(sellory_->CalcPlateModel(nullptr), SPL_E_SELLORY_TOO_FEW_POINTS);
  Add({20, 1, 1500 * ratio(20, 1), 1500});
  // The plate fit takes its origin from the source model, here (5, 7), the point about which ratio
  // is written.
  ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,5,7,1,0,0,0,0,0")), S_OK);
  auto stats = NewSet();
  ASSERT_EQ(sellory_->CalcPlateModel(stats), S_OK);
  EXPECT_LT(Value(stats, "SPLSelloryPlateModelPPMStdev"), 1e-6);
  const auto m = *nqspl::ParseModel(Text(false), 6, 1);
  EXPECT_EQ(m[1], 5);
  EXPECT_EQ(m[2], 7);
  EXPECT_EQ(m[3], 1);  // b0 is replaced by 1, the slopes stay as fitted
  // The slopes keep the factor 1.0002 of the fitted constant: 1.0002 * 1e-4 = 1.0002e-4 and 1.0002
  // * -3e-4 = -3.0006e-4.
  EXPECT_NEAR(m[4], 1.0002e-4, 1e-12);
  EXPECT_NEAR(m[5], -3.0006e-4, 1e-12);

  // Spots on one line: the tools answer with a rank-reduced fit, judged by its scatter.
  ASSERT_EQ(sellory_->ClearData(), S_OK);
  // With y fixed at 7 the spots say nothing about the slope in y, so only the slope in x is
  // checked. ClearData kept the source model, so the origin is still (5, 7).
  for (int i = 0; i < 5; ++i) Add({i * 3.0, 7, 1500 * ratio(i * 3.0, 7), 1500});
  ASSERT_EQ(sellory_->CalcPlateModel(nullptr), S_OK);
  EXPECT_NEAR(nqspl::ParseModel(Text(false), 6, 1)->at(4), 1.0002e-4, 1e-12);
}

TEST_F(Sellory, FitsRefuseOtherCalibrationEquations) {
  // 31 ordinary spots and one with equation 11 make 32, enough for both fits. The refusal is thus
  // due to the single odd equation, not to the count.
  AddGrid([](double, double) { return 2e3; }, 31);
  Add({1, 1, 2e3, 0, 100, 0, {1000}, 11});
  EXPECT_EQ(sellory_->CalcSourceModel(nullptr), E_INVALIDARG);
  EXPECT_EQ(sellory_->CalcPlateModel(nullptr), E_INVALIDARG);
  EXPECT_EQ(Text(true), "2,0,0,1,0,0,0,0,0");
}

TEST_F(Sellory, DetectorOffsetSearchFindsTheOffsetThatReproducesTheTarget) {
  // Fitted c1 values of the three spots ask for offsets 2.5, 3 and 2 (mean ratio at 2.5).
  for (double offset : {2.5, 3.0, 2.0}) Add({offset, 0, 1000 + 37 * offset});
  auto results = Defaults(splSelloryDetectorPosition);
  ASSERT_TRUE(results);
  EXPECT_NEAR(Value(results, "IRCDetectorPositionOffsetMM"), 2.5, 2.5e-6);
  // Entries 0 to 2 belong to the builds for the three spots, so entry 3 is the first step of the
  // search.
  EXPECT_EQ(g_model.offsets[3], 1.0);  // the first step is +1 from the starting value
  EXPECT_LE(g_model.builds, 3 + 32);

  // A model that ignores the offset ends the search at a finite value.
  g_model = InstrumentModel{};
  // With no slope, each offset gives the same c1 and there is no direction to follow. The search
  // stops where its first step took it, at 1.0.
  g_model.c1Slope = 0;
  results = Defaults(splSelloryDetectorPosition);
  ASSERT_TRUE(results);
  EXPECT_EQ(Value(results, "IRCDetectorPositionOffsetMM"), 1.0);

  // The target met at once: no model is rebuilt and the starting value comes back.
  ASSERT_EQ(sellory_->ClearData(), S_OK);
  Add({0, 0, 1000});
  g_model = InstrumentModel{};
  results = Defaults(splSelloryDetectorPosition);
  EXPECT_EQ(Value(results, "IRCDetectorPositionOffsetMM"), 0.0);
  // The one build is the spot's own; the search added none.
  EXPECT_EQ(g_model.builds, 1);
}

TEST_F(Sellory, DefaultParametersFollowTheModelsAndTheFlags) {
  Add({0, 0, 1000, 0, 104, 0.003});  // c0 4 above, c2 1.5 times the model's
  Add({10, 5, 1000, 0, 98, 0.001});
  ASSERT_EQ(sellory_->SetSourceModel(Bstr("2,0,0,1,0.1,0,0,0,0")), S_OK);
  ASSERT_EQ(sellory_->SetPlateModel(Bstr("1,0,0,1,0,0.01")), S_OK);

  auto results = Defaults(splSelloryTOFOffset | splSelloryBFactor | 1 | 16);
  ASSERT_TRUE(results);
  // The spots lie 4 above and 2 below the model's c0 of 100, and the mean difference of 1 is added
  // to the starting offset of 5.
  EXPECT_DOUBLE_EQ(Value(results, "IRCTOFOffsetNS"), 5 + 1.0);
  // The ratios of c2 to the model's 0.002 are 1.5 and 0.5, so their mean of 1 leaves the starting
  // factor of 2 as it was.
  EXPECT_DOUBLE_EQ(Value(results, "IRCParamBFactor"), 2 * 1.0);
  // The A factor of a spot is the source model times the plate model at its position. At (10, 5)
  // that is (1 + 0.1 * 10) * (1 + 0.01 * 5) = 2.1, and at the origin both are 1.
  EXPECT_EQ(g_model.aFactors, (std::vector<double>{1.0, 2.0 * 1.05}));
  LONG count = -1;
  EXPECT_EQ(results->get_Count(&count), S_OK);
  // Two results for four flags: 1 and 16 are accepted but add no parameter, as the next call
  // confirms with these two alone.
  EXPECT_EQ(count, 2);

  g_model = InstrumentModel{};
  results = Defaults(1 | 16);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(g_model.builds, 2);  // every spot's model is still built

  g_model.setParams = E_CAL_MANDATORY_MISSING;
  // An instrument that refuses its parameters fails the whole calculation with its own code, even
  // when no result was asked for.
  Defaults(0, E_CAL_MANDATORY_MISSING);
}

TEST_F(Sellory, DefaultParametersRefuseWhatTheyCannotCompute) {
  EXPECT_EQ(sellory_->CalcDefaultCalParams(0, nullptr), E_POINTER);
  Defaults(0, SPL_E_SELLORY_TOO_FEW_POINTS);
  Add({0, 0, 1000});
  // The TOF offset still works with a zero c2 because it uses the difference in c0 and divides by
  // nothing from the model.
  g_model.d2 = 0;  // zero initial velocity: no ratio for the b factor
  Defaults(splSelloryBFactor, E_FAIL);
  Defaults(splSelloryTOFOffset);
  // The default c1 becomes 1 * (0 + 1 * 0) = 0 at the starting offset, which leaves no ratio for
  // the search to aim at.
  g_model.c1Base = 0, g_model.c1Slope = 1;  // default c1 of 0 at the starting offset
  Defaults(splSelloryDetectorPosition, E_FAIL);

  g_model = InstrumentModel{};
  ASSERT_EQ(sellory_->ClearData(), S_OK);
  auto set = SpotSet(0, 0);
  Bstr tof("IRCTOFOffsetNS");
  // AddData accepts a spot without its TOF offset. The lack matters only when that result is
  // requested, so the b factor can still be calculated.
  ASSERT_EQ(set->DeleteParameter(&tof), S_OK);
  ASSERT_EQ(sellory_->AddData(List({1000}), Calibration({100, 1000, 0.002}, {100, 1000, 0.002}), set), S_OK);
  Defaults(splSelloryTOFOffset, kNotFound);
  Defaults(splSelloryBFactor);
}

TEST_F(Sellory, CallsFromManyThreadsChangeTheObjectWhole) {
  // Spots and models from four threads at once: every spot is kept, every model read is one that was set.
  std::vector<ComPtr<INQPeakList>> lists;
  std::vector<ComPtr<INQCalibration>> cals;
  std::vector<ComPtr<INQParameterSet>> sets;
  // The inputs are made up front on the main thread, so the worker threads share only the object
  // under test.
  for (int i = 0; i < 32; ++i) {
    lists.push_back(List({1000, 2000}));
    cals.push_back(Calibration({100, 1000, 0}, {100, 1000, 0}));
    sets.push_back(SpotSet(i, 0));
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Both origin numbers carry the thread's index. A reader may get another thread's model, so
      // it compares the two with each other and not with its own index.
      const std::string mine = "2," + std::to_string(t) + "," + std::to_string(t) + ",1,0,0,0,0,0";
      // Steps of four give each thread eight inputs of its own: thread 1 takes 1, 5, 9 and so on
      // up to 29.
      for (int i = t; i < 32; i += 4) {
        if (sellory_->AddData(lists[i], cals[i], sets[i]) != S_OK) ++failures;
        if (sellory_->SetSourceModel(Bstr(mine)) != S_OK) ++failures;
        Bstr text;
        if (sellory_->GetSourceModel(text.Out()) != S_OK) ++failures;
        const auto m = nqspl::ParseModel(text.ToAnsi(), 9, 2);
        if (!m || (*m)[1] != (*m)[2]) ++failures;  // never half of one model and half of another
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  LONG n = 0;
  EXPECT_EQ(sellory_->GetNumDataPoints(&n), S_OK);
  EXPECT_EQ(n, 32);
}

}  // namespace
