#include "NQSpl/CNQProcessMgr.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "NQSpl/tests/rawdata/TestRawData.h"
#include "platform/core/Registry.h"

#include <cmath>
#include <cstdint>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Vec;

namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);
constexpr HRESULT kInvalidValue = static_cast<HRESULT>(0xE0040204u);
const std::vector<double> kMasses{1000.5, 1100.25, 1250.75, 1390.1};

// A class object whose creations all fail with one code.
class FailingFactory : public korvane::com::ComObject<FailingFactory, IClassFactory> {
 public:
  explicit FailingFactory(HRESULT hr) : hr_(hr) {}
  HRESULT CreateInstance(IUnknown*, REFIID, void** ppv) override {
    *ppv = nullptr;
    return hr_;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  HRESULT hr_;
};

// A peak detector that keeps the minimum noise limit it was handed and finds nothing.
struct SpyRecord {
  bool hasLimit = false;
  float limit = 0;
};
SpyRecord g_spy;

class SpyDetector : public korvane::com::DispatchObject<SpyDetector, INQPeakDetect> {
 public:
  static const korvane::com::DispatchTable& Dispatch() {
    static const korvane::com::DispatchTable table(std::vector<korvane::com::DispatchEntry>{});
    return table;
  }
  HRESULT DetectPeaks(INQParameterSet* set, INQRawData*, INQCalibration*, INQPeakList** list) override {
    Bstr name("SPLPeakDetectMinNoiseLimit");
    Variant v;
    g_spy.hasLimit = SUCCEEDED(set->get_Value(&name, &v)) && v.vt == VT_R4;
    g_spy.limit = v.vt == VT_R4 ? v.fltVal : 0;
    return CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_ALL, IID_INQPeakList, reinterpret_cast<void**>(list));
  }
  HRESULT DetectPeaksSA(INQParameterSet*, VARIANT*, VARIANT*, INQPeakList**) override { return E_NOTIMPL; }
  HRESULT Validate(INQParameterSet*, INQParameterSet*) override { return E_NOTIMPL; }
};

class SpyFactory : public korvane::com::ComObject<SpyFactory, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return SpyDetector::CreateInstance(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class ProcessMgr : public PeakServerFixture {
 protected:
  void SetUp() override {
    PeakServerFixture::SetUp();
    ASSERT_EQ(RegSvr(std::string("'") + KORVANE_TOOLKIT_SERVER + "'"), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::string file = KORVANE_ELEMENTS_INI;
    ASSERT_EQ(RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                             static_cast<DWORD>(file.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    TestRawDataReset();
    ASSERT_EQ(service_.Open(), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);  // every access opened was ended
    PeakServerFixture::TearDown();
  }

  static ComPtr<INQProcessMgr> Manager() {
    ComPtr<INQProcessMgr> mgr;
    EXPECT_EQ(mgr.CoCreateInstance(CLSID_NQProcessMgr), S_OK);
    return mgr;
  }

  // Equation 10, defaults c0 = 45, c1 = 1.1e-6, c2 = 2e-5; current c0 = c0Now (state 1), peak-list id 77.
  static ComPtr<INQCalibration> Calibration(double c0Now = 45.5, const char* serial = "SN-1", LONG id = 77) {
    auto set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant(serial));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", Vec({45.0, 1.1e-6, 2e-5}));
    Put(set.Get(), "IRCCurrentCalibrationCoefficients", Vec({c0Now, 1.1e-6, 2e-5}));
    Put(set.Get(), "IRCCalibrationState", Variant(int32_t{1}));
    auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
    EXPECT_EQ(cal->SetParams(set.Get(), nullptr), S_OK);
    Variant v(int32_t{id});
    EXPECT_EQ(cal->put_PeakListID(&v), S_OK);
    return cal;
  }
  static double C0(INQCalibration* cal) { return nqspltest::Values(CurrentCoeffs(cal))[0]; }
  static Variant CurrentCoeffs(INQCalibration* cal) {
    Variant v;
    EXPECT_EQ(cal->GetCurrentCoeffs(&v), S_OK);
    return v;
  }

  // Unsigned 16-bit Gaussians (resolving power 10000) at the masses by the defaults, on a baseline of 200:
  // 60000 samples from 30000 ns, 0.1 ns apart.
  ComPtr<INQSpectrum> Spectrum(INQCalibration* cal, LONG shots = 100, bool withShots = true) {
    auto defaults = Calibration(45.0);
    std::vector<double> y(60000, 200.0);
    for (double m : kMasses) {
      double t = 0;
      EXPECT_EQ(defaults->MassToTime(m, &t), S_OK);
      const double sigma = t / 20000 / 2.3548200450309493;
      for (size_t i = 0; i < y.size(); ++i) {
        const double z = (30000 + static_cast<double>(i) * 0.1 - t) / sigma;
        if (std::fabs(z) < 10) y[i] += 20000 * std::exp(-0.5 * z * z);
      }
    }
    ComPtr<INQRawData> data;
    {
      nqspl::RawDataAccess access(service_);
      EXPECT_EQ(access.Create(NQRawDataUShort, 60000, 30000, 0.1, &data), S_OK);
      for (size_t i = 0; i < y.size(); ++i) access.SamplesAs<uint16_t>()[i] = static_cast<uint16_t>(std::lround(y[i]));
    }
    auto info = NewSet();
    if (withShots) Put(info.Get(), "SPCTotalShots", Variant(int32_t{shots}));
    ComPtr<INQSpectrum> spectrum;
    EXPECT_EQ(service_.CreateSpectrum(info.Get(), data.Get(), cal, &spectrum), S_OK);
    return spectrum;
  }
  template <class T>
  std::vector<T> Samples(INQRawData* data) {
    nqspl::RawDataAccess access(service_);
    EXPECT_EQ(access.Lock(data), S_OK);
    return std::vector<T>(access.SamplesAs<T>(), access.SamplesAs<T>() + access.Count());
  }

  // Detection with a fixed noise level; optionally every other step's settings too.
  static ComPtr<INQParameterSet> Settings(bool everything = false) {
    auto set = NewSet();
    Put(set.Get(), "SPLPeakDetectAlgorithm", Variant(uint16_t{0}));
    Put(set.Get(), "SPLPeakCentroidMethod", Variant(uint16_t{0}));
    Put(set.Get(), "SPLPeakCentroidPercent", Variant(50.0));
    Put(set.Get(), "SPLPeakAreaIntegration", Variant(uint16_t{0}));
    Put(set.Get(), "SPLPeakWidthModel", Variant(uint16_t{1}));
    Put(set.Get(), "SPLPeakWidthModelBoundaries", Vec({900, 1500}));
    Put(set.Get(), "SPLPeakWidthModelBoundaryParams", Vec({10000, 10000}));
    Put(set.Get(), "SPLPeakSNThresholdType", Variant(uint16_t{1}));
    Put(set.Get(), "SPLPeakThreshold", Variant(5.0));
    Put(set.Get(), "SPLPeakNoiseRangeStart", Variant(0.0));
    Put(set.Get(), "SPLPeakNoiseRangeEnd", Variant(0.0));
    Put(set.Get(), "SPLPeakSNThreshold", Variant(10.0));
    Put(set.Get(), "SPLPeakNoiseWindowWidth", Variant(1.0));
    Put(set.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(false));
    Put(set.Get(), "SPLFlagPeaksSNFromClusterAreaThreshold", Variant(0.0));
    if (!everything) return set;
    Put(set.Get(), "SPLSmoothAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLSGPointsLeft", Variant(int32_t{10}));
    Put(set.Get(), "SPLSGPointsRight", Variant(int32_t{10}));
    Put(set.Get(), "SPLSGPolyOrder", Variant(int32_t{2}));
    Put(set.Get(), "SPLSGDeriv", Variant(int32_t{0}));
    Put(set.Get(), "SPLCorrectBaselineAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLBaselinePeakWidth", Variant(int32_t{20}));
    Put(set.Get(), "SPLFlagPeaksChargeStateAlgorithm", Variant(uint16_t{2}));
    Put(set.Get(), "SPLFlagPeaksMaxChargeState", Variant(uint16_t{3}));
    Put(set.Get(), "SPLFlagPeaksIsotopeSpacingTolerance", Variant(0.01));
    Put(set.Get(), "SPLFlagPeaksMonoIsotopicAlgorithm", Variant(uint16_t{1}));
    Put(set.Get(), "SPLFlagPeaksAverageMolecularFormula", Variant("C6H5NO"));
    Put(set.Get(), "SPLFlagPeaksAverageMolecularAdduct", Variant("H"));
    std::vector<double> refs;
    for (double m : kMasses) refs.push_back(m * (1 + 40e-6));
    Put(set.Get(), "SPLAutoCalMatchingAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLAutoCalFitAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLAutoCalMinSN", Variant(5.0));
    Put(set.Get(), "SPLAutoCalSelectMono", Variant(false));
    Put(set.Get(), "SPLAutoCalRefMasses", Vec(refs));
    Put(set.Get(), "SPLAutoCalMatchTolUnits", Variant(int32_t{0}));
    Put(set.Get(), "SPLAutoCalMatchTolerance", Variant(0.5));
    Put(set.Get(), "SPLAutoCalMinPeaks", Variant(int32_t{1}));
    Put(set.Get(), "SPLAutoCalWeightsMethod", Variant(int32_t{1}));
    Put(set.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{1}));
    Put(set.Get(), "SPLAutoCalOutlierTolerance", Variant(100.0));
    return set;
  }
  static void Set(INQParameterSet* set, const char* name, const Variant& value) {
    Bstr n(name);
    set->DeleteParameter(&n);
    Put(set, name, value);
  }
  static bool Has(INQParameterSet* set, const char* name) {
    Bstr n(name);
    VARIANT_BOOL present = VARIANT_FALSE;
    return SUCCEEDED(set->get_IsPresent(&n, &present)) && present == VARIANT_TRUE;
  }
  static LONG AsLong(const VARIANT& v) {
    Variant l;
    return SUCCEEDED(VariantChangeType(&l, &v, 0, VT_I4)) ? l.lVal : -1;
  }

  struct Result {
    HRESULT hr = E_UNEXPECTED;
    ComPtr<INQRawData> intensities;
    ComPtr<INQPeakList> list;
    ComPtr<INQCalibration> cal;
  };
  Result Process(INQProcessMgr* mgr, INQParameterSet* set, INQSpectrum* spectrum, INQCalibration* external = nullptr) {
    Result r;
    r.hr = mgr->SpectrumProcessing(set, spectrum, &r.intensities, &r.list, &r.cal, external);
    if (FAILED(r.hr)) {
      EXPECT_TRUE(!r.intensities && !r.list && !r.cal) << std::hex << r.hr;
    }
    return r;
  }

  nqspl::RawDataService service_;
};

TEST_F(ProcessMgr, CreationFailsWithTheFirstSubObjectThatCannotBeMade) {
  const CLSID subObjects[] = {CLSID_NQAutoCalibrate, CLSID_NQBaselineCorrection, CLSID_NQFlagPeaks, CLSID_NQNoiseTools,
                              CLSID_NQPeakDetect};
  for (size_t i = 0; i < std::size(subObjects); ++i) {
    const HRESULT failure = static_cast<HRESULT>(0x80041230u + i);
    ComPtr<IClassFactory> factory;
    using Base = korvane::com::ComObject<FailingFactory, IClassFactory>;
    ASSERT_EQ(Base::CreateInstance(&factory, failure), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(subObjects[i], factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ComPtr<INQProcessMgr> mgr;
    EXPECT_EQ(mgr.CoCreateInstance(CLSID_NQProcessMgr), failure) << i;
    EXPECT_FALSE(mgr);
    CoRevokeClassObject(cookie);
  }
  EXPECT_TRUE(Manager());
}

TEST_F(ProcessMgr, EveryStepOnGivesWhatTheSubObjectsGiveByHand) {
  auto set = Settings(true);
  for (const char* s : {"SPLProcMgrSmoothData", "SPLProcMgrBaselineCorrect", "SPLProcMgrCharacterizePeaks"})
    Put(set.Get(), s, Variant(true));
  Put(set.Get(), "SPLProcMgrCalibOperation", Variant(int32_t{splProcMgrAutoIntCal}));
  auto spectrumCal = Calibration();
  auto spectrum = Spectrum(spectrumCal);
  ComPtr<INQRawData> y;
  ASSERT_EQ(spectrum->GetYData(&y), S_OK);
  const auto before = Samples<uint16_t>(y);
  auto r = Process(Manager().Get(), set.Get(), spectrum.Get());
  ASSERT_EQ(r.hr, S_OK);

  // By hand, in the same order, on copies.
  ComPtr<INQParameterSet> work;
  ComPtr<INQCalibration> cal, autoCal;
  ComPtr<INQRawData> floats;
  ComPtr<INQPeakList> detected, calibrated;
  ASSERT_EQ(set->Copy(&work), S_OK);
  ASSERT_EQ(spectrumCal->Copy(&cal), S_OK);
  ASSERT_EQ(service_.CopyAsType(y, NQRawDataFloat, &floats), S_OK);
  ASSERT_EQ(Create<INQNoiseTools>("NQSPL.NQNoiseTools.2")->Filter(work, floats), S_OK);
  ASSERT_EQ(Create<INQBaselineCorrection>("NQSPL.NQBaselineCorrection.2")->CorrectBaseline(work, floats), S_OK);
  Put(work, "SPLPeakDetectMinNoiseLimit", Variant(static_cast<float>(0.1f * 100000.0 / (10 * 255.0))));
  ASSERT_EQ(Create<INQPeakDetect>("NQSPL.NQPeakDetect.2")->DetectPeaks(work, floats, cal, &detected), S_OK);
  ASSERT_EQ(Create<INQFlagPeaks>("NQSPL.NQFlagPeaks.2")->CharacterizePeaks(work, detected), S_OK);
  ASSERT_EQ(
      Create<INQAutoCalibrate>("NQSPL.NQAutoCalibrate.2")->AutoCalibrate(work, cal, detected, &autoCal, &calibrated),
      S_OK);

  EXPECT_EQ(Samples<float>(r.intensities), Samples<float>(floats));
  const auto peaks = ReadPeaks(r.list), expected = ReadPeaks(calibrated);
  ASSERT_EQ(peaks.size(), kMasses.size());
  ASSERT_EQ(peaks.size(), expected.size());
  for (size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_EQ(peaks[i].centroidCoordinate, expected[i].centroidCoordinate);
    EXPECT_EQ(peaks[i].height, expected[i].height);
    EXPECT_EQ(peaks[i].signalToNoise, expected[i].signalToNoise);
    EXPECT_EQ(peaks[i].chargeState, expected[i].chargeState);
    EXPECT_EQ(peaks[i].isotopicFlag, expected[i].isotopicFlag);
    EXPECT_EQ(peaks[i].clusterArea, expected[i].clusterArea);
    EXPECT_NEAR(peaks[i].centroidCoordinate, kMasses[i] * (1 + 40e-6), 0.01);
  }
  EXPECT_EQ(nqspltest::Values(CurrentCoeffs(r.cal)), nqspltest::Values(CurrentCoeffs(autoCal)));
  LONG calType = -1;
  EXPECT_EQ(r.list->get_CalType(&calType), S_OK);
  EXPECT_EQ(calType, 1);

  // The caller's objects are only read.
  EXPECT_FALSE(Has(set, "SPLPeakDetectMinNoiseLimit"));
  EXPECT_EQ(Samples<uint16_t>(y), before);
  EXPECT_EQ(C0(spectrumCal), 45.5);
}

TEST_F(ProcessMgr, CalibrationOperationsDecideTheResultsCalibration) {
  struct Case {
    const char* name;
    LONG operation;  // -1: absent
    int external;    // 0 none, 1 refused (another instrument), 2 taken over
    bool autoCalSettings;
    HRESULT status;
    LONG calType;      // -1: not written
    LONG sourceCalId;  // -1: not written
    double c0;
  };
  const Case cases[] = {
      {"absent", -1, 0, false, S_OK, -1, -1, 45.5},
      {"no calibration", splProcMgrNoCalibrate, 2, false, S_OK, -1, -1, 45.5},
      {"default", splProcMgrDefaultCal, 0, false, S_OK, -1, 0, 45.0},
      {"external missing", splProcMgrExternalCal, 0, false, SPL_S_PROCMGR_EXTCAL_NOT_APPLIED, 1, 77, 45.5},
      {"external refused", splProcMgrExternalCal, 1, false, SPL_S_PROCMGR_EXTCAL_NOT_APPLIED, 1, 77, 45.5},
      {"external", splProcMgrExternalCal, 2, false, S_OK, 2, 88, 45.25},
      {"automatic failing", splProcMgrAutoIntCal, 0, false, SPL_S_PROCMGR_AUTOCAL_FAILED, 1, -1, 45.5},
  };
  auto mgr = Manager();
  auto spectrumCal = Calibration();
  auto spectrum = Spectrum(spectrumCal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = Settings(c.autoCalSettings);
    if (c.operation >= 0) Put(set.Get(), "SPLProcMgrCalibOperation", Variant(int32_t{c.operation}));
    auto external = c.external == 0 ? nullptr : Calibration(45.25, c.external == 1 ? "SN-9" : "SN-1", 88);
    auto r = Process(mgr.Get(), set.Get(), spectrum.Get(), external.Get());
    ASSERT_EQ(r.hr, c.status);
    EXPECT_EQ(ReadPeaks(r.list).size(), kMasses.size());
    EXPECT_EQ(C0(r.cal), c.c0);
    EXPECT_NE(r.cal.Get(), spectrumCal.Get());
    LONG calType = -1;
    EXPECT_EQ(r.list->get_CalType(&calType), S_OK);
    if (c.calType >= 0) {
      EXPECT_EQ(calType, c.calType);
    }
    Variant id;
    EXPECT_EQ(r.list->get_SourceCalPeakListId(&id), S_OK);
    if (c.sourceCalId >= 0) {
      EXPECT_EQ(AsLong(id), c.sourceCalId);
    }
    if (external) {
      EXPECT_EQ(C0(external), 45.25);
    }
  }
  EXPECT_EQ(C0(spectrumCal), 45.5);
}

TEST_F(ProcessMgr, FailuresGiveTheirCodesAndHandNothingOut) {
  auto mgr = Manager();
  auto cal = Calibration();
  auto spectrum = Spectrum(cal);
  auto set = Settings();
  Result r;
  EXPECT_EQ(mgr->SpectrumProcessing(nullptr, spectrum, &r.intensities, &r.list, &r.cal, nullptr), E_POINTER);
  EXPECT_EQ(mgr->SpectrumProcessing(set, nullptr, &r.intensities, &r.list, &r.cal, nullptr), E_POINTER);
  EXPECT_EQ(mgr->SpectrumProcessing(set, spectrum, nullptr, &r.list, &r.cal, nullptr), E_POINTER);
  EXPECT_EQ(mgr->SpectrumProcessing(set, spectrum, &r.intensities, nullptr, &r.cal, nullptr), E_POINTER);
  EXPECT_EQ(mgr->SpectrumProcessing(set, spectrum, &r.intensities, &r.list, nullptr, nullptr), E_POINTER);

  struct Case {
    const char* name;
    const char* param;
    Variant value;
    HRESULT hr;
  };
  const Case cases[] = {
      {"operation 4", "SPLProcMgrCalibOperation", Variant(int32_t{4}), E_INVALIDARG},
      {"operation -1", "SPLProcMgrCalibOperation", Variant(int32_t{-1}), E_INVALIDARG},
      {"smoothing", "SPLProcMgrSmoothData", Variant(true), SPL_E_PROCMGR_SMOOTH_FAILED},
      {"baseline", "SPLProcMgrBaselineCorrect", Variant(true), SPL_E_PROCMGR_BASELINE_FAILED},
      {"detection", "SPLPeakWidthModel", Variant(uint16_t{7}), SPL_E_PROCMGR_DETECT_FAILED},
      {"characterisation", "SPLProcMgrCharacterizePeaks", Variant(true), SPL_E_PROCMGR_CHARACTERIZE_FAILED},
  };
  for (const Case& c : cases) {
    auto bad = Settings();
    Set(bad, c.param, c.value);
    EXPECT_EQ(Process(mgr, bad, spectrum).hr, c.hr) << c.name;
  }

  // The shot count is needed only when the set has no noise limit.
  auto noShots = Spectrum(cal, 0, false);
  EXPECT_EQ(Process(mgr, set, noShots).hr, kNotFound);
  Put(set, "SPLPeakDetectMinNoiseLimit", Variant(2.0f));
  EXPECT_EQ(Process(mgr, set, noShots).hr, S_OK);

  const HRESULT failure = static_cast<HRESULT>(0x80041234u);
  for (const char* op : {"Init", "CopyAsType"}) {
    TestRawDataFailNext(op, failure);
    EXPECT_EQ(Process(mgr, set, spectrum).hr, failure) << op;
  }
}

TEST_F(ProcessMgr, MinimumNoiseLimitFollowsTheShotCount) {
  ComPtr<IClassFactory> factory;
  using Base = korvane::com::ComObject<SpyFactory, IClassFactory>;
  ASSERT_EQ(Base::CreateInstance(&factory), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_NQPeakDetect, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  auto mgr = Manager();
  auto cal = Calibration();
  struct Case {
    LONG shots;
    float callersLimit;  // 0: none
    bool hasLimit;
    float limit;
  };
  const Case cases[] = {
      {1, 0, true, 39.215687f}, {100, 0, true, 3.9215686f}, {400, 0, true, 1.9607843f},
      {0, 0, false, 0},         {-3, 0, false, 0},          {100, 7.5f, true, 7.5f},
  };
  for (const Case& c : cases) {
    auto set = NewSet();
    if (c.callersLimit > 0) Put(set, "SPLPeakDetectMinNoiseLimit", Variant(c.callersLimit));
    g_spy = {};
    EXPECT_EQ(Process(mgr, set, Spectrum(cal, c.shots)).hr, S_OK) << c.shots;
    EXPECT_EQ(g_spy.hasLimit, c.hasLimit) << c.shots;
    EXPECT_FLOAT_EQ(g_spy.limit, c.limit) << c.shots;
    EXPECT_EQ(Has(set, "SPLPeakDetectMinNoiseLimit"), c.callersLimit > 0);
  }
  CoRevokeClassObject(cookie);
}

TEST_F(ProcessMgr, PeakListProcessingWorksOnANewList) {
  auto mgr = Manager();
  auto sourceCal = Calibration();
  auto r = Process(mgr, Settings(), Spectrum(sourceCal));
  ASSERT_EQ(r.hr, S_OK);
  ComPtr<INQPeakList> source = r.list;
  Variant listId(int32_t{4711});
  ASSERT_EQ(source->put_PeakListId(&listId), S_OK);
  ASSERT_EQ(source->put_CalType(5), S_OK);
  const auto records = ReadPeaks(source);

  struct Case {
    const char* name;
    LONG operation;
    bool external;  // a refused one
    HRESULT hr;
    LONG sourceCalId;
    LONG calType;  // -1: as a new list has it
    double c0;
  };
  const Case cases[] = {
      {"no calibration", splProcMgrNoCalibrate, false, S_OK, 77, -1, 45.5},
      {"default", splProcMgrDefaultCal, false, S_OK, 0, -1, 45.0},
      {"external refused", splProcMgrExternalCal, true, SPL_S_PROCMGR_EXTCAL_NOT_APPLIED, 77, 1, 45.5},
      {"unknown", 4, false, E_INVALIDARG, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = NewSet();
    Put(set, "SPLProcMgrCalibOperation", Variant(int32_t{c.operation}));
    auto external = c.external ? Calibration(45.25, "SN-9", 88) : nullptr;
    ComPtr<INQPeakList> list;
    ComPtr<INQCalibration> cal;
    ASSERT_EQ(mgr->PeakListProcessing(set, source, sourceCal, &list, &cal, external), c.hr);
    if (FAILED(c.hr)) {
      EXPECT_FALSE(list || cal);
      continue;
    }
    EXPECT_NE(list.Get(), source.Get());
    const auto peaks = ReadPeaks(list);
    ASSERT_EQ(peaks.size(), records.size());
    for (size_t i = 0; i < peaks.size(); ++i) EXPECT_EQ(peaks[i].centroidCoordinate, records[i].centroidCoordinate);
    Variant id;
    EXPECT_EQ(list->get_SourcePeakListId(&id), S_OK);
    EXPECT_EQ(AsLong(id), 4711);
    EXPECT_EQ(list->get_SourceCalPeakListId(id.Out()), S_OK);
    EXPECT_EQ(AsLong(id), c.sourceCalId);
    LONG calType = -1;
    EXPECT_EQ(list->get_CalType(&calType), S_OK);
    EXPECT_EQ(calType, c.calType >= 0 ? c.calType : 0);
    EXPECT_EQ(C0(cal), c.c0);
    EXPECT_NE(cal.Get(), sourceCal.Get());
  }
  // The source list and calibration stay as they were.
  LONG calType = -1;
  EXPECT_EQ(source->get_CalType(&calType), S_OK);
  EXPECT_EQ(calType, 5);
  EXPECT_EQ(ReadPeaks(source).size(), records.size());
  EXPECT_EQ(C0(sourceCal), 45.5);
  ComPtr<INQPeakList> list;
  ComPtr<INQCalibration> cal;
  EXPECT_EQ(mgr->PeakListProcessing(NewSet(), source, sourceCal, nullptr, &cal, nullptr), E_POINTER);
  EXPECT_FALSE(cal);
}

TEST_F(ProcessMgr, ValidationCollectsEveryComplaint) {
  auto mgr = Manager();
  auto empty = NewSet(), invalid = NewSet();
  EXPECT_EQ(mgr->ValidatePeakProcessing(empty, invalid), E_FAIL);
  EXPECT_EQ(Names(invalid), std::vector<std::string>{"SPLProcMgrCalibOperation"});
  EXPECT_EQ(Info(invalid, "SPLProcMgrCalibOperation"), kNotFound);
  Bstr name("SPLProcMgrCalibOperation");
  Variant def;
  ASSERT_EQ(invalid->get_Default(&name, &def), S_OK);
  EXPECT_EQ(AsLong(def), 0);
  invalid = NewSet();
  EXPECT_EQ(mgr->ValidateSpectrumProcessing(empty, invalid), E_FAIL);
  EXPECT_GT(Names(invalid).size(), 1u);  // the detector's entries too
  EXPECT_EQ(mgr->ValidatePeakProcessing(nullptr, invalid), E_POINTER);

  auto five = NewSet();
  Put(five, "SPLProcMgrCalibOperation", Variant(int32_t{5}));
  invalid = NewSet();
  EXPECT_EQ(mgr->ValidatePeakProcessing(five, invalid), E_FAIL);
  EXPECT_EQ(Info(invalid, "SPLProcMgrCalibOperation"), kInvalidValue);
  Variant value, min, max, strings, values;
  ASSERT_EQ(invalid->get_Value(&name, &value), S_OK);
  EXPECT_EQ(AsLong(value), 5);
  ASSERT_EQ(invalid->get_Limits(&name, &min, &max, &strings, &values), S_OK);
  ASSERT_TRUE(values.vt & VT_ARRAY);
  LONG hi = -1;
  SafeArrayGetUBound(values.parray, 1, &hi);
  EXPECT_EQ(hi, 3);
  ASSERT_TRUE(strings.vt & VT_ARRAY);
  SafeArrayGetUBound(strings.parray, 1, &hi);
  EXPECT_EQ(hi, 3);

  // Automatic calibration is checked only when chosen; characterisation does not stop the calibration check.
  auto set = Settings();
  Put(set, "SPLProcMgrCalibOperation", Variant(int32_t{splProcMgrAutoIntCal}));
  Put(set, "SPLProcMgrCharacterizePeaks", Variant(true));
  invalid = NewSet();
  EXPECT_EQ(mgr->ValidatePeakProcessing(set, invalid), E_FAIL);
  const auto names = Names(invalid);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "SPLAutoCalMatchingAlgorithm") != names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "SPLFlagPeaksChargeStateAlgorithm") != names.end());
  Set(set, "SPLProcMgrCalibOperation", Variant(int32_t{splProcMgrNoCalibrate}));
  Set(set, "SPLProcMgrCharacterizePeaks", Variant(false));
  invalid = NewSet();
  EXPECT_EQ(mgr->ValidatePeakProcessing(set, invalid), S_OK);

  // Switched-off steps are not checked.
  Put(set, "SPLProcMgrSmoothData", Variant(false));
  EXPECT_EQ(mgr->ValidateSpectrumProcessing(set, invalid), S_OK);
  EXPECT_TRUE(Names(invalid).empty());
  Set(set, "SPLProcMgrSmoothData", Variant(true));
  EXPECT_EQ(mgr->ValidateSpectrumProcessing(set, invalid), E_FAIL);
  EXPECT_TRUE(Has(invalid, "SPLSmoothAlgorithm"));
}

}  // namespace
