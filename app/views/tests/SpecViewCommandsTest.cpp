#include "app/views/tests/ViewCommandsFixture.h"

#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

namespace {

using korvane::ui::testing::ScriptedBoxes;
using viewtesting::ViewCommandsTest;

using SpecCommands = ViewCommandsTest;

TEST_F(SpecCommands, SmoothingNeedsOneMorePointThanTheWidth) {
  SetSpectrum(0, Peak(5, 1000.0, 0.1));
  Command(*spec, CSpecView::kSmoothing);
  CSmoothingDlg* tool = spec->specTools().smoothing.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->m_width, 5);
  {
    ScriptedBoxes boxes;
    boxes.expect("Smooth cannot be done with data size smaller than filter width");
    Post(*spec, CSmoothingDlg::kMessage, 1);
  }
  EXPECT_EQ(spec->specTools().smoothing.get(), tool);
  SetSpectrum(0, Peak(6, 1000.0, 0.1));
  tool->m_method = 0;
  Post(*spec, CSmoothingDlg::kMessage, 1);
  EXPECT_FALSE(spec->specTools().smoothing);
  EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, 5);
}

// Offsetting an empty trace fails: in add mode the new graph is hidden and the source active again.
TEST_F(SpecCommands, FailedBaselineOffsetHidesTheNewGraphInAddMode) {
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    doc->m_SpecSettings.TraceReplaceMode = mode;
    doc->SpecTrace(1).ClearTraceData();
    for (int s = 1; s < 8; ++s) spec->ShowTrace(s, FALSE);
    spec->ShowTrace(1, TRUE);
    ASSERT_TRUE(spec->SetActiveTrace(1));
    const BaselineOffsetSettings before = doc->m_SpecSettings.BaselineOffset;
    Command(*spec, CSpecView::kBaselineOffset);
    CBaselineOffsetDlg* tool = spec->specTools().baselineOffset.get();
    ASSERT_NE(tool, nullptr);
    tool->m_block.leftX = 1001.0;
    {
      ScriptedBoxes boxes;
      boxes.expect("Background Subtraction Failed!");
      Post(*spec, CBaselineOffsetDlg::kMessage, 1);
    }
    EXPECT_EQ(doc->m_SpecSettings.BaselineOffset.BkSubLBaselineX, before.BkSubLBaselineX);
    EXPECT_FALSE(spec->specTools().baselineOffset);
    EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 1);
    EXPECT_FALSE(spec->IsTraceVisible(2));
  }
}

TEST_F(SpecCommands, NoiseFilterStoresAllValuesForKnownMethodsAndOnlyTheMethodOtherwise) {
  for (int method : {CNoiseFilterDlg::kNoiseRemoval, CNoiseFilterDlg::kDefault}) {
    SCOPED_TRACE(method);
    doc->m_SpecSettings = SpecViewSettings{};
    Command(*spec, CSpecView::kNoiseFilterSmooth);
    CNoiseFilterDlg* tool = spec->specTools().noiseFilter.get();
    ASSERT_NE(tool, nullptr);
    tool->m_method = method;
    tool->m_width = 11;
    tool->m_stdev = 3.5f;
    Post(*spec, CNoiseFilterDlg::kMessage, 2);
    EXPECT_FALSE(spec->specTools().noiseFilter);
    EXPECT_EQ(doc->m_SpecSettings.NoiseReductionType, method);
    EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, method == CNoiseFilterDlg::kDefault ? 5 : 11);
  }
}

TEST_F(SpecCommands, TruncateFailureShowsItsMessageAndCloses) {
  Command(*spec, CSpecView::kTruncate);
  CTruncateSpectrumDlg* tool = spec->specTools().truncate.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->m_start, 0.0);
  tool->m_start = 90000.0;
  tool->m_end = 95000.0;
  ScriptedBoxes boxes;
  boxes.expect("Truncation range is not within spectrum data range. Operation cannot be completed.");
  boxes.expect("Spec Trace Truncation Failed!");
  Post(*spec, CTruncateSpectrumDlg::kMessage, 1);
  EXPECT_FALSE(spec->specTools().truncate);
}

TEST_F(SpecCommands, SaturationOffAsksFirst) {
  doc->SetTDCSaturationCorrection(TRUE);
  host.macroLines.clear();
  {
    ScriptedBoxes boxes;
    boxes.expect("Disabling saturation correction could affect mass accuracy. Do you still want to disable?",
                 korvane::ui::IDNO);
    Command(*spec, CSpecView::kSaturationOff);
  }
  EXPECT_TRUE(host.macroLines.empty());
  {
    ScriptedBoxes boxes;
    boxes.expect("Disabling saturation correction could affect mass accuracy. Do you still want to disable?",
                 korvane::ui::IDYES);
    Command(*spec, CSpecView::kSaturationOff);
  }
  ASSERT_EQ(host.macroLines.size(), 2u);
  EXPECT_EQ(host.macroLines[1], "\tActiveDocument.SpecView.AutoTDCSaturationCorrectionOn = False");
}

TEST_F(SpecCommands, HiddenItemsGoWithoutNewFeatures) {
  korvane::ui::MenuModel menu({{CSpecView::kCentroiding, "&Centroiding"},
                               {CSpecView::kGaussFit, "Gaussian Fit"},
                               {CSpecView::kDerivative, "Derivative"}});
  for (int i = menu.count() - 1; i >= 0; --i) {
    korvane::ui::CmdUI ui(menu.idAt(i), &menu, i);
    spec->OnCmdMsg(menu.idAt(i), &ui);
  }
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu.idAt(0), CSpecView::kCentroiding);
}

TEST_F(SpecCommands, HistoryOptionsAndRemovalRunTheirDialogs) {
  modalScripts.push_back([](korvane::ui::DialogBase&) { return korvane::ui::IDCANCEL; });
  Command(*spec, TracePlotView::kHistoryOptionsCommand);
  EXPECT_EQ(modalRuns, 1);
  EXPECT_TRUE(host.CallsStartingWith("SetProcHistoryOptions").empty());
  modalScripts.push_back([](korvane::ui::DialogBase&) { return korvane::ui::IDOK; });
  Command(*spec, TracePlotView::kHistoryOptionsCommand);
  EXPECT_EQ(modalRuns, 2);
  EXPECT_EQ(host.CallsStartingWith("SetProcHistoryOptions").size(), 1u);
}

}  // namespace

namespace {

// The peak-modelling tool reads the active trace's points through the view.
TEST_F(SpecCommands, PeakModellingTakesTheActiveTracePointsInTheDraggedRange) {
  const Data d = Peak(11, 1000.0, 0.5);
  SetSpectrum(0, d);
  ASSERT_EQ(spec->GetActiveTraceIndex(FALSE), 0);
  const std::span<const double> x = spec->ActiveSpectrumX();
  const std::span<const double> y = spec->ActiveSpectrumY();
  EXPECT_EQ(std::vector<double>(x.begin(), x.end()), d.x);
  EXPECT_EQ(std::vector<double>(y.begin(), y.end()), d.y);

  CPeakModelingDlg tool(spec, nullptr);
  ASSERT_TRUE(tool.Create(spec->handle()));
  tool.SetMassRange(1001.0, 1002.0);
  EXPECT_EQ(tool.data(), (std::vector<float>{float(d.y[2]), float(d.y[3]), float(d.y[4])}));
  tool.DestroyWindow();
}

}  // namespace
