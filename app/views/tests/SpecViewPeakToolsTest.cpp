// The spectrum view's peak-detection sheets, its protein calculator, the active spectrum it hands the processing
// dialogs, and the picks that reach its remaining tools.
#include "app/views/tests/ViewCommandsFixture.h"

#include "app/document/DocTypes.h"
#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SPLPeakDetectSheet.h"
#include "data/calculators/CalculatorMessages.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

namespace {

using korvane::ui::testing::ScriptedBoxes;
using viewtesting::ViewCommandsTest;

class SpecPeakTools : public ViewCommandsTest {
 protected:
  void SetUp() override {
    ViewCommandsTest::SetUp();
    doc->AddView(&watcher);
    SetSpectrum(0, Peak(41, 1000.0, 0.05));
    SetSpectrum(1, Peak(41, 1000.0, 0.05));
    for (int s = 0; s < 2; ++s) spec->ShowTrace(s, TRUE);
    ASSERT_TRUE(spec->SetActiveTrace(0));
  }
  void TearDown() override {
    doc->RemoveView(&watcher);
    ViewCommandsTest::TearDown();
  }
  std::vector<uint32_t> HintsSince(size_t from) const {
    return {watcher.hints.begin() + static_cast<std::ptrdiff_t>(from), watcher.hints.end()};
  }
  doctesting::FakeSpecView watcher;  // a second view of the document: records the update hints
};

// ---- the protein calculator ----

TEST_F(SpecPeakTools, OneProteinCalculatorWhoseSettingsTheDocumentKeeps) {
  doc->m_SpecSettings.ProteinFragmCalc.SetTolerance(0.25);
  Command(*spec, CSpecView::kProteinCalculator);
  CProteinFragmCalcDlg* calc = spec->ProteinCalculator();
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->GetSettingsStruct()->GetTolerance(), 0.25);
  Command(*spec, CSpecView::kProteinCalculator);
  EXPECT_EQ(spec->ProteinCalculator(), calc) << "a second command opens no second calculator";

  calc->GetSettingsStruct()->SetTolerance(0.5);
  Post(*spec, WM_PROTEINFRAGM_CLOSED, 0);
  EXPECT_EQ(spec->ProteinCalculator(), nullptr);
  EXPECT_EQ(doc->m_SpecSettings.ProteinFragmCalc.GetTolerance(), 0.5);
  // A closed calculator's messages reach nothing.
  const size_t hints = watcher.hints.size();
  Post(*spec, WM_PROTEINFRAGM_LABELPEAKS, 0);
  korvane::ui::send(spec->handle(), WM_PROTEINFRAGM_GETPEAKTABLE, 0, 0);
  EXPECT_EQ(watcher.hints.size(), hints);
}

// The calculator asks for the active trace's peaks (only with wParam 0) and labels every slot's peaks.
TEST_F(SpecPeakTools, ProteinCalculatorPeaksAndLabels) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.GetPeakTableFromList(-1)->AddPeak(
      VXPeakTableElement(1001.0, 500.0, 20, 1000.9, 0, 18, 1001.1, 0, 22, 1001.0, 500.0));
  doc->SpecTrace(0).SetPeakTableList(list);
  Command(*spec, CSpecView::kProteinCalculator);
  CProteinFragmCalcDlg* calc = spec->ProteinCalculator();
  ASSERT_NE(calc, nullptr);

  korvane::ui::send(spec->handle(), WM_PROTEINFRAGM_GETPEAKTABLE, 1, 0);
  EXPECT_EQ(calc->PeakTable().GetNumPeaks(), 0) << "wParam 1 changes nothing";
  korvane::ui::send(spec->handle(), WM_PROTEINFRAGM_GETPEAKTABLE, 0, 0);
  EXPECT_EQ(calc->PeakTable().GetNumPeaks(), 1);

  // Two traces in use of eight slots: the update names every slot, not one of them.
  auto labels = std::make_unique<VXUserPkLabels>();
  VXUserPeakLabelItem item;
  item.SetUserLabel(1001.0, 0.1, "P1", 1);
  labels->AddUserLabel(item, 0);
  calc->LabelPeaks(std::move(labels));
  doc->m_SpecSettings.GlobalPeaks.labelUser = 0;
  const size_t hints = watcher.hints.size();
  korvane::ui::drain();
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.labelUser, 1);
  ASSERT_NE(doc->GetSpecUserLabels(), nullptr);
  EXPECT_EQ(doc->GetSpecUserLabels()->GetNumUserLabels(), 1);
  EXPECT_EQ(HintsSince(hints), std::vector<uint32_t>{HINT_SPECTRUM | static_cast<uint32_t>(spec->GetGraphCount())});
  EXPECT_EQ(spec->ProteinCalculator(), calc) << "labelling leaves the calculator open";
}

// ---- the active spectrum ----

TEST_F(SpecPeakTools, TheActiveSpectrumIsTheActiveTracesPoints) {
  SetSpectrum(1, Peak(7, 500.0, 1.0));
  ASSERT_TRUE(spec->SetActiveTrace(1));
  ActiveSpectrumSource& source = *spec;
  const std::span<const double> x = source.ActiveSpectrumX();
  const std::span<const double> y = source.ActiveSpectrumY();
  ASSERT_EQ(x.size(), 7u);
  ASSERT_EQ(y.size(), 7u);
  EXPECT_EQ(x[0], 500.0);
  EXPECT_EQ(x[6], 506.0);
  EXPECT_EQ(y[3], doc->SpecTrace(1).GetYVal(3));
}

// ---- the trace's own peak-detection sheet ----

TEST_F(SpecPeakTools, OwnSheetOpensOnceWithItsCursorsAndClosesWithThem) {
  korvane::views::Environment().peakDetectType = 0;
  NQPlotGraph* graph = spec->Graph(0);
  ASSERT_NE(graph, nullptr);
  graph->SetDataCursorDisplayMode(4, 0);
  {
    ScriptedBoxes boxes;
    spec->OnManualCalibration();
    ASSERT_NE(spec->ManualCalibration(), nullptr);
    boxes.expect("You must close the manual calibration dialog box before using this function.");
    Command(*spec, CSpecView::kPeakDetection);
    EXPECT_EQ(spec->PeakDetection(), nullptr);
    Post(*spec, vxcaldlg::WM_MANUAL_CALIB, CIntMassCalibDlg::kClosed);
  }
  ASSERT_EQ(spec->ManualCalibration(), nullptr);

  Command(*spec, CSpecView::kPeakDetection);
  PeakDetectSheet* sheet = spec->PeakDetection();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetTraceCount(), spec->GetGraphCount());
  EXPECT_EQ(sheet->m_activeTrace, 0);
  EXPECT_EQ(graph->GetDataCursorDisplayMode(4), 1);
  EXPECT_EQ(spec->OpenPickTargets().peakDetect, sheet);
  EXPECT_FALSE(spec->ProfileCommandEnabled()) << "profile commands wait for the sheet";
  Command(*spec, CSpecView::kPeakDetection);
  EXPECT_EQ(spec->PeakDetection(), sheet);

  // A box over the top of the trace gives a relative threshold of 100 %.
  spec->OnGraphPick(*graph, 999.0, 0.0, 1002.0, 0.0);
  ASSERT_TRUE(sheet->AdvancedActive()) << "a trace without resolution points opens on the detection ranges";
  EXPECT_EQ(sheet->m_advanced.GetDlgItemText(CAdvancedPeakSetupPage::IDC_PCT_BPI), "100.0");

  // The threshold cursor at the sheet's relative threshold (read back in percent) on the active graph only, the
  // settings not being linked.
  sheet->m_linkAllTraces = FALSE;
  sheet->m_dlgSetup.SetYCursorMode(1);
  sheet->m_editRelThreshold = 50.0;
  double before = -1;
  spec->Graph(1)->GetDataCursorLocation(4, before);
  korvane::ui::send(spec->handle(), PeakDetectSheet::kOwnerMessage, 24137, 1);
  double at = 0;
  ASSERT_TRUE(graph->GetDataCursorLocation(4, at));
  EXPECT_NEAR(at, 50.0, 1e-9);
  double other = -1;
  spec->Graph(1)->GetDataCursorLocation(4, other);
  EXPECT_EQ(other, before);
  // Absolute mode puts it at the absolute threshold.
  sheet->m_editAbsThreshold = 123.0;
  korvane::ui::send(spec->handle(), PeakDetectSheet::kOwnerMessage, 24180, 0);
  ASSERT_TRUE(graph->GetDataCursorLocation(4, at));
  EXPECT_EQ(at, 123.0);
  EXPECT_EQ(graph->GetDataCursorDisplayMode(4), 0);

  // Cancel: closed, every graph's cursor mode as before.
  sheet->OnCancel();
  korvane::ui::drain();
  EXPECT_EQ(spec->PeakDetection(), nullptr);
  EXPECT_EQ(graph->GetDataCursorDisplayMode(4), 0);
}

TEST_F(SpecPeakTools, OwnSheetAppliesOnlyTheChangedSlots) {
  korvane::views::Environment().peakDetectType = 0;
  Command(*spec, CSpecView::kPeakDetection);
  PeakDetectSheet* sheet = spec->PeakDetection();
  ASSERT_NE(sheet, nullptr);
  sheet->m_linkAllTraces = FALSE;
  sheet->GetWorkingCopyForTest(1).ForceSettingChange(1);
  const size_t hints = watcher.hints.size();
  doc->m_SpecSettings.GlobalPeaks.bpIntensityPercent = -1.0;
  sheet->OnApplyNow();
  korvane::ui::drain();
  EXPECT_EQ(HintsSince(hints), std::vector<uint32_t>{HINT_SPECTRUM | 1u});
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.bpIntensityPercent, sheet->m_globalRelThreshold);
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.linkPeakSettings, sheet->m_linkAllTraces);
  EXPECT_EQ(spec->PeakDetection(), sheet) << "Apply leaves the sheet open";
  sheet->OnOK();
  korvane::ui::drain();
  EXPECT_EQ(spec->PeakDetection(), nullptr);
}

// The detector sheets: their settings back into the document on Apply and OK, closed on OK and Cancel.
TEST_F(SpecPeakTools, DetectorSheetsSaveTheirEnginesSettings) {
  for (int engine : {1, 2}) {
    SCOPED_TRACE(engine);
    korvane::views::Environment().peakDetectType = engine;
    Command(*spec, CSpecView::kPeakDetection);
    SPLPeakDetectSheet* sheet = spec->DetectorSheet(engine);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->copyCount(), spec->GetGraphCount());
    EXPECT_EQ(spec->PeakDetection(), nullptr);
    sheet->m_basic.SetDlgItemText(CBasicPeakSetupPage::IDC_SN_THRESHOLD, "9");
    ASSERT_TRUE(sheet->OnApplyNow());
    korvane::ui::drain();
    const double saved =
        engine == 1 ? doc->m_SpecSettings.SPLPeaks.snThreshold : doc->m_SpecSettings.ToolkitPeaks.ZTPeakSNThreshold;
    EXPECT_EQ(saved, 9.0);
    EXPECT_EQ(spec->DetectorSheet(engine), sheet);
    sheet->OnCancel();
    korvane::ui::drain();
    EXPECT_EQ(spec->DetectorSheet(engine), nullptr);
  }
  korvane::views::Environment().peakDetectType = 1;
  ASSERT_TRUE(spec->SetActiveTrace(0));
  spec->ShowTrace(0, FALSE);
}

// ---- picks that reach the remaining tools ----

// A box drawn right to left picks like left to right: the truncation range, the baseline point and the main
// window's Deconvolution dialog by its range choice.
TEST_F(SpecPeakTools, PicksReachTruncationBaselineAndDeconvolution) {
  doc->m_SpecSettings.GlobalPeaks.decimals = 2;
  NQPlotGraph& graph = *spec->Graph(0);
  Command(*spec, CSpecView::kTruncate);
  CTruncateSpectrumDlg* truncate = spec->specTools().truncate.get();
  ASSERT_NE(truncate, nullptr);
  spec->OnGraphPick(graph, 1001.5, 0.0, 1000.25, 0.0);
  EXPECT_EQ(truncate->GetDlgItemText(CTruncateSpectrumDlg::IDC_START), "1000.25");
  EXPECT_EQ(truncate->GetDlgItemText(CTruncateSpectrumDlg::IDC_END), "1001.50");
  Post(*spec, CTruncateSpectrumDlg::kMessage, 2);
  ASSERT_FALSE(spec->specTools().truncate);

  // The baseline point only while the dialog picks its points by hand.
  Command(*spec, CSpecView::kBaselineOffset);
  CBaselineOffsetDlg* baseline = spec->specTools().baselineOffset.get();
  ASSERT_NE(baseline, nullptr);
  baseline->m_block.method = 0;
  baseline->SetDlgItemText(CBaselineOffsetDlg::IDC_LEFT_Y, "");
  spec->OnGraphPick(graph, 1000.0, 0.0, 1000.5, 0.0);
  EXPECT_EQ(baseline->GetDlgItemText(CBaselineOffsetDlg::IDC_LEFT_Y), "");
  baseline->m_block.method = 1;
  baseline->m_nextPickLeft = 1;
  spec->OnGraphPick(graph, 1000.0, 0.0, 1000.5, 0.0);
  EXPECT_NE(baseline->GetDlgItemText(CBaselineOffsetDlg::IDC_LEFT_Y), "");
  Post(*spec, CBaselineOffsetDlg::kMessage, 2);
  ASSERT_FALSE(spec->specTools().baselineOffset);

  // The Deconvolution dialog: a range with "Selected Range", the peak's mass with "Select Peak".
  CDeconvolutionDlg deconvolution;
  ASSERT_TRUE(deconvolution.Create(korvane::ui::TargetHandle{}));
  korvane::views::Environment().deconvolutionDialog = [&] { return &deconvolution; };
  deconvolution.m_rangeChoice = CDeconvolutionDlg::kSelectedRange;
  spec->OnGraphPick(graph, 1001.5, 0.0, 1000.25, 0.0);
  EXPECT_EQ(deconvolution.m_startMass, "1000.25000");
  EXPECT_EQ(deconvolution.m_endMass, "1001.50000");
  deconvolution.m_rangeChoice = CDeconvolutionDlg::kSelectPeakChoice;
  {
    ScriptedBoxes boxes;
    boxes.expect("No peaks found in selected range.\nTry adjusting peak detection parameters.");
    spec->OnGraphPick(graph, 1000.0, 0.0, 1002.0, 0.0);
  }
  EXPECT_EQ(deconvolution.m_peakSelected, 0);
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.GetPeakTableFromList(-1)->AddPeak(
      VXPeakTableElement(1001.0, 1010.0, 20, 1000.9, 0, 18, 1001.1, 0, 22, 1001.02, 1010.0));
  doc->SpecTrace(0).SetPeakTableList(list);
  spec->OnGraphPick(graph, 1000.0, 0.0, 1002.0, 0.0);
  EXPECT_EQ(deconvolution.m_targetMass, "1001.02000") << "the centroid mass, as the label setting says";
  EXPECT_EQ(deconvolution.m_peakSelected, 1);
}

// Switching the chromatogram's x unit refills the output window's peak list in the new unit.
TEST_F(SpecPeakTools, AnAxisSwitchRefillsThePeakList) {
  SetChromatogram(0, Peak(41, 0.0, 0.1));
  ASSERT_TRUE(chro->SetActiveTrace(0));
  bar.ActivateTab(1);
  for (int unit : {1, 0}) {
    bar.calls.clear();
    chro->SetXAxisUnit(unit, false);
    EXPECT_EQ(bar.CallsStartingWith("SetPeakListColumns 0"),
              std::vector<std::string>{unit == 1 ? "SetPeakListColumns 0 0" : "SetPeakListColumns 0 1"})
        << unit;
  }
}

// A view destroyed with its sheets and calculator open leaves nothing behind; later messages find no view.
TEST_F(SpecPeakTools, AViewGoesWithEveryToolOpen) {
  DocTraceSource source(*doc, true);
  auto view = std::make_unique<CSpecView>(source, false);
  doc->AddView(view.get());
  view->OnInitialUpdate();
  ASSERT_TRUE(view->SetActiveTrace(0));
  for (int engine : {0, 1, 2}) {
    korvane::views::Environment().peakDetectType = engine;
    Command(*view, CSpecView::kPeakDetection);
  }
  Command(*view, CSpecView::kProteinCalculator);
  ASSERT_NE(view->PeakDetection(), nullptr);
  ASSERT_NE(view->DetectorSheet(1), nullptr);
  ASSERT_NE(view->DetectorSheet(2), nullptr);
  ASSERT_NE(view->ProteinCalculator(), nullptr);
  const korvane::ui::TargetHandle gone = view->handle();
  doc->RemoveView(view.get());
  view.reset();
  korvane::ui::drain();
  const uint64_t dropped = korvane::ui::droppedMessages();
  korvane::ui::post(gone, PeakDetectSheet::kOwnerMessage, korvane::ui::IDOK);
  korvane::ui::post(gone, SPLPeakDetectSheet::kEngine1Message, korvane::ui::IDOK);
  korvane::ui::post(gone, WM_PROTEINFRAGM_CLOSED, 0);
  korvane::ui::drain();
  EXPECT_EQ(korvane::ui::droppedMessages(), dropped + 3);
}

}  // namespace
