/*
 * Tests the objects drawn over a plot: the pool of peak markers with their bounds, baseline and
 * label, the peak records they report to, and the list and pool of peak labels. Most tests use a
 * graph scaled to one data unit per pixel, so coordinates can be written as plain numbers. They
 * call the markers' mouse methods directly, then compare the stored positions with those of the
 * kit's objects. A marker is used only while its m_bFree is 0, and a label slot only after Step
 * has made it current.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cfloat>
#include <string>
#include <vector>

#include "graph/GraphObjects.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/PeakLabels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/Services.h"

namespace {

using chart::Axis;

// A graph of 800 x 400 plot pixels over X 0..800 and both Y axes 0..400 (one data unit per pixel).
NQPlotSetup PixelSetup() {
  NQPlotSetup s;
  // The plot takes 0.1 to 0.9 of each side, so a widget of 1000 x 500 leaves 800 x 400 pixels.
  s.PlotAreaX1 = 0.1, s.PlotAreaX2 = 0.9, s.PlotAreaY1 = 0.1, s.PlotAreaY2 = 0.9;
  return s;
}

class PixelGraph : public NQPlotGraph {
 public:
  // Delegates to the private constructor so that the temporary setup is still alive while the base
  // constructor uses its address.
  explicit PixelGraph(uint16_t traces = 2, uint16_t markers = 4) : PixelGraph(PixelSetup(), traces, markers) {}
  // Sets the size and the ranges that make one unit one pixel. Tests call it again after loading
  // data, so their numbers hold whatever loading did to the axes.
  void Square() {
    Kit()->resize(1000, 500);
    ShowXRange(0, 800);
    Kit()->setAxisRange(Axis::RightY, 0, 400);
    Kit()->setAxisRange(Axis::LeftY, 0, 400);
  }

 private:
  PixelGraph(const NQPlotSetup& setup, uint16_t traces, uint16_t markers)
      : NQPlotGraph(0, 1, 0, 1, traces, markers, 0, &setup, 0) {
    Square();
  }
};

// Fields are in the order SetPosition takes them, both X before both Y.
struct Line {
  double x1, x2, y1, y2;
};

// The kit returns whole points, x1 y1 x2 y2, so the values are regrouped here to match Line.
Line KitLine(chart::GraphWidget& kit, uint16_t id) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  kit.objectPosition(id, x1, y1, x2, y2);
  return {x1, x2, y1, y2};
}

TEST(PeakObjectTest, BaselineGrabDecidesWhichEndMoves) {
  PixelGraph graph;
  PeakObject& marker = *graph.GetPeakObject(0);
  marker.m_pBaseline->SetPosition(100, 200, 10, 20);
  // The place of the grab along the baseline 100..200 picks the mode: 30 % takes the left end, 50
  // % and 67 % the middle, 70 % the right end.
  const struct {
    double x;
    int mode;
  } cases[] = {{130, 1}, {150, 3}, {167, 3}, {170, 2}};
  for (const auto& c : cases) {
    marker.MLBDown(marker.m_pBaseline->m_hLine, c.x, 15);
    // The drag mode is read from the class, not from a marker, so it describes the one drag in
    // progress.
    EXPECT_EQ(PeakObject::DragMode(), c.mode) << c.x;
    EXPECT_EQ(graph.Kit()->lineColor(marker.m_pBaseline->m_hLine), graph.Setup().PeakSelectColor);
    EXPECT_EQ(graph.Kit()->cursor().shape(), Qt::SizeVerCursor);
    marker.MLBUp(marker.m_pBaseline->m_hLine, c.x, 15);
    EXPECT_EQ(graph.Kit()->lineColor(marker.m_pBaseline->m_hLine), graph.Setup().AxisColor);
    EXPECT_EQ(graph.Kit()->lineColor(marker.m_pLabel->m_hText), graph.Setup().PeakTextColor);
    // The test drives the marker directly and not through the graph's mouse handling, so it asks
    // for the arrow cursor itself.
    graph.RestoreCursor();
    EXPECT_EQ(graph.Kit()->cursor().shape(), Qt::ArrowCursor);
  }
  // Mode 1 moves the left end and the left bound, mode 3 nothing.
  marker.MLBDown(marker.m_pBaseline->m_hLine, 110, 15);
  marker.MMove(marker.m_pBaseline->m_hLine, 90, 12);
  EXPECT_EQ(marker.m_pBaseline->m_rX1, 90);
  EXPECT_EQ(marker.m_pBaseline->m_rY1, 12);
  EXPECT_EQ(marker.m_pLeftBound->m_rX1, 90);
  EXPECT_EQ(marker.m_pLeftBound->m_rX2, 90);
  EXPECT_EQ(KitLine(*graph.Kit(), marker.m_pBaseline->m_hLine).x1, 90);
  // A new press chooses the mode again: the baseline now runs 90..200, and 150 is near its middle.
  marker.MLBDown(marker.m_pBaseline->m_hLine, 150, 15);
  marker.MMove(marker.m_pBaseline->m_hLine, 160, 30);
  EXPECT_EQ(marker.m_pBaseline->m_rX1, 90);
  EXPECT_EQ(marker.m_pBaseline->m_rX2, 200);
}

TEST(PeakObjectTest, BoundsStayApartAndFollowTheirTrace) {
  // Recorded beeps are how the test sees a refused move. The switch is not tied to this test's
  // objects, so it is turned off at the end.
  korvane::ui::RecordBeeps(true);
  PixelGraph graph;
  const double x[] = {100, 150, 200, 250, 300}, y[] = {50, 60, 70, 60, 50};
  graph.SetGraphData(x, y, 5, DBL_MAX, -DBL_MAX, 0);
  graph.ShowPlotTrace(1, 0);
  graph.GetTrace(0)->UpdateTraceData(0, 800, 1);
  graph.Square();
  PeakObject& marker = *graph.GetPeakObject(0);
  // Takes the marker out of the pool and ties it to trace 0, whose points its baseline ends will
  // follow.
  marker.m_bFree = 0;
  marker.m_nTraceIndex = 0;
  marker.m_pLeftBound->SetPosition(100, 100, 0, 40);
  marker.m_pRightBound->SetPosition(300, 300, 0, 40);
  marker.m_pBaseline->SetPosition(100, 300, 50, 50);

  // Onto the right bound: a beep, nothing moves.
  marker.MMove(marker.m_pLeftBound->m_hLine, 300, 60);
  EXPECT_EQ(korvane::ui::RecordedBeeps(), std::vector<UINT>{UINT(-1)});
  EXPECT_EQ(marker.m_pLeftBound->m_rX1, 100);
  // One unit left of it: the bound moves there and the baseline's end takes the nearest data point.
  marker.MMove(marker.m_pLeftBound->m_hLine, 299, 60);
  // Still one beep, so this move was accepted.
  EXPECT_EQ(korvane::ui::RecordedBeeps().size(), 1u);
  EXPECT_EQ(marker.m_pLeftBound->m_rX1, 299);
  EXPECT_EQ(marker.m_pLeftBound->m_rY2, 40);
  // The bound stays at the pointer's 299 while the baseline snaps to the data: from (299, 60) the
  // nearest point is (300, 50).
  EXPECT_EQ(marker.m_pBaseline->m_rX1, 300);
  EXPECT_EQ(marker.m_pBaseline->m_rY1, 50);
  // The right bound may not pass the left one.
  marker.MMove(marker.m_pRightBound->m_hLine, 250, 60);
  // The left bound now stands at 299, so 250 would cross it: a second beep, and the right bound
  // keeps its 300.
  EXPECT_EQ(korvane::ui::RecordedBeeps().size(), 2u);
  EXPECT_EQ(marker.m_pRightBound->m_rX1, 300);

  // Nearest point on another trace: nothing moves.
  const double x1[] = {140, 160}, y1[] = {65, 65};
  graph.SetGraphData(x1, y1, 2, DBL_MAX, -DBL_MAX, 1);
  graph.ShowPlotTrace(1, 1);
  graph.GetTrace(1)->UpdateTraceData(0, 800, 1);
  graph.Square();
  marker.m_nTraceIndex = 0;
  marker.m_pLeftBound->SetPosition(100, 100, 0, 40);
  // (160, 65) is a point of trace 1, while trace 0's closest, (150, 60), is about 11 units away.
  // The marker belongs to trace 0, so it stays.
  marker.MMove(marker.m_pLeftBound->m_hLine, 160, 65);
  EXPECT_EQ(marker.m_pLeftBound->m_rX1, 100);
  // The same move is accepted once the marker belongs to the trace under the pointer.
  marker.m_nTraceIndex = 1;
  marker.MMove(marker.m_pLeftBound->m_hLine, 160, 65);
  EXPECT_EQ(marker.m_pLeftBound->m_rX1, 160);

  // The label's text moves, its stored place does not.
  marker.m_pLabel->SetPosition(10, 20);
  marker.MMove(marker.m_pLabel->m_hText, 30, 40);
  EXPECT_EQ(KitLine(*graph.Kit(), marker.m_pLabel->m_hText).x1, 30);
  double lx = 0, ly = 0;
  marker.m_pLabel->GetPosition(lx, ly);
  EXPECT_EQ(lx, 10);
  EXPECT_EQ(ly, 20);
  korvane::ui::RecordBeeps(false);
}

TEST(PeakObjectTest, PoolMarkersAreFreeHiddenAndOwnTheirObjects) {
  PixelGraph graph(1, 3);
  chart::GraphWidget& kit = *graph.Kit();
  ASSERT_EQ(graph.GetPeakObject(3), nullptr);
  // The last of the three markers; index 3 is already past the end and gives null.
  PeakObject& marker = *graph.GetPeakObject(2);
  EXPECT_EQ(marker.m_bFree, 1);
  for (const uint16_t id : {marker.m_pLeftBound->m_hLine, marker.m_pRightBound->m_hLine, marker.m_pBaseline->m_hLine,
                            marker.m_pLabel->m_hText}) {
    EXPECT_FALSE(kit.objectVisible(id));
    // The owner pointer leads from a kit object back to its marker, so each of the four objects
    // has to name this one.
    EXPECT_EQ(kit.descriptor(id)->owner, &marker);
    EXPECT_EQ(kit.descriptor(id)->flags, 1);
  }
  EXPECT_EQ(marker.m_pLeftBound->m_nWidth, 5);
  EXPECT_EQ(marker.m_pBaseline->m_nWidth, 1);
  marker.m_bFree = 0;
  graph.ShowPeakLabel(1, 1);
  EXPECT_TRUE(kit.objectVisible(marker.m_pBaseline->m_hLine));
  EXPECT_FALSE(kit.objectVisible(graph.GetPeakObject(0)->m_pBaseline->m_hLine));  // free markers stay hidden
  // The second argument governs the lines alone: the baseline goes and the label text stays.
  graph.ShowPeakLabel(1, 0);
  EXPECT_FALSE(kit.objectVisible(marker.m_pBaseline->m_hLine));
  EXPECT_TRUE(kit.objectVisible(marker.m_pLabel->m_hText));
  {
    // Record and marker are linked by hand in both directions. The record's destructor runs at the
    // closing brace and must undo the marker's side, or the marker would keep a dangling pointer.
    NQGraphPeak peak;
    peak.m_pPeakObj = &marker;
    marker.m_pPeak = &peak;
    EXPECT_FALSE(peak == peak);
  }
  // The record gave its marker back to the pool.
  EXPECT_EQ(marker.m_bFree, 1);
  EXPECT_EQ(marker.m_pPeak, nullptr);
  EXPECT_FALSE(kit.objectVisible(marker.m_pLabel->m_hText));
}

TEST(PeakObjectTest, GraphPeakRecordsKeepWhatTheyAreGiven) {
  NQGraphPeak peak;
  EXPECT_EQ(peak.GetLabel(), nullptr);
  NQRealPoint p{1.5, 2.5};
  EXPECT_EQ(peak.SetLeftBase(p), 1);
  EXPECT_EQ(peak.GetLeftBase().x, 1.5);
  EXPECT_EQ(peak.SetLabel("apex"), 1);
  EXPECT_STREQ(peak.GetLabel(), "apex");
  // Null removes the label, and GetLabel then returns null again, not an empty string.
  EXPECT_EQ(peak.SetLabel(nullptr), 1);
  EXPECT_EQ(peak.GetLabel(), nullptr);
  // The plain record accepts the change and returns 1, so a subclass overrides it only if it wants
  // to know.
  EXPECT_EQ(peak.ModLeftEdge(p), 1);
  PixelGraph graph(1, 0);
  PlotAxis axis(&graph);
  EXPECT_EQ(axis.m_nLabelColor, graph.Setup().AxisLabelColor);
  axis.SetTitle("m/z");
  axis.SetTitle(nullptr);
  // Unlike a peak's label, a null axis title reads back as an empty string.
  EXPECT_EQ(axis.GetTitle(), "");
}

// A peak record that notes what its marker reports.
class ReportingPeak : public NQGraphPeak {
 public:
  int ModLeftEdge(NQRealPoint& p) override { return Note("left edge", p); }
  int ModRightEdge(NQRealPoint& p) override { return Note("right edge", p); }
  int ModLeftBase(NQRealPoint& p) override { return Note("left base", p); }
  int ModRightBase(NQRealPoint& p) override { return Note("right base", p); }
  std::vector<std::string> reports;

 private:
  // Writes the call down as text with the coordinates cut to whole numbers, such as "left edge
  // 120,30", and returns 1 like the base class.
  int Note(const char* what, const NQRealPoint& p) {
    reports.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    return 1;
  }
};

TEST(PeakObjectTest, ReleasesReportToThePeakRecordInTraceCoordinates) {
  PixelGraph graph(1, 1);
  graph.Setup().PlotMode = 1;  // one band: trace coordinates are plot coordinates
  PeakObject& marker = *graph.GetPeakObject(0);
  marker.m_pBaseline->SetPosition(100, 200, 10, 20);
  // A marker without a record has to take a release without following its null m_pPeak.
  marker.MLBUp(marker.m_pLeftBound->m_hLine, 120, 30);  // no record: nothing to tell
  ReportingPeak peak;
  peak.m_pPeakObj = &marker;
  marker.m_pPeak = &peak;
  marker.m_bFree = 0;
  marker.MLBUp(marker.m_pLeftBound->m_hLine, 120, 30);
  marker.MLBUp(marker.m_pRightBound->m_hLine, 180, 31);
  const struct {
    double grab;
    const char* report;
  } drags[] = {{110, "left base 105,32"}, {190, "right base 105,32"}, {150, nullptr}};
  // Each press picks the end to report: 110 is near the left end of 100..200 and 190 near the
  // right. A grab at 150 holds the middle and reports nothing.
  for (const auto& d : drags) {
    marker.MLBDown(marker.m_pBaseline->m_hLine, d.grab, 15);
    marker.MLBUp(marker.m_pBaseline->m_hLine, 105, 32);
  }
  marker.MLBUp(marker.m_pLabel->m_hText, 1, 2);
  // Seven releases but four reports: the one without a record, the one in the baseline's middle
  // and the one on the label add nothing.
  EXPECT_EQ(peak.reports, (std::vector<std::string>{"left edge 120,30", "right edge 180,31", "left base 105,32",
                                                    "right base 105,32"}));
}

// An update stands markers in use on their trace's base band, and moves baselines and labels by the trace's
// reserved step.
TEST(PeakObjectTest, UpdatesPlaceMarkersOnTheirTrace) {
  // The step is m_nReserved times the scale's height, 2 * 100 = 200. In plot mode 0 places inside
  // 0..100 go up by it, 10 to 210 and 50 to 250, while 150 and 120 stay. In mode 1 it is the
  // reverse: 150 and 120 go down to -50 and -80, and 10 and 50 stay.
  const struct {
    uint16_t plotMode;
    double baseY, labelY, movedBaseY, movedLabelY;
  } cases[] = {{0, 10, 50, 210, 250}, {0, 150, 120, 150, 120}, {1, 150, 120, -50, -80}, {1, 10, 50, 10, 50}};
  for (const auto& c : cases) {
    PixelGraph graph(1, 2);
    NQPlotSetup& s = graph.Setup();
    s.PeakLabelOn = 1;
    s.PlotMode = c.plotMode;
    s.YMin = 0, s.YMax = 100;
    NQPlotTrace& trace = *graph.GetTrace(0);
    trace.m_rSecondOffset = 5;
    trace.m_nReserved = 2;
    PeakObject& used = *graph.GetPeakObject(0);
    used.m_bFree = 0;
    used.m_pLeftBound->SetPosition(30, 30, 0, 0);
    used.m_pBaseline->SetPosition(30, 60, c.baseY, c.baseY);
    used.m_pLabel->SetPosition(45, c.labelY);
    PeakObject& free = *graph.GetPeakObject(1);
    free.m_pLeftBound->SetPosition(70, 70, 0, 0);
    graph.UpdateGraph();
    EXPECT_EQ(used.m_pLeftBound->m_rX1, 30);
    // The bounds stand on the trace's m_rSecondOffset of 5, whatever Y they were given; their X is
    // kept.
    EXPECT_EQ(used.m_pLeftBound->m_rY1, 5);
    EXPECT_EQ(used.m_pLeftBound->m_rY2, 15);
    EXPECT_EQ(used.m_pRightBound->m_rY2, 15);
    EXPECT_EQ(used.m_pBaseline->m_rY1, c.movedBaseY) << c.plotMode << " " << c.baseY;
    EXPECT_EQ(used.m_pBaseline->m_rY2, c.movedBaseY) << c.plotMode << " " << c.baseY;
    double x = 0, y = 0;
    used.m_pLabel->GetPosition(x, y);
    EXPECT_EQ(y, c.movedLabelY) << c.plotMode << " " << c.labelY;
    EXPECT_EQ(free.m_pLeftBound->m_rY2, 0);  // free markers stay where they are
  }
}

// --- label records and the label pool ----------------------------------------------------------------------------

std::vector<uint16_t> Traces(const VXPeakLabelList& list) {
  // Reduces the list to its trace numbers in their present order, so one comparison checks both
  // order and content.
  std::vector<uint16_t> t;
  for (int32_t i = 0; i < list.GetCount(); ++i) t.push_back(list.GetAt(i)->m_nTrace);
  return t;
}

TEST(PeakLabelListTest, RecordsSortAndLeaveByTrace) {
  VXPeakLabelList list;
  const struct {
    uint16_t trace;
    double x, y;
  } records[] = {{2, 40, 5}, {1, 30, 9}, {3, 10, 1}, {2, 20, 7}};
  // The traces are added out of order and trace 2 twice, at x 40 and x 20, so that sorting and
  // removal by trace have something to do.
  for (const auto& r : records) list.AddLabel(r.trace, r.x, r.y, "t", nullptr, 14, 0, 0, 0, 0, 0);
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  VXPeakLabelElement copy;
  EXPECT_FALSE(list.CopyAt(4, copy));
  ASSERT_TRUE(list.CopyAt(0, copy));
  EXPECT_EQ(copy.m_rApexY, 5);
  // AddLabel takes one y and uses it for both the apex and the label.
  EXPECT_EQ(copy.m_rLabelY, 5);
  EXPECT_EQ(copy.m_bVisible, 1);
  EXPECT_EQ(copy.m_strText2, "");

  list.SortBy(0);  // by x
  // The x values 10, 20, 30, 40 belong to traces 3, 2, 1, 2.
  EXPECT_EQ(Traces(list), (std::vector<uint16_t>{3, 2, 1, 2}));
  list.SortBy(1);  // by apex y
  // The apex values 1, 5, 7, 9 belong to traces 3, 2, 2, 1.
  EXPECT_EQ(Traces(list), (std::vector<uint16_t>{3, 2, 2, 1}));
  list.SortBy(0);
  list.GetAt(0)->m_rApexY = 100;  // apex y is the key, the label y is not
  list.RemoveTrace(2);
  // Trace 3 now has the higher apex, 100 against 9, so it would come last by apex; it is first
  // because its x of 10 is below 30.
  EXPECT_EQ(Traces(list), (std::vector<uint16_t>{3, 1}));  // sorted by x
  // An index past the end is ignored, so only the next call removes a record.
  list.RemoveAt(5);
  list.RemoveAt(0);
  EXPECT_EQ(Traces(list), (std::vector<uint16_t>{1}));
  list.AddCopy(*list.GetAt(0));
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PeakLabelPoolTest, TheHundredthLabelStillGetsItsTextAndBounds) {
  PixelGraph graph(1, 0);
  VXGraphPeakLabelList& pool = *graph.PeakLabelPool();
  chart::GraphWidget& kit = *graph.Kit();
  ASSERT_EQ(pool.GetCount(), 100);
  EXPECT_EQ(pool.PlaceCurrent(7, 2, 1, 0, 800, 0, 0, 0, 0, 0, 0, 0), 0);  // none current
  // Starting with no current slot, a hundred steps lead to index 99. One more fails and leaves the
  // last slot current.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.Step(1)) << i;
  EXPECT_FALSE(pool.Step(1));
  EXPECT_EQ(pool.GetCurrent(), 99);
  pool.SetText(99, "last", 3, 400, 200);
  EXPECT_EQ(kit.text(pool.GetTextObject(99)), "last");
  EXPECT_TRUE(kit.objectVisible(pool.GetTextObject(99)));
  EXPECT_EQ(pool.PlaceCurrent(7, 2, 1, 0, 800, 390, 100, 410, 100, 0, 0, 0), 1);
  const VXGraphPeakLabel& slot = *pool.GetSlot(99);
  EXPECT_TRUE(kit.objectVisible(slot.m_hLeft));
  // A label's text names the graph's label object as its owner, not its own slot.
  EXPECT_EQ(kit.descriptor(slot.m_hText)->owner, graph.PeakLabels());
  pool.HideUsed();
  EXPECT_EQ(pool.GetCurrent(), -1);
  EXPECT_FALSE(kit.objectVisible(slot.m_hText));
  EXPECT_FALSE(kit.objectVisible(slot.m_hLeft));
  // With no slot current there is nothing to step back from.
  EXPECT_FALSE(pool.Step(0));
}

TEST(PeakLabelPoolTest, BoundsAndBaseFollowThePeakAndTheVisibleRange) {
  PixelGraph graph(1, 0);
  chart::GraphWidget& kit = *graph.Kit();
  VXGraphPeakLabel& slot = *graph.PeakLabelPool()->GetSlot(0);
  graph.PeakLabelPool()->ShowAll(1);
  // A bound rises from its base point to 20 above it, so 10 gives 10..30. One outside 0..800 is
  // hidden, and the base is cut at the edge of the range but keeps that point's y. For kind 1 the
  // base lies level at the lower y: with 10 and 20 the right bound starts at 10 and still ends at
  // 40.
  const struct {
    const char* name;
    double leftX, leftY, rightX, rightY;
    uint16_t kind;
    bool leftShown, rightShown;
    Line left, right, base;
  } cases[] = {
      {"peak", 100, 10, 200, 20, 0, true, true, {100, 100, 10, 30}, {200, 200, 20, 40}, {100, 200, 10, 20}},
      // The left base lies left of the range: the base starts at x from, at the left point's y.
      {"left outside", -50, 10, 200, 20, 0, false, true, {}, {200, 200, 20, 40}, {0, 200, 10, 20}},
      {"right outside", 100, 10, 900, 20, 0, true, false, {100, 100, 10, 30}, {}, {100, 800, 10, 20}},
      // A valley-type base is level at the lower point; the upper bound rises from there.
      {"valley", 100, 10, 200, 20, 1, true, true, {100, 100, 10, 30}, {200, 200, 10, 40}, {100, 200, 10, 10}},
      {"valley tie", 100, 10, 200, 10, 1, true, true, {100, 100, 10, 30}, {200, 200, 10, 30}, {100, 200, 10, 10}},
  };
  for (const auto& c : cases) {
    // The lines are shown again for each case, because the one before may have hidden a bound.
    slot.ShowLines(1);
    slot.PlaceBounds(7, 3, 2.0, 0, 800, c.leftX, c.leftY, c.rightX, c.rightY, c.kind, 0, 0);
    EXPECT_EQ(kit.objectVisible(slot.m_hLeft), c.leftShown) << c.name;
    EXPECT_EQ(kit.objectVisible(slot.m_hRight), c.rightShown) << c.name;
    EXPECT_FALSE(kit.objectVisible(slot.m_hSpare)) << c.name;
    const auto expectLine = [&](uint16_t id, const Line& e) {
      const Line l = KitLine(kit, id);
      EXPECT_EQ(l.x1, e.x1) << c.name;
      EXPECT_EQ(l.x2, e.x2) << c.name;
      EXPECT_EQ(l.y1, e.y1) << c.name;
      EXPECT_EQ(l.y2, e.y2) << c.name;
    };
    // A hidden bound has no expected place; its empty entry in the table is never compared.
    if (c.leftShown) expectLine(slot.m_hLeft, c.left);
    if (c.rightShown) expectLine(slot.m_hRight, c.right);
    expectLine(slot.m_hBase, c.base);
    EXPECT_EQ(kit.lineColor(slot.m_hBase), 7);
    EXPECT_EQ(kit.plotStyle(slot.m_hBase).width, 3);
  }
}

TEST(PeakLabelPoolTest, LineStyleAndFontChangeOnlyWhatIsValid) {
  PixelGraph graph(1, 0);
  chart::GraphWidget& kit = *graph.Kit();
  VXGraphPeakLabelList& pool = *graph.PeakLabelPool();
  const VXGraphPeakLabel& slot = *pool.GetSlot(5);
  pool.SetLineStyle(4, 1, 3);
  EXPECT_EQ(kit.lineColor(slot.m_hBase), 4);
  EXPECT_EQ(kit.plotStyle(slot.m_hSpare).lineStyle, 1);
  EXPECT_EQ(kit.plotStyle(slot.m_hLeft).width, 3);
  // None of the three values is accepted, and each property keeps what the call before had set.
  pool.SetLineStyle(20, 5, 0);
  EXPECT_EQ(kit.lineColor(slot.m_hBase), 4);
  EXPECT_EQ(kit.plotStyle(slot.m_hSpare).lineStyle, 1);
  EXPECT_EQ(kit.plotStyle(slot.m_hLeft).width, 3);

  pool.SetFont("Courier", 12, 1, 1, 0, 900);
  const chart::Font font = kit.font(slot.m_hText);
  EXPECT_EQ(font.face, "Courier");
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.angle, 900);
  EXPECT_TRUE(font.italic);
  EXPECT_EQ(kit.descriptor(slot.m_hText)->alignment, 0);
  // Without the flags the weight drops from 700 to 400. The alignment goes with the angle: 0 at
  // 900, 8 at 450.
  pool.SetFont("Arial", 10, 0, 0, 0, 450);
  EXPECT_EQ(kit.font(slot.m_hText).weight, 400);
  EXPECT_EQ(kit.descriptor(slot.m_hText)->alignment, 8);
}

// Free markers and released label slots draw nothing: the picture is the one before they were shown.
TEST(GraphObjectPictureTest, HiddenMarkersAndLabelsDrawNothing) {
  PixelGraph graph(1, 2);
  graph.Setup().PeakBoundsOn = 1;
  chart::GraphWidget& kit = *graph.Kit();
  // The reference picture, taken while the markers are free and no label slot is in use.
  const QImage empty = kit.picture();

  PeakObject& marker = *graph.GetPeakObject(1);
  // Has to come before ShowPeakLabel, which leaves free markers hidden.
  marker.m_bFree = 0;
  marker.m_pLeftBound->SetPosition(300, 300, 0, 40);
  marker.m_pRightBound->SetPosition(500, 500, 0, 40);
  marker.m_pBaseline->SetPosition(300, 500, 20, 20);
  marker.m_pLabel->SetLabel("peak");
  marker.m_pLabel->SetPosition(400, 60);
  graph.ShowPeakLabel(1, 1);
  const QImage marked = kit.picture();
  EXPECT_FALSE(marked == empty);
  marker.FreePeakObj();
  EXPECT_TRUE(kit.picture() == empty);

  VXGraphPeakLabelList& pool = *graph.PeakLabelPool();
  ASSERT_TRUE(pool.Step(1));
  pool.SetText(0, "label", 14, 400, 200);
  pool.PlaceCurrent(18, 2, 1.0, 0, 800, 350, 100, 450, 100, 0, 0, 0);
  EXPECT_FALSE(kit.picture() == empty);
  // Stepping back releases slot 0, which has to hide its text and its lines together.
  ASSERT_TRUE(pool.Step(0));
  EXPECT_TRUE(kit.picture() == empty);
}

}  // namespace
