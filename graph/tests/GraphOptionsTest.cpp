/*
 * Checks that choices made in the graph options sheet, the axis dialogs or a whole setup object
 * reach both the graph's stored setup and what its widget draws. The GraphOptions tests drive
 * sheet and dialogs headless through swapped runners, while most GraphOptionsWindows tests open
 * real windows and operate them from a zero timer that fires inside the modal loop. The font
 * source and the two runners are process-wide hooks, so small scope objects install a replacement
 * and put the previous one back on destruction. Such an object or timer has to exist before the
 * call that opens the sheet or dialog, because that call blocks until closing; results are checked
 * after it returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/NQPlotView.h"
#include "graph/PeakLabels.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/AxisSetupDlgs.h"
#include "graph/ui/logic/GraphOptsSheet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/testing/ScriptedBoxes.h"

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using G = VXGenericSetupPage;

namespace {

using Graphs = std::vector<std::unique_ptr<NQPlotGraph>>;

// Registers itself as the font source for its own lifetime, so the object must outlive each sheet
// opened in its scope. The fixed list makes font choices independent of the machine, and its three
// families are what the window test counts in the font box. The previous source is kept as a plain
// pointer and is not owned.
class FakeFonts : public GraphFontSource {
 public:
  FakeFonts() : previous_(SetGraphFontSource(this)) {}
  ~FakeFonts() override { SetGraphFontSource(previous_); }
  std::vector<std::string> Families() const override { return {"Courier New", "Arial", "Times New Roman"}; }
  bool Substitutes(const std::string&) const override { return false; }

 private:
  GraphFontSource* previous_;
};

// Runs the options sheet headless with a script that ends it (or not).
class SheetScript {
 public:
  // SetSheetRunner returns the runner it replaces, and that is stored for the destructor. The
  // script is copied into both lambdas, so it does not depend on the constructor argument staying
  // alive, but whatever the test's script captures by reference must still exist when the sheet
  // runs.
  explicit SheetScript(std::function<void(VXGraphOptsSheet&)> script)
      : previous_(vxgraphdlg::SetSheetRunner([script](VXGraphOptsSheet& sheet, QWidget*) {
          sheet.setHeadlessScript([&sheet, script](PropertySheet&) { script(sheet); });
          return sheet.DoModal();
        })) {}
  // Restoring the saved runner makes nesting work as long as objects die in reverse order of
  // creation, which block scope guarantees. The bar width test relies on this with two scripts
  // alive at once.
  ~SheetScript() { vxgraphdlg::SetSheetRunner(std::move(previous_)); }

 private:
  vxgraphdlg::SheetRunner previous_;
};

// Runs the axis dialogs headless: the script types into the loaded dialog, then OK is pressed.
class DialogScript {
 public:
  explicit DialogScript(std::function<void(DialogBase&)> script)
      : previous_(vxgraphdlg::SetDialogRunner([script](DialogBase& dialog, QWidget*) {
          dialog.setHeadlessScript([script](DialogBase& d) {
            script(d);
            // OK is pressed here for every script, so a test script fills in or reads fields and
            // must not close the dialog itself. The dialog's own range checks run as part of this
            // step.
            d.OnOK();
          });
          return dialog.DoModal();
        })) {}
  ~DialogScript() { vxgraphdlg::SetDialogRunner(std::move(previous_)); }

 private:
  vxgraphdlg::DialogRunner previous_;
};

// A null setup leaves the graph with its default options; tests that need other starting values
// pass their own.
std::unique_ptr<NQPlotGraph> MakeGraph(NQPlotView& view, const NQPlotSetup* setup = nullptr) {
  return std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.99, 1, 100, 50, setup, 0);
}

// Draws a triangle of three points whose lowest y is a fifth of the top. With top 2500 the y
// values are 500, 2500, 500, which is where the Y axis test gets its range.
void Fill(NQPlotGraph& graph, double x0, double x1, double top) {
  const std::vector<double> x{x0, (x0 + x1) / 2, x1}, y{top / 5, top, top / 5};
  graph.SetGraphData(x.data(), y.data(), 3, DBL_MAX, -DBL_MAX, 0);
  graph.ShowPlotTrace(1, 0);
}

// A graph whose margins come from real axis titles, so rescaling them shows.
struct TitledGraph : NQPlotGraph {
  // CalcMargins has to come last: the margins depend on the axis titles set just before it.
  TitledGraph(NQPlotView& view, const NQPlotSetup& setup)
      : NQPlotGraph(&view, 0.0, 0.995, 0.0, 0.99, 1, 100, 50, &setup, 0) {
    ShowXAxis(1, 1, "Mass (m/z)");
    ShowLeftYAxis(1, 1, "% Intensity");
    ShowRightYAxis(1, 1, "Counts");
    CalcMargins();
  }
};

// Reads the style back from the drawing widget rather than from the setup, so a test sees what is
// really applied to the first trace.
chart::PlotStyle TraceStyle(const NQPlotGraph& graph) {
  return graph.Kit()->plotStyle(graph.GetTrace(0)->PlotObject());
}

}  // namespace

// The middle of three graphs is hidden, so the pages number the visible ones: GraphPage(1) belongs
// to graphs[2]. With same settings on, the first page goes to all three graphs, the hidden one
// included; with it off, each visible graph takes its own page.
TEST(GraphOptions, PagesFollowVisibleGraphsAndSameSettingsShareTheFirstPage) {
  for (int same : {0, 1}) {
    FakeFonts fonts;
    NQPlotView view(5);
    view.resize(600, 600);
    Graphs graphs;
    for (int i = 0; i < 3; ++i) graphs.push_back(MakeGraph(view));
    graphs[1]->SetVisible(0, 0);
    std::vector<std::string> tabs;
    SheetScript script([&](VXGraphOptsSheet& sheet) {
      for (int i = 0; i < sheet.GetPageCount(); ++i) tabs.push_back(sheet.GetPage(i)->caption());
      sheet.ViewPage().CheckDlgButton(VXViewSetupPage::IDC_SAME_SETTINGS, same);
      // The two pages get different colours and opposite grid flags so that the result shows which
      // page a graph was given.
      sheet.GraphPage(0)->m_nTraceColor = 4;
      sheet.GraphPage(0)->m_bShowGrid = 1;
      sheet.GraphPage(1)->m_nTraceColor = 2;
      sheet.GraphPage(1)->m_bShowGrid = 0;
      sheet.PressOK();
    });
    graphs[0]->ShowGraphOptions("");
    EXPECT_EQ(tabs, (std::vector<std::string>{"View Setup", "Graph #1 Setup", "Graph #2 Setup"}));
    // The hidden graph has no page of its own, so without same settings it must still have colour
    // 14.
    const uint16_t hiddenColour = same ? 4 : 14;
    EXPECT_EQ(graphs[0]->GetPlotColor(0), 4) << "same " << same;
    EXPECT_EQ(graphs[1]->GetPlotColor(0), hiddenColour) << "same " << same;
    EXPECT_EQ(graphs[2]->GetPlotColor(0), same ? 4 : 2) << "same " << same;
    // The first page turns the grid on and the second turns it off, so the last graph's flag
    // equals the same settings value: 1 from the first page, 0 from its own.
    EXPECT_EQ(graphs[2]->Setup().GridOn, same) << "same " << same;
    // Every graph took the view page, the hidden one too.
    for (const auto& g : graphs) EXPECT_EQ(g->Setup().SameSettings, same);
  }
}

// Runs every size change twice, once through the sheet and once through SetGraphSetup, and expects
// the same margins from both paths.
TEST(GraphOptions, FontSizesRescaleTheMarginsByTheRealRatio) {
  // The top margin scales with the title size, the sides with the axis title size, and the bottom
  // with axis title plus tick label size. For an axis title going from 10 to 12 with ticks at 9,
  // the bottom factor is (12 + 9) / (10 + 9) = 21/19 and the side factor 12/10 = 1.2.
  struct Case {
    uint16_t oldTitle, newTitle, oldAxis, newAxis, oldTick, newTick;
    double top, bottom, side;  // factors; 1 leaves the margin
  } cases[] = {
      {10, 15, 10, 10, 9, 9, 1.5, 1, 1},
      {10, 20, 10, 10, 9, 9, 2.0, 1, 1},
      {20, 10, 10, 10, 9, 9, 0.5, 1, 1},
      {10, 10, 10, 12, 9, 9, 1, 21.0 / 19.0, 1.2},
      {10, 10, 10, 25, 9, 9, 1, 34.0 / 19.0, 2.5},
      {0, 12, 0, 12, 0, 9, 1, 1, 1},  // stored sizes of 0 leave the margins
  };
  FakeFonts fonts;
  for (const Case& c : cases) {
    for (bool throughSheet : {false, true}) {
      NQPlotView view(5);
      view.resize(800, 800);
      NQPlotSetup start;
      start.GraphTitleSize = c.oldTitle;
      start.AxisLabelSize = c.oldAxis;
      start.AxisTickLabelSize = c.oldTick;
      auto graph = std::make_unique<TitledGraph>(view, start);
      const int32_t top = graph->TopMargin(), bottom = graph->BottomMargin();
      const int32_t left = graph->LeftMargin(), right = graph->RightMargin();
      // Margins of a few pixels would let truncation hide a wrong ratio, so the scaled cases first
      // make sure there is enough to measure. The zero case expects no scaling and does without
      // this.
      if (c.oldAxis != 0) {
        ASSERT_GT(top, 10);
        ASSERT_GT(bottom, 10);
        ASSERT_GT(left, 10);
      }
      if (throughSheet) {
        SheetScript script([&](VXGraphOptsSheet& sheet) {
          G& page = *sheet.GraphPage(0);
          page.m_nTitleSize = c.newTitle;
          page.m_nAxisTitleSize = c.newAxis;
          page.m_nTickLabelSize = c.newTick;
          sheet.PressOK();
        });
        graph->ShowGraphOptions(nullptr);
      } else {
        // Works on a copy because Setup() hands out the graph's own object. Writing the new sizes
        // there directly would destroy the old ones that the ratio is computed from.
        NQPlotSetup next = graph->Setup();
        next.GraphTitleSize = c.newTitle;
        next.AxisLabelSize = c.newAxis;
        next.AxisTickLabelSize = c.newTick;
        graph->SetGraphSetup(&next);
      }
      const std::string where = std::to_string(c.oldTitle) + "->" + std::to_string(c.newTitle) + " axis " +
                                std::to_string(c.oldAxis) + "->" + std::to_string(c.newAxis) +
                                (throughSheet ? " sheet" : " setup");
      // Scaled margins are cut, not rounded: a margin of 25 with factor 1.5 gives 37.5 and must
      // end up as 37.
      EXPECT_EQ(graph->TopMargin(), int32_t(std::trunc(top * c.top))) << where;
      EXPECT_EQ(graph->BottomMargin(), int32_t(std::trunc(bottom * c.bottom))) << where;
      EXPECT_EQ(graph->LeftMargin(), int32_t(std::trunc(left * c.side))) << where;
      EXPECT_EQ(graph->RightMargin(), int32_t(std::trunc(right * c.side))) << where;
      EXPECT_EQ(graph->Setup().GraphTitleSize, c.newTitle) << where;
      EXPECT_EQ(graph->Setup().AxisLabelSize, c.newAxis) << where;
    }
  }
}

// The setup stores a bar width in thousandths of the visible x span, while the widget holds it in
// axis units. The test checks the conversion both ways, then the case where the span is zero and
// no such ratio exists.
TEST(GraphOptions, BarWidthsArePerMilleOfTheSpanAndKeptOverAZeroSpan) {
  FakeFonts fonts;
  NQPlotView view(5);
  view.resize(600, 400);
  NQPlotSetup start;
  // With rounding of the x axis off, the range stays at 100 to 1100 and the span is exactly 1000.
  start.RoundXAxis = 0;
  auto graph = MakeGraph(view, &start);
  Fill(*graph, 100, 1100, 50);
  graph->SetXRange(100, 1100, 0);
  NQPlotSetup bars = graph->Setup();
  bars.PlotType = 6;
  bars.PlotWidth = 5;
  graph->SetGraphSetup(&bars);
  // 5 thousandths of a span of 1000 is 5.0 axis units.
  EXPECT_DOUBLE_EQ(TraceStyle(*graph).barWidth, 5.0);
  int32_t shownType = -1, shownWidth = -1;
  // This script reads the page and never presses OK, so opening the sheet here changes nothing on
  // the graph.
  SheetScript show([&](VXGraphOptsSheet& sheet) {
    shownType = sheet.GraphPage(0)->m_nLineType;
    shownWidth = sheet.GraphPage(0)->m_nLineWidth;
  });
  graph->ShowGraphOptions(nullptr);
  // Plot type 6 in the setup appears on the page as line type 1; the end of the test checks that
  // OK turns it back into 6.
  EXPECT_EQ(shownType, 1);
  EXPECT_EQ(shownWidth, 5);

  // Over a range without width the fixed factors stand in, so the chosen width survives the round trip.
  graph->Kit()->setAxisRange(chart::Axis::X, 500, 500);
  // At zero span the page must show 5 for a drawn width of 0.25, a factor of 20, and OK must turn
  // that 5 back into 0.25.
  graph->Kit()->setBarWidth(graph->GetTrace(0)->PlotObject(), 0.25);
  // Replaces the runner of the script above, which is still alive; from here on opening the sheet
  // runs this one.
  SheetScript apply([&](VXGraphOptsSheet& sheet) {
    shownWidth = sheet.GraphPage(0)->m_nLineWidth;
    sheet.PressOK();
  });
  graph->ShowGraphOptions(nullptr);
  EXPECT_EQ(shownWidth, 5);
  graph->Kit()->setAxisRange(chart::Axis::X, 500, 500);
  EXPECT_DOUBLE_EQ(TraceStyle(*graph).barWidth, 0.25);
  EXPECT_EQ(graph->Setup().PlotType, 6);
  EXPECT_EQ(graph->Setup().PlotWidth, 5);
}

// Only the selected graph is drawn in the colours meant for focus. The other one is drawn in the
// view page's not focused colour, yet its setup must still remember the tick colour from its own
// page.
TEST(GraphOptions, SelectedGraphTakesThePageTickColourOthersTheNotFocusedOne) {
  FakeFonts fonts;
  NQPlotView view(5);
  view.resize(600, 600);
  Graphs graphs;
  for (int i = 0; i < 2; ++i) graphs.push_back(MakeGraph(view));
  // The selection has to be made before the sheet opens, since applying the pages depends on which
  // graph is selected.
  view.selectGraph(graphs[1]->Kit());
  SheetScript script([&](VXGraphOptsSheet& sheet) {
    sheet.ViewPage().CheckDlgButton(VXViewSetupPage::IDC_SAME_SETTINGS, 0);
    sheet.ViewPage().memoryControls().setCurSel(VXViewSetupPage::IDC_NOT_FOCUSED_COLOR, 7);
    sheet.GraphPage(0)->m_nTickLabelColor = 3;
    sheet.GraphPage(1)->m_nTickLabelColor = 5;
    sheet.PressOK();
  });
  graphs[0]->ShowGraphOptions(nullptr);
  const chart::GraphWidget& other = *graphs[0]->Kit();
  const chart::GraphWidget& selected = *graphs[1]->Kit();
  EXPECT_EQ(selected.lineColor(selected.tickLabelObject(chart::Axis::X)), 5);
  EXPECT_EQ(other.lineColor(other.tickLabelObject(chart::Axis::X)), 7);
  // The widget shows 7 while the setup holds 3: the stored choice is kept apart from the colour
  // drawn while the graph is not selected.
  EXPECT_EQ(graphs[0]->Setup().AxisLabelSetColor, 3);
  EXPECT_EQ(selected.lineColor(selected.graphTitleObject()), graphs[1]->GetFocusedColor());
  EXPECT_EQ(other.lineColor(other.graphTitleObject()), 7);
}

// Checks one label of the pool after the font call: style 2 must come out as angle 450, where
// style 1 gives 900 in the UpdateGraphFont test below.
TEST(GraphOptions, PeakLabelFontRefontsThePoolAndStoresTheFont) {
  NQPlotView view(5);
  auto graph = MakeGraph(view);
  graph->SetPeakLabelFont("Courier New", 14, 1, 0, 1, 2);
  EXPECT_EQ(graph->Setup().PeakLabelFont, "Courier New");
  EXPECT_EQ(graph->Setup().PeakLabelSize, 14);
  EXPECT_EQ(graph->Setup().PeakLabelStyle, 2);
  const chart::Font font = graph->Kit()->font(graph->PeakLabelPool()->GetTextObject(0));
  EXPECT_EQ(font.angle, 450);
  EXPECT_EQ(font.weight, 700);
}

TEST(GraphOptions, TheSheetIsGoneOnceClosedAndApplyThenDoesNothing) {
  FakeFonts fonts;
  NQPlotView view(5);
  auto graph = MakeGraph(view);
  // Holds the sheet's address past its lifetime, so it may be compared with null afterwards but
  // never dereferenced.
  VXGraphOptsSheet* during = nullptr;
  bool closeAfterApply = false;
  SheetScript script([&](VXGraphOptsSheet& sheet) {
    during = graph->GetFocusWnd();
    sheet.GraphPage(0)->m_nTraceColor = 9;
    // Apply hands the page values to the graph while the sheet stays open. The cancel that follows
    // must not take them back, which is why colour 9 is expected after closing.
    sheet.OnApplyNow();
    closeAfterApply = sheet.cancelIsClose();
    sheet.PressCancel();
  });
  graph->ShowGraphOptions("Spectrum");
  EXPECT_NE(during, nullptr);
  EXPECT_TRUE(closeAfterApply);
  EXPECT_EQ(graph->GetPlotColor(0), 9);  // Apply reached the graph while the sheet ran
  EXPECT_EQ(graph->GetFocusWnd(), nullptr);
  // Gives the graph a colour different from the page's 9. If an apply after closing still reached
  // the old page, 9 would come back instead of 1.
  graph->SetPlotColor(1, 0);
  graph->OnApplyGraphChanges();
  EXPECT_EQ(graph->GetPlotColor(0), 1);
}

// Equal limits and a negative lower limit are refused with a message and leave the zoom level at
// 0. A valid range of 200 to 300 is taken exactly and counts as one zoom step.
TEST(GraphOptions, XAxisDialogZoomsOrRefuses) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;  // the dialog's own check; null: accepted
  } cases[] = {{"10", "10", "Max X value must be greater than min X value"},
               {"-5", "10", "Range must be positive values"},
               {"200", "300", nullptr}};
  for (const Case& c : cases) {
    NQPlotView view(5);
    NQPlotSetup start;
    start.RoundXAxis = 0;
    auto graph = MakeGraph(view, &start);
    Fill(*graph, 0, 1000, 50);
    ScriptedBoxes boxes;
    // The expected message is registered before the dialog runs, because the box comes up inside
    // OnConfigXAxis when OK is pressed.
    if (c.message) boxes.expect(c.message);
    DialogScript script([&](DialogBase& d) {
      d.SetDlgItemText(VXXAxisSetupDlg::IDC_FROM, c.from);
      d.SetDlgItemText(VXXAxisSetupDlg::IDC_TO, c.to);
    });
    graph->OnConfigXAxis();
    double a = 0, b = 0;
    graph->GetCurXRange(&a, &b);
    if (c.message) {
      EXPECT_EQ(graph->GetZoomLevel(), 0) << c.from;
    } else {
      EXPECT_EQ(a, 200.0);
      EXPECT_EQ(b, 300.0);
      EXPECT_EQ(graph->GetZoomLevel(), 1);
    }
  }
}

// Mode 2 keeps a fixed y range in the setup. Pressing OK without typing must store the range
// shown, with the minimum lowered slightly so that the point lying exactly on 500 still counts as
// inside.
TEST(GraphOptions, YAxisDialogInAbsoluteModeRemembersTheRangeAndKeepsTheMinimumInside) {
  NQPlotView view(5);
  NQPlotSetup start;
  start.AutoScaleMode = 2;
  auto graph = MakeGraph(view, &start);
  Fill(*graph, 0, 1000, 2500);  // y from 500 to 2500
  graph->UpdateGraph();
  std::string shownFrom;
  DialogScript script([&](DialogBase& d) { shownFrom = d.GetDlgItemText(VXYAxisSetupDlg::IDC_FROM); });
  graph->OnConfigYAxis();
  EXPECT_EQ(shownFrom, "500.0");
  EXPECT_EQ(graph->Setup().AutoScaleMode, 2);
  // 500 times 0.999999 is about 499.9995, which still reads 500.0 with one decimal. The factor is
  // a float widened to double; the double literal 0.999999 differs enough to fail this comparison.
  EXPECT_DOUBLE_EQ(graph->Setup().AbsYDispMin, 500 * double(0.999999f));
  EXPECT_DOUBLE_EQ(graph->Setup().AbsYDispMax, 2500.0);
  // The remembered range keeps 500: the next opening shows it.
  graph->OnConfigYAxis();
  EXPECT_EQ(shownFrom, "500.0");
}

TEST(GraphOptions, AWholeSetupAppliesDisplayStylesAndLeavesTheRest) {
  FakeFonts fonts;
  NQPlotView view(5);
  view.resize(600, 400);
  auto graph = MakeGraph(view);
  Fill(*graph, 100, 1100, 50);
  graph->UpdateGraph();
  // A real copy, needed because the graph's setup changes under SetGraphSetup; it holds the values
  // that the untouched fields are compared with at the end.
  const NQPlotSetup before = graph->Setup();
  NQPlotSetup s = before;
  s.GrAnnotationTextColor = 4;
  s.AxisWidth = 3;
  s.GridOn = 1;
  s.DataCursorOn = 1;
  s.DataCursorType = 4;
  s.DataCursorColor = 2;
  s.PlotColor = 9;
  s.AutoScaleMode = 2;
  s.AbsYDispMin = 10;
  s.AbsYDispMax = 40;
  s.GraphTitleFont = "Courier New";
  // Bold off has to reach the widget as font weight 400, while the setup alone would not show
  // whether the title was given a new font.
  s.GraphTitleBold = 0;
  s.PeakBoundsOn = 1;
  // Not display styles: these stay as the graph has them.
  s.ZoomFactor = 0.5;
  s.XMin = 7;
  s.XMax = 9;
  s.SelMode = 1;
  s.HighlightOn = 0;
  s.PeakSelectColor = 3;
  graph->SetGraphSetup(&s);
  // A reference to the live setup, unlike the copy taken before, so it shows the state after the
  // call.
  const NQPlotSetup& now = graph->Setup();
  const chart::GraphWidget& kit = *graph->Kit();
  EXPECT_EQ(kit.lineColor(graph->TextHandle(0)), 4);
  EXPECT_EQ(kit.font(graph->TitleObject()).face.toStdString(), "Courier New");
  EXPECT_EQ(kit.font(graph->TitleObject()).weight, 400);
  EXPECT_EQ(now.AxisWidth, 3);
  EXPECT_EQ(now.GridOn, 1);
  int shown = 0;
  uint16_t type = 0;
  graph->GetDataCursorState(shown, type);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(graph->GetPlotColor(0), 9);
  EXPECT_EQ(now.AutoScaleMode, 2);
  EXPECT_EQ(now.AbsYDispMin, 10.0);
  EXPECT_EQ(now.AbsYDispMax, 40.0);
  EXPECT_EQ(now.PeakBoundsOn, 1);
  EXPECT_EQ(now.ZoomFactor, before.ZoomFactor);
  EXPECT_EQ(now.XMin, before.XMin);
  EXPECT_EQ(now.XMax, before.XMax);
  EXPECT_EQ(now.SelMode, before.SelMode);
  EXPECT_EQ(now.HighlightOn, before.HighlightOn);
  EXPECT_EQ(now.PeakSelectColor, before.PeakSelectColor);
  // Null does nothing; the graph's own setup applies to itself unchanged.
  graph->SetGraphSetup(nullptr);
  const int32_t top = graph->TopMargin(), left = graph->LeftMargin();
  // Source and target are the same object here, so SetGraphSetup must not lose values it still
  // needs while writing. Old and new sizes are equal, the ratio is 1, and the margins must not
  // move.
  graph->SetGraphSetup(&graph->Setup());
  EXPECT_EQ(graph->Setup().GraphTitleFont, "Courier New");
  EXPECT_EQ(graph->TopMargin(), top);
  EXPECT_EQ(graph->LeftMargin(), left);
}

TEST(GraphOptions, UpdateGraphFontLeavesTheDefaultLabelFontAndTurnsStyledLabels) {
  NQPlotView view(5);
  auto graph = MakeGraph(view);
  const uint16_t label = graph->PeakLabelPool()->GetTextObject(0);
  // A face name that nothing else uses marks the label: if it is still there after
  // UpdateGraphFont, the label was left alone.
  chart::Font marked;
  marked.face = "Marker";
  graph->Kit()->setFont(label, marked);
  graph->UpdateGraphFont();
  EXPECT_EQ(graph->Kit()->font(label).face.toStdString(), "Marker");
  // Writing to the setup does not touch the label itself; the next UpdateGraphFont finds a style
  // other than the default and gives the label a new font, turned to angle 900.
  graph->Setup().PeakLabelStyle = 1;
  graph->Setup().PeakLabelSize = 12;
  graph->UpdateGraphFont();
  EXPECT_EQ(graph->Kit()->font(label).face.toStdString(), "Arial");
  EXPECT_EQ(graph->Kit()->font(label).size, 12);
  EXPECT_EQ(graph->Kit()->font(label).angle, 900);
}

TEST(GraphOptionsWindows, TheSheetWindowShowsThePagesAndApplyTurnsCancelIntoClose) {
  FakeFonts fonts;
  NQPlotView view(5);
  view.resize(600, 600);
  Graphs graphs;
  for (int i = 0; i < 2; ++i) graphs.push_back(MakeGraph(view));
  std::string title;
  std::vector<std::string> tabs;
  std::string cancelAfterApply, titleSize;
  int fontItems = 0;
  // Queued before the sheet opens, because ShowGraphOptions blocks in its modal loop and the timer
  // then fires inside it. The callback has to close the window at its end, or the call would not
  // return.
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<SheetWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    title = window->windowTitle().toStdString();
    for (int i = 0; i < window->tabs()->count(); ++i) tabs.push_back(window->tabs()->tabText(i).toStdString());
    VXGraphOptsSheet* sheet = graphs[0]->GetFocusWnd();
    ASSERT_NE(sheet, nullptr);
    // Tab 0 is the view page, so tab 2 belongs to GraphPage(1). Switching to it also makes it the
    // page shown last, whose values go to both graphs while same settings is on.
    window->tabs()->setCurrentIndex(2);
    DialogWindow* page = window->pageWindow(sheet->GraphPage(1));
    ASSERT_NE(page, nullptr);
    titleSize = qobject_cast<QLineEdit*>(page->control(G::IDC_TITLE_SIZE))->text().toStdString();
    fontItems = qobject_cast<QComboBox*>(page->control(G::IDC_TITLE_FONT))->count();
    auto* colours = qobject_cast<QComboBox*>(page->control(G::IDC_TRACE_COLOR));
    colours->setCurrentIndex(12);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to let the page notice the change and enable Apply.
    emit colours->activated(12);
    EXPECT_TRUE(window->applyButton()->isEnabled());
    window->applyButton()->click();
    cancelAfterApply = window->cancelButton()->text().toStdString();
    window->okButton()->click();
  });
  graphs[0]->ShowGraphOptions("Spectrum");
  EXPECT_EQ(title, "Spectrum - Graph and Plot Options");
  EXPECT_EQ(tabs, (std::vector<std::string>{"View Setup", "Graph #1 Setup", "Graph #2 Setup"}));
  EXPECT_EQ(titleSize, "10");
  EXPECT_EQ(fontItems, 3);
  EXPECT_EQ(cancelAfterApply, "Close");
  // Same settings is on by default: the page shown last speaks for both graphs.
  EXPECT_EQ(graphs[0]->GetPlotColor(0), 12);
  EXPECT_EQ(graphs[1]->GetPlotColor(0), 12);
  EXPECT_EQ(graphs[0]->GetFocusWnd(), nullptr);
}

// Sizes and widths typed into the sheet's window and left with Tab are corrected there, and only the corrected
// values reach the graph.
TEST(GraphOptionsWindows, ASizeOrWidthLeftWithTabIsCorrectedBeforeItReachesTheGraph) {
  FakeFonts fonts;
  NQPlotView view(5);
  view.resize(600, 600);
  auto graph = MakeGraph(view);
  // Each row gives a field, the text typed and the text expected after leaving it. Title size is
  // cut to 72 and line width to 20, an axis title size of 0 is raised to 1, a negative axis width
  // becomes 0, and an empty tick size ends as 10.
  const struct {
    int id;
    const char* typed;
    const char* shown;
  } cases[] = {{G::IDC_TITLE_SIZE, "500", "72"},     {G::IDC_AXIS_TITLE_SIZE, "0", "1"},
               {G::IDC_TICK_SIZE, "", "10"},         {G::IDC_AXIS_WIDTH, "-4", "0"},
               {G::IDC_LINE_WIDTH, "30", "20"}};
  std::vector<std::string> shown;
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<SheetWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    // Keyboard focus moves between fields only in an active window, and the corrections depend on
    // a field losing focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTabBar* bar = window->tabs()->tabBar();
    // Brings the graph page to the front with a real click, since the mouse and key events below
    // need visible fields.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    VXGraphOptsSheet* sheet = graph->GetFocusWnd();
    ASSERT_NE(sheet, nullptr);
    DialogWindow* page = window->pageWindow(sheet->GraphPage(0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    for (const auto& c : cases) {
      auto* field = qobject_cast<QLineEdit*>(page->control(c.id));
      ASSERT_NE(field, nullptr) << c.id;
      QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
      // Select all and delete clear the field first, so the typed text stands alone; for the row
      // with an empty string the field is simply left empty.
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Delete);
      QTest::keyClicks(field, QString::fromLatin1(c.typed));
      // Tab takes the focus away and so triggers the correction; the text must be read after this
      // and not before.
      QTest::keyClick(field, Qt::Key_Tab);
      shown.push_back(field->text().toStdString());
    }
    QTest::mouseClick(window->okButton(), Qt::LeftButton);
  });
  graph->ShowGraphOptions("Spectrum");
  // A failed assertion in the timer callback leaves only the callback, so the number of collected
  // texts is checked before they are matched to the rows by index.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], cases[i].shown) << cases[i].id << " typed \"" << cases[i].typed << "\"";
  EXPECT_EQ(graph->GetFocusWnd(), nullptr);
  EXPECT_EQ(graph->Setup().GraphTitleSize, 72);
  EXPECT_EQ(graph->Setup().AxisLabelSize, 1);
  EXPECT_EQ(graph->Setup().AxisTickLabelSize, 10);
  EXPECT_EQ(graph->Setup().AxisWidth, 0);
}

// The View Setup page's annotation style boxes show the graph's styles; clicking each turns it over on OK.
TEST(GraphOptionsWindows, TheAnnotationStyleBoxesShowAndTurnTheGraphsStyles) {
  FakeFonts fonts;
  NQPlotView view(5);
  view.resize(600, 600);
  auto graph = MakeGraph(view);
  NQPlotSetup& setup = graph->Setup();
  // Mixed starting values 0, 1, 0 make each box tell on its own: after one click each, the setup
  // must hold 1, 0, 1.
  setup.GrAnnotationBold = 0;
  setup.GrAnnotationItal = 1;
  setup.GrAnnotationUnder = 0;
  const int boxes[] = {VXViewSetupPage::IDC_ANNOT_BOLD, VXViewSetupPage::IDC_ANNOT_ITAL,
                       VXViewSetupPage::IDC_ANNOT_UNDER};
  std::vector<int> shown;
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<SheetWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    VXGraphOptsSheet* sheet = graph->GetFocusWnd();
    ASSERT_NE(sheet, nullptr);
    DialogWindow* page = window->pageWindow(&sheet->ViewPage());
    ASSERT_NE(page, nullptr);
    for (int id : boxes) {
      auto* box = qobject_cast<QCheckBox*>(page->control(id));
      ASSERT_NE(box, nullptr) << id;
      // The state is recorded before the click, as the click turns it over.
      shown.push_back(box->isChecked() ? 1 : 0);
      // Clicks near the left edge, where the check mark is drawn; the middle of a wide box can lie
      // beyond its label, where a click has no effect.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    QTest::mouseClick(window->okButton(), Qt::LeftButton);
  });
  graph->ShowGraphOptions("Spectrum");
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(graph->GetFocusWnd(), nullptr);
  EXPECT_EQ(graph->Setup().GrAnnotationBold, 1);
  EXPECT_EQ(graph->Setup().GrAnnotationItal, 0);
  EXPECT_EQ(graph->Setup().GrAnnotationUnder, 1);
}

TEST(GraphOptionsWindows, TheAxisDialogWindowsCarryTheirValues) {
  NQPlotView view(5);
  NQPlotSetup start;
  start.RoundXAxis = 0;
  auto graph = MakeGraph(view, &start);
  Fill(*graph, 0, 1000, 50);
  graph->SetXRange(0, 1000, 0);
  std::string shownTo;
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<DialogWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    // Reads the value the dialog opened with before the fields are overwritten below.
    shownTo = qobject_cast<QLineEdit*>(window->control(VXXAxisSetupDlg::IDC_TO))->text().toStdString();
    qobject_cast<QLineEdit*>(window->control(VXXAxisSetupDlg::IDC_FROM))->setText("250");
    qobject_cast<QLineEdit*>(window->control(VXXAxisSetupDlg::IDC_TO))->setText("750");
    qobject_cast<QPushButton*>(window->control(IDOK))->click();
  });
  graph->OnConfigXAxis();
  EXPECT_EQ(shownTo, "1000");
  double a = 0, b = 0;
  graph->GetCurXRange(&a, &b);
  EXPECT_EQ(a, 250.0);
  EXPECT_EQ(b, 750.0);

  int modes = 0;
  // A single shot timer fires once, so the second dialog needs its own. It leaves through Cancel,
  // as the only thing wanted here is the number of modes.
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<DialogWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    modes = qobject_cast<QComboBox*>(window->control(VXYAxisSetupDlg::IDC_MODE))->count();
    qobject_cast<QPushButton*>(window->control(IDCANCEL))->click();
  });
  graph->OnConfigYAxis();
  EXPECT_EQ(modes, 4);
}

TEST(GraphOptionsWindows, DesktopFontsKeepAnAliasedArialAndDropUnknownFaces) {
  if (!QFontDatabase::families().contains("Liberation Sans")) GTEST_SKIP() << "fonts-liberation2 is not installed";
  GraphFontSource& fonts = vxgraphdlg::DesktopFonts();
  const std::vector<std::string> families = fonts.Families();
  EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
  EXPECT_TRUE(fonts.Substitutes("Arial"));
  EXPECT_FALSE(fonts.Substitutes("Korvane Imaginary Face"));
}
