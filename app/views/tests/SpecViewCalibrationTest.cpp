/*
 * Drives the spectrum view's calibration dialogs through the commands and window messages they
 * use, and checks what reaches the document settings, the recorded macro lines and the result
 * pane. The first fixture puts a real view on a document with a fake host; the later ones open
 * written acquisition files through ViewCommandsTest. In each case a dialog is opened by the view,
 * its fields are set directly, and a message to the view's handle then makes the view act on them.
 * The message's first parameter selects the step, such as load, store or close.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "app/document/testing/FakeDocHost.h"
#include "app/views/tests/ViewCommandsFixture.h"
#include "data/analysis/tests/VantorFixture.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CPSDCalibPropPage.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "platform/core/Crt.h"
#include "app/views/CSpecView.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "app/views/DocTraceSource.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/ui/Services.h"
#include "app/views/ViewEnvironment.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

namespace {

// A reference with just its mass set; the other fields keep their defaults.
CRefMassInfo RefAt(double mass) {
  CRefMassInfo r;
  r.mass = mass;
  return r;
}

// The fixture owns the document and the widget, while view is a plain pointer that it never
// deletes. Members are destroyed in reverse order, so the host and dialogs handed to the document
// outlive it.
class SpecViewCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    const DocumentViewParts parts = MakeDocumentView(*doc, true, false);
    widget.reset(parts.widget);
    doc->AddView(parts.view);
    // The factory returns a general view pointer. The cast also proves that these arguments really
    // produce a spectrum view.
    view = dynamic_cast<CSpecView*>(parts.view);
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // The document must let go of the view while the widget still exists; in the other order it
    // would be asked to remove a view whose window is already gone.
    doc->RemoveView(view);
    widget.reset();
  }

  korvane::ui::testing::TempRegistry registry;
  korvane::ui::testing::ScriptedBoxes boxes;
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  std::unique_ptr<CKorvaneDoc> doc;
  std::unique_ptr<QWidget> widget;
  CSpecView* view = nullptr;
};

// Message parameter 1 copies the document's settings into the dialog, 2 copies the dialog's values
// back and 0 closes it. The dialog's edits reach the document with step 2.
TEST_F(SpecViewCalibrationTest, AutomaticSettingsComeFromTheDocumentAndGoBackWithTenMassesAtMost) {
  view->OnAutoCalibrationSetup();
  VXAutoCalDlg* dlg = view->AutoCalibration();
  ASSERT_NE(dlg, nullptr);
  view->OnAutoCalibrationSetup();
  EXPECT_EQ(view->AutoCalibration(), dlg) << "a second command opens no second dialog";

  CAutoRecalSettings& a = doc->m_SpecSettings.AutoRecal;
  a.refFile = "0";  // an unset reference file as stored: the manual one stands in
  a.massWindow = 0.7;
  a.minNumPeaks = 4;
  a.refMasses = {RefAt(100), RefAt(200)};
  doc->m_SpecSettings.ManualRecal.refFile = "manual.ref";
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 1, 0);
  EXPECT_EQ(dlg->m_strRefFile, "manual.ref");
  EXPECT_EQ(dlg->m_dMassTolerance, 0.7);
  EXPECT_EQ(dlg->m_nMinPeaksToMatch, 4);
  EXPECT_EQ(dlg->Refs().size(), 2u);
  a.refFile = "auto.ref";
  // The dialog does not follow the settings by itself; the new file name shows up after another
  // load message.
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 1, 0);
  EXPECT_EQ(dlg->m_strRefFile, "auto.ref");

  // Twelve additions take the list past the limit, so storing has to cut it to ten while the first
  // entry keeps its place.
  for (int i = 0; i < 12; ++i) dlg->AddRefToList(RefAt(1000 + i));
  dlg->m_dMassTolerance = 0.3;
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 2, 0);
  ASSERT_EQ(a.refMasses.size(), 10u);
  EXPECT_EQ(a.refMasses[0].mass, dlg->Refs()[0].mass);
  EXPECT_EQ(a.massWindow, 0.3);

  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 0, 0);
  EXPECT_EQ(view->AutoCalibration(), nullptr);
  // A value the dialog never held. If the late store message were still acted on, or the closed
  // dialog were used, this would change or the test would crash.
  a.massWindow = 9;
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 2, 0);  // a closed dialog's late message
  EXPECT_EQ(a.massWindow, 9);
}

TEST_F(SpecViewCalibrationTest, AutomaticCalibrationStateNeedsReferenceMassesAndRecordsItsLines) {
  // Passing a CmdUI asks the view for the command's state without running it. A state that no
  // handler sets counts as enabled, as a menu item would, and a check mark that was never set
  // reads as -1, distinct from 0 and 1.
  auto enabled = [this](UINT id, int* check = nullptr) {
    korvane::ui::CmdUI ui(id);
    view->OnCmdMsg(id, &ui);
    if (check) *check = ui.checked().value_or(-1);
    return ui.enabled().value_or(true);
  };
  EXPECT_FALSE(enabled(CSpecView::kAutoCalibrationToggle)) << "no reference masses";
  doc->m_SpecSettings.AutoRecal.refMasses = {RefAt(500)};
  int check = -1;
  EXPECT_TRUE(enabled(CSpecView::kAutoCalibrationOn, &check));
  EXPECT_EQ(check, 0);
  host.macroLines.clear();
  // With a null second argument the same call runs the command. Two toggles return the flag to
  // off, and each adds a comment line and a statement to the macro.
  view->OnCmdMsg(CSpecView::kAutoCalibrationToggle, nullptr);
  EXPECT_TRUE(doc->m_SpecSettings.AutoRecalOn);
  view->OnCmdMsg(CSpecView::kAutoCalibrationToggle, nullptr);
  EXPECT_FALSE(doc->m_SpecSettings.AutoRecalOn);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{
                "\t' Turn on auto mass calibration flag", "\tActiveDocument.SpecView.AutoCalibrationOn = True",
                "\t' Turn off auto mass calibration flag", "\tActiveDocument.SpecView.AutoCalibrationOn = False"}));
  // On and Off are separate items whose check marks mirror the flag, so with calibration off it is
  // the Off item that is checked.
  EXPECT_TRUE(enabled(CSpecView::kAutoCalibrationOff, &check));
  EXPECT_EQ(check, 1);
}

TEST_F(SpecViewCalibrationTest, PsdSheetWaitsForTheManualCalibrationAndStartsAtPrecursor1000) {
  // Starts away from the expected value, so the 1000 below must have been written by the call. The
  // document has no PSD segments, hence no rows.
  double precursor = 0.0;
  EXPECT_EQ(CSpecView::PSDSegmentRows(*doc, precursor).GetNumRows(), 0);
  EXPECT_EQ(precursor, 1000.0) << "no parent ion named: 1000";

  view->ShowPSDDialog(0);
  ASSERT_NE(view->PSDSheet(), nullptr);
  // A second request arrives while the sheet is already open; a single closing message must still
  // leave the view without a sheet.
  view->ShowPSDDialog(1);
  korvane::ui::send(view->handle(), vxcaldlg::WM_PSD_SHEET_CLOSED, 0, 0);
  EXPECT_EQ(view->PSDSheet(), nullptr);
}

TEST_F(SpecViewCalibrationTest, ImportRemembersTheFolderAndRecordsTheQuotedPath) {
  // The script answers in place of a real file dialog. The quotes inside the chosen path are
  // deliberate: they test the escaping in the macro line.
  korvane::ui::SetFileDialogScript([](const korvane::ui::FileDialogRequest& r) {
    EXPECT_EQ(r.title, "Select Calibration File");
    return std::vector<std::string>{"/cal/run \"7\".cal"};
  });
  host.macroLines.clear();
  view->OnCmdMsg(CSpecView::kImportCalibration, nullptr);
  korvane::ui::SetFileDialogScript(nullptr);
  EXPECT_EQ(korvane::views::Environment().calibrationFolder, "/cal/");
  ASSERT_EQ(host.macroLines.size(), 2u);
  // Quotes inside a macro string are doubled, so "7" in the path is recorded as ""7"".
  EXPECT_EQ(host.macroLines[1], "\tActiveDocument.SpecView.ImportCalibration \"/cal/run \"\"7\"\".cal\"");
  // The environment is shared beyond this test, so the remembered folder is put back to its
  // default here.
  korvane::views::Environment() = korvane::views::ViewEnvironment{};
}

// A PSD acquisition of two segments open in the document, with the real spectrum view.
class PsdSolve : public viewtesting::ViewCommandsTest {
 protected:
  std::string FixtureFile() override {
    return WritePsd({vantortest::PsdContext("1.0"), vantortest::PsdContext("0.7")});
  }
};

// The file references lie at 10 to 29 and the matches at masses read from the trace, so the result
// pane shows which list the solve used. Three matches must give exactly three theoretical masses,
// in the order they were added.
TEST_F(PsdSolve, TheSolveFitsTheMatchedReferencesNotTheReferenceFile) {
  spec->ShowPSDDialog(1);
  CPSDPropSheet* sheet = spec->PSDSheet();
  ASSERT_NE(sheet, nullptr);
  CPSDCalibPropPage& page = sheet->CalibPage();
  std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  // The page owns its engine and gets a copy, because the one fetched from the document belongs to
  // the local pointer and is deleted at the end of the test.
  page.m_pCalEngine.reset(engine->Copy());
  // Twenty references in the file; three points of the stitched trace matched, each exactly on its reference.
  for (int i = 0; i < 20; ++i) page.m_arrFileRefs.push_back(RefAt(10.0 + i));
  const int n = doc->GetSpecTraceSize(0);
  ASSERT_GT(n, 30);
  std::vector<double> matched;
  // Points at one sixth, one half and five sixths of the trace, for example 10, 30 and 50 of 60,
  // spread the matches along its length.
  for (int k : {n / 6, n / 2, 5 * n / 6}) {
    const double mass = doc->SpecTrace(0).GetXVal(k);
    VXPeakTableElement peak;
    peak.apexX = peak.centroidX = mass;
    peak.apexY = 100.0;
    const long segment = doc->SpecTrace(0).GetSegmentNum(mass);
    // The row and the three arrays below describe the same match at the same index, so they have
    // to grow together.
    ASSERT_TRUE(page.m_calibRows.AddRow(RefAt(mass), peak, 1.0, segment, 0.0));
    page.m_arrRefMasses.push_back(RefAt(mass));
    page.m_arrPeaks.push_back(peak);
    page.m_arrMirrorRatios.push_back(1.0);
    matched.push_back(mass);
  }
  bar.ActivateTab(0);
  // Emptied just before the solve, so the lines read back below come from it alone.
  bar.resultPane.clear();
  korvane::ui::send(spec->handle(), vxcaldlg::WM_PSD_ACTION, 3, 0);
  std::vector<std::string> theoretical;
  // Keeps the part before " Calibrated", because the fitted value after it is not what this test
  // compares.
  for (const std::string& line : bar.resultPane)
    if (line.rfind("Theoretical mass = ", 0) == 0) theoretical.push_back(line.substr(0, line.find(" Calibrated")));
  std::vector<std::string> expected;
  for (double mass : matched) expected.push_back(StringPrintf("Theoretical mass = %.5lf", mass));
  EXPECT_EQ(theoretical, expected);
}

// A MALDI acquisition whose spectra carry their calibration.
class ManualOutlier : public viewtesting::ViewCommandsTest {
 protected:
  std::string FixtureFile() override { return WriteMaldiCompound("maldi", 2); }
};

// Flags the single match by hand and then asks the view to remove outliers. The view has to refuse
// by itself, as removal would leave a calibration without a match.
TEST_F(ManualOutlier, TheLastMatchIsNeverRemoved) {
  spec->OnManualCalibration();
  CIntMassCalibDlg* dlg = spec->ManualCalibration();
  ASSERT_NE(dlg, nullptr);
  VXPeakTableElement peak;
  peak.apexX = peak.centroidX = 1000.0;
  peak.apexY = 10.0;
  ASSERT_EQ(dlg->AddMatches({peak}, {RefAt(1000.5)}), 1);
  // The dialog flags no outlier among fewer than two matches; the view must refuse one flagged all the same.
  dlg->m_pOutlier = const_cast<CMatchHit*>(dlg->Matches().front());
  std::vector<VXPeakTableElement> peaks;
  std::vector<CRefMassInfo> refs;
  ASSERT_EQ(dlg->GetEliminateOutlierInfo(peaks, refs), 0);
  korvane::ui::send(spec->handle(), vxcaldlg::WM_MANUAL_CALIB, CIntMassCalibDlg::kOutlier, 0);
  dlg->GetEliminateOutlierInfo(peaks, refs);
  EXPECT_EQ(peaks.size(), 1u) << "the only match stays";
  EXPECT_EQ(dlg->m_pOutlier, nullptr);
  Post(*spec, vxcaldlg::WM_MANUAL_CALIB, CIntMassCalibDlg::kClosed);
}

// "Match Peaks" in the dialog: the view matches the reference file against the active trace's peaks above the
// dialog's intensity threshold, a percentage of the trace's largest intensity or an absolute count.
TEST_F(ManualOutlier, MatchPeaksKeepsThePeaksAboveTheThreshold) {
  const int t = spec->GetActiveTraceIndex(FALSE);
  ASSERT_GE(t, 0);
  const double top = doc->GetSpecMaxY(t);
  ASSERT_GT(top, 100.0);
  doc->m_SpecSettings.GlobalPeaks.labelFilterFlags = VX_FILTER_ALL;
  doc->m_SpecSettings.GlobalPeaks.topType = 0;
  VXPeakTable* table = doc->SpecTrace(t).GetPeakTable(-1);
  ASSERT_NE(table, nullptr);
  // With the table emptied, the two peaks added below are the sole candidates for a match.
  table->DeleteAllPeaks();
  for (auto [mass, share] : {std::pair{1200.0, 0.3}, std::pair{1800.0, 0.7}}) {
    VXPeakTableElement p;
    p.apexX = p.centroidX = mass;
    p.apexY = share * top;
    p.leftX = mass - 0.5;
    p.rightX = mass + 0.5;
    table->AddPeak(p);
  }
  // Each reference lies 0.1 above its peak, well inside the mass window of 0.5 set below. The
  // intensity threshold alone therefore decides which pairs survive.
  const std::string refs = Put("refs.ref", "1200.1\t1\tr\tA\tC\r\n1800.1\t1\tr\tB\tC\r\n");
  struct Case {
    int units;  // 0 percent of the largest intensity, 1 counts
    double threshold;
    std::vector<double> matched;
  };
  // The peaks stand at 30 and 70 percent of the largest intensity. A threshold of 50 percent keeps
  // the second one, 20 percent keeps both, and 50 taken as counts is a far lower bar than 50
  // percent on this trace.
  const Case cases[] = {{0, 50.0, {1800.1}}, {0, 20.0, {1200.1, 1800.1}}, {1, 50.0, {1200.1, 1800.1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " " << c.threshold);
    // The settings are written before the command opens the dialog, and the dialog is closed at
    // the end of each round, so a case starts with its own values and no earlier matches.
    CManualRecalSettings& m = doc->m_SpecSettings.ManualRecal;
    m.refFile = refs;
    m.massWindow = 0.5;
    m.massWindowType = 0;
    m.intenThresType = c.units;
    m.intenThreshold = c.threshold;
    Command(*spec, CSpecView::kManualCalibration);
    CIntMassCalibDlg* dlg = spec->ManualCalibration();
    ASSERT_NE(dlg, nullptr);
    dlg->notify(CIntMassCalibDlg::IDC_MATCH, korvane::ui::Notify::clicked);
    std::vector<double> matched;
    // Collects the reference masses and not the peak masses, which is why the expected values end
    // in .1.
    for (const CMatchHit* hit : dlg->Matches()) matched.push_back(hit->reference.mass);
    EXPECT_EQ(matched, c.matched);
    Post(*spec, vxcaldlg::WM_MANUAL_CALIB, CIntMassCalibDlg::kClosed);
    ASSERT_EQ(spec->ManualCalibration(), nullptr);
  }
}

}  // namespace
