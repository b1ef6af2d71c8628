#include "app/views/tests/ViewCommandsFixture.h"

#include "platform/core/WholeFile.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/PeakLabels.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"

#include <gtest/gtest.h>

namespace {

using korvane::ui::testing::ScriptedBoxes;
using viewtesting::ViewCommandsTest;

class ViewData : public ViewCommandsTest {
 protected:
  // 100 points from `start`, 0.1 apart, loaded into slot 0 of the view and zoomed to [lo, hi].
  void LoadZoomed(bool spectrum, double start, double lo, double hi) {
    const Data d = Peak(100, start, 0.1);
    TracePlotView* view = spectrum ? static_cast<TracePlotView*>(spec) : static_cast<TracePlotView*>(chro);
    if (spectrum) {
      SetSpectrum(0, d);
    } else {
      SetChromatogram(0, d);
      chro->SetXAxisUnit(0, false);  // retention time, as the points' x
    }
    view->ShowTrace(0, TRUE);
    ASSERT_TRUE(view->SetActiveTrace(0));
    view->LoadGraph(0);
    view->Graph(0)->GetSetup()->RoundXAxis = 0;  // the zoom exactly as asked
    view->Graph(0)->ZoomGraph(lo, hi);
  }
  // A peak of the trace's first table at point `apex` of `d`, bounded by points `left` and `right`.
  static void PutPeak(CTrace& t, const Data& d, int apex, int left, int right) {
    VXPeakTableList& list = t.m_peakResults;
    if (list.GetNumPeakTablesInList() == 0) list.AddPeakTableToList();
    if (list.GetNumDetectionSettings() == 0) list.AddDetectionSetting(-1);
    list.GetPeakTableFromList(0)->AddPeak(d.x[apex], d.y[apex], apex, d.x[left], d.y[left], left, d.x[right],
                                          d.y[right], right, d.x[apex], 321.5, 0, 0, 0, 0, 0);
  }
  // The point lines of a trace text (those holding a tab).
  static std::vector<std::string> PointLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find('\t') != std::string::npos) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
  static std::string Slurp(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadRegularFile(path, size_t{1} << 24, bytes).Ok()) << path;
    return bytes;
  }
};

// A restore of the chromatogram settings hands the view TRUE for retention time.
TEST_F(ViewData, SettingsRestoreSetsTheChromatogramUnit) {
  ChroViewPort& port = *chro;
  port.SetXAxisUnits(TRUE);
  EXPECT_EQ(chro->XAxisUnit(), 0);
  EXPECT_TRUE(port.IsXAxisTime());
  port.SetXAxisUnits(FALSE);
  EXPECT_EQ(chro->XAxisUnit(), 1);
  EXPECT_FALSE(port.IsXAxisTime());
}

TEST_F(ViewData, PortsReportTheDisplayedRangeOfShownGraphsOnly) {
  LoadZoomed(true, 1000.0, 1002.0, 1004.0);
  double low = 0.0, high = 0.0;
  SpecViewPort& port = *spec;
  ASSERT_TRUE(port.GetCurXRange(0, low, high));
  EXPECT_DOUBLE_EQ(low, 1002.0);
  EXPECT_DOUBLE_EQ(high, 1004.0);
  spec->ShowTrace(3, FALSE);
  EXPECT_FALSE(port.GetCurXRange(3, low, high));
  EXPECT_FALSE(port.GetCurXRange(8, low, high));
}

// Both views export only what their active graph shows.
TEST_F(ViewData, ExportWritesTheDisplayedRange) {
  for (bool spectrum : {true, false}) {
    SCOPED_TRACE(spectrum);
    const double start = spectrum ? 1000.0 : 1.0;
    LoadZoomed(spectrum, start, start + 2.0, start + 4.0);
    const std::string path = dir / (spectrum ? "spec.txt" : "chro.txt");
    ASSERT_TRUE(doc->ExportASCIITrace(spectrum ? 0 : 1, path));
    const std::vector<std::string> lines = PointLines(Slurp(path));
    ASSERT_GE(lines.size(), 20u);
    EXPECT_LE(lines.size(), 21u);
    for (const std::string& line : lines) {
      const double x = std::stod(line);
      EXPECT_GE(x, start + 2.0 - 1e-9) << line;
      EXPECT_LE(x, start + 4.0 + 1e-9) << line;
    }
  }
}

TEST_F(ViewData, CopyDataTakesTheDisplayedPointsAndRecordsItsLines) {
  struct Case {
    bool spectrum;
    const char* comment;
    const char* statement;
  };
  const Case cases[] = {
      {true, "\t' Copy spectrum raw data to clipboard", "\tActiveDocument.SpecView.CopyDataToClipboard"},
      {false, "\t' Copy chromatogram raw data to clipboard", "\tActiveDocument.ChroView.CopyDataToClipboard"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spectrum);
    host.clipboard.clear();
    host.macroLines.clear();
    const double start = c.spectrum ? 1000.0 : 1.0;
    LoadZoomed(c.spectrum, start, start + 5.0, start + 5.95);
    Command(c.spectrum ? static_cast<korvane::ui::CmdTarget&>(*spec) : *chro, TracePlotView::kCopyDataCommand);
    ASSERT_EQ(host.clipboard.size(), 1u);
    EXPECT_EQ(PointLines(host.clipboard.back()).size(), 10u) << host.clipboard.back();
    EXPECT_EQ(host.macroLines, (std::vector<std::string>{c.comment, c.statement}));
  }
}

TEST_F(ViewData, PasteFailsOnAnEmptyClipboardAndRecordsOnlyInTheSpectrumView) {
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to paste spectrum trace data from clipboard.");
    boxes.expect("Failed to paste chromatogram trace data from clipboard.");
    Command(*spec, TracePlotView::kPasteDataCommand);
    Command(*chro, TracePlotView::kPasteDataCommand);
  }
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Paste Spectrum trace data from clipboard",
                                                       "\tActiveDocument.SpecView.PasteTraceDataFromClipboard"}));
}

TEST_F(ViewData, PasteIsOfferedWithClipboardTextAndTakesACopiedTrace) {
  korvane::ui::CmdUI before(TracePlotView::kPasteDataCommand);
  spec->OnCmdMsg(TracePlotView::kPasteDataCommand, &before);
  EXPECT_EQ(before.enabled(), false);

  LoadZoomed(true, 1000.0, 1000.0, 1010.0);
  Command(*spec, TracePlotView::kCopyDataCommand);
  korvane::ui::CmdUI after(TracePlotView::kPasteDataCommand);
  spec->OnCmdMsg(TracePlotView::kPasteDataCommand, &after);
  EXPECT_EQ(after.enabled(), true);

  doc->m_SpecSettings.TraceReplaceMode = 0;  // into the active trace
  doc->SpecTrace(0).ClearTraceData();
  host.macroLines.clear();
  Command(*spec, TracePlotView::kPasteDataCommand);
  EXPECT_EQ(doc->GetSpecTraceSize(0), 100);
  EXPECT_EQ(host.macroLines.size(), 2u);
}

// A recorded path replays as written, also with a quote in it.
TEST_F(ViewData, ImportAndExportRecordTheirPathsAsLiterals) {
  LoadZoomed(true, 1000.0, 1000.0, 1010.0);
  const std::string path = dir / "say \"hi\".txt";
  host.fileDialogAnswers.push_back({path});
  Command(*spec, TracePlotView::kExportASCIISpectrumCommand);
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  EXPECT_FALSE(host.fileDialogs[0].open);
  EXPECT_EQ(host.fileDialogs[0].filter, "Text files (*.txt)|*.txt||");
  EXPECT_EQ(host.fileDialogs[0].fileName, "*.txt");
  EXPECT_EQ(host.fileDialogs[0].defaultExtension, "txt");
  const std::string literal = "\"" + (dir / "say \"\"hi\"\".txt") + "\"";
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Export spectrum data to ASCII text file",
                                                       "\tActiveDocument.SpecView.ExportASCIISpectrum " + literal}));
  host.macroLines.clear();
  host.fileDialogAnswers.push_back({path});
  Command(*spec, TracePlotView::kImportASCIICommand);
  EXPECT_TRUE(host.fileDialogs.back().open);
  EXPECT_EQ(host.fileDialogs.back().filter, "Txt files (*.txt)|*.txt||");
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Import spectrum from ASCII text file",
                                                       "\tActiveDocument.SpecView.ImportASCIISpectrum " + literal}));
}

TEST_F(ViewData, FailedOrCancelledFileCommandsRecordNothing) {
  const std::string damaged = Put("damaged.txt", "no numbers here\r\n");
  struct Case {
    TracePlotView* view;
    UINT command;
    std::string answer;
    const char* box;  // null: none
  };
  const std::string folder = dir / "missing/x.txt";
  const Case cases[] = {
      {spec, TracePlotView::kImportASCIICommand, damaged, "Failed to import the ASCII spectrum"},
      {chro, TracePlotView::kImportASCIICommand, damaged, "Failed to import the ASCII spectrum"},
      {spec, TracePlotView::kImportASCIICommand, "", nullptr},
      {spec, TracePlotView::kExportASCIISpectrumCommand, folder, "Fail to write file"},
      {chro, TracePlotView::kExportASCIIChromatogramCommand, folder,
       "Failed to write Chromatogram data into ASCii file"},
      {chro, TracePlotView::kExportASCIIChromatogramCommand, "", nullptr},
  };
  LoadZoomed(true, 1000.0, 1000.0, 1010.0);
  LoadZoomed(false, 1.0, 1.0, 11.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    if (!c.answer.empty()) host.fileDialogAnswers.push_back({c.answer});
    ScriptedBoxes boxes;
    if (c.box) boxes.expect(c.box);
    Command(*c.view, c.command);
  }
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(host.waitDepth, 0);
}

// "Mass List" copies the peaks of the whole trace however the graph is zoomed.
TEST_F(ViewData, MassListTakesTheFullRange) {
  LoadZoomed(true, 1000.0, 1000.0, 1001.0);
  PutPeak(doc->SpecTrace(0), Peak(100, 1000.0, 0.1), 50, 45, 55);
  Command(*spec, TracePlotView::kCopyMassListCommand);
  ASSERT_EQ(host.clipboard.size(), 1u);
  EXPECT_EQ(host.clipboard.back(), "1005.000000\n");
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Copy Mass list to clipboard",
                                                       "\tActiveDocument.SpecView.CopyAllMassesToClipboard"}));
  host.macroLines.clear();
  Command(*chro, TracePlotView::kCopyMassListCommand);  // the spectrum view's alone
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(ViewData, JcampExportIsOfferedOnlyWithNewFeatures) {
  for (int enabled : {0, 1}) {
    for (TracePlotView* view : {static_cast<TracePlotView*>(spec), static_cast<TracePlotView*>(chro)}) {
      korvane::views::Environment().newFeaturesEnabled = enabled;
      korvane::ui::MenuModel menu({{5092, "ASCII &Text ..."}, {TracePlotView::kExportJCAMPDXCommand, "JCAMP-DX"}});
      korvane::ui::CmdUI ui(TracePlotView::kExportJCAMPDXCommand, &menu, 1);
      view->OnCmdMsg(TracePlotView::kExportJCAMPDXCommand, &ui);
      EXPECT_EQ(menu.count(), enabled ? 2 : 1) << enabled;
    }
  }
}

// A peak picked in the output window's list: the active graph keeps its width around the peak.
TEST_F(ViewData, CenteringKeepsTheDisplayedWidth) {
  for (bool spectrum : {false, true}) {
    SCOPED_TRACE(spectrum);
    TracePlotView* view = spectrum ? static_cast<TracePlotView*>(spec) : static_cast<TracePlotView*>(chro);
    const Data d = Peak(300, 0.0, 0.1);
    if (spectrum)
      SetSpectrum(0, d);
    else
      SetChromatogram(0, d);
    view->ShowTrace(0, TRUE);
    ASSERT_TRUE(view->SetActiveTrace(0));
    view->LoadGraph(0);
    view->Graph(0)->GetSetup()->RoundXAxis = 0;
    view->Graph(0)->ZoomGraph(10.0, 20.0);
    if (spectrum)
      static_cast<SpecViewPort&>(*spec).CenterActiveTraceAt(12.0);
    else
      static_cast<ChroViewPort&>(*chro).CenterActiveTraceAt(12.0);
    double lo = 0.0, hi = 0.0;
    view->Graph(0)->GetCurXRange(&lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 7.0);
    EXPECT_DOUBLE_EQ(hi, 17.0);
  }
}

// The graph-selection command refills the view's own peak list, and only while its tab shows.
TEST_F(ViewData, GraphSelectionRefillsThePeakListOfItsKindWhileShowing) {
  LoadZoomed(true, 1000.0, 1000.0, 1010.0);
  LoadZoomed(false, 1.0, 1.0, 11.0);
  PutPeak(doc->SpecTrace(0), Peak(100, 1000.0, 0.1), 50, 45, 55);
  PutPeak(doc->ChroTrace(0), Peak(100, 1.0, 0.1), 50, 45, 55);
  struct Case {
    int tab;
    bool spectrum;
    const char* call;  // null: no refill
  };
  const Case cases[] = {{2, true, "SetPeakListItemCount 1"},
                        {1, true, nullptr},
                        {1, false, "SetPeakListItemCount 0"},
                        {2, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    bar.calls.clear();
    bar.activeTab = c.tab;
    Command(c.spectrum ? static_cast<korvane::ui::CmdTarget&>(*spec) : *chro, NQPlotGraph::kGraphSelected);
    const std::vector<std::string> refills = bar.CallsStartingWith("SetPeakListItemCount");
    if (c.call) {
      ASSERT_EQ(refills.size(), 1u);
      EXPECT_EQ(refills[0].rfind(c.call, 0), 0u) << refills[0];
    } else {
      EXPECT_TRUE(refills.empty());
    }
  }
}

// Labels follow the document's switches; on profile data a label sits on the highest point between its bounds.
TEST_F(ViewData, LabelsFollowTheSettingsAndSitOnTheData) {
  LoadZoomed(true, 1000.0, 1000.0, 1010.0);
  const Data d = Peak(100, 1000.0, 0.1);
  PutPeak(doc->SpecTrace(0), d, 47, 40, 60);  // stored apex below the top at point 50
  doc->m_SpecSettings.GlobalPeaks.topType = 0;
  doc->m_SpecSettings.GlobalPeaks.decimals = 2;
  spec->UpdatePeakLabels(0);
  VXPeakLabelList* labels = spec->Graph(0)->PeakLabels();
  ASSERT_EQ(labels->GetCount(), 1);
  EXPECT_EQ(labels->GetAt(0)->m_strText, "1004.70");
  EXPECT_DOUBLE_EQ(labels->GetAt(0)->m_rApexY, d.y[50]);
  EXPECT_DOUBLE_EQ(labels->GetAt(0)->m_rLeftY, d.y[40]);

  doc->m_SpecSettings.GlobalPeaks.labelArea = 1;
  spec->UpdatePeakLabels(0);
  EXPECT_EQ(labels->GetAt(0)->m_strText, "1004.70(A321.50)");
  doc->m_SpecSettings.GlobalPeaks.peakLabelsOn = 0;
  spec->UpdatePeakLabels(0);
  EXPECT_EQ(labels->GetCount(), 0);

  LoadZoomed(false, 1.0, 1.0, 11.0);
  PutPeak(doc->ChroTrace(0), Peak(100, 1.0, 0.1), 50, 45, 55);
  ChroViewSettings& c = doc->m_ChroSettings;
  c.PeakSpecNum = TRUE;
  c.PeakTime = TRUE;
  c.PeakDecimalPrec = 2;
  chro->UpdatePeakLabels(0);
  VXPeakLabelList* chroLabels = chro->Graph(0)->PeakLabels();
  ASSERT_EQ(chroLabels->GetCount(), 1);
  EXPECT_EQ(chroLabels->GetAt(0)->m_strText, "T6.00(#51)");  // time first while the axis shows time
  c.PeakEnable = FALSE;
  chro->UpdatePeakLabels(0);
  EXPECT_EQ(chroLabels->GetCount(), 0);
}

// Labels travel with their trace when the slots move: a graph never shows one trace under another's labels.
TEST_F(ViewData, PeakLabelsMoveWithTheirTraces) {
  doc->m_SpecSettings.GlobalPeaks.topType = 0;
  doc->m_SpecSettings.GlobalPeaks.decimals = 2;
  struct Case {
    const char* name;
    UINT command;
    int active;
    int graph;  // the graph that shows slot 1's trace afterwards
  };
  const Case cases[] = {{"remove", korvane::views::ID_REMOVE_TRACE, 0, 0},
                        {"duplicate", korvane::views::ID_DUPLICATE_TRACE, 1, 2},
                        {"remove inactive", korvane::views::ID_REMOVE_INACTIVE, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 2; ++i) {
      const Data d = Peak(100, 1000.0 + 1000.0 * i, 0.1);
      SetSpectrum(i, d);
      doc->SpecTrace(i).m_peakResults.DeleteAllPeakTables();
      PutPeak(doc->SpecTrace(i), d, 47, 40, 60);
      spec->ShowTrace(i, TRUE);
      spec->LoadGraph(i);
      spec->UpdatePeakLabels(i);
    }
    for (int i = 2; i < 8; ++i) spec->ShowTrace(i, FALSE);
    ASSERT_TRUE(spec->SetActiveTrace(c.active));
    Command(*spec, c.command);
    VXPeakLabelList* labels = spec->Graph(c.graph)->PeakLabels();
    ASSERT_EQ(labels->GetCount(), 1);
    EXPECT_EQ(labels->GetAt(0)->m_strText, "2004.70");
  }
}

// The chromatogram view's update of its active slot refills the chromatogram peak list; another slot's does not.
TEST_F(ViewData, AChromatogramUpdateOfTheActiveSlotRefillsItsPeakList) {
  LoadZoomed(false, 1.0, 1.0, 11.0);
  SetChromatogram(1, Peak(100, 1.0, 0.1));
  chro->ShowTrace(1, TRUE);
  ASSERT_TRUE(chro->SetActiveTrace(0));
  bar.activeTab = 1;
  for (const int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    bar.calls.clear();
    chro->OnUpdate(nullptr, static_cast<LPARAM>(HINT_CHROMATOGRAM | slot), nullptr);
    EXPECT_EQ(bar.CallsStartingWith("SetPeakListItemCount").size(), slot == 0 ? 1u : 0u);
  }
}

// The graph menu's Remove Trace is the view's: the later trace moves up into the slot and the line is recorded.
TEST_F(ViewData, TheGraphMenusRemoveTraceIsTheViews) {
  for (int i = 0; i < 2; ++i) {
    SetSpectrum(i, Peak(100, 1000.0 + 1000.0 * i, 0.1));
    spec->ShowTrace(i, TRUE);
    spec->LoadGraph(i);
  }
  host.macroLines.clear();
  spec->Graph(0)->RunContextCommand(korvane::views::ID_REMOVE_TRACE);
  EXPECT_EQ(spec->NumVisibleGraph(), 1);
  ASSERT_GT(doc->SpecTrace(0).GetArraySize(), 0);
  EXPECT_EQ(doc->SpecTrace(0).GetXVal(0), 2000.0);
  EXPECT_NE(std::find(host.macroLines.begin(), host.macroLines.end(), "\t' Remove active spectrum trace"),
            host.macroLines.end());
}

}  // namespace
