// Automatic and manual calibration of a spectrum trace: the results and messages, the pending engine, the reports
// and the outlier step of the manual dialog.
#include "app/document/tests/DocFixture.h"
#include "data/analysis/VXCalibReport.h"
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/tests/ui/CalDlgTestSupport.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"

#include <cmath>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;

// mass = a + b * time: a fit that any two distinct points determine exactly.
class LinearEngine : public VXAnalysisCalEngine {
 public:
  // The defaults make time equal to mass, which keeps expected values easy to work out. b must not
  // be 0, since MassToTime divides by it.
  LinearEngine(double a = 0.0, double b = 1.0) : a_(a), b_(b) {}
  // This engine has no named parameters: a query is answered as unknown and a setting is refused.
  unsigned long QueryParameter(const std::string&, std::string&) override { return CALPARAM_UNKNOWN; }
  unsigned long SetParameter(const std::string&, const std::string&) override { return CALPARAM_REFUSED; }
  int GetInstrumentMode() override { return 0; }
  int ImportExternalCalib(const std::string& text) override {
    // sscanf returns the number of values converted, so success needs both constants. The pattern
    // must stay in step with the text WriteCalContext produces.
    return std::sscanf(text.c_str(), "A=%lf B=%lf", &a_, &b_) == 2 ? 1 : 0;
  }
  int WriteCalContext(std::string& text) override {
    // Seventeen significant digits are enough for a double to read back as exactly the same value.
    text = StringPrintf("A=%.17g B=%.17g", a_, b_);
    return 1;
  }
  int ReadCalContext(const std::string& text) override { return ImportExternalCalib(text); }
  void CopyCalConsts(double* out) override { GetCalConsts(out); }
  int32_t GetNumCalConsts() override { return 2; }
  int InspectCompatability(VXAnalysisCalEngine* other) override {
    // The cast gives null for another engine type as well as for a null pointer, so both count as
    // incompatible.
    return dynamic_cast<LinearEngine*>(other) != nullptr;
  }
  // The copy is allocated with new and belongs to whoever asked for it.
  VXAnalysisCalEngine* Copy() override { return new LinearEngine(*this); }
  // Least-squares line of reference mass against time. Peaks 1000 and 2000 with references 1001
  // and 2001, starting from a = 0 and b = 1, give d = 2 * 5000000 - 3000 * 3000 = 1000000, then b
  // = 1 and a = (3002 - 3000) / 2 = 1. Both refusals return before the constants change.
  int ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& masses, int count, int,
                       int centroid) override {
    if (count < 2) return 0;
    double st = 0, sm = 0, stt = 0, stm = 0;
    for (int i = 0; i < count; ++i) {
      // Peak positions are masses under the present constants, so they are turned back into times
      // first. a_ and b_ must therefore stay untouched until the loop has ended.
      const double t = MassToTime(peaks[i].GetXVal(centroid));
      st += t, sm += masses[i], stt += t * t, stm += t * masses[i];
    }
    const double d = count * stt - st * st;
    // d is 0 when the times are all equal; no slope can be found then, and the division below
    // would be by zero.
    if (d == 0.0) return 0;
    // The slope comes first because the offset on the next line is computed from it.
    b_ = (count * stm - st * sm) / d;
    a_ = (sm - b_ * st) / count;
    return 1;
  }
  int SetCalConsts(double* in) override {
    a_ = in[0], b_ = in[1];
    return 1;
  }
  int GetCalConsts(double* out) override {
    out[0] = a_, out[1] = b_;
    return 1;
  }
  double MassToTime(double m) override { return (m - a_) / b_; }
  double TimeToMass(double t) override { return a_ + b_ * t; }

 private:
  double a_, b_;
};

CRefMassInfo RefAt(double mass) {
  CRefMassInfo r;
  r.mass = mass;
  return r;
}

// Opens a file and sets the recalibration options shared by the tests. SetTrace then replaces
// trace 1 with made-up data, so the results depend on known peaks and not on the file.
class DocCalibration : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("acq")));
    doc->m_SpecSettings.GlobalPeaks.topType = 0;
    // The references meant to match lie at most 0.7 from their peak, inside this window, while 500
    // and 3000 are hundreds away from the nearest one.
    doc->m_SpecSettings.AutoRecal.massWindow = 1.0;
    doc->m_SpecSettings.AutoRecal.intenThresType = 1;
    doc->m_SpecSettings.AutoRecal.intenThreshold = 0.0;
  }
  // Trace 1: a flat spectrum from 900 to 2100 with the given peaks in its table, calibrated by `engine`.
  void SetTrace(const std::vector<std::pair<double, double>>& peaks, VXAnalysisCalEngine* engine) {
    std::vector<double> x, y;
    for (int i = 0; i <= 1200; ++i) x.push_back(900.0 + i), y.push_back(1.0);
    // Points are 1 apart from 900, so the index is the mass less 900: mass 1000 lands on index
    // 100. Masses must stay within 900 to 2100, as nothing checks the index.
    for (auto [mass, height] : peaks) y[static_cast<size_t>(std::lround(mass - 900.0))] = height;
    CSpecTrace& trace = doc->SpecTrace(1);
    trace.UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), engine, doc->GetSpecUserLabels(), 1.0,
                          "Spec[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
    // Whatever tables the trace holds after the update are dropped, so the one added next is the
    // sole table and GetPeakTable(-1) can mean no other.
    trace.GetPeakTableList()->DeleteAllPeakTables();
    trace.GetPeakTableList()->AddPeakTableToList();
    VXPeakTable* table = trace.GetPeakTable(-1);
    for (auto [mass, height] : peaks) {
      VXPeakTableElement p;
      // Apex and centroid are the same, so a test gives equal results whichever of the two the
      // settings select.
      p.apexX = p.centroidX = mass;
      p.apexY = height;
      p.leftX = mass - 0.5;
      p.rightX = mass + 0.5;
      p.area = height;
      table->AddPeak(p);
    }
  }
  std::vector<std::string> Pane() const { return bar.resultPane; }
  bool PaneHas(const std::string& line) const {
    return std::find(bar.resultPane.begin(), bar.resultPane.end(), line) != bar.resultPane.end();
  }
};

TEST_F(DocCalibration, AutomaticCalibrationResultsAndMessages) {
  struct Case {
    const char* name;
    std::vector<double> refs;
    long minPeaks;
    double rejectError;
    BOOL result;
    const char* message;
    const char* suffix;
    bool pending;
  };
  const std::vector<std::pair<double, double>> peaks = {{1000, 50}, {1200, 60}, {1400, 70}, {1600, 80}};
  // In the outlier case a straight line leaves errors of about 0.14, -0.57, 0.72 and -0.29, far
  // over the limit of 0.001. With four matches and a minimum of 4 none may be dropped, so it
  // fails, yet its fit stays pending. The two cases with too few matches end before a fit and
  // leave nothing pending.
  const Case cases[] = {
      // Every reference 0.5 above its peak: an exact shift.
      {"success", {1000.5, 1200.5, 1400.5, 1600.5}, 1, 0.5, TRUE, "Successful calibration", " AC", true},
      // Scattered errors that no removal can bring under the limit once the minimum is reached.
      {"outlier",
       {1000.5, 1199.6, 1400.7, 1599.5},
       4,
       0.001,
       FALSE,
       "Calibration Failure! Error exceeds outlier limit!",
       " AC-Failed",
       true},
      {"none", {500.0, 3000.0}, 1, 0.5, FALSE, "Recalibration failure.  No matches.", " AC-Failed", false},
      {"few", {1000.2, 1200.2, 1400.2}, 5, 0.5, FALSE, "Recalibration failure.  Only 3 matches.", " AC-Failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinearEngine engine;
    SetTrace(peaks, &engine);
    doc->SpecTrace(1).GetPeakTableList()->AddDetectionSetting(0);  // one detection range of default settings
    // Clears what the previous case left, since the pending engine is part of what is checked
    // below.
    doc->SetPendingCalEngine(nullptr);
    bar.resultPane.clear();
    doc->m_SpecSettings.AutoRecal.minNumPeaks = c.minPeaks;
    doc->m_SpecSettings.AutoRecal.rejectError = c.rejectError;
    std::vector<CRefMassInfo> refs;
    for (double m : c.refs) refs.push_back(RefAt(m));
    EXPECT_EQ(doc->AutoCalibrate(1, &refs), c.result);
    ASSERT_FALSE(Pane().empty());
    EXPECT_EQ(Pane().front(), "Automatic calibration results for Spec <<" + doc->GetTitleText() + ">>");
    EXPECT_EQ(Pane().back(), c.message);
    EXPECT_EQ(doc->GetSpecTraceShortTitle(1), std::string("Spec") + c.suffix);
    EXPECT_EQ(doc->GetPendingCalEngine() != nullptr, c.pending);
    // On success the trace moves with the fit and its peaks are found again on the new masses; on failure the
    // table keeps the peaks it had.
    const double moved = c.result ? 1000.5 : 1000.0;
    // Index 100 is the point at mass 1000. The exact shift of 0.5 moves it to 1000.5 on success;
    // after a failure it must still read 1000.
    EXPECT_NEAR(doc->SpecTrace(1).GetXVal(100), moved, 1e-9);
    VXPeakTable* table = doc->SpecTrace(1).GetPeakTable(-1);
    ASSERT_NE(table, nullptr);
    const int nearest = table->GetPeakNearest(moved, 0);
    ASSERT_GE(nearest, 0);
    EXPECT_NEAR(table->GetPeak(nearest)->apexX, moved, 1e-9);
  }
}

TEST_F(DocCalibration, SettingsReferencesAreCutToTenAndTheFilterAlwaysTakesTheIntensity) {
  std::vector<std::pair<double, double>> peaks;
  for (int i = 0; i < 12; ++i) peaks.push_back({1000.0 + 50 * i, 20000.0});
  peaks[11].second = 900.0;  // below 5 % of 20 000
  LinearEngine engine;
  SetTrace(peaks, &engine);
  CAutoRecalSettings& recal = doc->m_SpecSettings.AutoRecal;
  recal.refMasses.clear();
  // References sit a constant 0.25 above their peaks, so whichever of them are used, the line fits
  // exactly and no match is lost as an outlier.
  for (auto [mass, height] : peaks) recal.refMasses.push_back(RefAt(mass + 0.25));
  ASSERT_EQ(recal.refMasses.size(), 12u);
  doc->m_SpecSettings.GlobalPeaks.labelFilterFlags = 0x1;
  // Called without a reference list, it takes the masses from the settings. Twelve are stored, and
  // the first ten are used.
  EXPECT_TRUE(doc->AutoCalibrate(1));
  EXPECT_TRUE(PaneHas("10 initial matches for calibration.\nChecking fit quality...")) << Pane().size();

  // Threshold type 0: 5 % of the largest intensity. The eleventh and twelfth references are in reach now, and the
  // twelfth peak (900) is filtered out.
  peaks[10].second = 20000.0;
  // The first run succeeded and so moved the trace; building it again puts the peaks back at their
  // original masses.
  SetTrace(peaks, &engine);
  // Dropping the first two leaves ten references, the third to the twelfth, so the cut to ten no
  // longer removes one. The threshold is 5 % of 20000 = 1000, which the peak of 900 misses, and 9
  // matches remain.
  recal.refMasses.erase(recal.refMasses.begin(), recal.refMasses.begin() + 2);
  recal.intenThresType = 0;
  recal.intenThreshold = 5.0;
  bar.resultPane.clear();
  EXPECT_TRUE(doc->AutoCalibrate(1));
  EXPECT_TRUE(PaneHas("9 initial matches for calibration.\nChecking fit quality...")) << Pane()[1];
}

// Without an engine the trace keeps its plain title: the refusal adds no failure suffix, unlike a
// calibration that was tried and failed. Trace indices outside the range also give FALSE.
TEST_F(DocCalibration, ATraceWithoutCalibrationIsRefusedWithTheMessage) {
  SetTrace({{1000, 50}}, nullptr);
  ScriptedBoxes boxes;
  boxes.expect(CKorvaneDoc::kNoCalibrationMessage);
  EXPECT_FALSE(doc->AutoCalibrate(1));
  EXPECT_EQ(doc->GetSpecTraceShortTitle(1), "Spec");
  for (int bad : {-1, 8, 9}) EXPECT_FALSE(doc->AutoCalibrate(bad));
}

TEST_F(DocCalibration, TheFitReportShowsTheFirstMatchCountAndTheLastStepOnly) {
  VXCalibReport report;
  // The first record is filled before the second is added and its pointer is not used afterwards,
  // so the test does not depend on the pointer staying valid when the report grows.
  CalibReportStr* first = report.AddRecord();
  first->constantsBefore = {1.0, 2.0};
  first->constantsAfter = {3.0, 4.0};
  first->rows.assign(5, CalibReportStr::Row{100.0, 100.1, 0.1, 1000.0});
  CalibReportStr* last = report.AddRecord();
  last->constantsBefore = {1.5, 2e-5};
  last->constantsAfter = {7.0, 8.0};
  // The figures agree with one another: 0.00125 / 500 is 2.5 ppm. Two rows are given so that the
  // return value, 2, can be told from the 5 initial matches.
  last->rows.assign(2, CalibReportStr::Row{500.0, 500.00125, 0.00125, 2.5});
  EXPECT_EQ(doc->ReportCalibrationFit("Header", report), 2);
  EXPECT_EQ(Pane(),
            (std::vector<std::string>{
                "Header", "5 initial matches for calibration.\nChecking fit quality...",
                "The old calibration constants are: 1.5, 2e-05", "The new calibration constants are: 7, 8",
                "2 remaining matches used for calibration.\n",
                "Theoretical mass = 500.00000 Calibrated Peak Mass = 500.00125 Fit Error = 0.00125 m/z (2.50 ppm)",
                "Theoretical mass = 500.00000 Calibrated Peak Mass = 500.00125 Fit Error = 0.00125 m/z (2.50 "
                "ppm)"}));
  bar.resultPane.clear();
  EXPECT_EQ(doc->ReportCalibrationFit("", VXCalibReport()), 0);
  EXPECT_TRUE(Pane().empty());
}

TEST_F(DocCalibration, ManualReportHasTwoLinesPlusOnePerPointAndNeedsBothEngines) {
  bar.ActivateTab(0);
  LinearEngine old(0.0, 1.0), fitted(1.0, 1.0);
  std::vector<VXPeakTableElement> peaks(3);
  for (int i = 0; i < 3; ++i) peaks[i].apexX = peaks[i].centroidX = 1000.0 * (i + 1);
  const std::vector<double> refs = {1000.5, 2000.5, 3002.0};
  // The old engine turns a peak into a time and the fitted one turns that into a mass, giving
  // 1001, 2001 and 3001. Against the references the errors are 0.5, 0.5 and -1.0, and the result
  // is the largest size, 1.0.
  EXPECT_DOUBLE_EQ(doc->ReportManualCalibration(&old, &fitted, peaks, refs, 0, 0), 0.5 + 0.5);
  EXPECT_EQ(Pane().size(), 5u);
  EXPECT_EQ(Pane()[2],
            "Theoretical mass = 1000.50000 Calibrated Peak Mass = 1001.00000 Error = 0.50000 m/z "
            "(499.75012 ppm)");
  // In ppm the first point is the worst: 0.5 / 1000.5 is 499.75, while the third gives 1.0 / 3002,
  // about 333. The unit must be applied before the largest error is chosen.
  EXPECT_NEAR(doc->ReportManualCalibration(&old, &fitted, peaks, refs, 0, 1), 499.75012, 1e-5);
  bar.resultPane.clear();
  EXPECT_EQ(doc->ReportManualCalibration(nullptr, &fitted, peaks, refs, 0, 0), 0.0);
  EXPECT_EQ(doc->ReportManualCalibration(&old, nullptr, peaks, refs, 0, 0), 0.0);
  EXPECT_TRUE(Pane().empty());
}

TEST_F(DocCalibration, PendingEngineIsACopyAndNullClearsIt) {
  LinearEngine engine(2.0, 1.0);
  EXPECT_TRUE(doc->SetPendingCalEngine(&engine));
  ASSERT_NE(doc->GetPendingCalEngine(), nullptr);
  EXPECT_NE(doc->GetPendingCalEngine(), &engine);
  // The copy carries the constants along: 2 + 1 * 1 = 3.
  EXPECT_DOUBLE_EQ(doc->GetPendingCalEngine()->TimeToMass(1.0), 3.0);
  EXPECT_TRUE(doc->SetPendingCalEngine(nullptr));
  EXPECT_EQ(doc->GetPendingCalEngine(), nullptr);
}

// The fit works on the pending engine, so with none set the call is refused with a message.
// Afterwards the result is read from the pending engine, not from the local one, which was merely
// copied.
TEST_F(DocCalibration, SolvingFitsThePendingEngine) {
  std::vector<VXPeakTableElement> peaks(2);
  // The centroids are left unset, so the expected shift of 1 comes out only if the fit reads the
  // apex.
  peaks[0].apexX = 1000.0, peaks[1].apexX = 2000.0;
  const std::vector<double> refs = {1001.0, 2001.0};
  {
    ScriptedBoxes boxes;
    boxes.expect(CKorvaneDoc::kNoCalibrationMessage);
    EXPECT_FALSE(doc->ComputeCalibration(peaks, refs, 2, 0, 0, nullptr));
  }
  LinearEngine engine;
  doc->SetPendingCalEngine(&engine);
  EXPECT_FALSE(doc->ComputeCalibration(peaks, refs, 3, 0, 0, nullptr));  // more points than given
  ASSERT_TRUE(doc->ComputeCalibration(peaks, refs, 2, 0, 0, nullptr));
  EXPECT_DOUBLE_EQ(doc->GetPendingCalEngine()->TimeToMass(1500.0), 1501.0);
}

// One clear outlier in the middle: the fit is flat and the middle match is 2.0 off.
const std::vector<std::pair<double, double>> kMatches = {
    {1000, 1000.5}, {1200, 1200.5}, {1400, 1403.0}, {1600, 1600.5}, {1800, 1800.5}};

class DocManualOutlier : public DocCalibration {
 protected:
  // Must stay declared before the dialog: members are built in order, and the dialog's initialiser
  // asks the view for its handle. Destruction runs the other way, so the view outlives the dialog.
  caldlgtest::RecordingView view;
  CIntMassCalibDlg dlg{view.handle()};
  void SetUp() override {
    // The base set-up comes first because SetTrace below needs the open document.
    DocCalibration::SetUp();
    caldlgtest::RegisterStrings();
    ASSERT_TRUE(dlg.Create());
    LinearEngine engine;
    SetTrace({{1000, 50}, {1200, 60}, {1400, 70}}, &engine);
  }
  // Peaks and references are parallel lists: the entry at one index in the first belongs with the
  // entry at the same index in the second.
  void AddMatches(const std::vector<std::pair<double, double>>& pairs) {
    std::vector<VXPeakTableElement> peaks;
    std::vector<CRefMassInfo> refs;
    for (auto [peak, ref] : pairs) {
      VXPeakTableElement p;
      p.apexX = p.centroidX = peak;
      p.apexY = 10.0;
      peaks.push_back(p);
      refs.push_back(RefAt(ref));
    }
    dlg.AddMatches(peaks, refs);
  }
};

// The offsets 0.5, 0.5, 3.0, 0.5 and 0.5 average 1.0 with no slope, so the fit puts the middle
// peak at 1401 against 1403: -2.0, or -2 / 1403 = -1425.52 ppm. The others are off by 0.5. This
// step marks the match but does not take it out.
TEST_F(DocManualOutlier, AStepFlagsTheWorstMatchAndReports) {
  AddMatches(kMatches);
  EXPECT_TRUE(doc->RemoveCalibrationOutlier(1, &dlg, 1));
  ASSERT_NE(dlg.m_pOutlier, nullptr);
  EXPECT_DOUBLE_EQ(dlg.m_pOutlier->reference.mass, 1403.0);
  EXPECT_EQ(dlg.GetMaxErrText(), "-2.00000 m/z (-1425.52 ppm)");
  EXPECT_TRUE(PaneHas("5 initial matches for calibration.\nChecking fit quality..."));
  EXPECT_EQ(doc->GetPendingCalEngine(), nullptr);  // the refit is not kept
}

TEST_F(DocManualOutlier, AStepAtTheMinimumClearsTheMarkAndWritesNoReport) {
  AddMatches(kMatches);
  // The first step flags the outlier, because a step can remove only a match that an earlier one
  // has flagged.
  ASSERT_TRUE(doc->RemoveCalibrationOutlier(1, &dlg, 1));
  ASSERT_NE(dlg.m_pOutlier, nullptr);
  bar.resultPane.clear();
  // Removing the flagged match with five left and a minimum of 5 is refused.
  EXPECT_TRUE(doc->RemoveCalibrationOutlier(1, &dlg, 5));
  EXPECT_EQ(dlg.m_pOutlier, nullptr);
  EXPECT_TRUE(Pane().empty());
}

}  // namespace
