// The spectrum view's peak-detection sheets, its protein calculator, the active spectrum it hands the processing
// dialogs, and the picks that reach its remaining tools.
#include "app/views/tests/ViewCommandsFixture.h"

#include "app/document/DocTypes.h"
#include "app/document/testing/WorkerTesting.h"
#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SPLPeakDetectSheet.h"
#include "app/views/logic/CalculatorMacros.h"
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

// Manual calibration waits while the Peak Label dialog is open.
TEST_F(SpecPeakTools, ManualCalibrationRefusesWhileThePeakLabelDialogIsOpen) {
  Command(*spec, CSpecView::kPeakLabel);
  ASSERT_TRUE(spec->peakTools().peakLabel);
  {
    ScriptedBoxes boxes;
    boxes.expect("You must close all peak dectection and labeling dialog boxes before using this function.");
    spec->OnManualCalibration();
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  EXPECT_EQ(spec->ManualCalibration(), nullptr);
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

// Peak Detection on a trace flagged resolution-dependent: its sheet opens on Basic when the trace's DA value allows
// the mode, and on the detection ranges, the mode taken away, when it is too small for it.
TEST_F(SpecPeakTools, OwnSheetOpensOnBasicOnlyWhereResolutionModeIsOffered) {
  korvane::views::Environment().peakDetectType = 0;
  const struct {
    const char* what;
    Data spectrum;
    int page;
  } cases[] = {{"fine steps", Peak(41, 1000.0, 0.05), PeakDetectSheet::kBasicPage},
               {"a DA value below 0.01", Peak(41, 0.1, 0.02), PeakDetectSheet::kAdvancedPage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetSpectrum(0, c.spectrum);
    ASSERT_EQ(doc->GetSpecLinearFactor(0) >= 0.01, c.page == PeakDetectSheet::kBasicPage);
    VXPeakTableList list;
    doc->GetSpecPeakTableList(0, list);
    list.SetUseResolutionFlag(TRUE);
    doc->SetSpecPeakTableList(0, list);
    Command(*spec, CSpecView::kPeakDetection);
    PeakDetectSheet* sheet = spec->PeakDetection();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetActiveIndex(), c.page);
    EXPECT_EQ(sheet->GetUseResolution() != FALSE, c.page == PeakDetectSheet::kBasicPage);
    EXPECT_EQ(sheet->m_basic.memoryControls().isEnabled(CResPeakDetectPage::IDC_USE_RESOLUTION),
              c.page == PeakDetectSheet::kBasicPage);
    sheet->OnCancel();
    korvane::ui::drain();
    ASSERT_EQ(spec->PeakDetection(), nullptr);
  }
}

TEST_F(SpecPeakTools, OwnSheetAppliesOnlyTheChangedSlots) {
  korvane::views::Environment().peakDetectType = 0;
  // Each trace its own settings: the sheet's Basic page shows it and reads it back on Apply.
  doc->m_SpecSettings.GlobalPeaks.linkPeakSettings = FALSE;
  Command(*spec, CSpecView::kPeakDetection);
  PeakDetectSheet* sheet = spec->PeakDetection();
  ASSERT_NE(sheet, nullptr);
  ASSERT_FALSE(sheet->m_linkAllTraces);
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
    // The graphs' update refills the list of the active trace, and the switch once more: each time in the new unit.
    const std::vector<std::string> refills = bar.CallsStartingWith("SetPeakListColumns 0");
    ASSERT_FALSE(refills.empty()) << unit;
    for (const std::string& call : refills)
      EXPECT_EQ(call, unit == 1 ? "SetPeakListColumns 0 0" : "SetPeakListColumns 0 1") << unit;
  }
}

// ---- the peak tools and calculators ----

// Every tool of this shape: its command opens it once, its closing message closes it, and a closed tool's message
// reaches nothing.
TEST_F(SpecPeakTools, ToolsOpenOnceAndCloseOnTheirMessage) {
  auto& t = spec->peakTools();
  struct Case {
    const char* name;
    UINT command;
    std::function<void*()> tool;
    UINT closeMessage;
    WPARAM code;
  };
  const Case cases[] = {
      {"peak label", CSpecView::kPeakLabel, [&] { return (void*)t.peakLabel.get(); }, CSpecPeakLabelDlg::kMessage, 2},
      {"filter", CSpecView::kPeakListFilter, [&] { return (void*)t.peakFilter.get(); }, CPeakListFilterDlg::kMessage,
       2},
      {"resolution", CSpecView::kResolutionCalculator, [&] { return (void*)t.resolution.get(); },
       korvane::ui::WM_USER + 0x0E, 2},
      {"signal to noise", CSpecView::kSignalToNoise, [&] { return (void*)t.sigToNoise.get(); },
       korvane::ui::WM_USER + 0x10, 2},
      {"insert peak", CSpecView::kInsertPeak, [&] { return (void*)t.insertPeak.get(); }, korvane::ui::WM_USER + 0x13,
       0},
      {"ion fragmentation", CSpecView::kIonFragmentation, [&] { return (void*)t.ionFragm.get(); }, WM_IONFRAGM_CLOSED,
       0},
  };
  for (const Case& c : cases) {
    Command(*spec, c.command);
    void* tool = c.tool();
    ASSERT_NE(tool, nullptr) << c.name;
    Command(*spec, c.command);
    EXPECT_EQ(c.tool(), tool) << c.name << ": a second command opens no second tool";
    EXPECT_EQ(spec->tools().OpenCount(), 1) << c.name;
    Post(*spec, c.closeMessage, c.code);
    EXPECT_EQ(c.tool(), nullptr) << c.name;
    const size_t lines = host.macroLines.size(), hints = watcher.hints.size();
    Post(*spec, c.closeMessage, 1);
    EXPECT_EQ(host.macroLines.size(), lines) << c.name;
    EXPECT_EQ(watcher.hints.size(), hints) << c.name;
  }
  EXPECT_EQ(spec->tools().OpenCount(), 0);
}

TEST_F(SpecPeakTools, PeakLabelApplyTakesTheToolsSettingsIntoTheDocumentAndEveryGraph) {
  CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
  g.topType = 1;
  g.labelOffsetMode = 0;
  g.decimals = 1;
  Command(*spec, CSpecView::kPeakLabel);
  CSpecPeakLabelDlg* d = spec->peakTools().peakLabel.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_massType, 1);
  EXPECT_EQ(d->m_labelType, 0);
  Command(*spec, CSpecView::kPeakDetection);
  PeakDetectSheet* sheet = spec->PeakDetection();
  ASSERT_NE(sheet, nullptr);

  d->m_labelType = 2;
  d->m_decimals = 3;
  d->m_orientation = 7;  // not a style: horizontal
  const size_t hints = watcher.hints.size();
  Post(*spec, CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_APPLY);
  EXPECT_EQ(spec->peakTools().peakLabel.get(), d) << "Apply keeps the tool";
  EXPECT_EQ(g.labelOffsetMode, 2);
  EXPECT_EQ(g.decimals, 3);
  for (int i : {0, 7}) {
    EXPECT_EQ(spec->Graph(i)->GetDataCursorLabelPrecision(), 3) << i;
    EXPECT_EQ(spec->Graph(i)->GetPeakLabelStyle(), 0) << i;
  }
  EXPECT_EQ(HintsSince(hints), std::vector<uint32_t>{HINT_SPECTRUM | static_cast<uint32_t>(spec->GetGraphCount())});
  // Nothing changed (the tool's style now the graph's): no update, there being no user labels to match again.
  d->m_orientation = 0;
  Post(*spec, CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_APPLY);
  EXPECT_EQ(watcher.hints.size(), hints + 1);
  Post(*spec, CSpecPeakLabelDlg::kMessage, 1);
  EXPECT_FALSE(spec->peakTools().peakLabel);
}

// The label tool hides while the tool it opened is up and comes back when that one goes: the sheet, the user labels
// and the filter.
TEST_F(SpecPeakTools, PeakLabelHandsOverAndComesBack) {
  auto& t = spec->peakTools();
  Command(*spec, CSpecView::kPeakLabel);
  CSpecPeakLabelDlg* d = t.peakLabel.get();
  ASSERT_NE(d, nullptr);

  Post(*spec, CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::ID_PEAK_DETECTION_SETUP);
  ASSERT_NE(spec->PeakDetection(), nullptr);
  EXPECT_FALSE(d->IsWindowVisible());
  spec->PeakDetection()->OnCancel();
  korvane::ui::drain();
  EXPECT_EQ(spec->PeakDetection(), nullptr);
  EXPECT_TRUE(d->IsWindowVisible());

  Post(*spec, CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
  VXUserLabelListDlg* list = t.userLabels.get();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(d->IsWindowVisible());
  EXPECT_EQ(list->m_pUserLabels, doc->GetSpecUserLabels());
  EXPECT_EQ(list->m_strTitle, "Spectrum User Label Setup");
  doc->GetSpecUserLabels()->AddUserLabel(-1);
  doc->GetSpecUserLabels()->SetUserLabel(0, "Angiotensin", 1001.0, 0.05, 1);
  list->m_strLabelFile = "/data/run \"A\".lbl";
  list->m_nLabelType = 1;
  d->m_userLabels = 0;
  korvane::ui::send(spec->handle(), VXUserLabelListDlg::WM_LABELS, 1);
  EXPECT_FALSE(t.userLabels);
  EXPECT_EQ(doc->m_SpecSettings.PeakLabelUserFile, "/data/run \"A\".lbl");
  EXPECT_EQ(doc->GetSpecUserLabels()->GetUserLabelType(), 1);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Load user peak labels to spectrum",
                                                       "\tActiveDocument.SpecView.LoadUserPeakLabels "
                                                       "\"/data/run \"\"A\"\".lbl\""}));
  EXPECT_EQ(d->m_userLabels, 1) << "labels exist now: the user item is checked";
  EXPECT_TRUE(d->IsWindowVisible());

  Post(*spec, CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::ID_PEAK_LIST_FILTER);
  ASSERT_TRUE(t.peakFilter);
  EXPECT_FALSE(d->IsWindowVisible());
  Post(*spec, CPeakListFilterDlg::kMessage, 2);
  EXPECT_FALSE(t.peakFilter);
  EXPECT_TRUE(d->IsWindowVisible());
  EXPECT_EQ(t.peakLabel.get(), d);
}

// The filter starts from the flag word with the intensity filter off, so OK clears that bit; Apply keeps the tool.
TEST_F(SpecPeakTools, PeakListFilterWritesTheFlagWordAndRecordsItsTypeText) {
  CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
  g.labelFilterFlags = 0x40 | 0x10 | 0x02;
  g.labelThresholdPercent = 5.0;
  g.labelChargeState = 2;
  Command(*spec, CSpecView::kPeakListFilter);
  CPeakListFilterDlg* d = spec->peakTools().peakFilter.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_enable, 1);
  EXPECT_EQ(d->m_chargeFlag, 1);
  EXPECT_EQ(d->m_monoisotopic, 1);
  EXPECT_EQ(d->m_intensityFlag, 0);
  EXPECT_EQ(d->m_percent, 5.0);
  d->m_charge = 3;
  Post(*spec, CPeakListFilterDlg::kMessage, CPeakListFilterDlg::IDC_APPLY);
  EXPECT_EQ(spec->peakTools().peakFilter.get(), d);
  EXPECT_EQ(g.labelFilterFlags, 0x12u);
  EXPECT_EQ(g.labelChargeState, 3);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Filter spectrum peak list",
                                      "\tActiveDocument.SpecSetup.PeakFilterType = kvSpecPeakChargeStateFilter + "
                                      "kvSpecPeakMonoisoFilter",
                                      "\tActiveDocument.SpecSetup.PeakFilterChargeState = 3",
                                      "\tActiveDocument.SpecView.FilterPeaks"}));
  Post(*spec, CPeakListFilterDlg::kMessage, 1);
  EXPECT_FALSE(spec->peakTools().peakFilter);
}

// Picks reach the calculators the view hosts, then each calculator's OK does its work through the document.
TEST_F(SpecPeakTools, PicksFeedTheCalculatorsWhoseOkRunsTheDocument) {
  doc->m_SpecSettings.GlobalPeaks.decimals = 2;
  doc->m_SpecSettings.ResCalcPctHeight = 30.0;
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.GetPeakTableFromList(-1)->AddPeak(
      VXPeakTableElement(1001.0, 1010.0, 20, 1000.9, 0, 18, 1001.1, 0, 22, 1001.02, 1010.0));
  doc->SpecTrace(0).SetPeakTableList(list);
  doc->SpecTrace(1).SetPeakTableList(list);
  auto& t = spec->peakTools();
  NQPlotGraph& graph = *spec->Graph(0);

  // Resolution: the peak's centroid mass, then the document's calculation with the tool's height, which is kept.
  Command(*spec, CSpecView::kResolutionCalculator);
  ASSERT_TRUE(t.resolution);
  EXPECT_EQ(t.resolution->m_peakHeight, 30.0);
  spec->OnGraphPick(graph, 1000.0, 0.0, 1002.0, 0.0);
  EXPECT_EQ(t.resolution->GetDlgItemText(VXResCalcDlg::IDC_MZ), "1001.02");
  t.resolution->SetDlgItemText(VXResCalcDlg::IDC_HEIGHT, "40");
  t.resolution->OnOK();
  korvane::ui::drain();
  EXPECT_FALSE(t.resolution);
  EXPECT_EQ(doc->m_SpecSettings.ResCalcPctHeight, 40.0);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.CalcResolution 1001.020000");

  // Signal to noise: the picked trace is the one measured, whichever is active at OK.
  ASSERT_TRUE(spec->SetActiveTrace(1));
  Command(*spec, CSpecView::kSignalToNoise);
  ASSERT_TRUE(t.sigToNoise);
  spec->OnGraphPick(*spec->Graph(1), 1000.0, 0.0, 1002.0, 0.0);
  EXPECT_EQ(t.sigToNoiseTrace, 1);
  ASSERT_TRUE(spec->SetActiveTrace(0));
  host.macroLines.clear();
  bar.calls.clear();
  t.sigToNoise->m_method = "Auto";
  t.sigToNoise->OnOK();
  korvane::ui::drain();
  EXPECT_FALSE(t.sigToNoise);
  EXPECT_EQ(host.macroLines, korvane::views::SignalToNoiseMacroLines("SpecView", true, 1001.02, 0.0, 0.0));

  // Insert Peak: the box's range; Calculate adds a peak there and leaves the tool open.
  Command(*spec, CSpecView::kInsertPeak);
  ASSERT_TRUE(t.insertPeak);
  spec->OnGraphPick(graph, 1000.2, 0.0, 1000.6, 0.0);
  EXPECT_EQ(t.insertPeak->GetDlgItemText(VXCentroidCalcDlg::IDC_LEFT), "1000.20");
  t.insertPeak->OnCalculate();
  korvane::ui::drain();
  VXPeakTable* table = doc->SpecTrace(0).GetPeakTable(-1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetNumPeaks(), 2);
  EXPECT_TRUE(t.insertPeak) << "Insert Peak stays open";
}

// The label tool takes a reference peak only while it labels differences from a selected peak, by its own choice
// of apex or centroid.
TEST_F(SpecPeakTools, TheReferencePeakGoesToTheLabelToolWhileItWaitsForOne) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.GetPeakTableFromList(-1)->AddPeak(
      VXPeakTableElement(1001.0, 1010.0, 20, 1000.9, 0, 18, 1001.1, 0, 22, 1001.02, 1010.0));
  doc->SpecTrace(0).SetPeakTableList(list);
  doc->m_SpecSettings.GlobalPeaks.decimals = 3;
  Command(*spec, CSpecView::kPeakLabel);
  CSpecPeakLabelDlg* d = spec->peakTools().peakLabel.get();
  ASSERT_NE(d, nullptr);
  d->m_labelType = 0;
  d->SetDlgItemText(CSpecPeakLabelDlg::IDC_REFERENCE_MASS, "");
  spec->OnGraphPick(*spec->Graph(0), 1000.0, 0.0, 1002.0, 0.0);
  EXPECT_EQ(d->GetDlgItemText(CSpecPeakLabelDlg::IDC_REFERENCE_MASS), "");
  d->m_labelType = 1;
  d->m_massType = 0;
  spec->OnGraphPick(*spec->Graph(0), 1000.0, 0.0, 1002.0, 0.0);
  EXPECT_EQ(d->GetDlgItemText(CSpecPeakLabelDlg::IDC_REFERENCE_MASS), "-1001.000");
}

TEST_F(SpecPeakTools, IonFragmentationLabelsEverySlotAndKeepsItsSettingsInTheDocument) {
  using S = CIonFragmCalcDlgSettings;
  doc->m_SpecSettings.IonFragmCalc.SetIonFragmDlgData("GLY", S::GetDefaultMassIdx(), S::GetDefaultCystinesIdx(),
                                                      S::GetDefaultNtermIdx(), S::GetDefaultCtermIdx());
  Command(*spec, CSpecView::kIonFragmentation);
  CIonFragmCalcDlg* calc = spec->peakTools().ionFragm.get();
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->GetSettingsStruct()->GetSequence(), "GLY");
  // Label Peaks without a fragmentation hands over an empty list; the labels are switched on all the same.
  doc->m_SpecSettings.GlobalPeaks.labelUser = 0;
  const size_t hints = watcher.hints.size();
  calc->OnBtnLabelPeaks();
  korvane::ui::drain();
  ASSERT_NE(calc->GetPeakLabelsList(), nullptr);
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.labelUser, 1);
  EXPECT_EQ(HintsSince(hints), std::vector<uint32_t>{HINT_SPECTRUM | static_cast<uint32_t>(spec->GetGraphCount())});
  EXPECT_EQ(spec->peakTools().ionFragm.get(), calc) << "labelling leaves the calculator open";

  calc->GetSettingsStruct()->SetIonFragmDlgData("PEPTIDE", S::GetDefaultMassIdx(), S::GetDefaultCystinesIdx(),
                                                S::GetDefaultNtermIdx(), S::GetDefaultCtermIdx());
  Post(*spec, WM_IONFRAGM_CLOSED, 0);
  EXPECT_FALSE(spec->peakTools().ionFragm);
  EXPECT_EQ(doc->m_SpecSettings.IonFragmCalc.GetSequence(), "PEPTIDE");
}

// Help: F1 in either view, the user-label entry dialog's and the user-label tool's Help buttons, each at its own
// topic; TRUE when help was at hand.
TEST_F(SpecPeakTools, HelpOpensEachTopic) {
  std::vector<UINT> shown;
  bool viewerStarts = true;
  korvane::views::Environment().showHelp = [&](UINT context) {
    shown.push_back(context);
    return viewerStarts;
  };
  Command(*spec, CSpecView::kPeakLabel);
  Post(*spec, CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
  ASSERT_TRUE(spec->peakTools().userLabels);
  struct Case {
    korvane::ui::MessageTarget* view;
    UINT message;
    WPARAM code;
    UINT context;
  };
  const Case cases[] = {
      {spec, korvane::ui::WM_HELP, 0, 0x20083},
      {chro, korvane::ui::WM_HELP, 0, 0x20082},
      {spec, VXUserLabelEntryDlg::WM_ENTRY_HELP, TracePlotView::kHelpCommand, 0x30008},
      {chro, VXUserLabelEntryDlg::WM_ENTRY_HELP, TracePlotView::kHelpCommand, 0x30007},
      {spec, VXUserLabelListDlg::WM_LABELS, TracePlotView::kHelpCommand, 0x30006},
  };
  for (const Case& c : cases) {
    shown.clear();
    EXPECT_EQ(korvane::ui::send(c.view->handle(), c.message, c.code, 0), TRUE) << c.context;
    EXPECT_EQ(shown, std::vector<UINT>{c.context});
  }
  EXPECT_TRUE(spec->peakTools().userLabels) << "help leaves the tool open";
  viewerStarts = false;  // no help file, or no viewer to start
  EXPECT_EQ(korvane::ui::send(spec->handle(), korvane::ui::WM_HELP, 0, 0), FALSE);
  korvane::views::Environment().showHelp = nullptr;
  EXPECT_EQ(korvane::ui::send(spec->handle(), korvane::ui::WM_HELP, 0, 0), FALSE);
}

// ---- the elemental tools ----

// Both elemental tools take the trace's recorded resolution only from its own detector; otherwise they let the user
// give one.
TEST_F(SpecPeakTools, ElementalToolsTakeTheListsResolutionOnlyFromTheTracesOwnDetector) {
  struct Case {
    int useResolution;
    int detector;
    bool listUsed;
  };
  const Case cases[] = {{1, 0, true}, {0, 0, false}, {1, 2, false}};
  for (const Case& c : cases) {
    VXPeakTableList list;
    list.AddPeakTableToList();
    list.SetUseResolutionFlag(c.useResolution);
    list.SetResolution(12000.0);
    doc->SpecTrace(0).SetPeakTableList(list);
    korvane::views::Environment().peakDetectType = c.detector;
    doc->m_SpecSettings.ElemComp.resolution = 500.0;
    Command(*spec, CSpecView::kElementalTarget);
    CElemTargetDlg* target = spec->elemTools().elemTarget.get();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_resolution, c.listUsed ? 12000.0 : 500.0) << c.useResolution << c.detector;
    EXPECT_EQ(target->m_resolutionEditable, c.listUsed ? 0 : 1);
    Command(*spec, CSpecView::kElementalComposition);
    CElemCompCalcDlg* comp = spec->elemTools().elemComp.get();
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(doc->m_SpecSettings.ElemComp.resolution, c.listUsed ? 12000.0 : 500.0);
    EXPECT_EQ(comp->m_resolutionEditable, c.listUsed ? 0 : 1);
    Post(*spec, CElemTargetDlg::kMessage, 2);
    Post(*spec, CElemCompCalcDlg::kMessage, 2);
    EXPECT_EQ(spec->tools().OpenCount(), 0);
  }
}

class SpecElemComp : public SpecPeakTools {
 protected:
  void SetUp() override {
    SpecPeakTools::SetUp();
    host.chemistry = &chemistry;
    host.superatomSets = &sets;
    host.elementFile = "/elements.ini";
  }
  void TearDown() override {
    chemistry.Release();
    doc->StopWorkers();
    SpecPeakTools::TearDown();
  }
  bool Enabled(UINT id) {
    korvane::ui::CmdUI ui(id);
    spec->OnCmdMsg(id, &ui);
    return ui.enabled().value_or(true);
  }
  doctesting::FakeChemistry chemistry;
  doctesting::FakeSuperatomSets sets;
};

// A picked peak becomes a target; Calculate starts this document's search and records the block; the end of the
// search (told by the main window) gives the inputs back, with a message when nothing matched.
TEST_F(SpecElemComp, CalculateRecordsTheBlockAndTheEndGivesTheInputsBack) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  VXPeakTableElement peak(1001.0, 1010.0, 20, 1000.9, 0, 18, 1001.1, 0, 22, 1001.02, 1010.0);
  peak.charge = 2;
  list.GetPeakTableFromList(-1)->AddPeak(peak);
  doc->SpecTrace(0).SetPeakTableList(list);
  doc->m_SpecSettings.GlobalPeaks.topType = 1;
  ASSERT_TRUE(Enabled(CSpecView::kElementalComposition));
  Command(*spec, CSpecView::kElementalComposition);
  CElemCompCalcDlg* d = spec->elemTools().elemComp.get();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(spec->IsElemCompCalculatorOpen());
  EXPECT_FALSE(Enabled(CSpecView::kElementalComposition)) << "one calculator";
  spec->OnGraphPick(*spec->Graph(0), 1000.0, 0.0, 1002.0, 0.0);
  ASSERT_EQ(d->controls().itemCount(CElemCompCalcDlg::IDC_TARGETS), 1);
  EXPECT_EQ(d->controls().itemText(CElemCompCalcDlg::IDC_TARGETS, 0, 0), "1001.02000");
  EXPECT_EQ(d->controls().itemText(CElemCompCalcDlg::IDC_TARGETS, 0, 1), "2");

  // A search that cannot start gives the inputs back and records nothing.
  doc->m_bElemCompRunning = TRUE;
  d->OnOK();
  korvane::ui::drain();
  EXPECT_TRUE(d->inputsEnabled());
  EXPECT_TRUE(host.macroLines.empty());
  doc->m_bElemCompRunning = FALSE;

  d->OnOK();
  korvane::ui::drain();
  EXPECT_FALSE(d->inputsEnabled()) << "the inputs wait for the search";
  ASSERT_FALSE(host.macroLines.empty());
  EXPECT_EQ(host.macroLines.front(), "\t' Calculate elemental composition");
  EXPECT_NE(std::find(host.macroLines.begin(), host.macroLines.end(), "\tdMasses(0) = 1001.020000"),
            host.macroLines.end());
  EXPECT_NE(std::find(host.macroLines.begin(), host.macroLines.end(), "\tnCharges(0) = 2"), host.macroLines.end());
  ASSERT_TRUE(doctesting::DrainUntil([&] { return !doc->m_bElemCompRunning.load(); }));
  {
    ScriptedBoxes boxes;
    boxes.expect("No Matches found!");
    Post(*spec, CElemCompCalcDlg::kMessage, CElemCompCalcDlg::kFinished);
  }
  EXPECT_TRUE(d->inputsEnabled());

  // Cancel Calc gives the inputs back; closing closes.
  d->EnableInputs(FALSE);
  Post(*spec, CElemCompCalcDlg::kMessage, CElemCompCalcDlg::kCancelCalc);
  EXPECT_TRUE(d->inputsEnabled());
  Post(*spec, CElemCompCalcDlg::kMessage, 2);
  EXPECT_FALSE(spec->IsElemCompCalculatorOpen());
  EXPECT_TRUE(Enabled(CSpecView::kElementalComposition));
}

// With the labels at the distance to the next peak, that distance is the target mass; a negative-ion file gives
// negative charges.
TEST_F(SpecElemComp, PickedTargetsFollowTheLabelOffset) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  VXPeakTableElement first(1000.5, 1010.0, 10, 1000.4, 0, 8, 1000.6, 0, 12, 1000.5, 1010.0);
  VXPeakTableElement second(1001.5, 500.0, 30, 1001.4, 0, 28, 1001.6, 0, 32, 1001.5, 500.0);
  list.GetPeakTableFromList(-1)->AddPeak(first);
  list.GetPeakTableFromList(-1)->AddPeak(second);
  doc->SpecTrace(0).SetPeakTableList(list);
  doc->m_SpecSettings.GlobalPeaks.labelOffsetMode = 2;
  Command(*spec, CSpecView::kElementalComposition);
  CElemCompCalcDlg* d = spec->elemTools().elemComp.get();
  ASSERT_NE(d, nullptr);
  spec->OnGraphPick(*spec->Graph(0), 1000.3, 0.0, 1000.7, 0.0);
  ASSERT_EQ(d->controls().itemCount(CElemCompCalcDlg::IDC_TARGETS), 1);
  EXPECT_EQ(d->controls().itemText(CElemCompCalcDlg::IDC_TARGETS, 0, 0), "1.00000");
  // The last peak has no next one: its own mass.
  spec->OnGraphPick(*spec->Graph(0), 1001.3, 0.0, 1001.7, 0.0);
  ASSERT_EQ(d->controls().itemCount(CElemCompCalcDlg::IDC_TARGETS), 2);
  EXPECT_EQ(d->controls().itemText(CElemCompCalcDlg::IDC_TARGETS, 1, 0), "1001.50000");
}

// Elemental Target: the group and the resolution are kept; every formula is handed over whole.
TEST_F(SpecPeakTools, ElementalTargetKeepsItsSettingsAndCloses) {
  Command(*spec, CSpecView::kElementalTarget);
  CElemTargetDlg* d = spec->elemTools().elemTarget.get();
  ASSERT_NE(d, nullptr);
  d->m_tolUnit = 0;
  d->m_tolDalton = 0.02f;
  d->m_resUnit = 1;
  d->m_resPPM = 40.0f;
  d->m_resolution = 9000.0;
  {
    ScriptedBoxes boxes;
    boxes.expect("Element database not available!");
    Post(*spec, CElemTargetDlg::kMessage, 1);
  }
  EXPECT_FALSE(spec->elemTools().elemTarget);
  const SpecViewSettings& s = doc->m_SpecSettings;
  EXPECT_EQ(s.ElementTargetAccType, 0);
  EXPECT_EQ(s.ElementTargetAccDa, 0.02f);
  EXPECT_EQ(s.ElementTargetResType, 1);
  EXPECT_EQ(s.ElementTargetResPPM, 40.0f);
  EXPECT_EQ(s.TargetResolvingPower, 9000.0);
  EXPECT_EQ(s.ElemComp.resolution, 9000.0);
}

// ---- isotope, charge-state and peak-model tools ----

// Zero-charge conversion: the output range runs centre ± width, clamped at 0; an empty range or a zero adduct is
// refused with the tool open; the settings are kept whether the conversion worked or not.
TEST_F(SpecPeakTools, ZeroChargeChecksItsRangeAndAdductThenConverts) {
  struct Case {
    float center, width;
    const char* adduct;
    const char* refusal;  // null: the conversion runs
  };
  const Case cases[] = {
      {100.0f, 0.0f, "1.007276456", "Invalid output mass range"},
      {100.0f, 150.0f, "0", "Invalid adduct mass"},
      {100.0f, 150.0f, "-1.007276456", nullptr},
  };
  for (const Case& c : cases) {
    Command(*spec, CSpecView::kZeroCharge);
    CZeroChargeDlg* d = spec->chargeTools().zeroCharge.get();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_from, 1000.0f);
    EXPECT_EQ(d->m_to, 1002.0f);
    d->m_center = c.center;
    d->m_halfWidth = c.width;
    d->m_adduct = c.adduct;
    host.macroLines.clear();
    ScriptedBoxes boxes;
    if (c.refusal) {
      boxes.expect(c.refusal);
      Post(*spec, CZeroChargeDlg::kMessage, 1);
      EXPECT_EQ(spec->chargeTools().zeroCharge.get(), d) << c.refusal;
      Post(*spec, CZeroChargeDlg::kMessage, 2);
      EXPECT_FALSE(spec->chargeTools().zeroCharge);
      continue;
    }
    // An input range the document refuses: its message, then the view's.
    d->m_from = 2000.0f;
    boxes.expect("Invalid input mass range");
    boxes.expect("De-convolution Failed!");
    Post(*spec, CZeroChargeDlg::kMessage, 1);
    EXPECT_FALSE(spec->chargeTools().zeroCharge);
    ASSERT_EQ(host.macroLines.size(), 2u);
    EXPECT_EQ(host.macroLines[1],
              "\tActiveDocument.SpecView.MultiChargeDeconv 2000.000000, 1002.000000, 0.000000, 250.000000, 1.000000, "
              "-1.007276");
    EXPECT_EQ(doc->m_SpecSettings.ZeroChgConOutWidth, 150.0f);
    EXPECT_EQ(doc->m_SpecSettings.ZeroChgConAdduct, "-1.007276456");
  }
}

// Picks: the zero-charge input range, a peak for the multiply-charged series (by the tool's apex or centroid
// choice, its height as the row's value), the peak-model range.
TEST_F(SpecPeakTools, PicksReachTheChargeToolsAndPeakModeling) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.GetPeakTableFromList(-1)->AddPeak(
      VXPeakTableElement(1001.0, 1010.0, 20, 1000.9, 0, 18, 1001.1, 0, 22, 1001.02, 1010.0));
  doc->SpecTrace(0).SetPeakTableList(list);
  NQPlotGraph& graph = *spec->Graph(0);

  Command(*spec, CSpecView::kZeroCharge);
  spec->OnGraphPick(graph, 1001.6, 0.0, 1000.4, 0.0);
  EXPECT_EQ(spec->chargeTools().zeroCharge->GetDlgItemText(CZeroChargeDlg::IDC_FROM), "1000");
  EXPECT_EQ(spec->chargeTools().zeroCharge->GetDlgItemText(CZeroChargeDlg::IDC_TO), "1002");
  Post(*spec, CZeroChargeDlg::kMessage, 2);

  Command(*spec, CSpecView::kMultiChargeDeconvolution);
  CMultiChargeDeconvDlg* multi = spec->chargeTools().multiCharge.get();
  ASSERT_NE(multi, nullptr);
  multi->m_ionPicking = 0;
  spec->OnGraphPick(graph, 1000.0, 0.0, 1002.0, 0.0);
  multi->m_ionPicking = 1;
  spec->OnGraphPick(graph, 1000.0, 0.0, 1002.0, 0.0);
  EXPECT_EQ(multi->Ions(), (std::vector<CMultiChargeDeconvDlg::Ion>{{"1001.00000", 1010}, {"1001.02000", 1010}}));
  Post(*spec, CMultiChargeDeconvDlg::kMessage, 2);

  Command(*spec, CSpecView::kPeakModeling);
  CPeakModelingDlg* model = spec->chargeTools().peakModeling.get();
  ASSERT_NE(model, nullptr);
  spec->OnGraphPick(graph, 1000.5, 0.0, 1001.5, 0.0);
  EXPECT_EQ(model->data().size(), 21u) << "the points from 1000.5 to 1001.5";
}

TEST_F(SpecPeakTools, MultiplyChargedDeconvolutionNeedsTwoPeaks) {
  doc->m_SpecSettings.MultiChgDeconAdduct = "22.98977";
  Command(*spec, CSpecView::kMultiChargeDeconvolution);
  CMultiChargeDeconvDlg* d = spec->chargeTools().multiCharge.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_adduct, "22.98977");
  d->AddIon("1001.0", 1000);
  d->AddIon("", 5);  // an empty row counts for nothing
  {
    ScriptedBoxes boxes;
    boxes.expect("At least two peaks must be selected for calculation");
    Post(*spec, CMultiChargeDeconvDlg::kMessage, 1);
  }
  EXPECT_EQ(spec->chargeTools().multiCharge.get(), d);
  Post(*spec, CMultiChargeDeconvDlg::kMessage, 2);
  EXPECT_FALSE(spec->chargeTools().multiCharge);
}

// Deisotoping and Single-charge Conversion open with the active trace and the document's texts; code 1 runs the
// document's operation, whose failure hides the new graph and reactivates the source; every code stores the
// tool's texts and closes it.
TEST_F(SpecPeakTools, DeisotopingAndSingleChargeStoreTheirTextsOnEveryCode) {
  SpecViewSettings& s = doc->m_SpecSettings;
  SpecChargeTools& t = spec->chargeTools();
  struct Case {
    UINT command, message;
    const char* failure;
    std::function<std::string()> opened;  // what the tool received
    std::function<void()> edit;           // the user's changes
    std::function<std::string()> kept;    // the document's texts afterwards
    std::string received, stored;
  };
  const Case cases[] = {
      {CSpecView::kDeisotoping, CDeisotopingDlg::kMessage, "De-Isotoping Failed!",
       [&] { return t.deisotoping->m_adduct + "|" + t.deisotoping->m_formula; },
       [&] {
         t.deisotoping->m_adduct = "Na";
         t.deisotoping->m_formula = "C6H12O6 - Carbohydrate";
       },
       [&] { return s.DeisoAdduct + "|" + s.DeisoRepeatFormula; },
       "H|C4938H7758N1358O147S42 - Peptides",  // the stored formula selects its list entry
       "Na|C6H12O6 - Carbohydrate"},
      {CSpecView::kSingleCharge, CSingleChargeDlg::kMessage, "Single-charge Conversion Failed!",
       [&] { return t.singleCharge->m_adduct + "|" + std::to_string(t.singleCharge->m_polarity); },
       [&] {
         t.singleCharge->m_adduct = "K";
         t.singleCharge->m_polarity = 0;  // positive, kept as 1
       },
       [&] { return s.SingleChargeAdduct + "|" + std::to_string(s.SingleChargePolarity); }, "H|0", "K|1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    for (WPARAM code : {WPARAM{1}, WPARAM{2}, WPARAM{7}}) {
      SCOPED_TRACE(code);
      s = SpecViewSettings{};
      s.TraceReplaceMode = 1;
      for (int slot = 2; slot < 8; ++slot) spec->ShowTrace(slot, FALSE);
      ASSERT_TRUE(spec->SetActiveTrace(1));
      Command(*spec, c.command);
      ASSERT_EQ(spec->tools().OpenCount(), 1);
      EXPECT_EQ(c.opened(), c.received);
      c.edit();
      {
        ScriptedBoxes boxes;
        if (code == 1) {
          boxes.expect("Element database not available!");  // the document's, without an element table
          boxes.expect(c.failure);
        }
        Post(*spec, c.message, code);
      }
      EXPECT_EQ(spec->tools().OpenCount(), 0);
      EXPECT_EQ(c.kept(), c.stored);
      EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 1);
      EXPECT_FALSE(spec->IsTraceVisible(2));
    }
  }
}

// The charge conversions are offered for every kind of data but 5, 6 and 8; Deisotoping always.
TEST_F(SpecPeakTools, ChargeConversionsAreOffByDataKind) {
  auto enabled = [&](UINT id) {
    korvane::ui::CmdUI ui(id);
    spec->OnCmdMsg(id, &ui);
    return ui.enabled().value_or(true);
  };
  const unsigned original = doc->GetStorageType();
  for (unsigned kind : {0u, 1u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(kind);
    doc->GetAnalysis()->SetStorageType(kind);
    const bool offered = kind != 5 && kind != 6 && kind != 8;
    EXPECT_EQ(enabled(CSpecView::kSingleCharge), offered);
    EXPECT_EQ(enabled(CSpecView::kMultiChargeDeconvolution), offered);
    EXPECT_TRUE(enabled(CSpecView::kDeisotoping));
  }
  doc->GetAnalysis()->SetStorageType(original);
}

// Peak Modeling comes forward when open; a valid model opens it in edit mode; OK gives the document the values.
TEST_F(SpecPeakTools, PeakModelingEditsTheDocumentsModel) {
  CPeakModelParams& p = doc->m_SpecSettings.PeakModel;
  p.leftWidth = p.leftShape = p.rightWidth = p.rightShape = p.center = 1.0f;
  p.height = 0.0f;  // five of six: not valid
  EXPECT_FALSE(spec->HasValidPeakModel());
  Command(*spec, CSpecView::kPeakModeling);
  CPeakModelingDlg* d = spec->chargeTools().peakModeling.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_mode, 0);
  Command(*spec, CSpecView::kPeakModeling);
  EXPECT_EQ(spec->chargeTools().peakModeling.get(), d);
  Post(*spec, CPeakModelingDlg::kMessage, 2);
  ASSERT_FALSE(spec->chargeTools().peakModeling);

  p.height = 2.0f;
  ASSERT_TRUE(spec->HasValidPeakModel());
  Command(*spec, CSpecView::kPeakModeling);
  d = spec->chargeTools().peakModeling.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_mode, 1);
  EXPECT_EQ(d->m_height, 2.0f);
  d->m_center = 7.5f;
  Post(*spec, CPeakModelingDlg::kMessage, 1);
  EXPECT_FALSE(spec->chargeTools().peakModeling);
  EXPECT_EQ(p.center, 7.5f);
}

// The isotope calculator stays for the next formula; a calculation records its lines (texts as VBA literals) and
// keeps the tool's values; a failed one keeps nothing.
TEST_F(SpecElemComp, IsotopeCalculatorRecordsAndKeepsItsValuesOnSuccessOnly) {
  chemistry.standardFormulas["C6H12O6"] = "C6H12O6";
  Command(*spec, CSpecView::kIsotopeCalculator);
  CIsotopeCalcDlg* d = spec->chargeTools().isotope.get();
  ASSERT_NE(d, nullptr);
  d->m_formulaType = 0;
  d->m_formula = "C6H12O6";
  d->m_groupOn = 1;
  d->m_group = "H";
  d->m_count = 2;
  d->m_subtract = 0;
  d->m_resolutionMode = 0;
  d->m_resDalton = 0.25f;
  Post(*spec, CIsotopeCalcDlg::kMessage, 1);
  EXPECT_EQ(spec->chargeTools().isotope.get(), d) << "the calculator stays";
  ASSERT_EQ(chemistry.isotopeCalls.size(), 1u);
  EXPECT_EQ(chemistry.isotopeCalls[0].charge, 2);
  EXPECT_EQ(chemistry.isotopeCalls[0].adduct, "H");
  EXPECT_EQ(
      host.macroLines,
      (std::vector<std::string>{
          "\t' Isotope distribution calculation for given formula, adduct, charge, and formula type",
          "\tActiveDocument.SpecView.CalculateIsotopeDistribution2 \"C6H12O6\", \"H\", 2, kvIsotopeCalcElement"}));
  EXPECT_EQ(doc->m_SpecSettings.IsotopeCalcCharge, 2);
  EXPECT_EQ(doc->m_SpecSettings.IsotopeCalcResDalton, 0.25f);

  host.macroLines.clear();
  d->m_count = 3;
  d->m_threshold = -1.0f;
  {
    ScriptedBoxes boxes;
    boxes.expect("Threshold setting cannot be less than zero!");
    Post(*spec, CIsotopeCalcDlg::kMessage, 1);
  }
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(doc->m_SpecSettings.IsotopeCalcCharge, 2);
  Post(*spec, CIsotopeCalcDlg::kMessage, 2);
  EXPECT_FALSE(spec->chargeTools().isotope);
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
  for (UINT command : {CSpecView::kPeakLabel, CSpecView::kPeakListFilter, CSpecView::kResolutionCalculator,
                       CSpecView::kSignalToNoise, CSpecView::kInsertPeak, CSpecView::kIonFragmentation,
                       CSpecView::kElementalComposition, CSpecView::kElementalTarget, CSpecView::kIsotopeCalculator,
                       CSpecView::kZeroCharge, CSpecView::kMultiChargeDeconvolution, CSpecView::kPeakModeling})
    Command(*view, command);
  korvane::ui::send(view->handle(), CSpecPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
  EXPECT_EQ(view->tools().OpenCount(), 17);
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
  korvane::ui::post(gone, WM_IONFRAGM_LABELPEAKS, 0);
  korvane::ui::post(gone, VXUserLabelListDlg::WM_LABELS, 1);
  korvane::ui::drain();
  EXPECT_EQ(korvane::ui::droppedMessages(), dropped + 5);
}

}  // namespace
