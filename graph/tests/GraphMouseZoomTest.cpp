/*
 * Checks how a plot graph turns rubber bands, clicks and drags into zooms, cursor moves and
 * selections, and how its Y scale setters keep their bounds. Some tests call the graph's own entry
 * points with data coordinates; others send Qt mouse events to its widget and compare pictures
 * taken before and after. Subclasses of the graph and the view record the callbacks they get, so a
 * test can count them and read their values. Graphs are declared after the view or page they stand
 * on, so they are destroyed first.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cfloat>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/NQPlotView.h"
#include "graph/VXDataCursors.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/ui/core/Messages.h"

namespace {

// Gives the trace 101 evenly spaced points whose Y climbs in ten steps and falls back to 0. The
// highest step is 9/10 of top, so a top of 100 yields a data maximum of 90, which the Y scale test
// relies on.
void Fill(NQPlotGraph& graph, double x0, double x1, double top, uint16_t trace = 0) {
  std::vector<double> x, y;
  for (int i = 0; i <= 100; ++i) {
    x.push_back(x0 + (x1 - x0) * i / 100);
    y.push_back(top * (i % 10) / 10);
  }
  graph.SetGraphData(x.data(), y.data(), uint32_t(x.size()), DBL_MAX, -DBL_MAX, trace);
  graph.ShowPlotTrace(1, trace);
}

// With axis rounding off, the tests can compare the X range with the very numbers they set. A zoom
// still widens its ends to whole numbers, for example 110.001 to 111.
NQPlotSetup Unrounded() {
  NQPlotSetup setup;
  setup.RoundXAxis = 0;
  return setup;
}

// The using declarations make the inherited mouse and zoom steps callable from the tests, and
// PlotSelect is overridden to log each selection with its point and trace.
class ProbeGraph : public NQPlotGraph {
 public:
  explicit ProbeGraph(NQPlotView* view, const NQPlotSetup& setup = Unrounded(), uint16_t traces = 1)
      : NQPlotGraph(view, 0.0, 0.995, 0.0, 0.99, traces, 10, 10, &setup, 0) {}
  using NQPlotGraph::ClickAt;
  using NQPlotGraph::HighlightGraph;
  using NQPlotGraph::SelBoxMove;
  using NQPlotGraph::SelBoxStart;
  using NQPlotGraph::SelBoxStop;
  using NQPlotGraph::ZoomBox;
  void PlotSelect(double x, double y, uint16_t trace) override { selects.emplace_back(x, y, trace); }
  std::vector<std::tuple<double, double, uint16_t>> selects;
};

class LinkedView : public NQPlotView {
 public:
  LinkedView() : NQPlotView(5) {}
  // Logs the range of each zoom the graph announces, so a test can tell no announcement from a
  // wrong one.
  void ViewZoomed(double a, double b) override { zoomed.emplace_back(a, b); }
  std::vector<std::pair<double, double>> zoomed;
};

TEST(GraphMouseZoomTest, RubberBandRulesForTheZoomMode) {
  struct Case {
    const char* what;
    double a, b;            // the visible range
    double x1, y1, x2, y2;  // the band
    double zoomA, zoomB;    // the range after (equal to a, b: ignored)
  };
  // A band must be wider than 1 % of the visible range: 100..110 of 1000 is exactly 1 % and is
  // ignored, 100..110.001 passes and ends at 111. Ends outside are cut back, so -50..300 becomes
  // 0..300 and 500..1200 becomes 500..1000. A band wholly beyond the maximum, wholly left of 0 or
  // not above 0 in Y leaves the range alone.
  const Case cases[] = {
      {"exactly 1 %", 0, 1000, 100, 50, 110, 10, 0, 1000},
      {"slightly more", 0, 1000, 100, 50, 110.001, 10, 100, 111},
      {"left of 0", -100, 900, -50, 50, 300, 10, 0, 300},
      {"beyond the maximum", 0, 1000, 1001, 50, 1100, 10, 0, 1000},
      {"past the maximum", 0, 1000, 500, 50, 1200, 10, 500, 1000},
      {"at or below 0 in Y", 0, 1000, 100, 0, 300, -10, 0, 1000},
      {"left of 0 entirely", -500, -100, -400, 50, -200, 10, -500, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new view and graph for each case, so the zoom level and the logged ranges start empty.
    LinkedView view;
    view.SetViewLinkMode(1);
    ProbeGraph graph(&view);
    Fill(graph, c.a, c.b, 100);
    graph.SetXRange(c.a, c.b, 0);
    graph.ZoomBox(c.x1, c.y1, c.x2, c.y2);
    double a = 0, b = 0;
    graph.GetCurXRange(&a, &b);
    EXPECT_EQ(a, c.zoomA);
    EXPECT_EQ(b, c.zoomB);
    // Whether a zoom is expected follows from the table: a range after that equals the visible one
    // means level 0 and no announcement.
    const bool zoomed = c.zoomA != c.a || c.zoomB != c.b;
    EXPECT_EQ(graph.GetZoomLevel(), zoomed ? 1 : 0);
    // ASSERT rather than EXPECT, because element 0 is read next and an empty list would be read
    // out of bounds.
    ASSERT_EQ(view.zoomed.size(), zoomed ? 1u : 0u);
    if (zoomed) {
      EXPECT_EQ(view.zoomed[0].first, graph.GetSelBox().x1);  // the clamped box is what the view hears
      EXPECT_EQ(view.zoomed[0].second, graph.GetSelBox().x2);
    }
  }

  // Without link mode the view hears nothing; in selection mode 1 the box stays on the graph instead.
  LinkedView view;
  ProbeGraph graph(&view);
  Fill(graph, 0, 1000, 100);
  graph.ZoomBox(100, 60, 300, 20);
  EXPECT_EQ(graph.GetZoomLevel(), 1);
  EXPECT_TRUE(view.zoomed.empty());
  graph.SetSelMode(1);
  graph.SetSelMode(7);  // refused
  EXPECT_EQ(graph.GetSelMode(), 1);
  // This band covers half of the visible 100..300, so it is selection mode 1 and not the minimum
  // width that keeps the zoom level at 1.
  graph.ZoomBox(150, 60, 250, 20);
  EXPECT_EQ(graph.GetZoomLevel(), 1);
  EXPECT_TRUE(graph.Kit()->objectVisible(graph.SelBoxObject()));
  EXPECT_EQ(graph.Setup().SelBoxOn, 1);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  graph.Kit()->objectPosition(graph.SelBoxObject(), x1, y1, x2, y2);
  // The drawn box keeps its corners in the order they were passed, with Y 60 before Y 20.
  EXPECT_EQ(std::make_tuple(x1, y1, x2, y2), std::make_tuple(150.0, 60.0, 250.0, 20.0));
}

// A shown graph on a view, selected, with a picture to compare against.
class MouseOnViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(640, 480);
    Fill(graph, 0, 1000, 100);
    view.show();
    graph.ActivateGraph();
    graph.UpdateGraph();
  }
  chart::GraphWidget& Kit() { return *graph.Kit(); }
  // Grabs the widget as it is painted, overlays included, so equal images mean that no pixel of a
  // band is left.
  QImage Picture() { return Kit().grab().toImage(); }

  // Must stay ahead of the graph: members are built in this order and destroyed in reverse, so the
  // view exists for as long as the graph points to it.
  LinkedView view;
  ProbeGraph graph{&view};
};

TEST_F(MouseOnViewTest, DraggedBandZoomsAndLeavesNoPixelBehind) {
  const QRect plot = Kit().plotRect();
  // From a quarter of the plot's width to its centre, which is about 250 to 500 on the X range
  // 0..1000.
  const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, 10), to = plot.center();
  graph.EnableZoom(0);  // the band alone: the picture must come back unchanged
  const QImage before = Picture();
  QTest::mousePress(&Kit(), Qt::LeftButton, {}, from);
  QTest::mouseMove(&Kit(), to);
  EXPECT_NE(Picture(), before);  // the band is drawn
  QTest::mouseRelease(&Kit(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Picture(), before);
  EXPECT_EQ(graph.GetZoomLevel(), 0);

  graph.EnableZoom(1);
  // Read before the gesture, since the zoom changes which data value lies under a pixel.
  const double fromX = Kit().dataPosition(from).x(), toX = Kit().dataPosition(to).x();
  QTest::mousePress(&Kit(), Qt::LeftButton, {}, from);
  QTest::mouseMove(&Kit(), to);
  QTest::mouseRelease(&Kit(), Qt::LeftButton, {}, to);
  EXPECT_EQ(graph.GetZoomLevel(), 1);
  double a = 0, b = 0;
  graph.GetCurXRange(&a, &b);
  EXPECT_NEAR(a, fromX, 1.0);  // widened to whole numbers
  EXPECT_NEAR(b, toX, 1.0);
  // Checks the start against the plot's geometry as well, so that an error shared by dataPosition
  // and the zoom would not go unnoticed.
  EXPECT_NEAR(a, 250, 10);
  EXPECT_TRUE(graph.selects.empty());  // a band is no click
}

TEST_F(MouseOnViewTest, OwnPixelBandIsAnOverlayThatLeavesNoPixel) {
  const QRect plot = Kit().plotRect();
  const QImage before = Picture();
  graph.SelBoxMove(plot.center());  // not started: nothing
  EXPECT_EQ(Picture(), before);
  EXPECT_EQ(graph.SelBoxStop(plot.center()), 0);
  ASSERT_EQ(graph.SelBoxStart(plot.topLeft() + QPoint(20, 20)), 1);
  graph.SelBoxMove(plot.center());
  EXPECT_NE(Picture(), before);
  EXPECT_EQ(graph.SelBoxStop(plot.center()), 1);
  EXPECT_EQ(Picture(), before);
  const SelBoxDesc& box = graph.GetSelBox();
  EXPECT_LT(box.x1, box.x2);  // ordered along each axis
  EXPECT_LT(box.y1, box.y2);

  // Narrower than 5 % of the visible range, or without height: not a box.
  const int narrow = int(plot.width() * 0.04);
  // 4 % of the width is too narrow although the box is 40 pixels high, so the width alone causes
  // the refusal.
  graph.SelBoxStart(plot.center());
  EXPECT_EQ(graph.SelBoxStop(plot.center() + QPoint(narrow, 40)), 0);
  // The reverse case: a quarter of the width is enough, but both corners have the same height.
  graph.SelBoxStart(plot.center());
  EXPECT_EQ(graph.SelBoxStop(plot.center() + QPoint(plot.width() / 4, 0)), 0);
  EXPECT_EQ(Picture(), before);
}

TEST_F(MouseOnViewTest, ClickMovesTheNearerCursorThenSelectsThePlot) {
  struct Case {
    const char* what;
    uint16_t cursors;  // shown
    double at1, at2;   // cursor places (outside 0..1000: parked)
    double clickX, clickY;
    double expect1, expect2, expect4;
  };
  // With both X cursors shown and in range the nearer one moves: a click at 149.9 is 49.9 from
  // cursor 1 and 50.1 from cursor 2, while at 150 the tie goes to cursor 2. A parked cursor is
  // fetched first even if the other is nearer: at 120 cursor 1 is only 20 away, yet cursor 2 comes
  // in from -50. Cursor 4 takes the click's Y instead of its X.
  const Case cases[] = {
      {"tie moves cursor 2", 3, 100, 200, 150, 50, 100, 150, 50},
      {"nearer cursor 1", 3, 100, 200, 149.9, 50, 149.9, 200, 50},
      {"parked cursor 1 first", 3, 2000, 200, 900, 50, 900, 200, 50},
      {"parked cursor 2", 3, 100, -50, 120, 50, 100, 120, 50},
      {"cursor 1 alone", 1, 100, 200, 700, 50, 700, 200, 50},
      {"cursor 2 alone", 2, 100, 200, 700, 50, 100, 700, 50},
      {"cursor 4 alone", 4, 100, 200, 700, 30, 100, 200, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same numbers serve as mask bits here and as cursor names in SetLocation, so a mask of 3
    // shows cursors 1 and 2.
    for (const uint16_t bit : {1, 2, 4}) graph.DataCursors()->ShowCursors(bit, (c.cursors & bit) != 0);
    // Puts the three cursors back to fixed places, so that no case depends on what the click
    // before it moved.
    graph.DataCursors()->SetLocation(1, 100, 0, 0);
    graph.DataCursors()->SetLocation(2, 200, 0, 0);
    graph.DataCursors()->SetLocation(4, 50, 0, 0);
    graph.DataCursors()->SetLocation(1, c.at1, 0, 0);
    graph.DataCursors()->SetLocation(2, c.at2, 0, 0);
    graph.ClickAt(c.clickX, c.clickY);
    double at = 0;
    graph.GetDataCursorLocation(1, at);
    EXPECT_DOUBLE_EQ(at, c.expect1);
    graph.GetDataCursorLocation(2, at);
    EXPECT_DOUBLE_EQ(at, c.expect2);
    graph.DataCursors()->GetLocation(4, at);
    EXPECT_DOUBLE_EQ(at, c.expect4);
  }
  // Moving a cursor does not use up the click: each one also selects the plot, which gives one
  // entry per case.
  EXPECT_EQ(graph.selects.size(), std::size(cases));

  // Single-click moves off: no cursor moves, but a click inside a trace band still selects the plot.
  graph.selects.clear();
  // Cursors 1 and 2 stay shown, so it is the single-click setting and not a hidden cursor that
  // keeps them in place.
  for (const uint16_t bit : {1, 2, 4}) graph.DataCursors()->ShowCursors(bit, bit != 4);
  graph.SetDataCursorLocation(1, 100);
  graph.SetDataCursorSingleClickMove(0);
  graph.ClickAt(400, 40);
  graph.ClickAt(400, 250);  // above every band
  double at = 0;
  graph.GetDataCursorLocation(1, at);
  EXPECT_EQ(at, 100);
  ASSERT_EQ(graph.selects.size(), 1u);
  EXPECT_EQ(graph.selects[0], std::make_tuple(400.0, 40.0, uint16_t(0)));

  // Through the mouse: a press and release in place is a click at the press.
  const QPoint p = Kit().pixelPosition(600, 40);
  QTest::mouseClick(&Kit(), Qt::LeftButton, {}, p);
  ASSERT_EQ(graph.selects.size(), 2u);
  EXPECT_NEAR(std::get<0>(graph.selects[1]), 600, 5);
}

TEST_F(MouseOnViewTest, FreeTextsFollowTheDragAndTheDragCursorIsRestored) {
  // The returned id is the text's object in the kit; 0 would mean that no text was added.
  const uint16_t note = graph.AddGraphText("note", 500, 50, 0);
  ASSERT_NE(note, 0);
  // The rectangle is in fractions of the widget while positions are in data units, so the grip has
  // to be scaled to pixels.
  const QRectF r = Kit().objectRect(note);
  const QPoint grip(int(r.center().x() * Kit().width()), int(r.center().y() * Kit().height()));
  const QPoint target = Kit().pixelPosition(200, 80);
  graph.SetDragCursor(Qt::SizeAllCursor);
  QTest::mousePress(&Kit(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(&Kit(), target);
  QTest::mouseRelease(&Kit(), Qt::LeftButton, {}, target);
  double x = 0, y = 0, x2 = 0, y2 = 0;
  Kit().objectPosition(note, x, y, x2, y2);
  EXPECT_NEAR(x, 200, 3);
  EXPECT_NEAR(y, 80, 3);
  // The size-all shape belongs to the drag alone, and the release has to bring the arrow back.
  EXPECT_EQ(Kit().cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(graph.GetZoomLevel(), 0);  // a drag is no band
  EXPECT_TRUE(graph.selects.empty());
}

TEST(GraphSelectionTest, SelectingAnotherGraphIsAnnouncedOnceAndRecolours) {
  // Stands in for the application frame and counts only the selection command with a zero lParam;
  // other commands pass uncounted.
  struct Counter : korvane::ui::MessageTarget {
    Counter() {
      on(korvane::ui::WM_COMMAND, [this](const korvane::ui::Message& m) {
        if (m.wParam == NQPlotGraph::kGraphSelected && m.lParam == 0) ++count;
        return 0;
      });
    }
    int count = 0;
  } frame;
  // The target is set on the class and so shared by all graphs. It has to be cleared at the end,
  // because frame is a local object.
  NQPlotGraph::SetSelectionTarget(frame.handle());
  NQPlotView view(5);
  ProbeGraph a(&view), b(&view);
  // Announcements wait in the message queue, so the count is reset and the queue drained to get
  // those made since the last call.
  const auto posted = [&] {
    frame.count = 0;
    korvane::ui::drain();
    return frame.count;
  };
  EXPECT_EQ(a.HighlightGraph(1), 1);
  EXPECT_EQ(posted(), 1);
  EXPECT_EQ(a.HighlightGraph(1), 0);
  EXPECT_EQ(posted(), 0);
  EXPECT_EQ(b.ActivateGraph(), 1);
  EXPECT_EQ(posted(), 1);
  EXPECT_EQ(view.GetActiveGraph(), &b);
  // Selecting b recolours both graphs: its title takes 10, while the title and X axis title of a
  // go to 18.
  EXPECT_EQ(b.Kit()->lineColor(b.TitleObject()), 10);
  EXPECT_EQ(a.Kit()->lineColor(a.TitleObject()), 18);
  EXPECT_EQ(a.Kit()->lineColor(a.Kit()->titleObject(chart::Axis::X)), 18);

  // On a page that is not a plot view the page's selection tells as well.
  chart::PageWidget page;
  NQPlotGraph lone(0.0, 1.0, 0.0, 1.0, 1, 0, 0, nullptr, 0, &page);
  EXPECT_EQ(lone.ActivateGraph(), 1);
  EXPECT_EQ(lone.ActivateGraph(), 0);
  EXPECT_EQ(posted(), 1);
  NQPlotGraph::SetSelectionTarget({});
}

TEST(GraphYScaleTest, DisplayScaleSettersKeepTheOtherBound) {
  NQPlotView view(5);
  ProbeGraph graph(&view);
  Fill(graph, 0, 1000, 100);
  NQPlotSetup& s = graph.Setup();
  // The order is percent minimum, percent maximum, absolute minimum, absolute maximum.
  const auto bounds = [&] { return std::make_tuple(s.PctYDispMin, s.PctYDispMax, s.AbsYDispMin, s.AbsYDispMax); };
  graph.SetYAll(-5, 80);
  ASSERT_EQ(s.YMax, 90);  // the redraw takes the data's top; the absolute bounds follow it
  // -5 leaves the minimum at 0, and 80 % of the YMax of 90 is 72.
  EXPECT_EQ(bounds(), std::make_tuple(0.0, 80.0, 0.0, 72.0));
  graph.SetYAll(10, 120);
  // 120 is over 100 % and leaves the 80 as it was, while the valid 10 is taken and gives 10 % of
  // 90, which is 9.
  EXPECT_EQ(bounds(), std::make_tuple(10.0, 80.0, 9.0, 72.0));
  graph.SetYFullScale(50);
  // Setting the full scale also takes the minimum back to 0; 50 % of 90 is 45.
  EXPECT_EQ(bounds(), std::make_tuple(0.0, 50.0, 0.0, 45.0));

  graph.SetYModeAndRange(30, 90, 2);  // absolute
  EXPECT_EQ(s.AutoScaleMode, 2);
  // In absolute mode the two numbers go to the absolute bounds and the percent bounds open to
  // 0..100.
  EXPECT_EQ(bounds(), std::make_tuple(0.0, 100.0, 30.0, 90.0));
  graph.SetYModeAndRange(20, 40, 0);
  graph.SetYModeAndRange(30, 90, 3);  // a nonzero percent minimum goes back to 0, and its bound with it
  EXPECT_EQ(bounds(), std::make_tuple(0.0, 100.0, 0.0, 90.0));
  graph.SetYModeAndRange(20, 40, 1);  // percent
  EXPECT_EQ(s.AutoScaleMode, 1);
  EXPECT_EQ(s.PctYDispMin, 20);
  EXPECT_EQ(s.PctYDispMax, 40);
  s.YMax = 200;
  graph.SetYAbsScale(5, 60);
  EXPECT_EQ(s.AutoScaleMode, 2);
  // The absolute bounds reach up to the YMax of 200 stored just before, not to the 60 passed in.
  EXPECT_EQ(bounds(), std::make_tuple(0.0, 100.0, 0.0, 200.0));

  graph.SetYRange(0, 0, 3, 0);
  EXPECT_EQ(s.AutoScaleMode, 3);
  s.AutoScaleMode = 7;
  graph.SetYRange(0, 0, 1, 0);  // an unknown stored mode stays
  EXPECT_EQ(s.AutoScaleMode, 7);
  graph.SetAutoScaleMode(1);
  EXPECT_EQ(s.AutoScaleMode, 1);

  s.YMin = 10;
  s.YMax = 60;
  double low = 0, high = 0;
  graph.GetYScaleRange(&low, &high);
  // The range comes back multiplied by 100: 10 and 60 are read as 1000 and 6000.
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(1000.0, 6000.0));
  EXPECT_EQ(graph.GetYFullScale(), 50);
  graph.SetPlotMode(1);
  graph.SetPlotMode(2);  // refused
  EXPECT_EQ(graph.GetPlotMode(), 1);
  graph.SetZoomFactor(0.25);
  EXPECT_EQ(graph.GetZoomFactor(), 0.25);
}

TEST(GraphSelBoxTest, BoxCoordinatesAreThoseOfTheTraceUnderItsCentre) {
  NQPlotView view(5);
  view.resize(640, 480);
  ProbeGraph graph(&view, Unrounded(), 3);
  for (uint16_t t = 0; t < 3; ++t) Fill(graph, 0, 1000, 100, t);
  graph.ShowPlotTrace(0, 1);  // bands: trace 0 owns 0..100, trace 2 owns 100..200
  graph.GetTrace(2)->m_rOffset = 100;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // Starts at a trace that does not exist, so the 0 expected below shows that the call writes it
  // even without a box.
  uint16_t trace = 9;
  EXPECT_EQ(graph.GetSelBoxCoord(&x1, &x2, &y1, &y2, &trace), 0);  // no box yet
  EXPECT_EQ(trace, 0);
  // In this mode the band stays as a box instead of zooming, which leaves something to ask for.
  graph.SetSelMode(1);
  graph.ZoomBox(100, 180, 300, 120);
  ASSERT_EQ(graph.GetSelBoxCoord(&x1, &x2, &y1, &y2, &trace), 1);
  EXPECT_EQ(trace, 2);
  // The box spans 120..180 in plot units, so its centre at 150 lies in trace 2's band; less that
  // trace's offset of 100 the ends read 80 and 20.
  EXPECT_EQ(std::make_tuple(x1, x2, y1, y2), std::make_tuple(100.0, 300.0, 80.0, 20.0));
}

}  // namespace
