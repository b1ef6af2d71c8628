// The chromatogram view's peak-detection dialog, channel commands, UV realignment, advanced baseline and slot
// removal over an opened document.
#include "app/views/tests/ViewCommandsFixture.h"

#include "app/document/DocTypes.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/views/logic/ViewCommandRules.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using korvane::ui::testing::ScriptedBoxes;
using viewtesting::ViewCommandsTest;
using Detect = CChroPkDetectSetupDlg;

class ChroTools : public ViewCommandsTest {
 protected:
  // Two visible traces of one shape, the second twice as high and lifted off zero.
  void TwoTraces() {
    SetChromatogram(0, Peak(40, 1.0, 0.1));
    Data high = Peak(40, 1.0, 0.1);
    for (double& y : high.y) y = 2.0 * y + 100.0;
    SetChromatogram(1, high);
    chro->ShowTrace(1, TRUE);
    chro->UpdateSlot(chro->GetGraphCount());
    ASSERT_TRUE(chro->SetActiveTrace(0));
  }
  // The threshold cursor of graph i as a percentage of its own range.
  double ThresholdPercent(int i) {
    double value = -1;
    chro->Graph(i)->GetDataCursorLocation(4, value);
    return value;
  }
  bool Enabled(UINT id) {
    korvane::ui::CmdUI ui(id);
    chro->OnCmdMsg(id, &ui);
    return ui.enabled().value_or(true);
  }
  Detect* OpenDetect() {
    Command(*chro, CChroView::kPeakDetection);
    return chro->chroTools().peakDetect.get();
  }
  std::vector<std::string> LinesSince(size_t n) const {
    return {host.macroLines.begin() + static_cast<long>(n), host.macroLines.end()};
  }
};

TEST_F(ChroTools, PeakDetectionOpensOnceOverEverySlotAndGivesTheCursorsBackOnClose) {
  TwoTraces();
  const int singleClick = chro->Graph(1)->GetDataCursorSingleClickMove();
  Detect* dlg = OpenDetect();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetActiveTrace(), 0);
  EXPECT_EQ(dlg->GetTrace(1).start, 1.0) << "each slot's first and last x";
  EXPECT_NEAR(dlg->GetTrace(1).end, 4.9, 1e-9);
  EXPECT_FALSE(chro->Graph(1)->GetDataCursorSingleClickMove());
  EXPECT_FALSE(Enabled(CChroView::kPeakDetection));
  Command(*chro, CChroView::kPeakDetection);
  EXPECT_EQ(chro->chroTools().peakDetect.get(), dlg) << "an open dialog is not made again";

  korvane::ui::send(chro->handle(), Detect::WM_CLOSE_ME);
  EXPECT_FALSE(chro->chroTools().peakDetect);
  EXPECT_EQ(chro->Graph(1)->GetDataCursorSingleClickMove(), singleClick) << "cursor state given back";
  EXPECT_TRUE(Enabled(CChroView::kPeakDetection));
}

// Linked, a threshold puts every graph's cursor at that share of its own range; unlinked only the active graph's.
TEST_F(ChroTools, PeakDetectionThresholdCursorsSitAtEachTracesOwnHeight) {
  TwoTraces();
  doc->m_ChroSettings.LinkPeakSettings = TRUE;
  ASSERT_NE(OpenDetect(), nullptr);
  double percent = 50.0;
  korvane::ui::send(chro->handle(), Detect::WM_SHOW_BPI, 0, percent);
  EXPECT_NEAR(ThresholdPercent(0), 50.0, 1e-9);
  EXPECT_NEAR(ThresholdPercent(1), 50.0, 1e-9);

  double start = 2.0, end = 3.5;
  Detect::RangeRef range{start, end};
  korvane::ui::send(chro->handle(), Detect::WM_SHOW_RANGE, 0, range);
  for (int i : {0, 1}) {
    double left = 0, right = 0;
    chro->Graph(i)->GetDataCursorLocation(1, left);
    chro->Graph(i)->GetDataCursorLocation(2, right);
    EXPECT_EQ(left, 2.0) << i;
    EXPECT_EQ(right, 3.5) << i;
  }

  chro->chroTools().peakDetect->SetLinkingAllTrace(FALSE);
  percent = 20.0;
  korvane::ui::send(chro->handle(), Detect::WM_SHOW_BPI, 0, percent);
  EXPECT_NEAR(ThresholdPercent(0), 20.0, 1e-9);
  EXPECT_NEAR(ThresholdPercent(1), 50.0, 1e-9) << "an unlinked dialog moves only the active graph's cursor";

  // Toggling the link back places all three cursors on every graph.
  BOOL link = TRUE;
  percent = 70.0;
  chro->chroTools().peakDetect->SetLinkingAllTrace(TRUE);
  Detect::LinkRef toggled{percent, link};
  korvane::ui::send(chro->handle(), Detect::WM_LINK_TOGGLED, 0, toggled);
  EXPECT_NEAR(ThresholdPercent(1), 70.0, 1e-9);
}

TEST_F(ChroTools, PeakDetectionApplyGivesEachTraceTheDialogsRangesAndTheLinkFlag) {
  TwoTraces();
  doc->m_ChroSettings.LinkPeakSettings = TRUE;
  Detect* dlg = OpenDetect();
  ASSERT_NE(dlg, nullptr);
  dlg->SetLinkingAllTrace(FALSE);
  korvane::ui::send(chro->handle(), Detect::WM_APPLIED);
  EXPECT_FALSE(doc->m_ChroSettings.LinkPeakSettings);
  for (int i : {0, 1}) {
    VXPeakTableList list;
    doc->GetChroPeakTableList(i, list);
    ASSERT_EQ(list.GetNumDetectionSettings(), static_cast<int32_t>(dlg->GetTrace(i).ranges.size())) << i;
    EXPECT_GE(list.GetNumPeakTablesInList(), 1) << i;
  }
  EXPECT_EQ(chro->chroTools().peakDetect.get(), dlg) << "apply leaves the dialog open";
}

// A right box over a graph reaches the open peak-detection dialog's range.
TEST_F(ChroTools, PicksReachTheOpenPeakDetectionDialog) {
  TwoTraces();
  chro->SetXAxisUnit(0, false);
  Detect* dlg = OpenDetect();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(chro->OpenPickTargets().peakDetect, dlg);
  dlg->OnNewRange();
  chro->OnGraphPick(*chro->Graph(0), 2.0, 0.0, 3.0, 0.0);
  EXPECT_NEAR(dlg->GetActiveLBound(), 2.0, 1e-9);
  EXPECT_NEAR(dlg->GetActiveRBound(), 3.0, 1e-9);
}

TEST_F(ChroTools, ChannelCommandsLoadIntoTheDestinationAndRecordTheirLines) {
  doc->m_ChroSettings.TraceReplaceMode = 1;
  ASSERT_TRUE(chro->SetActiveTrace(0));
  ASSERT_TRUE(Enabled(5029));
  const size_t before = host.macroLines.size();
  Command(*chro, 5029);
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 1) << "add mode opens the slot after the active one";
  EXPECT_GT(doc->GetChroTraceSize(1), 0);
  EXPECT_EQ(LinesSince(before), (std::vector<std::string>{"\t' Display TIC chromatogram trace",
                                                          "\tActiveDocument.ChroView.SetChromatogram kvChroTraceTIC"}));
  // A full page in add mode leaves no destination.
  for (int s = 0; s < chro->GetGraphCount(); ++s) chro->ShowTrace(s, TRUE);
  EXPECT_FALSE(Enabled(5029));
  doc->m_ChroSettings.TraceReplaceMode = 0;
  EXPECT_TRUE(Enabled(5029));
  doc->m_ChroSettings.TraceReplaceMode = 2;
  EXPECT_FALSE(Enabled(5029)) << "other mode values leave no destination";
}

// The file's chromatogram holds only its first two channels: BPI cannot be read, and its new slot is removed again
// with only the removal's lines.
class ChroToolsWithoutChannels : public ChroTools {
 protected:
  std::string FixtureFile() override {
    const std::string path = WriteSpc("bare");
    std::fstream cgm(std::filesystem::path(path).replace_extension(".cgm"),
                     std::ios::in | std::ios::out | std::ios::binary);
    const uint32_t channels = 2;
    cgm.seekp(24);  // the header's subfile count
    cgm.write(reinterpret_cast<const char*>(&channels), sizeof channels);
    return path;
  }
};

TEST_F(ChroToolsWithoutChannels, AFailedBpiLoadRemovesTheSlotAndRecordsOnlyTheRemoval) {
  EXPECT_FALSE(Enabled(5024)) << "no channel, no command";
  SetChromatogram(0, Peak(10, 1.0, 0.1));
  doc->m_ChroSettings.TraceReplaceMode = 1;
  ASSERT_TRUE(chro->SetActiveTrace(0));
  const size_t before = host.macroLines.size();
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to retrieve chromatogram trace data.");
    Command(*chro, 5024);
  }
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 0);
  EXPECT_FALSE(chro->IsTraceVisible(1));
  EXPECT_EQ(LinesSince(before), (std::vector<std::string>{"\t' Remove active chromatogram trace",
                                                          "\tActiveDocument.ChroView.RemoveTrace"}));
}

TEST_F(ChroTools, UvRealignmentStoresTheOffsetAndReloadsTheUvTrace) {
  ASSERT_TRUE(chro->SetActiveTrace(0));
  struct Case {
    WPARAM code;
    double peak, align, offset;
  } cases[] = {{1, 2.5, 3.0, 0.5}, {CUVTraceOffsetDlg::IDC_RESET, 2.5, 3.0, 0.0}, {2, 1.0, 4.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    doc->m_ChroSettings.UVTraceOffset = 0.0;
    Command(*chro, CChroView::kUVOffset);
    CUVTraceOffsetDlg* d = chro->chroTools().uvOffset.get();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_peakTime, 0.0);
    d->m_peakTime = c.peak;
    d->m_alignTime = c.align;
    const size_t before = host.macroLines.size();
    Post(*chro, CUVTraceOffsetDlg::kMessage, c.code);
    EXPECT_FALSE(chro->chroTools().uvOffset);
    EXPECT_DOUBLE_EQ(doc->m_ChroSettings.UVTraceOffset, c.offset);
    const bool reloaded = c.code != 2;
    EXPECT_EQ(LinesSince(before).size(), reloaded ? 2u : 0u);
  }
}

TEST_F(ChroTools, AdvancedBaselineKeepsItsValuesWithoutADestinationAndRestoresThemOnFailure) {
  ChroViewSettings& s = doc->m_ChroSettings;
  s.KPXBaselinePeakWidth = 32;
  Command(*chro, CChroView::kAdvancedBaseline);
  CAdvBaselineDlg* d = chro->chroTools().advBaseline.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_peakWidth, 32);
  d->m_peakWidth = 12;
  d->setTraceIndex(-1);
  Post(*chro, CAdvBaselineDlg::kMessage, 1);
  EXPECT_EQ(chro->chroTools().advBaseline.get(), d) << "no trace: the tool stays";
  EXPECT_EQ(s.KPXBaselinePeakWidth, 12) << "and the new values are kept";

  // An empty source fails: the values the tool brought are taken back.
  doc->ChroTrace(0).ClearTraceData();
  ASSERT_TRUE(chro->SetActiveTrace(0));
  d->setTraceIndex(0);
  d->m_peakWidth = 50;
  {
    ScriptedBoxes boxes;
    boxes.expect("Chro Advanced Baseline Correction Failed!");
    Post(*chro, CAdvBaselineDlg::kMessage, 1);
  }
  EXPECT_EQ(s.KPXBaselinePeakWidth, 12);
  EXPECT_FALSE(chro->chroTools().advBaseline);
}

TEST_F(ChroTools, RemovingASlotMovesLaterSlotsUpAndActivatesThePreviousOne) {
  for (int s = 0; s < 4; ++s) {
    SetChromatogram(s, Peak(10 + s, 1.0, 0.1));
    chro->ShowTrace(s, TRUE);
  }
  ASSERT_TRUE(chro->SetActiveTrace(3));
  EXPECT_TRUE(chro->RemoveActiveTrace());
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 2);
  EXPECT_FALSE(chro->IsTraceVisible(3));

  ASSERT_TRUE(chro->SetActiveTrace(0));
  EXPECT_TRUE(chro->RemoveActiveTrace());
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 0) << "the first slot stays active";
  EXPECT_EQ(doc->GetChroTraceSize(0), 11) << "slot 1's trace moved up";
  EXPECT_FALSE(chro->IsTraceVisible(2));
}

}  // namespace

namespace {

TEST_F(ChroTools, DividingAChromatogramInThreeShowsThreeUnlinkedThirdsTitledOnlyAtTheBottom) {
  Data d;
  for (int i = 0; i <= 300; ++i) {
    d.x.push_back(i * 0.1);
    d.y.push_back(1.0 + i % 5);
  }
  SetChromatogram(0, d);
  chro->SetXAxisUnit(0, false);
  ASSERT_TRUE(chro->SetActiveTrace(0));
  chro->Graph(0)->SetLinkMode(1);
  const size_t before = host.macroLines.size();
  Command(*chro, korvane::views::ID_SPLIT_THREE);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    NQPlotGraph* g = chro->Graph(i);
    ASSERT_TRUE(g->IsVisible());
    double lo = 0, hi = 0;
    g->GetCurXRange(&lo, &hi);
    EXPECT_NEAR(lo, 10.0 * i, 1e-9);
    EXPECT_NEAR(hi, 10.0 * (i + 1), 1e-9);
    EXPECT_FALSE(g->IsLinked());
    EXPECT_EQ(g->GetXAxisTitle(), i == 2 ? "Retention Time (Min)" : "");
  }
  EXPECT_FALSE(chro->IsTraceVisible(3));
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 0);
  EXPECT_EQ(LinesSince(before), (std::vector<std::string>{"\t' Split active trace to multiple traces",
                                                          "\tActiveDocument.ChroView.SplitTrace 3"}));
}

TEST_F(ChroTools, DividingAZoomedSpectrumSplitsOnlyTheShownPart) {
  Data d;
  for (int i = 0; i <= 3000; ++i) {
    d.x.push_back(i * 1.0);
    d.y.push_back(1.0 + i % 7);
  }
  SetSpectrum(0, d);
  spec->UpdateSlot(spec->GetGraphCount());
  ASSERT_TRUE(spec->SetActiveTrace(0));
  spec->Graph(0)->ZoomGraph(1000.0, 2000.0);
  Command(*spec, korvane::views::ID_SPLIT_TWO);
  for (int i = 0; i < 2; ++i) {
    double lo = 0, hi = 0;
    spec->Graph(i)->GetCurXRange(&lo, &hi);
    EXPECT_NEAR(lo, 1000.0 + 500.0 * i, 1e-9) << i;
    EXPECT_NEAR(hi, 1500.0 + 500.0 * i, 1e-9) << i;
  }
}

TEST_F(ChroTools, DuplicateNeedsDataAndAFreeSlot) {
  doc->m_ChroSettings.TraceReplaceMode = 1;
  SetChromatogram(0, Peak(10, 1.0, 0.1));
  for (int s = 0; s < chro->GetGraphCount(); ++s) chro->ShowTrace(s, TRUE);
  ASSERT_TRUE(chro->SetActiveTrace(0));
  {
    ScriptedBoxes boxes;
    boxes.expect("All spec traces are occupied. Remove one of them and do again.");
    EXPECT_FALSE(chro->DuplicateActiveTrace());
  }
  ASSERT_TRUE(chro->SetActiveTrace(chro->GetGraphCount() - 1));
  {
    ScriptedBoxes boxes;
    boxes.expect("No data to duplicate from active trace");
    EXPECT_FALSE(chro->DuplicateActiveTrace()) << "the last slot is never duplicated";
  }
  for (int s = 1; s < chro->GetGraphCount(); ++s) chro->ShowTrace(s, FALSE);
  ASSERT_TRUE(chro->SetActiveTrace(0));
  EXPECT_TRUE(chro->DuplicateActiveTrace());
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 1);
  EXPECT_EQ(doc->GetChroTraceSize(1), 10);
}

TEST_F(ChroTools, ModeAndLinkTogglesRecordTheirNewState) {
  struct Case {
    UINT id;
    const char* statement;
  } cases[] = {
      {korvane::views::ID_REPLACE_MODE, "\tActiveDocument.ChroSetup.TraceReplaceMode = kvTraceAddNew"},
      {korvane::views::ID_REPLACE_MODE, "\tActiveDocument.ChroSetup.TraceReplaceMode = kvTraceReplaceActive"},
      {korvane::views::ID_LINK_TRACES, "\tActiveDocument.ChroView.LinkTraces = true"},
      {korvane::views::ID_LINK_TRACES, "\tActiveDocument.ChroView.LinkTraces = false"},
  };
  doc->m_ChroSettings.TraceReplaceMode = 0;
  ASSERT_TRUE(chro->SetActiveTrace(0));
  chro->Graph(0)->SetLinkMode(0);
  for (const Case& c : cases) {
    Command(*chro, c.id);
    ASSERT_FALSE(host.macroLines.empty());
    EXPECT_EQ(host.macroLines.back(), c.statement);
  }
  EXPECT_EQ(doc->m_ChroSettings.TraceReplaceMode, 0);
}

TEST_F(ChroTools, AxisUnitCommandsConvertTheTracesAndWaitForThePeakDetectionDialog) {
  SetChromatogram(0, Peak(40, 1.0, 0.1));
  chro->SetXAxisUnit(0, false);
  ASSERT_TRUE(chro->SetActiveTrace(0));
  Command(*chro, CChroView::kSpectrumNumberAxis);
  EXPECT_FALSE(chro->IsXAxisTime());
  EXPECT_EQ(doc->GetChroXVal(0, 39), 40.0) << "the last point is spectrum 40";
  EXPECT_TRUE(doc->m_ChroSettings.PeakSpecNum);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.XAxisUnits = kvChroXAxisSpecNum");
  double lo = 0, hi = 0;
  chro->Graph(0)->GetXRange(&lo, &hi);
  EXPECT_EQ(hi, 40.0);
  Command(*chro, CChroView::kTimeAxis);
  EXPECT_TRUE(chro->IsXAxisTime());
  EXPECT_NEAR(doc->GetChroXVal(0, 39), 4.9, 1e-9);
  ASSERT_NE(OpenDetect(), nullptr);
  EXPECT_FALSE(Enabled(CChroView::kToggleAxis));
  EXPECT_FALSE(Enabled(CChroView::kTimeAxis));
}

// The document's settings restore names the unit by "time": TRUE is retention time.
TEST_F(ChroTools, TheDocumentsRestoreSetsTheUnitItNames) {
  SetChromatogram(0, Peak(40, 1.0, 0.1));
  ASSERT_TRUE(chro->SetActiveTrace(0));
  ChroViewPort& port = *chro;
  port.SetXAxisUnits(TRUE);
  EXPECT_TRUE(chro->IsXAxisTime());
  port.SetXAxisUnits(FALSE);
  EXPECT_FALSE(chro->IsXAxisTime());
}

}  // namespace

namespace {

TEST_F(ChroTools, PeakLabelOkTakesTheDialogsSettingsIntoTheDocumentAndEveryGraph) {
  TwoTraces();
  ChroViewSettings& s = doc->m_ChroSettings;
  s.PeakTime = FALSE;
  s.PeakDecimalPrec = 1;
  Command(*chro, CChroView::kPeakLabel);
  CChroPeakLabelDlg* d = chro->chroTools().peakLabel.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_time, 0);
  Command(*chro, CChroView::kPeakLabel);
  EXPECT_EQ(chro->chroTools().peakLabel.get(), d);
  d->m_time = 1;
  d->m_decimals = 3;
  d->m_orientation = 7;  // not a style: horizontal
  Post(*chro, CChroPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_APPLY);
  EXPECT_EQ(chro->chroTools().peakLabel.get(), d) << "Apply keeps the dialog";
  EXPECT_TRUE(s.PeakTime);
  EXPECT_EQ(s.PeakDecimalPrec, 3);
  for (int i : {0, 5}) {
    EXPECT_EQ(chro->Graph(i)->GetDataCursorLabelPrecision(), 3) << i;
    EXPECT_EQ(chro->Graph(i)->GetPeakLabelStyle(), 0) << i;
  }
  Post(*chro, CChroPeakLabelDlg::kMessage, 1);
  EXPECT_FALSE(chro->chroTools().peakLabel);
}

TEST_F(ChroTools, PeakLabelHandsOverToTheUserLabelsAndToPeakDetection) {
  TwoTraces();
  Command(*chro, CChroView::kPeakLabel);
  CChroPeakLabelDlg* d = chro->chroTools().peakLabel.get();
  ASSERT_NE(d, nullptr);
  d->m_userLabels = 0;
  Post(*chro, CChroPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
  ASSERT_EQ(chro->chroTools().peakLabel.get(), d) << "the label dialog waits for the user labels";
  VXUserLabelListDlg* list = chro->chroTools().userLabels.get();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_pUserLabels, doc->GetChroUserLabels());
  EXPECT_EQ(list->m_strTitle, "Chromatogram User Label Setup");
  EXPECT_EQ(list->m_bSpectrumLabels, 0);

  VXUserPkLabels* labels = doc->GetChroUserLabels();
  labels->AddUserLabel(-1);
  labels->SetUserLabel(0, "Caffeine", 2.0, 0.05, 0);
  list->m_strLabelFile = "/data/labels.lbc";
  korvane::ui::send(chro->handle(), VXUserLabelListDlg::WM_LABELS, 1);
  EXPECT_FALSE(chro->chroTools().userLabels);
  EXPECT_EQ(doc->m_ChroSettings.PeakLabelUserFile, "/data/labels.lbc");
  EXPECT_EQ(d->m_userLabels, 1) << "labels exist now: the user item is checked";

  Post(*chro, CChroPeakLabelDlg::kMessage, CPeakLabelDlgBase::ID_PEAK_DETECTION_SETUP);
  EXPECT_EQ(chro->chroTools().peakLabel.get(), d);
  EXPECT_TRUE(chro->chroTools().peakDetect);
}

// Label files hold retention times: on a spectrum-number axis a loaded list is converted to spectrum numbers, and a
// list about to be saved back to times.
TEST_F(ChroTools, UserLabelFilesKeepRetentionTimesOnASpectrumNumberAxis) {
  SetChromatogram(0, Peak(40, 1.0, 0.1));  // spectra 1..40 at 1.0..4.9 min
  ASSERT_TRUE(chro->SetActiveTrace(0));
  chro->SetXAxisUnit(1, false);
  Command(*chro, CChroView::kPeakLabel);
  Post(*chro, CChroPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
  VXUserLabelListDlg* list = chro->chroTools().userLabels.get();
  ASSERT_NE(list, nullptr);
  list->m_strLabelFile = "C:\\labels\\run \"A\".lbc";

  VXUserPkLabels loaded;
  loaded.AddUserLabel(-1);
  loaded.SetUserLabel(0, "Caffeine", 2.0, 0.05, 0);
  const size_t before = host.macroLines.size();
  korvane::ui::send(chro->handle(), VXUserLabelListDlg::WM_LABELS, VXUserLabelListDlg::IDC_LOAD, loaded);
  std::string text;
  double x = 0, tolerance = 0;
  int charge = 0;
  ASSERT_TRUE(loaded.GetUserLabel(0, text, x, tolerance, charge));
  EXPECT_EQ(x, 11.0) << "2.0 min is spectrum 11";
  EXPECT_EQ(LinesSince(before), (std::vector<std::string>{
                                    "\t' Load user peak labels to chromatogram",
                                    "\tActiveDocument.ChroView.LoadUserPeakLabels \"C:\\labels\\run \"\"A\"\".lbc\""}));

  VXUserPkLabels saved;
  saved.AddUserLabel(-1);
  saved.SetUserLabel(0, "Caffeine", 11.0, 0.5, 0);
  korvane::ui::send(chro->handle(), VXUserLabelListDlg::WM_LABELS, VXUserLabelListDlg::IDC_SAVE_AS, saved);
  ASSERT_TRUE(saved.GetUserLabel(0, text, x, tolerance, charge));
  EXPECT_NEAR(x, 2.0, 1e-9) << "spectrum 11 is saved as 2.0 min";
}

}  // namespace

namespace {

TEST_F(ChroTools, AddRemoveTracesPacksTheCheckedSlotsUpward) {
  for (int s = 0; s < 4; ++s) {
    SetChromatogram(s, Peak(10 + s, 1.0, 0.1));
    chro->ShowTrace(s, TRUE);
  }
  ASSERT_TRUE(chro->SetActiveTrace(0));
  struct Case {
    std::vector<int> checked;
    std::vector<int> sizes;  // points of the visible slots afterwards
  } cases[] = {
      {{0, 2, 3}, {10, 12, 13}},
      {{0, 1, 2, 3, 4}, {10, 12, 13, 0, 0}},  // slot 4 opens empty beyond the page
      {{0, 1, 2, 3, 4, 5, 6, 7}, {10, 12, 13, 0, 0, 0, 0, 0}},
      {{0, 1, 2, 3, 4, 5, 6}, {10, 12, 13, 0, 0, 0, 0}},  // only the last one unchecked: it goes too
  };
  for (const Case& c : cases) {
    modalScripts.push_back([&](korvane::ui::DialogBase& dialog) {
      auto& d = dynamic_cast<CDisplayTraceDlg&>(dialog);
      EXPECT_EQ(d.m_titles[0], doc->GetChroTraceTitle(0));
      for (int& v : d.m_visible) v = 0;
      for (int s : c.checked) d.m_visible[s] = 1;
      d.m_replaceMode = 1;
      return korvane::ui::IDOK;
    });
    Command(*chro, TracePlotView::kSelectChroTraces);
    std::vector<int> sizes;
    for (int s = 0; s < chro->GetGraphCount(); ++s)
      if (chro->IsTraceVisible(s)) sizes.push_back(doc->GetChroTraceSize(s));
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), static_cast<int>(c.sizes.size()) - 1) << "the last visible is active";
    EXPECT_EQ(doc->m_ChroSettings.TraceReplaceMode, 1);
  }
}

}  // namespace

namespace {

// Without a range whose ends are both above 0 nothing can be extracted: in add mode the new graph goes, the source
// is active again and the dialog stays for another try; Cancel closes it.
TEST_F(ChroTools, AFailedExtractionKeepsTheDialogAndGivesTheSlotBack) {
  SetChromatogram(0, Peak(10, 1.0, 0.1));
  doc->m_ChroSettings.TraceReplaceMode = 1;
  ASSERT_TRUE(chro->SetActiveTrace(0));
  Command(*chro, CChroView::kExtractedIon);
  CExtractedIonDlg* d = chro->chroTools().extractedIon.get();
  ASSERT_NE(d, nullptr);
  CExMassSettings& s = doc->m_ChroSettings.ExMassIon;
  for (int r = 0; r < CExMassSettings::kRows; ++r) s.from[r] = 0.0f;
  {
    ScriptedBoxes boxes;
    boxes.expect("Extracted Ion Chromatogram Failed!");
    Post(*chro, CExtractedRangesDlg::kIon.messageId, 1);
  }
  EXPECT_EQ(chro->chroTools().extractedIon.get(), d);
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 0);
  EXPECT_FALSE(chro->IsTraceVisible(1));
  Post(*chro, CExtractedRangesDlg::kIon.messageId, 2);
  EXPECT_FALSE(chro->chroTools().extractedIon);
}

// A box drawn on the chromatogram while the spectrum view's Add/Subtract list is open goes into that list; the
// spectrum view's traces stay as they were.
TEST_F(ChroTools, AChromatogramRangeGoesToTheSpectrumViewsOpenAddSubtractList) {
  TwoTraces();
  Command(*spec, CSpecView::kAddSubtractSpectra);
  CAddSubtractSpectraDlg* list = spec->specTools().addSubtract.get();
  ASSERT_NE(list, nullptr);
  const int rows = list->controls().itemCount(list->focusedList());
  const int active = spec->GetActiveTraceIndex(FALSE);
  const bool shown = spec->IsTraceVisible(active + 1);
  chro->OnGraphPick(*chro->Graph(0), 2.0, 0.0, 3.0, 0.0);
  EXPECT_EQ(list->controls().itemCount(list->focusedList()), rows + 1);
  EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), active);
  EXPECT_EQ(spec->IsTraceVisible(active + 1), shown);
}

// The axis commands wait while a dialog that holds x values of the shown unit is open.
TEST_F(ChroTools, AxisCommandsWaitForThePeakDetectionAndUserLabelDialogs) {
  TwoTraces();
  for (UINT id : {CChroView::kSpectrumNumberAxis, CChroView::kToggleAxis}) EXPECT_TRUE(Enabled(id)) << id;
  Command(*chro, CChroView::kPeakLabel);
  Post(*chro, CChroPeakLabelDlg::kMessage, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
  ASSERT_TRUE(chro->chroTools().userLabels);
  for (UINT id : {CChroView::kSpectrumNumberAxis, CChroView::kToggleAxis, CChroView::kTimeAxis})
    EXPECT_FALSE(Enabled(id)) << id;
}

}  // namespace
