// Peak detection of the document's traces through the signal-processing and toolkit servers, registered in the
// test's private registry, and the trace's own detection.
#include "app/document/testing/RecordingParameterSet.h"
#include "app/document/tests/DocFixture.h"
#include "NQSpl/INQPeakDetect.h"
#include "app/session/SampleData.h"
#include "peaklist/INQPeakList.h"
#include "peakutil/VXPeakTable.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/core/Profile.h"
#include "platform/core/Registry.h"
#include "toolkit/core/KernelLimits.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using doctesting::DocTest;
using doctesting::RecordingParameterSet;
using korvane::com::ComPtr;
using korvane::com::Variant;

// Every box's text, answered with OK.
class CapturedBoxes : public korvane::ui::BoxPresenter {
 public:
  CapturedBoxes() : previous_(korvane::ui::SetBoxPresenter(this)) {}
  ~CapturedBoxes() override { korvane::ui::SetBoxPresenter(previous_); }
  int show(const korvane::ui::BoxRequest& request) override {
    texts.push_back(request.text);
    return korvane::ui::IDOK;
  }
  std::vector<std::string> texts;

 private:
  korvane::ui::BoxPresenter* previous_;
};

// x from 995 with `step`, Gaussians (centre, height, sigma) on a small noise-free baseline.
void Gaussians(std::vector<double>& x, std::vector<double>& y, int n, double step,
               const std::vector<std::array<double, 3>>& peaks) {
  x.resize(n);
  y.resize(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 995.0 + step * i;
    y[i] = 10.0 + 3.0 * std::sin(i * 1.7);  // some noise for the sliding window
    for (const auto& p : peaks) y[i] += p[1] * std::exp(-0.5 * std::pow((x[i] - p[0]) / p[2], 2));
  }
}

class DocPeaks : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_PEAKLIST_SERVER, KORVANE_CALIBRATION_SERVER,
                               KORVANE_SPL_SERVER, KORVANE_TOOLKIT_SERVER}) {
      const std::string command = std::string("'") + KORVANE_REGSVR + "' '" + server + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << server;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const char* ini = KORVANE_ELEMENTS_INI;
    RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini),
                   static_cast<DWORD>(std::strlen(ini) + 1));
    RegCloseKey(key);
    ComPtr<INQParameterSet> real;
    ASSERT_EQ(::CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_INPROC_SERVER, IID_INQParameterSet,
                                 reinterpret_cast<void**>(&real)),
              S_OK);
    set = RecordingParameterSet::Make(real.Get());
    ASSERT_EQ(::CoCreateInstance(CLSID_NQPeakDetect, nullptr, CLSCTX_INPROC_SERVER, IID_INQPeakDetect,
                                 reinterpret_cast<void**>(&detector)),
              S_OK);
    host.parameterSet = set.Get();
    host.peakDetector = detector.Get();
    host.peakDetectType = 1;
    NewDoc();
  }
  void TearDown() override {
    doc.reset();
    host.parameterSet = nullptr;
    host.peakDetector = nullptr;
    set = nullptr;
    detector = nullptr;
    DocTest::TearDown();
  }

  // Puts data into spectrum trace 0 without detecting it.
  void Load(const std::vector<double>& x, const std::vector<double>& y, bool centroid = false) {
    doc->SpecTrace(0).UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), nullptr, nullptr, 1.0,
                                      "s[BP = %.1f, %.0f]", 9, centroid, 0, nullptr);
  }
  // A doubly charged isotope cluster at 1000 and a single peak at 1004.
  void LoadCluster() {
    std::vector<double> x, y;
    Gaussians(
        x, y, 2000, 0.005,
        {{1000.0, 5000, 0.01}, {1000.5, 4500, 0.01}, {1001.0, 2500, 0.01}, {1001.5, 1000, 0.01}, {1004.0, 3000, 0.01}});
    Load(x, y);
  }
  VXPeakTable& Table(int trace = 0) { return *doc->SpecTrace(trace).GetPeakTable(-1); }

  ComPtr<RecordingParameterSet> set;
  ComPtr<INQPeakDetect> detector;
};

using Names = std::vector<std::pair<std::string, VARTYPE>>;

const Names kDetectionNames = {
    {"SPLPeakDetectAlgorithm", VT_UI2},
    {"SPLPeakCentroidMethod", VT_UI2},
    {"SPLPeakCentroidPercent", VT_R8},
    {"SPLPeakAreaIntegration", VT_UI2},
    {"SPLPeakWidthModel", VT_UI2},
    {"SPLPeakWidthModelBoundaries", VT_ARRAY | VT_R8},
    {"SPLPeakWidthModelBoundaryParams", VT_ARRAY | VT_R8},
    {"SPLPeakSNThresholdType", VT_UI2},
    {"SPLPeakNoiseRangeStart", VT_R8},
    {"SPLPeakNoiseRangeEnd", VT_R8},
    {"SPLPeakSNThreshold", VT_R8},
    {"SPLPeakNoiseWindowWidth", VT_R8},
    {"SPLFlagPeaksCalcSNFromClusterArea", VT_BOOL},
    {"SPLFlagPeaksSNFromClusterAreaThreshold", VT_R8},
};
const Names kFlagNames = {
    {"SPLFlagPeaksChargeStateAlgorithm", VT_UI2},     {"SPLFlagPeaksMaxChargeState", VT_UI2},
    {"SPLFlagPeaksIsotopeSpacingTolerance", VT_R8},   {"SPLFlagPeaksMonoIsotopicAlgorithm", VT_UI2},
    {"SPLFlagPeaksAverageMolecularFormula", VT_BSTR}, {"SPLFlagPeaksAverageMolecularAdduct", VT_BSTR},
};

Names Concat(const Names& a, const Names& b) {
  Names out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST_F(DocPeaks, ProfileDataIsDetectedThenFlaggedWithChargesAndMonoisotopicPeaks) {
  CSPLPeakSettings& s = doc->m_SpecSettings.SPLPeaks;
  s.resolutionPoints.Add(900.0, 15000.0);
  s.resolutionPoints.Add(1100.0, 20000.0);
  s.maxChargeState = 3;
  s.snThreshold = 5.0;
  LoadCluster();
  CapturedBoxes boxes;
  const int found = doc->DetectSpecPeaks(0);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  EXPECT_EQ(set->Names(), Concat(kDetectionNames, kFlagNames));
  const Variant* masses = set->Value("SPLPeakWidthModelBoundaries");
  ASSERT_NE(masses, nullptr);
  double read[3] = {};
  EXPECT_EQ(CKorvaneDoc::ReadDoubleArrayVariant(*masses, read, 3), 2);
  EXPECT_EQ(read[0], 900.0);
  EXPECT_EQ(read[1], 1100.0);
  EXPECT_EQ(set->Value("SPLFlagPeaksCalcSNFromClusterArea")->boolVal, VARIANT_TRUE);
  EXPECT_EQ(set->Value("SPLFlagPeaksAverageMolecularFormula")->ToString(), "C6H5NO");

  ASSERT_GE(found, 5);
  ASSERT_EQ(Table().GetNumPeaks(), found);
  const VXPeakTableElement* mono = nullptr;
  for (int i = 0; i < found; ++i) {
    const VXPeakTableElement* e = Table().GetPeak(i);
    if (std::fabs(e->centroidX - 1000.0) < 0.05) mono = e;
    EXPECT_GT(e->apexY, 0.0);
    EXPECT_NEAR(doc->SpecTrace(0).GetXVal(e->apexIndex), e->apexX, 0.003);
  }
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->charge, 2);
  EXPECT_EQ(mono->flags & VX_PEAK_MONOISOTOPIC, VX_PEAK_MONOISOTOPIC);
  EXPECT_GT(mono->resolution, 1.0);
  EXPECT_GT(mono->isotopeClusterArea, 0.0);
}

TEST_F(DocPeaks, CentroidedDataGivesOnePeakPerPointAndOnlyTheFlaggingParameters) {
  const std::vector<double> x = {1000.0, 1000.5, 1001.0, 1004.0};
  const std::vector<double> y = {5000.0, 4500.0, 2500.0, 3000.0};
  Load(x, y, true);
  ASSERT_EQ(doc->DetectSpecPeaks(0), 4);
  EXPECT_EQ(set->Names(), kFlagNames);
  for (int k = 0; k < 4; ++k) {
    const VXPeakTableElement* e = Table().GetPeak(k);
    EXPECT_EQ(e->apexX, x[k]);
    EXPECT_EQ(e->centroidX, x[k]);
    EXPECT_EQ(e->leftX, x[k]);
    EXPECT_EQ(e->rightX, x[k]);
    EXPECT_EQ(e->apexY, y[k]);
    EXPECT_EQ(e->area, y[k]);
    EXPECT_EQ(e->apexIndex, static_cast<uint32_t>(k));
  }
}

TEST_F(DocPeaks, RecordsBecomeElementsByTheTable) {
  const std::vector<double> x = {998.0, 999.0, 1000.0, 1001.0, 1002.0};
  Load(x, {1, 2, 3, 2, 1}, true);
  ComPtr<INQPeakList> list;
  ASSERT_EQ(::CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_INPROC_SERVER, IID_INQPeakList,
                               reinterpret_cast<void**>(&list)),
            S_OK);
  ComPtr<IRecordInfo> info;
  ASSERT_EQ(GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, &info), S_OK);
  auto add = [&](NQPeakListPeakStr r) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_RECORD;
    v.pvRecord = &r;
    v.pRecInfo = info.Get();
    ASSERT_EQ(list->AddPeak(&v), S_OK);
  };
  // centroid, apex, height, baseline, area, S/N, resolution, edges, isotopic, charge, cluster area, reference mass
  add({1000.0f, 999.5f, 5.0f, 2.0f, 40.0f, 8.0f, 2000.0f, 990.0f, 1.0f, 1010.0f, 1.5f, 1, 2, 90.0f, 7.0f, nullptr});
  add({1001.0f, 1001.25f, 3.0f, 0.5f, 10.0f, 4.0f, 1.0f, 1000.6f, 0.0f, 1001.5f, 0.0f, 0, 0, 0.0f, 0.0f, nullptr});
  ASSERT_EQ(doc->ConvertPeakListToPeakTable(0, 1, list.Get()), 2);
  VXPeakTable& t = Table(1);
  ASSERT_EQ(t.GetNumPeaks(), 2);
  const VXPeakTableElement& a = *t.GetPeak(0);
  EXPECT_EQ(a.apexX, 999.5);
  EXPECT_EQ(a.apexY, 7.0);     // height plus baseline
  EXPECT_EQ(a.apexIndex, 1u);  // half-way: the lower index
  EXPECT_EQ(a.centroidX, 1000.0);
  EXPECT_EQ(a.centroidLeftX, 999.5);
  EXPECT_EQ(a.centroidRightX, 1000.5);
  EXPECT_EQ(a.centroidLeftY, 0.0);
  EXPECT_EQ(a.resolution, 2000.0);
  EXPECT_EQ(a.area, 40.0);
  EXPECT_EQ(a.leftIndex, 0u);   // below the first point
  EXPECT_EQ(a.rightIndex, 4u);  // above the last
  EXPECT_EQ(a.leftY, 1.0);
  EXPECT_EQ(a.rightY, 1.5);
  EXPECT_EQ(a.charge, 2);
  EXPECT_EQ(a.flags, VX_PEAK_NEW | VX_PEAK_MONOISOTOPIC);
  EXPECT_EQ(a.signalToNoise, 8.0);
  EXPECT_EQ(a.confidence, 0.0);
  EXPECT_EQ(a.isotopeClusterArea, 90.0);
  const VXPeakTableElement& b = *t.GetPeak(1);
  EXPECT_FLOAT_EQ(b.centroidLeftX, 1001.0f);
  EXPECT_FLOAT_EQ(b.centroidRightX, 1001.0f);
  EXPECT_EQ(b.resolution, 0.0);
  EXPECT_EQ(b.flags, VX_PEAK_NEW);
  EXPECT_EQ(b.apexIndex, 3u);
  EXPECT_EQ(b.leftIndex, 3u);
}

TEST_F(DocPeaks, FailuresShowTheErrorAndKeepThePeaks) {
  doc->m_SpecSettings.SPLPeaks.resolutionPoints.Add(1000.0, 20000.0);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* prefix;
  };
  const Case cases[] = {
      {"NaN intensities",
       [&] {
         std::vector<double> y(doc->GetSpecTraceSize(0));
         for (size_t i = 0; i < y.size(); ++i) y[i] = doc->SpecTrace(0).GetYVal(static_cast<int>(i));
         y[7] = std::numeric_limits<double>::quiet_NaN();
         doc->SpecTrace(0).SetYdataPointsArr(y.data(), static_cast<int>(y.size()));
       },
       "Error:0x80070057 "},
      {"no detector", [&] { host.peakDetector = nullptr; }, "Error:0x80004003 "},
      {"no parameter set", [&] { host.parameterSet = nullptr; }, "Error:0x80004003 "},
      {"a set that cannot be cleared", [&] { set->clearResult = E_READ_ONLY; }, "Error:0xe0040200 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadCluster();
    ASSERT_GT(doc->DetectSpecPeaks(0), 0);
    c.arrange();
    const int before = Table().GetNumPeaks();
    ASSERT_GT(before, 0);
    CapturedBoxes boxes;
    EXPECT_EQ(doc->DetectPeaksWithSPL(0, 0), -1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind(c.prefix, 0), 0u) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0].back(), '\n');
    EXPECT_EQ(boxes.texts[0].find("\r\n"), std::string::npos);
    EXPECT_EQ(Table().GetNumPeaks(), before);
    host.peakDetector = detector.Get();
    host.parameterSet = set.Get();
    set->clearResult = S_OK;
  }
}

TEST_F(DocPeaks, WithoutResolutionPointsTheWidthArraysAreEmpty) {
  LoadCluster();
  CapturedBoxes boxes;
  const int found = doc->DetectSpecPeaks(0);
  EXPECT_TRUE(found == -1 ? boxes.texts.size() == 1u : boxes.texts.empty());
  ASSERT_NE(set->Value("SPLPeakWidthModelBoundaries"), nullptr);
  EXPECT_EQ(set->Value("SPLPeakWidthModelBoundaries")->parray->rgsabound[0].cElements, 0u);
  EXPECT_EQ(set->Value("SPLPeakWidthModelBoundaryParams")->parray->rgsabound[0].cElements, 0u);
}

TEST_F(DocPeaks, TheToolkitDetectorFindsProfilePeaksAndKeepsThemWhenItFindsNone) {
  host.peakDetectType = 2;
  doc->m_SpecSettings.ToolkitPeaks.resolutions.Add(1000.0, 20000.0);
  LoadCluster();
  ASSERT_TRUE(doc->DetectSpecPeaks(0));
  const int found = Table().GetNumPeaks();
  EXPECT_GE(found, 4);
  EXPECT_TRUE(set->Names().empty()) << set->Names()[0].first;
  for (int i = 0; i < found; ++i) {
    const VXPeakTableElement* e = Table().GetPeak(i);
    EXPECT_EQ(e->flags, VX_PEAK_NEW);
    EXPECT_EQ(e->charge, 0);
    EXPECT_NEAR(doc->SpecTrace(0).GetXVal(e->leftIndex), e->leftX, 0.003);
  }
  std::vector<double> flat(doc->GetSpecTraceSize(0), 0.0);  // nothing to find; the old peaks stay
  doc->SpecTrace(0).SetYdataPointsArr(flat.data(), static_cast<int>(flat.size()));
  EXPECT_FALSE(doc->DetectPeaksWithToolkit(0, 0));
  EXPECT_EQ(Table().GetNumPeaks(), found);

  Load({1000.0, 1001.0}, {4.0, 2.0}, true);
  ASSERT_TRUE(doc->DetectPeaksWithToolkit(0, 0));
  ASSERT_EQ(Table().GetNumPeaks(), 2);
  EXPECT_EQ(Table().GetPeak(1)->apexIndex, 1u);
  EXPECT_FALSE(doc->DetectPeaksWithToolkit(0, 8));
}

TEST_F(DocPeaks, OtherDetectorChoicesUseTheTracesOwnDetection) {
  for (int choice : {0, 3, -1}) {
    SCOPED_TRACE(choice);
    host.peakDetectType = choice;
    LoadCluster();
    doc->SpecTrace(0).SetDefaultPkDetection();
    set->inserted.clear();
    EXPECT_GT(doc->DetectSpecPeaks(0), 0);
    EXPECT_TRUE(set->Names().empty());
  }
  host.peakDetectType = 1;
  const double x[] = {1.0, 2.0, 3.0, 4.0, 5.0};
  const double y[] = {1.0, 5.0, 20.0, 5.0, 1.0};
  chroView.activeTrace = 0;
  ASSERT_TRUE(doc->SetChroTraceData(x, y, 5));  // chromatograms ignore the choice
  EXPECT_TRUE(set->Names().empty());
  EXPECT_EQ(doc->DetectSpecPeaks(3), 0);  // an empty trace is not detected
}

// Stored tandem coefficients that put the sample MALDI run's masses near 4e8 Da: the open ends with the
// recalibrated spectrum shown and its peaks kept, and the Result pane says that characterisation passed over the
// peaks beyond any molecule. Without the setting the run opens as acquired, with nothing said.
TEST_F(DocPeaks, TheSampleMaldiRunOpensWithAndWithoutStoredCoefficientsBeyondAnyMolecule) {
  AppProfile profile{"Korvane Test", "Korvane"};
  SetCurrentAppProfile(&profile);
  struct Restore {
    ~Restore() { SetCurrentAppProfile(nullptr); }
  } restore;
  profile.WriteProfileInt("Settings", "ApplyExistingCoefficients", 1);
  profile.WriteProfileString("Settings", "CalAnalA0", "0.5");
  profile.WriteProfileString("Settings", "CalAnalA1", "1.001");
  profile.WriteProfileString("Settings", "CalAnalA2", "0.0");
  korvane::session::SampleFiles files;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(dir / "samples", &files, &error, 10)) << error;
  const std::string passedOver = "WriteToActivePane Peak characterisation passed over the peaks above 1000000 Da";
  for (const int tandem : {0, 1}) {
    SCOPED_TRACE(tandem ? "with the tandem calibration" : "as acquired");
    profile.WriteProfileInt("Settings", "UseTTCalibration", tandem);
    bar.calls.clear();
    ASSERT_TRUE(Open(files.maldi));
    const int shown = doc->GetActiveSpecTrace(FALSE);
    ASSERT_GE(shown, 0);
    CSpecTrace& trace = doc->SpecTrace(shown);
    ASSERT_GT(trace.GetArraySize(), 0);
    const double top = std::max(trace.GetXVal(0), trace.GetXVal(trace.GetArraySize() - 1));
    EXPECT_EQ(doc->GetSpecTraceTitle(shown).find("=>MC") != std::string::npos, tandem == 1);
    EXPECT_EQ(top > ztlimits::kMaxModelMass, tandem == 1) << top;
    EXPECT_GT(Table(shown).GetNumPeaks(), 0);
    EXPECT_EQ(bar.CallsStartingWith(passedOver).size(), tandem == 1 ? 1u : 0u);
  }
}

}  // namespace
