#include "app/views/tests/ViewCommandsFixture.h"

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
