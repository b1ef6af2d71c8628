#include <gtest/gtest.h>

#include <QImage>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graph/NQBaseData.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/NQPlotView.h"
#include "graph/PeakLabels.h"
#include "graph/VXDataCursors.h"
#include "graph/tests/TracePixels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/chart/TextMeasure.h"

namespace {

using Graphs = std::vector<std::unique_ptr<NQPlotGraph>>;

std::unique_ptr<NQPlotGraph> MakeGraph(NQPlotView& view, uint16_t traces = 1, const NQPlotSetup* setup = nullptr) {
  return std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.99, traces, 100, 50, setup, 0);
}

// Gives a graph points from x0 to x1 with y from 0 to top.
void Fill(NQPlotGraph& graph, double x0, double x1, double top, uint16_t trace = 0) {
  const std::vector<double> x{x0, (x0 + x1) / 2, x1}, y{0, top, 0};
  graph.SetGraphData(x.data(), y.data(), 3, DBL_MAX, -DBL_MAX, trace);
  graph.ShowPlotTrace(1, trace);
}

TEST(NQPlotViewTest, PageStyleFollowsTheViewKind) {
  const int styles[][2] = {{1, 10}, {5, 10}, {2, 9}, {3, 11}, {4, 7}, {0, 8}, {6, 8}};
  for (const auto& kind : styles) {
    NQPlotView view(kind[0]);
    EXPECT_EQ(view.pageStyle(), kind[1]) << kind[0];
  }
  NQPlotView view(5);
  EXPECT_EQ(view.GetOverlayTitle(), "Overlaid Traces");
  EXPECT_EQ(view.GetSlotCount(), 0);
  EXPECT_EQ(view.GetActiveGraph(), nullptr);
  EXPECT_EQ(view.GetViewTrace(0), nullptr);
  EXPECT_EQ(view.GetLastVisibleGraph(), 0);
  for (int i = 0; i < NQPlotView::kMaxGraphs; ++i) EXPECT_EQ(view.GetSlotState(i), NQPlotView::kNormal);
}

TEST(NQPlotViewTest, SlotsFillHolesAndRefuseTheSeventeenthGraph) {
  NQPlotView view(5);
  Graphs graphs;
  for (int i = 0; i < 5; ++i) graphs.push_back(MakeGraph(view));
  ASSERT_EQ(view.GetSlotCount(), 5);
  graphs[2].reset();  // a destroyed graph leaves its slot: a hole
  EXPECT_EQ(view.GetSlotCount(), 5);
  EXPECT_EQ(view.GetViewTrace(2), nullptr);
  graphs.push_back(MakeGraph(view));
  EXPECT_EQ(view.GetViewTrace(2), graphs.back().get());
  EXPECT_EQ(view.GetSlotCount(), 5);

  graphs[1].reset();
  graphs[4].reset();  // the highest slot: the count drops by one only, past the hole below
  EXPECT_EQ(view.GetSlotCount(), 4);
  EXPECT_EQ(view.GetViewTrace(4), nullptr);
  EXPECT_EQ(view.GetViewTrace(-1), nullptr);

  while (view.GetSlotCount() < NQPlotView::kMaxGraphs) graphs.push_back(MakeGraph(view));
  EXPECT_NE(view.GetViewTrace(1), nullptr);
  EXPECT_NE(view.GetViewTrace(4), nullptr);
  // A hole below a full count: the 17th graph is still refused.
  for (auto& g : graphs)
    if (g && view.SlotOf(g.get()) == 5) g.reset();
  EXPECT_EQ(view.GetViewTrace(5), nullptr);
  auto extra = MakeGraph(view);
  EXPECT_EQ(view.GetSlotCount(), NQPlotView::kMaxGraphs);
  EXPECT_EQ(view.SlotOf(extra.get()), -1);
  EXPECT_EQ(view.InsertGraph(extra.get()), 0);
  EXPECT_EQ(extra->View(), nullptr);
  EXPECT_EQ(view.graphs().size(), size_t(NQPlotView::kMaxGraphs - 1));  // 15 and the hole: not on the page
  ASSERT_NE(extra->Kit(), nullptr);
  extra.reset();  // harmless: it holds no slot
  EXPECT_EQ(view.GetSlotCount(), NQPlotView::kMaxGraphs);
}

TEST(NQPlotViewTest, StackingViewGivesEachVisibleGraphAnEqualBand) {
  NQPlotView view(5);
  view.resize(1000, 900);
  Graphs graphs;
  for (int i = 0; i < 4; ++i) graphs.push_back(MakeGraph(view));
  graphs[1]->SetVisible(0, 0);
  view.UpdatePage();
  EXPECT_EQ(view.NumVisibleGraph(), 3);
  EXPECT_EQ(view.GetLastVisibleGraph(), 3);
  const double share = 0.995 / 3;
  const int visible[] = {0, 2, 3};
  for (int k = 0; k < 3; ++k) {
    const QRectF pos = graphs[size_t(visible[k])]->GetGraphPos();
    EXPECT_DOUBLE_EQ(pos.top(), k * share) << k;
    EXPECT_NEAR(pos.height(), share, 1e-12) << k;
    EXPECT_DOUBLE_EQ(pos.left(), 0.0);
    EXPECT_DOUBLE_EQ(pos.right(), 0.995);
    EXPECT_FALSE(graphs[size_t(visible[k])]->Kit()->isHidden());
  }
  EXPECT_TRUE(graphs[1]->Kit()->isHidden());
  EXPECT_EQ(view.graphPosition(graphs[3]->Kit()), graphs[3]->GetGraphPos());

  NQPlotView other(2);
  Graphs others;
  for (int i = 0; i < 3; ++i) others.push_back(MakeGraph(other));
  other.UpdatePage();
  for (const auto& g : others) EXPECT_EQ(g->GetGraphPos(), QRectF(0.0, 0.0, 0.995, 0.99));
}

TEST(NQPlotViewTest, AFullStackingViewCountsAndPlacesAllSixteenGraphs) {
  NQPlotView view(5);
  view.resize(1000, 900);
  Graphs graphs;
  while (view.GetSlotCount() < NQPlotView::kMaxGraphs) graphs.push_back(MakeGraph(view));
  graphs[15]->SetVisible(0, 0);
  EXPECT_EQ(view.NumVisibleGraph(), 15);
  graphs[15]->SetVisible(1, 0);
  view.UpdatePage();
  EXPECT_EQ(view.NumVisibleGraph(), 16);
  EXPECT_EQ(view.GetLastVisibleGraph(), 15);
  EXPECT_DOUBLE_EQ(graphs[15]->GetGraphPos().top(), 15 * (0.995 / 16));
  EXPECT_NEAR(graphs[15]->GetGraphPos().height(), 0.995 / 16, 1e-12);
}

TEST(NQPlotViewTest, ShowGraphNeverHidesTheLastVisibleGraph) {
  NQPlotView view(5);
  auto a = MakeGraph(view), b = MakeGraph(view);
  a->ShowGraph(0);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_DOUBLE_EQ(b->GetGraphPos().height(), 0.995);  // the page was laid out again
  b->ShowGraph(0);
  EXPECT_TRUE(b->IsVisible());
  a->ShowGraph(1);
  EXPECT_TRUE(a->IsVisible());

  NQPlotView flat(2);
  auto c = MakeGraph(flat), d = MakeGraph(flat);
  c->ShowGraph(0);  // only stacking views change visibility
  EXPECT_TRUE(c->IsVisible());
}

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(800, 900);
    for (int i = 0; i < 3; ++i) {
      graphs.push_back(MakeGraph(view, 3));
      Fill(*graphs.back(), 100, 1000, 1000.0 / (i + 1));
      graphs.back()->ShowPlotTitle(1, ("T" + std::to_string(i)).c_str());
    }
    view.selectGraph(graphs[0]->Kit());
  }
  NQPlotView view{5};
  Graphs graphs;
};

TEST_F(OverlayTest, MasterBorrowsTheVisibleGraphsTracesInSlotOrder) {
  NQPlotGraph& master = *graphs[0];
  master.Setup().OverlayAutoColor = 1;
  master.Setup().GraphBckgrnd = 16;
  master.SetPlotColor(13, 0);
  master.Setup().ZeroBaseline = 0;
  graphs[2]->Setup().ZeroBaseline = 1;
  NQBaseData* own1 = graphs[1]->GetDataSet(0);
  NQBaseData* own2 = graphs[2]->GetDataSet(0);

  view.OverlayGraphs(1);
  ASSERT_TRUE(view.AreGraphsOverlaid());
  EXPECT_EQ(view.GetNumOverlaidGraphs(), 3);
  EXPECT_EQ(view.GetMasterOverlayGraph(), &master);
  EXPECT_TRUE(view.IsGraphMasterOverlay(&master));
  EXPECT_EQ(view.GetSlotState(0), NQPlotView::kMaster);
  EXPECT_EQ(view.GetSlotState(1), NQPlotView::kFolded);
  EXPECT_EQ(view.GetSlotState(2), NQPlotView::kFolded);
  EXPECT_EQ(master.GetDataSet(1), own1);
  EXPECT_EQ(master.GetDataSet(2), own2);
  EXPECT_FALSE(master.GetTrace(1)->OwnsDataSet());
  EXPECT_EQ(master.GetTrace(2)->IsVisible(), 1);
  EXPECT_EQ(master.GetPlotColor(1), 14);
  EXPECT_EQ(master.GetPlotColor(2), 17);
  EXPECT_FALSE(graphs[1]->IsVisible());
  EXPECT_TRUE(graphs[1]->IsOverlaid());
  EXPECT_EQ(master.Setup().ZeroBaseline, 1);  // a folded graph with a zero baseline forces the master's
  EXPECT_EQ(master.GetGraphPos(), QRectF(0, 0, 0.995, 0.995));
  EXPECT_EQ(master.GetPlotTitle(), "Overlaid Traces(T0 & T1 & T2)");
  EXPECT_EQ(view.GetSavedTitle(), "T0");
  // An update of a folded graph redraws the master; the title keeps the master's own one.
  graphs[1]->UpdateGraph();
  EXPECT_EQ(view.GetSavedTitle(), "T0");
  EXPECT_EQ(master.GetPlotTitle(), "Overlaid Traces(T0 & T1 & T2)");

  view.OverlayGraphs(0);
  EXPECT_FALSE(view.AreGraphsOverlaid());
  EXPECT_EQ(view.GetNumOverlaidGraphs(), 0);
  EXPECT_EQ(view.GetMasterOverlayGraph(), nullptr);
  EXPECT_EQ(master.GetPlotTitle(), "T0");
  EXPECT_EQ(master.GetDataSet(1), nullptr);
  EXPECT_EQ(master.GetDataSet(2), nullptr);
  EXPECT_EQ(graphs[1]->GetDataSet(0), own1);  // lent data goes back untouched
  EXPECT_EQ(own2->GetDataSize(), 3u);
  EXPECT_EQ(master.Setup().ZeroBaseline, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(graphs[size_t(i)]->IsVisible()) << i;
    EXPECT_FALSE(graphs[size_t(i)]->IsOverlaid()) << i;
    EXPECT_EQ(view.GetSlotState(i), NQPlotView::kNormal) << i;
    EXPECT_NEAR(graphs[size_t(i)]->GetGraphPos().height(), 0.995 / 3, 1e-12) << i;
  }
  view.OverlayGraphs(0);  // twice is harmless
  EXPECT_FALSE(view.AreGraphsOverlaid());
}

TEST_F(OverlayTest, AutomaticColoursSkipWhiteAndTheBackground) {
  NQPlotView wide(5);
  wide.resize(800, 600);
  NQPlotSetup setup;
  setup.GraphBckgrnd = 16;
  setup.PlotBckgrnd = 16;
  setup.OverlayAutoColor = 1;
  Graphs many;
  many.push_back(MakeGraph(wide, 8, &setup));
  Fill(*many[0], 0, 1000, 100);
  for (int i = 0; i < 7; ++i) {
    many.push_back(MakeGraph(wide, 1, &setup));
    Fill(*many.back(), 0, 1000, 20.0 + 10 * i);
  }
  NQPlotGraph& master = *many[0];
  master.SetPlotColor(13, 0);
  wide.selectGraph(master.Kit());
  wide.OverlayGraphs(1);
  const uint16_t want[] = {14, 17, 18, 19, 0, 1, 2};
  for (uint16_t t = 1; t <= 7; ++t) EXPECT_EQ(master.GetPlotColor(t), want[t - 1]) << t;
  // The master draws every borrowed trace in its colour over its background.
  const QImage image = master.Kit()->picture();
  for (const uint16_t colour : {13, 14, 17, 18}) {
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
      for (int x = 0; x < image.width() && !found; ++x) found = image.pixel(x, y) == chart::Palette::rgb(colour);
    EXPECT_TRUE(found) << colour;
  }
  EXPECT_EQ(image.pixel(1, 1), chart::Palette::rgb(16));
  wide.OverlayGraphs(0);

  // Without automatic colours each borrowed trace keeps its graph's colour.
  many[3]->SetPlotColor(5, 0);
  master.Setup().OverlayAutoColor = 0;
  wide.OverlayGraphs(1);
  EXPECT_EQ(master.GetPlotColor(3), 5);
}

TEST_F(OverlayTest, DestroyingAGraphThatTakesPartEndsTheOverlay) {
  view.OverlayGraphs(1);
  graphs[2].reset();  // its data is lent to the master's trace 2
  EXPECT_FALSE(view.AreGraphsOverlaid());
  EXPECT_EQ(graphs[0]->GetDataSet(2), nullptr);
  graphs[0]->UpdateGraph();
  EXPECT_TRUE(graphs[1]->IsVisible());

  view.OverlayGraphs(1);
  ASSERT_TRUE(view.AreGraphsOverlaid());
  graphs[0].reset();  // the master
  EXPECT_FALSE(view.AreGraphsOverlaid());
  EXPECT_EQ(view.GetMasterOverlayGraph(), nullptr);
  EXPECT_TRUE(graphs[1]->IsVisible());
  EXPECT_FALSE(graphs[1]->IsOverlaid());
  EXPECT_EQ(view.GetSlotState(1), NQPlotView::kNormal);
}

TEST(NQPlotViewTest, GraphsOutliveTheirView) {
  auto view = std::make_unique<NQPlotView>(5);
  auto graph = MakeGraph(*view);
  Fill(*graph, 0, 1000, 10);
  view.reset();  // the page takes the kit graphs with it
  EXPECT_EQ(graph->View(), nullptr);
  EXPECT_EQ(graph->Kit(), nullptr);
  graph->UpdateGraph();
  graph->ZoomGraph(100, 200);
  graph->SetXRange(0, 10, 1);
  graph->SetVisible(1, 1);
  graph->UpdateZoomRange();
  EXPECT_EQ(graph->IsSelected(), 0);
}

TEST_F(OverlayTest, OverlayNeedsTwoVisibleGraphsAndEnoughTraceSlots) {
  graphs[1]->SetVisible(0, 0);
  graphs[2]->SetVisible(0, 0);
  view.OverlayGraphs(1);
  EXPECT_FALSE(view.AreGraphsOverlaid());
  EXPECT_EQ(view.GetSlotState(0), NQPlotView::kNormal);

  NQPlotView small(5);
  Graphs three;
  for (int i = 0; i < 3; ++i) three.push_back(MakeGraph(small, 2));
  small.selectGraph(three[0]->Kit());
  small.OverlayGraphs(1);  // three graphs, two trace slots: the overlay does not start
  EXPECT_FALSE(small.AreGraphsOverlaid());
  EXPECT_FALSE(three[0]->IsOverlaid());
  EXPECT_TRUE(three[1]->IsVisible());

  NQPlotView noActive(5);
  auto p = MakeGraph(noActive, 2), q = MakeGraph(noActive, 2);
  noActive.OverlayGraphs(1);
  EXPECT_FALSE(noActive.AreGraphsOverlaid());
}

TEST_F(OverlayTest, MasterTakesOverTheFoldedGraphsPeakLabels) {
  graphs[1]->AddPeakLabel("a", 300, 200, 0, 250, 0, 350, 0, 0);
  graphs[1]->AddPeakLabel("b", 600, 300, 0, 550, 0, 650, 0, 0);
  graphs[2]->AddPeakLabel("c", 400, 100, 0, 350, 0, 450, 0, 0);
  graphs[0]->AddPeakLabel("own", 500, 900, 0, 450, 0, 550, 0, 0);
  graphs[2]->Setup().PeakTextColor = 3;
  view.OverlayGraphs(1);
  const VXPeakLabelList& list = *graphs[0]->PeakLabels();
  ASSERT_EQ(list.GetCount(), 4);
  int perTrace[3] = {};
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const VXPeakLabelElement& r = *list.GetAt(i);
    ASSERT_LT(r.m_nTrace, 3);
    ++perTrace[r.m_nTrace];
    if (r.m_strText == "c") {
      EXPECT_EQ(r.m_nColor, 3);
    }
  }
  EXPECT_EQ(perTrace[0], 1);
  EXPECT_EQ(perTrace[1], 2);
  EXPECT_EQ(perTrace[2], 1);
  graphs[0]->UpdateGraph();  // again: the copies replace the earlier ones
  EXPECT_EQ(list.GetCount(), 4);
  view.OverlayGraphs(0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->m_strText, "own");
  EXPECT_EQ(graphs[1]->PeakLabels()->GetCount(), 2);
}

TEST_F(OverlayTest, TitleRuleKeepsAnEarlierSavedTitle) {
  view.OverlayGraphs(1);
  NQPlotGraph& master = *graphs[0];
  graphs[1]->ShowPlotTitle(1, "Renamed");
  master.UpdateOverlayGraphs();  // the master already shows an overlay title: its saved title stays
  EXPECT_EQ(master.GetPlotTitle(), "Overlaid Traces(T0 & Renamed & T2)");
  view.SetOverlayTitle("Overlay");
  view.BuildOverlayTitle();
  EXPECT_EQ(master.GetPlotTitle(), "Overlay(T0 & Renamed & T2)");
  view.OverlayGraphs(0);
  EXPECT_EQ(master.GetPlotTitle(), "T0");
  EXPECT_EQ(view.GetBuiltTitle(), "");
}

TEST_F(OverlayTest, BasePeakRelativeScalesBorrowedTracesOntoTheWidest) {
  Fill(*graphs[1], 100, 1000, 50);  // 0..50 against the master's 0..1000
  struct Case {
    uint16_t mode;
    double scale1, offset1, scale2;  // the last borrowed trace, 0..1000/3, too
  } cases[] = {{0, 1.0, 0.0, 1.0}, {1, 20.0, 0.0, 3.0}, {2, 20.0, 0.0, 3.0}};
  for (const Case& c : cases) {
    graphs[0]->Setup().OverlayScaling = c.mode;
    view.OverlayGraphs(1);
    const NQPlotGraph& master = *graphs[0];
    EXPECT_DOUBLE_EQ(master.GetTrace(0)->m_rScale, 1.0) << c.mode;  // the widest trace, 0..1000
    EXPECT_DOUBLE_EQ(master.GetTrace(1)->m_rScale, c.scale1) << c.mode;
    EXPECT_DOUBLE_EQ(master.GetTrace(1)->m_rOffset, c.offset1) << c.mode;
    EXPECT_NEAR(master.GetTrace(2)->m_rScale, c.scale2, 1e-12) << c.mode;
    EXPECT_DOUBLE_EQ(master.GetTrace(2)->m_rOffset, 0.0) << c.mode;
    view.OverlayGraphs(0);
    EXPECT_DOUBLE_EQ(master.GetTrace(0)->m_rScale, 1.0);
  }
}

// An axis of spectrum numbers is ticked at whole numbers: a short run's 0 to 4.1 is not ticked at 0.82, 1.64, ...
TEST(ZoomLevelTest, ACountingXAxisIsTickedAtWholeNumbers) {
  const struct {
    bool counts;
    double from, to, step;
  } cases[] = {{true, 0, 4.1, 1}, {true, 0, 41, 9}, {true, 10, 12, 1}, {false, 0, 4.1, 0.82}};
  for (const auto& c : cases) {
    NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
    graph.Setup().RoundXAxis = 0;
    graph.SetXAxisCounts(c.counts);
    graph.SetXRange(c.from, c.to, FALSE);
    EXPECT_DOUBLE_EQ(graph.Kit()->axis(chart::Axis::X).tickSpacing, c.step) << c.to << " counts " << c.counts;
  }
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  graph.SetXRange(0, 4.1, FALSE);
  graph.SetXAxisCounts(true);
  EXPECT_DOUBLE_EQ(graph.Kit()->axis(chart::Axis::X).tickSpacing, 1.0) << "switching the unit reticks the shown range";
}

TEST(ZoomLevelTest, ZoomRangesAndTheStack) {
  struct Case {
    int round;
    double from, to;
    double wantFrom, wantTo;
  } cases[] = {
      {0, 100.3, 250.7, 100, 251},  // wider than 10: whole numbers
      {0, 1.25, 8.5, 1.25, 8.5},    // narrower: kept
      {1, 103, 187, 100, 190},      // tidy steps of the kit
      {0, 0, 1000, 0, 1000},        // the range shown: nothing pushed
      {0, 500, 500.005, 0, 1000},   // too narrow
      {0, std::nan(""), 5, 0, 1000},
  };
  for (const Case& c : cases) {
    NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
    graph.Setup().RoundXAxis = c.round;
    graph.ZoomGraph(c.from, c.to);
    double a = 0, b = 0;
    graph.GetCurXRange(&a, &b);
    EXPECT_DOUBLE_EQ(a, c.wantFrom) << c.from;
    EXPECT_DOUBLE_EQ(b, c.wantTo) << c.from;
    EXPECT_EQ(graph.GetZoomLevel(), a == 0 && b == 1000 ? 0 : 1) << c.from;
    const auto& x = graph.Kit()->axis(chart::Axis::X);
    EXPECT_DOUBLE_EQ(x.tickSpacing, (b - a) / 5.0);
    EXPECT_DOUBLE_EQ(graph.Kit()->axis(chart::Axis::RightY).intercept, b);
    EXPECT_DOUBLE_EQ(graph.Kit()->axis(chart::Axis::LeftY).intercept, a);
  }

  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  graph.Setup().RoundXAxis = 0;
  graph.ZoomGraph(200, 800);
  graph.ZoomGraph(300, 400);
  graph.ZoomGraph(300, 400);  // already shown
  ASSERT_EQ(graph.GetZoomLevel(), 2);
  double a = 0, b = 0;
  graph.UnZoomGraph(0);
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(a, 200);
  graph.UnZoomGraph(0);
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(b, 1000);
  graph.UnZoomGraph(0);  // an empty stack: nothing
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1000);

  graph.ZoomGraph(200, 800);
  graph.ZoomGraph(300, 400);
  graph.UnZoomGraph(1);
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(b, 1000);
  EXPECT_EQ(graph.GetZoomLevel(), 0);

  graph.ZoomGraph(300, 400);
  graph.SetXRange(50, 5000, 0);  // a new data range empties the stack
  EXPECT_EQ(graph.GetZoomLevel(), 0);
  graph.GetXRange(&a, &b);
  EXPECT_EQ(a, 50);
  EXPECT_EQ(b, 5000);
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(b, 5000);
  graph.EnableZoom(0);
  graph.ZoomGraph(100, 200);
  EXPECT_EQ(graph.GetZoomLevel(), 0);
  graph.EnableRange(0);
  graph.SetXRange(0, 10, 0);
  graph.GetXRange(&a, &b);
  EXPECT_EQ(b, 5000);
}

TEST(ZoomLevelTest, CopyZoomLevelsAndFollowingTheActiveGraph) {
  NQPlotView view(5);
  auto active = MakeGraph(view), follower = MakeGraph(view), empty = MakeGraph(view);
  active->Setup().RoundXAxis = 0;
  active->SetXRange(0, 5000, 0);
  Fill(*active, 0, 5000, 10);
  Fill(*follower, 100, 4000, 10);
  follower->SetXRange(100, 4000, 0);
  view.selectGraph(active->Kit());
  EXPECT_TRUE(active->IsSelected());
  EXPECT_FALSE(follower->IsSelected());

  // A source without levels leaves the destination's levels but still moves it.
  follower->GetZoomStack().Push(1, 2);
  follower->CopyZoomLevels(0);
  EXPECT_EQ(follower->GetZoomLevel(), 1);
  double a = 0, b = 0;
  follower->GetCurXRange(&a, &b);
  EXPECT_EQ(b, 5000);
  follower->GetXRange(&a, &b);
  EXPECT_EQ(b, 5000);
  follower->CopyZoomLevels(7);  // outside the view: nothing
  follower->SetXRange(100, 4000, 0);

  active->ZoomGraph(1000, 2000);
  active->ZoomGraph(1200, 1300);
  follower->CopyZoomLevels(0);
  ASSERT_EQ(follower->GetZoomLevel(), 2);
  follower->GetZoomRange(1, &a, &b);
  EXPECT_EQ(a, 1000);
  follower->GetCurXRange(&a, &b);
  EXPECT_EQ(a, 1200);

  // The view's data cover 100..4000 while the active graph shows 0..5000: the follower shows 100..4000.
  active->UnZoomGraph(1);
  active->SetXRange(100, 4000, 0);
  active->ZoomGraph(0, 5000);
  follower->SetXRange(100, 4000, 0);
  follower->UpdateZoomRange();
  follower->GetXRange(&a, &b);
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 4000);
  follower->GetCurXRange(&a, &b);
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 4000);
  EXPECT_EQ(follower->GetZoomLevel(), 1);  // the active graph's level
  EXPECT_EQ(empty->GetDataSize(0), 0u);    // its 0..1000 does not count
  active->UpdateZoomRange();               // the active graph keeps its own stack
  EXPECT_EQ(active->GetZoomLevel(), 1);

  // No graph holding data: the range becomes 0 to the largest finite double.
  NQPlotView bare(5);
  auto lone = MakeGraph(bare);
  bare.selectGraph(lone->Kit());
  lone->UpdateZoomRange();
  lone->GetXRange(&a, &b);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, DBL_MAX);
}

TEST(TraceCoordTest, StackedBandsBelongToVisibleTracesInSlotOrder) {
  NQPlotGraph graph(0, 1, 0, 1, 3, 0, 0, nullptr, 0);
  NQPlotSetup& s = graph.Setup();
  s.PlotMode = 0;
  s.YMin = 0;
  s.YMax = 100;
  graph.ShowPlotTrace(1, 0);
  graph.ShowPlotTrace(0, 1);
  graph.ShowPlotTrace(1, 2);
  graph.GetTrace(2)->m_rScale = 2.0;
  graph.GetTrace(2)->m_rOffset = 100.0;
  struct Case {
    double y;
    int result;
    uint16_t trace;
    double traceY;
  } cases[] = {{50, 1, 0, 50}, {150, 1, 2, 25}, {100, 1, 0, 100}, {250, 0, 99, 250}, {-1, 0, 99, -1}};
  for (const Case& c : cases) {
    double x = 7, y = c.y;
    uint16_t trace = 99;
    EXPECT_EQ(graph.TraceCoord(&x, &y, &trace), c.result) << c.y;
    EXPECT_EQ(trace, c.trace) << c.y;
    EXPECT_DOUBLE_EQ(y, c.traceY) << c.y;
    EXPECT_EQ(x, 7);
  }
  double x = 0, y = 25;
  ASSERT_EQ(graph.GraphCoord(&x, &y, 2), 1);
  EXPECT_DOUBLE_EQ(y, 150);
  EXPECT_EQ(graph.GraphCoord(&x, &y, 3), 0);
  s.PlotMode = 1;
  uint16_t trace = 9;
  y = 250;
  EXPECT_EQ(graph.TraceCoord(&x, &y, &trace), 1);
  EXPECT_EQ(trace, 0);
  EXPECT_EQ(y, 250);
}

// A graph on fixed text metrics, with its layout steps at hand.
class LayoutGraph : public NQPlotGraph {
 public:
  LayoutGraph() : NQPlotGraph(0, 1, 0, 1, 1, 100, 50, nullptr, 0) {
    Kit()->resize(1000, 500);
    Kit()->setTextMeasure(std::make_shared<chart::FixedTextMeasure>());
    CalcMargins();
  }
  using NQPlotGraph::CalcGraphRegion;
  using NQPlotGraph::CalcMargins;
  using NQPlotGraph::CalcMaxVertLabels;
  using NQPlotGraph::CheckAxisLabels;
  using NQPlotGraph::CheckPlotGraphHeight;
  using NQPlotGraph::UpdateLYAxisLabels;
};

TEST(GraphBuildTest, ObjectsCursorsAndMargins) {
  LayoutGraph graph;
  // Annotation slots and the selection box start hidden; the cursors stand at their first places, saved.
  ASSERT_NE(graph.TextHandle(49), 0);
  EXPECT_EQ(graph.TextHandle(50), 0);
  for (uint16_t i = 0; i < 50; ++i) EXPECT_FALSE(graph.Kit()->objectVisible(graph.TextHandle(i)));
  EXPECT_EQ(graph.Kit()->objectType(graph.SelBoxObject()), chart::ObjectType::Rect);
  EXPECT_FALSE(graph.Kit()->objectVisible(graph.SelBoxObject()));
  const double places[][2] = {{1, 1000.0}, {2, 1500.0}, {4, 50.0}};
  for (const auto& p : places) {
    double v = 0;
    graph.GetDataCursorLocation(uint16_t(p[0]), v);
    EXPECT_EQ(v, p[1]);
  }
  graph.SetDataCursorLocation(1, 10);
  graph.RestoreDataCursorMode();
  double v = 0;
  graph.GetDataCursorLocation(1, v);
  EXPECT_EQ(v, 1000.0);

  // Axis titles of size 10 measure 12 px: bottom 3 lines, left 4, right 3.5; top from the plot position.
  EXPECT_EQ(graph.TopMargin(), 70);
  EXPECT_EQ(graph.BottomMargin(), 36);
  EXPECT_EQ(graph.LeftMargin(), 48);
  EXPECT_EQ(graph.RightMargin(), 42);
  graph.CheckAxisLabels();
  const NQPlotSetup& s = graph.Setup();
  EXPECT_DOUBLE_EQ(s.PlotAreaX1, 0.048);
  EXPECT_DOUBLE_EQ(s.PlotAreaX2, 1 - 0.042);
  EXPECT_DOUBLE_EQ(s.PlotAreaY1, 0.14);
  EXPECT_DOUBLE_EQ(s.PlotAreaY2, 1 - 0.072);
  EXPECT_DOUBLE_EQ(graph.Kit()->plotArea().left(), 0.048);
  graph.CalcGraphRegion(0);
  EXPECT_EQ(graph.PlotRegion(), QRect(QPoint(48, 70), QPoint(958, 464)));
  // Tick labels of size 9 are 10.8 px, 2 % of the window: 79 % of plot height holds 39 of them.
  EXPECT_EQ(graph.CalcMaxVertLabels(), 39);
  graph.UpdateLYAxisLabels();
  EXPECT_EQ(graph.Kit()->axis(chart::Axis::LeftY).tickSpacing, 10.0);
  graph.Setup().PctYDispMax = 57.5;  // no count divides it: one interval
  graph.UpdateLYAxisLabels();
  EXPECT_EQ(graph.Kit()->axis(chart::Axis::LeftY).tickSpacing, 57.5);
  graph.Setup().PctYDispMax = 100;

  // The title's lower edge is at 4 % (6 px gap and a 12 px line of 500): the plot top moves to 3 % below it, and
  // stays once there; a peak label widens the band by its height, or by its length when turned.
  graph.CheckPlotGraphHeight(nullptr);
  EXPECT_EQ(s.PlotAreaY1, 7 * double(0.01f));
  graph.CheckPlotGraphHeight("");
  EXPECT_EQ(s.PlotAreaY1, 7 * double(0.01f));
  EXPECT_DOUBLE_EQ(graph.Kit()->plotArea().top(), 7 * double(0.01f));
  graph.PeakLabelPool()->SetFont("Arial", 10, 0, 0, 0, 0);
  graph.CheckPlotGraphHeight("1234.5");  // 12 px high: 3 %
  EXPECT_EQ(s.PlotAreaY1, 10 * double(0.01f));
  graph.PeakLabelPool()->SetFont("Arial", 10, 0, 0, 0, 900);
  graph.CheckPlotGraphHeight("1234.5");  // 36 px long: 8 %
  EXPECT_EQ(s.PlotAreaY1, 15 * double(0.01f));
  graph.CalcGraphRegion(1);
  EXPECT_EQ(graph.PlotRegion().top(), 18);  // below the title line
}

// Built 500 pixels high, the graph has margins of 48 + 42 pixels across, 36 below and above the title's band (18
// pixels + 3 %) or its top margin of 70; a graph with room for them keeps them, in a smaller one they shrink in
// proportion, leaving 12 pixels of plot. Built 30 high, as a window's graph is before it is shown, its margins
// differ, and the same holds. Either way the trace is drawn in the plot.
TEST(GraphBuildTest, AGraphSmallerThanItsMarginsStillPlotsItsTrace) {
  LayoutGraph graph;
  graph.ShowPlotTitle(1, "Chromatogram TIC");
  Fill(graph, 0, 1000, 100);
  graph.ShowXRange(0, 1000);
  graph.UpdatePlot(1);
  const struct {
    const char* what;
    QSize size;
    QRect plot;  // built 500 high
  } cases[] = {
      {"normal", {1000, 500}, QRect(QPoint(48, 35), QPoint(957, 463))},
      {"just above the margins", {104, 70}, QRect(QPoint(48, 20), QPoint(61, 33))},
      {"too narrow", {60, 500}, QRect(QPoint(26, 35), QPoint(37, 463))},
      {"too short", {1000, 40}, QRect(QPoint(48, 18), QPoint(957, 29))},
      {"too small both ways", {60, 40}, QRect(QPoint(26, 18), QPoint(37, 29))},
  };
  for (const int builtHeight : {500, 30}) {
    graph.Kit()->resize(1000, builtHeight);
    graph.CalcMargins();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", built " + std::to_string(builtHeight) + " high");
      graph.Kit()->resize(c.size);
      graph.CheckPlotGraphHeight(nullptr);
      const QRect plot = graph.Kit()->plotRect();
      if (builtHeight == 500) {
        EXPECT_EQ(plot, c.plot) << plot.left() << "," << plot.top() << " to " << plot.right() << "," << plot.bottom();
      }
      EXPECT_TRUE(graph.Kit()->rect().contains(plot));
      EXPECT_GE(std::min(plot.width(), plot.height()), 12) << plot.width() << " x " << plot.height();
      EXPECT_GT(TracePixels(graph), 0);
    }
  }
}

// The left axis is numbered for the plot's height as it ends up: when a turned peak label widens the band above the
// plot, the numbers counted for the taller plot give way to fewer, whatever the order of the layout steps.
TEST(GraphBuildTest, TheLeftAxisNumbersFollowThePlotTopWhenALabelBandMovesIt) {
  LayoutGraph graph;
  graph.Kit()->resize(1000, 200);
  graph.CheckPlotGraphHeight(nullptr);  // the plot 3 % below the title's band, 12 % down
  graph.UpdateLYAxisLabels();
  const NQPlotSetup& s = graph.Setup();
  ASSERT_EQ(s.PlotAreaY1, 12 * double(0.01f));
  // Tick labels 10.8 px of 200 (5 %): 70 % of plot height holds 14, numbered every 10.
  EXPECT_EQ(graph.Kit()->axis(chart::Axis::LeftY).tickSpacing, 10.0);
  graph.PeakLabelPool()->SetFont("Arial", 10, 0, 0, 0, 900);
  graph.CheckPlotGraphHeight("1234.5678");  // 54 px long turned: 27 %, the plot top at 39 %
  ASSERT_EQ(s.PlotAreaY1, 39 * double(0.01f));
  EXPECT_EQ(graph.Kit()->axis(chart::Axis::LeftY).tickSpacing, 20.0) << "43 % holds 8 numbers";
  graph.CheckPlotGraphHeight(nullptr);  // no label shown: the band closes, and the numbers come back
  EXPECT_EQ(s.PlotAreaY1, 12 * double(0.01f));
  EXPECT_EQ(graph.Kit()->axis(chart::Axis::LeftY).tickSpacing, 10.0);
}

TEST(GraphBuildTest, GetSetupReadsBackWhatTheKitShows) {
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  graph.SetPlotPos(0.2, 0.7, 0.25, 0.75);
  graph.SetAxisColor(3);
  graph.SetGraphTitleColor(graph.Setup().NotFocusedColor);
  graph.Kit()->setBackground(5);
  const NQPlotSetup& s = *graph.GetSetup();
  EXPECT_EQ(&s, &graph.Setup());
  EXPECT_DOUBLE_EQ(s.PlotAreaX1, 0.2);
  EXPECT_DOUBLE_EQ(s.PlotAreaX2, 0.7);
  EXPECT_DOUBLE_EQ(s.PlotAreaY1, 0.25);
  EXPECT_DOUBLE_EQ(s.PlotAreaY2, 0.75);
  EXPECT_EQ(s.GraphBckgrnd, 5);
  EXPECT_EQ(s.AxisColor, 3);
  EXPECT_EQ(s.GraphTitleColor, s.NotFocusedColor);
  EXPECT_EQ(s.AxisTitleColor, s.NotFocusedColor);
  EXPECT_EQ(s.AxisLabelColor, s.NotFocusedColor);
}

TEST(GraphBuildTest, ResetForReuseTitlesNotUsedAndZeroesTheData) {
  NQPlotGraph bare(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  delete bare.DisconnectDataSet(0);
  bare.ShowPlotTitle(1, "Scan 3");
  bare.SetVisible(1, 1);  // without a data set only the title changes
  EXPECT_EQ(bare.GetPlotTitle(), "Not Used");
  EXPECT_TRUE(bare.IsVisible());

  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  graph.Setup().RoundXAxis = 0;
  Fill(graph, 0, 1000, 50);
  graph.ZoomGraph(200, 300);
  graph.SetVisible(0, 1);
  EXPECT_EQ(graph.GetPlotTitle(), "Not Used");
  EXPECT_FALSE(graph.IsVisible());
  EXPECT_EQ(graph.GetZoomLevel(), 0);
  double a = 0, b = 0;
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1000);
  double low = 0, high = 0;
  graph.GetDataSet(0)->GetRangeMinMax(0, 1000, low, high);
  EXPECT_EQ(high, 0.0);

  // An empty data hand-over resets the graph but keeps its visibility.
  NQPlotGraph shown(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  Fill(shown, 0, 1000, 50);
  shown.SetGraphData(nullptr, nullptr, 0, DBL_MAX, -DBL_MAX, 0);
  EXPECT_EQ(shown.GetPlotTitle(), "Not Used");
  EXPECT_TRUE(shown.IsVisible());
}

}  // namespace
