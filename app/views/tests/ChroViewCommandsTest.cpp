#include "app/views/tests/ViewCommandsFixture.h"

#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using korvane::ui::testing::ScriptedBoxes;
using viewtesting::ViewCommandsTest;

using ChroCommands = ViewCommandsTest;

TEST_F(ChroCommands, SmoothingRefusesATraceNoLongerThanTheWidthAndStaysOpen) {
  SetChromatogram(0, Peak(5, 1.0, 0.1));
  doc->m_ChroSettings.SmoothFilterType = 1;
  Command(*chro, CChroView::kSmoothing);
  CSmoothingDlg* tool = chro->chroTools().smoothing.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->traceIndex(), 0);
  EXPECT_EQ(tool->m_width, 5);
  EXPECT_EQ(tool->m_method, 1);
  Command(*chro, CChroView::kSmoothing);
  EXPECT_EQ(chro->chroTools().smoothing.get(), tool) << "an open tool is not made again";
  {
    ScriptedBoxes boxes;
    boxes.expect("Smooth cannot be done with data size smaller than filter width");
    Post(*chro, CSmoothingDlg::kMessage, 1);
  }
  EXPECT_EQ(chro->chroTools().smoothing.get(), tool);

  SetChromatogram(0, Peak(6, 1.0, 0.1));  // one point more than the width
  tool->m_method = 0;
  Post(*chro, CSmoothingDlg::kMessage, 1);
  EXPECT_FALSE(chro->chroTools().smoothing);
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, 5);
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterType, 0);
  EXPECT_FALSE(host.macroLines.empty()) << "the document recorded its smoothing";

  // The width typed into the dialog is the one the smoothing runs with and the one kept.
  SetChromatogram(0, Peak(9, 1.0, 0.1));
  Command(*chro, CChroView::kSmoothing);
  tool = chro->chroTools().smoothing.get();
  ASSERT_NE(tool, nullptr);
  tool->m_width = 7;
  host.macroLines.clear();
  Post(*chro, CSmoothingDlg::kMessage, 1);
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, 7);
  EXPECT_NE(
      std::find(host.macroLines.begin(), host.macroLines.end(), "\tActiveDocument.ChroSetup.SmoothFilterWidth = 7"),
      host.macroLines.end());
}

// A baseline offset of an empty trace fails: the block the dialog brought is taken back; in add mode the new graph
// goes and the source is active again, in replace mode only the message shows.
TEST_F(ChroCommands, FailedBaselineOffsetRestoresTheBlockAndTheSlots) {
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    doc->m_ChroSettings.TraceReplaceMode = mode;
    doc->ChroTrace(1).ClearTraceData();
    for (int s = 1; s < 8; ++s) chro->ShowTrace(s, FALSE);
    chro->ShowTrace(1, TRUE);
    ASSERT_TRUE(chro->SetActiveTrace(1));
    const BaselineOffsetSettings before = doc->m_ChroSettings.BaselineOffset;
    Command(*chro, CChroView::kBaselineOffset);
    CBaselineOffsetDlg* tool = chro->chroTools().baselineOffset.get();
    ASSERT_NE(tool, nullptr);
    tool->m_block.leftX = 0.5;
    tool->m_block.rightX = 0.9;
    {
      ScriptedBoxes boxes;
      boxes.expect("Background Subtraction Failed!");
      Post(*chro, CBaselineOffsetDlg::kMessage, 1);
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].type & 0xF0, korvane::ui::MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(doc->m_ChroSettings.BaselineOffset.BkSubLBaselineX, before.BkSubLBaselineX);
    EXPECT_EQ(doc->m_ChroSettings.BaselineOffset.BkSubRBaselineX, before.BkSubRBaselineX);
    EXPECT_FALSE(chro->chroTools().baselineOffset);
    EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 1);
    EXPECT_FALSE(chro->IsTraceVisible(2));
    EXPECT_TRUE(chro->IsTraceVisible(1));
  }
}

TEST_F(ChroCommands, NoiseFilterStoresTheDialogsValuesEvenOnCancel) {
  Command(*chro, CChroView::kNoiseFilterSmooth);
  CNoiseFilterDlg* tool = chro->chroTools().noiseFilter.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->m_chromatogramOwner);
  EXPECT_EQ(tool->m_hidden, 1);
  tool->m_method = CNoiseFilterDlg::kNoiseRemoval;
  tool->m_width = 9;
  tool->m_stdev = 4.5f;
  tool->m_correlation = 0.25f;
  Post(*chro, CNoiseFilterDlg::kMessage, 2);
  EXPECT_FALSE(chro->chroTools().noiseFilter);
  const ChroViewSettings& s = doc->m_ChroSettings;
  EXPECT_EQ(s.NoiseReductionType, CNoiseFilterDlg::kNoiseRemoval);
  EXPECT_EQ(s.SmoothFilterWidth, 9);
  EXPECT_EQ(s.NoiseReductionStdev, 4.5f);
  EXPECT_EQ(s.KPXCoeffFactor, 0.25f);
}

TEST_F(ChroCommands, NewFeaturesDecideWhetherNotchAndAdvancedBaselineAreOffered) {
  for (int enabled : {0, 1}) {
    korvane::views::Environment().newFeaturesEnabled = enabled;
    korvane::ui::MenuModel menu({{5154, "&Baseline Correction"},
                                 {CChroView::kNotchFilter, "Notch Filter..."},
                                 {CChroView::kAdvancedBaseline, "Advanced Baseline Correction ..."}});
    for (int i = menu.count() - 1; i >= 0; --i) {
      korvane::ui::CmdUI ui(menu.idAt(i), &menu, i);
      chro->OnCmdMsg(menu.idAt(i), &ui);
    }
    EXPECT_EQ(menu.count(), enabled ? 3 : 1) << enabled;
    EXPECT_EQ(menu.idAt(0), 5154u);
  }
}

TEST_F(ChroCommands, SignalToNoiseRecordsItsLinesAndMessagesWithoutTheToolDoNothing) {
  Post(*chro, korvane::ui::WM_USER + 16, 1);  // no tool open: dropped
  EXPECT_TRUE(host.macroLines.empty());
  Command(*chro, CChroView::kSignalToNoise);
  VXSigToNoiseDlg* tool = chro->chroTools().sigToNoise.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->m_method, "Manual");
  tool->m_peakX = 1.5;
  tool->SetBaselineStart(1.0);
  tool->SetBaselineEnd(2.0);
  Post(*chro, korvane::ui::WM_USER + 16, 1);
  EXPECT_FALSE(chro->chroTools().sigToNoise);
  ASSERT_GE(host.macroLines.size(), 2u);
  const size_t n = host.macroLines.size();
  EXPECT_EQ(host.macroLines[n - 2], "\t' Calculate signal to noise ratio");
  EXPECT_EQ(host.macroLines[n - 1],
            "\tActiveDocument.ChroView.CalcSignalToNoise 1.500000000000000, 1.000000000000000, 2.000000000000000");
}

TEST_F(ChroCommands, InsertPeakStaysOpenUntilItsCloseMessage) {
  SetChromatogram(0, Peak(40, 1.0, 0.1));
  Command(*chro, CChroView::kInsertPeak);
  VXCentroidCalcDlg* tool = chro->chroTools().insertPeak.get();
  ASSERT_NE(tool, nullptr);
  tool->m_leftEdge = 2.5;
  tool->m_rightEdge = 3.5;
  Post(*chro, VXCentroidCalcDlg::kCalculateMessage, 1);
  EXPECT_EQ(chro->chroTools().insertPeak.get(), tool);
  Post(*chro, korvane::ui::WM_USER + 19, 2);
  EXPECT_FALSE(chro->chroTools().insertPeak);
}

// Results of the menu's processing steps: baseline correction, event filtering, history and Add/Subtract.
class ChroResults : public ViewCommandsTest {
 protected:
  // The file's TIC alone in slot 0, active; the other slots out of sight.
  void OnlyTheTic(int replaceMode) {
    doc->m_ChroSettings.TraceReplaceMode = replaceMode;
    for (int s = 1; s < 8; ++s) chro->ShowTrace(s, FALSE);
    ASSERT_TRUE(chro->SetActiveTrace(0));
  }
  // A peak on a rising baseline in slot 0, titled "TIC".
  void SlopedPeak() {
    Data d = Peak(40, 1.0, 0.1);
    for (size_t i = 0; i < d.y.size(); ++i) d.y[i] += 20.0 * static_cast<double>(i);
    SetChromatogram(0, d);
  }
  std::vector<double> Ys(int trace) const {
    std::vector<double> out;
    for (int i = 0; i < doc->GetChroTraceSize(trace); ++i) out.push_back(doc->ChroTrace(trace).GetYVal(i));
    return out;
  }
  // A range of spectrum numbers or times picked on the active chromatogram, as a drag does.
  void PickAllOfTrace(int trace) {
    const int n = doc->GetChroTraceSize(trace);
    chro->OnGraphPick(*chro->Graph(trace), doc->GetChroXVal(trace, 0), 0.0, doc->GetChroXVal(trace, n - 1), 0.0);
  }
};

// Baseline Correction takes the active trace into the destination: a new slot in add mode (the source untouched), the
// source itself in replace mode.
TEST_F(ChroResults, BaselineCorrectionWritesTheActiveTraceIntoTheDestination) {
  struct Case {
    int replaceMode, destination;
  };
  for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.replaceMode);
    OnlyTheTic(c.replaceMode);
    SlopedPeak();
    const std::vector<double> before = Ys(0);
    host.macroLines.clear();
    Command(*chro, CChroView::kBaselineCorrection);
    EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), c.destination);
    EXPECT_EQ(doc->GetChroTraceTitle(c.destination), "TIC=>BC");
    EXPECT_NE(Ys(c.destination), before);
    if (c.destination != 0) {
      EXPECT_TRUE(chro->IsTraceVisible(c.destination));
      EXPECT_EQ(doc->GetChroTraceTitle(0), "TIC");
      EXPECT_EQ(Ys(0), before);
    }
    EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Correct chromatogram baseline",
                                                         "\tActiveDocument.ChroView.CorrectBaseline"}));
  }
}

// The Event Filter dialog's choice filters the active trace into the destination and records the tags and the
// segment it was given; a segment and tags without a point fail with the trace kept.
TEST_F(ChroResults, EventFilterKeepsTheChosenPointsAndRecordsTagsAndSegment) {
  OnlyTheTic(1);
  Command(*chro, CChroView::kEventFilter);
  CChroEventFilterDlg* tool = chro->chroTools().eventFilter.get();
  ASSERT_NE(tool, nullptr);
  // The run's points carry negative + tag 1, tag 2, and negative + tag 1 (with bits that take no part); the file
  // names no segments.
  EXPECT_EQ(tool->m_injectionCount, 0);
  tool->CheckDlgButton(CChroEventFilterDlg::IDC_NEGATIVE, 1);
  tool->CheckDlgButton(CChroEventFilterDlg::kTagIds[0], 1);
  tool->OnOK();
  korvane::ui::drain();
  EXPECT_FALSE(chro->chroTools().eventFilter);
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 1);
  EXPECT_EQ(Ys(1), (std::vector<double>{Ys(0)[0], Ys(0)[2]}));
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Filter chromatogram with event tags and segment",
                                                       "\tActiveDocument.ChroView.FilterEvent 16777217",
                                                       "\tActiveDocument.ChroView.FilterSegment 0"}));

  // Tag 2 with negative is on no point: the document says so, the filter says it failed, the dialog stays.
  ASSERT_TRUE(chro->SetActiveTrace(0));
  host.macroLines.clear();
  Command(*chro, CChroView::kEventFilter);
  tool = chro->chroTools().eventFilter.get();
  ASSERT_NE(tool, nullptr);
  tool->CheckDlgButton(CChroEventFilterDlg::IDC_NEGATIVE, 1);
  tool->CheckDlgButton(CChroEventFilterDlg::kTagIds[1], 1);
  {
    ScriptedBoxes boxes;
    boxes.expect("No chromatogram data matching given filters !");
    boxes.expect("Chromatogram Event Filtering Failed!");
    tool->OnOK();
    korvane::ui::drain();
  }
  EXPECT_EQ(chro->chroTools().eventFilter.get(), tool);
  EXPECT_EQ(chro->GetActiveTraceIndex(FALSE), 0);
  EXPECT_TRUE(host.macroLines.empty());
}

// Each entry of the Processing History menu, numbered as the menu shows it, puts its own trace into the
// destination; Remove History takes the entries chosen in its list, or all of them.
TEST_F(ChroResults, EachHistoryEntryRestoresItsOwnTraceAndRemovalTakesTheChosenOnes) {
  OnlyTheTic(1);
  SlopedPeak();
  Command(*chro, CChroView::kBaselineCorrection);  // slot 1
  Command(*chro, CChroView::kBaselineCorrection);  // slot 2, from slot 1
  ASSERT_EQ(doc->GetChroTraceTitle(2), "TIC=>BC=>BC");
  const std::vector<std::string> titles = {"TIC=>BC=>BC", "TIC=>BC"};  // the latest first
  ASSERT_EQ(*doc->GetChroHistoryTitles(), titles);
  const std::vector<std::vector<double>> kept = {Ys(2), Ys(1)};
  ASSERT_NE(kept[0], kept[1]);

  korvane::ui::MenuModel menu({korvane::ui::MenuItemSpec(
      korvane::ui::Menu::kPopupId, "Pro&cessing History",
      {korvane::ui::MenuItemSpec(CChroView::kFirstHistoryItem, "Empty"), korvane::ui::MenuItemSpec(0, ""),
       korvane::ui::MenuItemSpec(CChroView::kRemoveHistory, "&Remove")})});
  korvane::ui::CmdUI ui(CChroView::kFirstHistoryItem, &menu, 0);
  chro->OnCmdMsg(CChroView::kFirstHistoryItem, &ui);
  korvane::ui::Menu* popup = menu.popupAt(0);
  ASSERT_EQ(popup->count(), 4);
  EXPECT_EQ(popup->textAt(0), "&1 TIC=>BC=>BC");
  EXPECT_EQ(popup->textAt(1), "&2 TIC=>BC");

  doc->m_ChroSettings.TraceReplaceMode = 0;
  for (size_t k : {1u, 0u}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(chro->SetActiveTrace(0));
    Command(*chro, CChroView::kFirstHistoryItem + static_cast<UINT>(k));
    EXPECT_EQ(doc->GetChroTraceTitle(0), titles[k]);
    EXPECT_EQ(Ys(0), kept[k]);
  }

  // The list's second entry chosen: only it goes.
  const auto removeChoosing = [this](std::function<void(korvane::ui::DialogBase&)> choose) {
    modalScripts.push_back([choose](korvane::ui::DialogBase& d) {
      d.setHeadlessScript(choose);
      return d.DoModal();
    });
    Command(*chro, CChroView::kRemoveHistory);
  };
  removeChoosing([](korvane::ui::DialogBase& d) {
    d.controls().setSelected(CRemoveHistoryDlg::IDC_LIST, 1, true);
    d.notify(korvane::ui::IDOK, korvane::ui::Notify::clicked);
  });
  const std::vector<std::string> left = {"TIC=>BC=>BC"};
  EXPECT_EQ(*doc->GetChroHistoryTitles(), left);
  // Cancel keeps every entry; Select All and OK remove them all.
  removeChoosing([](korvane::ui::DialogBase& d) {
    d.notify(CRemoveHistoryDlg::IDC_SELECT_ALL, korvane::ui::Notify::clicked);
    d.notify(korvane::ui::IDCANCEL, korvane::ui::Notify::clicked);
  });
  EXPECT_EQ(*doc->GetChroHistoryTitles(), left);
  removeChoosing([](korvane::ui::DialogBase& d) {
    d.notify(CRemoveHistoryDlg::IDC_SELECT_ALL, korvane::ui::Notify::clicked);
    d.notify(korvane::ui::IDOK, korvane::ui::Notify::clicked);
  });
  EXPECT_TRUE(doc->GetChroHistoryTitles()->empty());
  EXPECT_EQ(modalRuns, 3);
}

// The spectra the chromatogram's Add/Subtract list names are combined into a new spectrum slot, which keeps the
// file's acquisition mass range as its stored range.
TEST_F(ChroResults, AddSubtractGivesTheCombinedSpectrumTheFilesMassRange) {
  OnlyTheTic(0);
  doc->m_SpecSettings.TraceReplaceMode = 1;
  ASSERT_TRUE(spec->SetActiveTrace(0));
  Command(*chro, CChroView::kAddSubtractSpectra);
  CAddSubtractSpectraDlg* tool = chro->chroTools().addSubtract.get();
  ASSERT_NE(tool, nullptr);
  PickAllOfTrace(0);
  ASSERT_EQ(tool->controls().itemCount(CAddSubtractSpectraDlg::IDC_ADD_LIST), 1);
  tool->OnOK();
  korvane::ui::drain();
  EXPECT_FALSE(chro->chroTools().addSubtract);
  EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 1);
  EXPECT_GT(doc->GetSpecTraceSize(1), 0);
  double low = 0.0, high = 0.0;
  doc->GetSpecAcqRange(1, low, high);
  EXPECT_EQ(low, 100.0);
  EXPECT_EQ(high, 450.0);
}

}  // namespace

namespace {

// What the automation object reaches through the chromatogram view's port.
TEST_F(ChroCommands, AutomationPortActsOnTheGraphs) {
  SetChromatogram(0, Peak(40, 1.0, 1.0));
  SetChromatogram(1, Peak(40, 1.0, 1.0));
  ChroViewPort& port = *chro;
  ASSERT_TRUE(port.ShowTrace(1, TRUE));
  port.LinkTraces(TRUE);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Link/unlink all traces in chromatogram view",
                                                       "\tActiveDocument.ChroView.LinkTraces = true"}));
  EXPECT_TRUE(port.IsGraphLinked(0));
  port.ZoomGraphAll(0, 5.0, 15.0);
  // The linked graph follows the zoomed one (the axis rounds the ends outwards).
  double low = 0.0, high = 0.0, low0 = 0.0, high0 = 0.0;
  ASSERT_TRUE(port.GetCurXRange(0, low0, high0));
  ASSERT_TRUE(port.GetCurXRange(1, low, high));
  EXPECT_EQ(low, low0);
  EXPECT_EQ(high, high0);
  EXPECT_LE(low, 5.0);
  EXPECT_GE(high, 15.0);
  EXPECT_LT(high - low, 20.0);
  EXPECT_FALSE(port.GetCurXRange(9, low, high));
  EXPECT_TRUE(port.SetActiveTrace(1));
  EXPECT_EQ(port.GetActiveTraceIndex(FALSE), 1);
  // Commands the view has run; others are not taken.
  ASSERT_TRUE(chro->hasCommandHandler(5091));
  EXPECT_TRUE(port.SendCommand(5091, 0));
  EXPECT_FALSE(port.SendCommand(4999, 0));
  EXPECT_FALSE(port.SplitTrace(1));
  // Without an MDI frame there is nothing to maximise.
  EXPECT_FALSE(port.HasFrame());
  port.MaximizeFrame(true);
  EXPECT_FALSE(port.IsFrameMaximized());
}

}  // namespace
