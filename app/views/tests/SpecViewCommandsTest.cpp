/*
 * Runs spectrum view commands against a document with synthetic traces and checks the settings,
 * traces, macro lines and message boxes that result. A tool command opens a dialog held in
 * specTools(); the tests write its fields and post the dialog's message, upon which the view does
 * the work and usually drops the dialog. ScriptedBoxes supplies the expected message texts and
 * their answers, and modalScripts does the same for modal dialogs. Further tests use the view
 * through its automation port and query command states without running the commands.
 */
#include "app/views/tests/ViewCommandsFixture.h"

#include "app/document/DocTypes.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using korvane::ui::testing::ScriptedBoxes;
using viewtesting::ViewCommandsTest;

using SpecCommands = ViewCommandsTest;

// A refused run leaves the dialog open so that the width can be corrected, while a successful one
// closes it and stores the width. With width 5, five points are refused and six are enough.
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

  // The width typed into the dialog is the one the smoothing runs with and the one kept.
  SetSpectrum(0, Peak(9, 1000.0, 0.1));
  Command(*spec, CSpecView::kSmoothing);
  tool = spec->specTools().smoothing.get();
  ASSERT_NE(tool, nullptr);
  tool->m_width = 7;
  host.macroLines.clear();
  Post(*spec, CSmoothingDlg::kMessage, 1);
  EXPECT_FALSE(spec->specTools().smoothing);
  EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, 7);
  // Searches the whole list because the smoothing may record other lines around the width.
  EXPECT_NE(
      std::find(host.macroLines.begin(), host.macroLines.end(), "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7"),
      host.macroLines.end());
}

// Offsetting an empty trace fails: in add mode the new graph is hidden and the source active again.
TEST_F(SpecCommands, FailedBaselineOffsetHidesTheNewGraphInAddMode) {
  // Both modes must end alike: trace 1 active, trace 2 hidden and the dialog gone.
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    doc->m_SpecSettings.TraceReplaceMode = mode;
    doc->SpecTrace(1).ClearTraceData();
    // Hides slots 1 to 7 and then shows slot 1 again, so a graph that is visible in slot 2
    // afterwards could only have come from the failed command.
    for (int s = 1; s < 8; ++s) spec->ShowTrace(s, FALSE);
    spec->ShowTrace(1, TRUE);
    ASSERT_TRUE(spec->SetActiveTrace(1));
    const BaselineOffsetSettings before = doc->m_SpecSettings.BaselineOffset;
    Command(*spec, CSpecView::kBaselineOffset);
    CBaselineOffsetDlg* tool = spec->specTools().baselineOffset.get();
    ASSERT_NE(tool, nullptr);
    // Differs from the stored baseline, so the check below would notice if the failed run had
    // saved the dialog's values.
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
    // Fresh settings for each method, as the first round stores width 11 and would hide whether
    // the second one left the width alone.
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
    // The default method leaves the width at its initial 5, although the dialog held 11.
    EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, method == CNoiseFilterDlg::kDefault ? 5 : 11);
  }
}

TEST_F(SpecCommands, TruncateFailureShowsItsMessageAndCloses) {
  Command(*spec, CSpecView::kTruncate);
  CTruncateSpectrumDlg* tool = spec->specTools().truncate.get();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->m_start, 0.0);
  // Lies far beyond the trace's data, so the truncation itself fails. Two boxes follow in this
  // order, the reason and then the general failure. Unlike the refused smoothing, this failure
  // closes the dialog.
  tool->m_start = 90000.0;
  tool->m_end = 95000.0;
  ScriptedBoxes boxes;
  boxes.expect("Truncation range is not within spectrum data range. Operation cannot be completed.");
  boxes.expect("Spec Trace Truncation Failed!");
  Post(*spec, CTruncateSpectrumDlg::kMessage, 1);
  EXPECT_FALSE(spec->specTools().truncate);
}

TEST_F(SpecCommands, SaturationOffAsksFirst) {
  // The question comes up when correction is being switched off, so it has to be on first.
  doc->SetTDCSaturationCorrection(TRUE);
  host.macroLines.clear();
  {
    ScriptedBoxes boxes;
    boxes.expect("Disabling saturation correction could affect mass accuracy. Do you still want to disable?",
                 korvane::ui::IDNO);
    Command(*spec, CSpecView::kSaturationOff);
  }
  // Answering No must leave no trace in the macro, or a replay would switch the correction off
  // after all.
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
  // Updating a hidden item removes it from the menu and moves later items down. Counting backwards
  // keeps the remaining indexes valid; counting forwards would skip the item after a removed one.
  for (int i = menu.count() - 1; i >= 0; --i) {
    korvane::ui::CmdUI ui(menu.idAt(i), &menu, i);
    spec->OnCmdMsg(menu.idAt(i), &ui);
  }
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu.idAt(0), CSpecView::kCentroiding);
}

TEST_F(SpecCommands, HistoryOptionsAndRemovalRunTheirDialogs) {
  // The scripts stand in for the user's answer. Cancel must not reach the host, and OK must reach
  // it exactly once. modalRuns keeps counting over both commands.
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
  CPeakModelingDlg tool(spec, nullptr);
  ASSERT_TRUE(tool.Create(spec->handle()));
  tool.SetMassRange(1001.0, 1002.0);
  // Points lie 0.5 apart from 1000, so 1001 is index 2 and 1002 is index 4. Both ends of the range
  // belong to it, and the values are narrowed to float as the tool stores them.
  EXPECT_EQ(tool.data(), (std::vector<float>{float(d.y[2]), float(d.y[3]), float(d.y[4])}));
  tool.DestroyWindow();
}

// What the automation object reaches through the spectrum view's port: the same routines the menus run.
TEST_F(SpecCommands, AutomationPortActsOnTheGraphs) {
  SetSpectrum(0, Peak(40, 1000.0, 1.0));
  SetSpectrum(1, Peak(40, 1000.0, 1.0));
  SpecViewPort& port = *spec;
  ASSERT_TRUE(port.ShowTrace(1, TRUE));
  port.LinkTraces(TRUE);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Link/unlink all spectrum traces",
                                                       "\tActiveDocument.SpecView.LinkTraces = true"}));
  EXPECT_TRUE(port.IsGraphLinked(0));
  // Graph 0 is zoomed while the graphs are linked, so graph 1 must take on exactly the same range.
  // The bounds are compared with <= and >= because the axis may show slightly more than was asked
  // for.
  port.ZoomGraphAll(0, 1005.0, 1015.0);
  double low = 0.0, high = 0.0, low0 = 0.0, high0 = 0.0;
  ASSERT_TRUE(port.GetCurXRange(0, low0, high0));
  ASSERT_TRUE(port.GetCurXRange(1, low, high));
  EXPECT_EQ(low, low0);
  EXPECT_EQ(high, high0);
  EXPECT_LE(low, 1005.0);
  EXPECT_GE(high, 1015.0);
  port.DisplayAllX();
  ASSERT_TRUE(port.GetCurXRange(0, low0, high0));
  EXPECT_LE(low0, 1000.0);
  EXPECT_TRUE(port.SetActiveTrace(1));
  EXPECT_EQ(port.GetActiveTraceIndex(FALSE), 1);
  port.OverlayTraces(TRUE);
  EXPECT_TRUE(port.AreTracesOverlaid());
  port.OverlayTraces(FALSE);
  EXPECT_FALSE(port.AreTracesOverlaid());
  // Command 5091 has a handler and 4999 has none, so SendCommand reports whether anything took the
  // command.
  ASSERT_TRUE(spec->hasCommandHandler(5091));
  EXPECT_TRUE(port.SendCommand(5091, 0));
  EXPECT_FALSE(port.SendCommand(4999, 0));
  // One part is no split and is refused; two parts are accepted and recorded.
  EXPECT_FALSE(port.SplitTrace(1));
  host.macroLines.clear();
  EXPECT_TRUE(port.SplitTrace(2));
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.SplitTrace 2");
  EXPECT_FALSE(port.HasFrame());
  // The view has no frame here, so the request must pass without effect and the state stays not
  // maximized.
  port.MaximizeFrame(true);
  EXPECT_FALSE(port.IsFrameMaximized());
}

TEST_F(SpecCommands, MultiChargeDeconvolutionReportsItsFailureAndRecords) {
  SetSpectrum(0, Peak(40, 1000.0, 1.0));
  SpecViewPort& port = *spec;
  {
    ScriptedBoxes boxes;
    boxes.expect("Invalid input mass range");
    boxes.expect("De-convolution Failed!");
    // The range is reversed, 2000 down to 1000. The command is recorded even though it fails, with
    // six decimals and without the two leading arguments.
    EXPECT_FALSE(port.MultiChargeDeconv(0, 1, 2000.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 1.007276f));
  }
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Multiple-charge spectrum deconvolution",
                                      "\tActiveDocument.SpecView.MultiChargeDeconv 2000.000000, 1000.000000, "
                                      "0.000000, 0.000000, 0.000000, 1.007276"}));
  EXPECT_FALSE(port.MultiChargeDeconv(0, 9, 1.0f, 2.0f, 3.0f, 4.0f, 1.0f, 1.0f)) << "no such slot";
}

// Asks for the state of a command without running it. If no handler sets a state, the command
// counts as enabled.
bool Enabled(korvane::ui::CmdTarget& view, UINT id) {
  korvane::ui::CmdUI ui(id);
  view.OnCmdMsg(id, &ui);
  return ui.enabled().value_or(true);
}

// Dual arithmetic needs the active trace and the next one in use, of one kind and one data form, and refuses to run
// without a slot left for its result.
TEST_F(SpecCommands, DualArithmeticNeedsTwoMatchingTracesAndAFreeSlot) {
  struct Case {
    const char* name;
    // Applied last, on top of two matching traces, so each case differs from the enabled one in a
    // single respect.
    std::function<void()> change;
    bool enabled;
  };
  const Case cases[] = {
      {"two profile mass spectra", [] {}, true},
      {"the next trace unused", [&] { doc->SpecTrace(1).ClearTraceData(); }, false},
      {"the next trace centroided", [&] { doc->SpecTrace(1).SetCentroid(1); }, false},
      {"the next trace absorbance",
       [&] {
         const Data d = Peak(20, 200.0, 1.0);
         doc->SpecTrace(1).UpdateTraceData(d.x.data(), d.y.data(), 20, nullptr, doc->GetSpecUserLabels(), 1.0, "UV",
                                           TRACE_SPECTRUM | TRACE_ABSORBANCE, 0, 0, nullptr);
       },
       false},
      {"one graph shown", [&] { spec->ShowTrace(1, FALSE); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The changes clear, convert or hide trace 1, so both traces and the visible slots are set up
    // again for each case.
    SetSpectrum(0, Peak(20, 1000.0, 0.1));
    SetSpectrum(1, Peak(20, 1000.0, 0.1));
    for (int slot = 0; slot < 8; ++slot) spec->ShowTrace(slot, slot < 2);
    ASSERT_TRUE(spec->SetActiveTrace(0));
    c.change();
    EXPECT_EQ(Enabled(*spec, CSpecView::kDualArithmetic), c.enabled);
  }

  // The last two slots leave none for the result; a single graph has no partner.
  for (int active : {6, 0}) {
    SCOPED_TRACE(active);
    // For 6 the last two of the eight slots are shown, for 0 just the first one.
    for (int slot = 0; slot < 8; ++slot) spec->ShowTrace(slot, active == 6 ? slot >= 6 : slot == 0);
    ASSERT_TRUE(spec->SetActiveTrace(active));
    ScriptedBoxes boxes;
    boxes.expect("Must have at least two traces to perform the operation and have one trace available for operation");
    Command(*spec, CSpecView::kDualArithmetic);
  }
  // Both refusals come before the arithmetic dialog, so no modal dialog may have run.
  EXPECT_EQ(modalRuns, 0);
}

// The document saves the active trace as a result only from a kind of file that keeps results, for mass data.
TEST_F(SpecCommands, ResultSaveAsFollowsTheFileKindAndTheActiveTrace) {
  SetSpectrum(0, Peak(20, 1000.0, 0.1));
  SetChromatogram(0, Peak(20, 1.0, 0.1));
  ASSERT_TRUE(spec->SetActiveTrace(0));
  ASSERT_TRUE(chro->SetActiveTrace(0));
  struct Case {
    unsigned kind;
    bool spectrum, chromatogram;
  };
  // Each view is judged by its own trace type, so a file kind can allow saving in one view and not
  // in the other: 5 allows the spectrum alone and 6 the chromatogram alone.
  const Case cases[] = {{0, true, true}, {5, true, false}, {6, false, true}, {8, false, false}};
  const unsigned original = doc->GetStorageType();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    doc->GetAnalysis()->SetStorageType(c.kind);
    EXPECT_EQ(Enabled(*spec, korvane::ui::ID_FILE_SAVE_AS), c.spectrum);
    EXPECT_EQ(Enabled(*chro, korvane::ui::ID_FILE_SAVE_AS), c.chromatogram);
  }
  // The original kind is restored so that the refusal below is down to the absorbance trace and
  // not to the last kind in the table.
  doc->GetAnalysis()->SetStorageType(original);
  const Data uv = Peak(20, 200.0, 1.0);
  doc->SpecTrace(0).UpdateTraceData(uv.x.data(), uv.y.data(), 20, nullptr, doc->GetSpecUserLabels(), 1.0, "UV",
                                    TRACE_SPECTRUM | TRACE_ABSORBANCE, 0, 0, nullptr);
  EXPECT_FALSE(Enabled(*spec, korvane::ui::ID_FILE_SAVE_AS)) << "an absorbance spectrum is no mass result";
}

// In automated processing the view shows nothing and reports success, so a stored destination is always taken.
TEST_F(SpecCommands, AutomatedProcessingShowsAnySlot) {
  // The source is declared before the view that refers to it and is therefore destroyed after it.
  auto source = std::make_unique<DocTraceSource>(*doc, true);
  CSpecView automated(*source, true);
  // Slot 5 was given no data in this test, yet both showing and hiding it must report success.
  EXPECT_TRUE(automated.ShowTrace(5, TRUE));
  EXPECT_TRUE(automated.ShowTrace(5, FALSE));
}

}  // namespace
