/*
 * Drives the data cursors through a graph object and checks what the kit then holds: label texts,
 * line positions and visibility, besides the shown and parked bits. RecordingGraph gives the tests
 * fixed axis ranges and collects the notices that the cursors send. The tests set a range or mode,
 * place or drag a cursor, and compare the outcome with values worked out by hand. Tests that
 * rescale the right axis under a placed cursor do so on the kit directly and then call Refresh
 * themselves.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <utility>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/VXDataCursors.h"
#include "platform/chart/GraphWidget.h"

namespace {

// A graph that records its cursor notices.
class RecordingGraph : public NQPlotGraph {
 public:
  RecordingGraph() : NQPlotGraph(0, 1, 0, 1, 1, 0, 0, nullptr, 0) {
    // Visible X is 0..1000 and the right axis 0..2000; places and percentages are chosen against
    // these unless a test sets other ranges.
    ShowXRange(0, 1000);
    Kit()->setAxisRange(chart::Axis::RightY, 0, 2000);
  }
  // Stands in for the graph's own handling, so the notices collect here in the order they were
  // sent.
  void DataCursorLocationChange(uint16_t cursor, double value) override { notices.emplace_back(cursor, value); }
  void SetBasePeak(double top) {
    // One triangle whose top is the graph's largest Y value, the 100 % that mode 1 measures
    // against.
    const double x[] = {0, 500, 1000}, y[] = {0, top, 0};
    SetGraphData(x, y, 3, DBL_MAX, -DBL_MAX, 0);
  }
  QString Label(uint16_t cursor) const { return Kit()->text(DataCursors()->LabelObject(cursor)); }
  double LineY(uint16_t cursor) const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Kit()->objectPosition(DataCursors()->LineObject(cursor), x1, y1, x2, y2);
    return y1;
  }
  bool Visible(uint16_t cursor) const { return Kit()->objectVisible(DataCursors()->LineObject(cursor)); }
  std::vector<std::pair<uint16_t, double>> notices;
};

TEST(DataCursorTest, TypesShowTheirCursorsAndInvalidTypesChangeNothing) {
  struct Case {
    int show;
    uint16_t type;
    uint16_t shown;  // bits expected shown afterwards
  } cases[] = {{1, 0, 1},         {1, 1, 4}, {1, 2, 1 | 4}, {1, 3, 1 | 2},
               {1, 4, 1 | 2 | 4}, {0, 4, 0}, {1, 3, 1 | 2}, {1, 5, 1 | 2}};
  RecordingGraph graph;
  EXPECT_EQ(graph.DataCursors()->IsCursorOn(7), 0);
  // The cursors are still off, so these places are merely stored; the labels 100.0 and 200.0 at
  // the end show that they were used later.
  graph.SetDataCursorLocation(1, 100);
  graph.SetDataCursorLocation(2, 200);
  graph.SetDataCursorLocation(4, 300);
  // Cases run in order: the last one (type 5) follows type 3's and keeps it.
  for (const Case& c : cases) {
    graph.ShowDataCursor(c.show, c.type);
    // The cursor bits and the kit's own visibility are checked apart, because ShowObjects has to
    // change both together.
    for (const uint16_t bit : {uint16_t(1), uint16_t(2), uint16_t(4)}) {
      EXPECT_EQ(graph.DataCursors()->IsCursorShown(bit) != 0, (c.shown & bit) != 0) << c.type << " " << bit;
      EXPECT_EQ(graph.Visible(bit), (c.shown & bit) != 0) << c.type << " " << bit;
    }
    if (c.type == 4 && c.show) {
      int on = 0;
      uint16_t type = 0;
      graph.GetDataCursorState(on, type);
      EXPECT_EQ(on, 1);
      EXPECT_EQ(type, 4);
    }
  }
  if (graph.Setup().DataCursorType != 3) ADD_FAILURE() << "type 5 was stored";
  EXPECT_EQ(graph.Label(1), "100.0");
  EXPECT_EQ(graph.Label(2), "200.0");
  EXPECT_TRUE(graph.notices.empty());  // programmatic placing reports nothing
}

TEST(DataCursorTest, PlacingOutsideTheRangeParksAndAZoomOutShowsItAgain) {
  RecordingGraph graph;
  graph.ShowDataCursor(1, 0);
  // 1200 lies beyond the visible 0..1000 and is placed without clamping, so the cursor parks and
  // keeps 1200.
  graph.SetDataCursorLocation(1, 1200);
  EXPECT_EQ(graph.DataCursors()->IsCursorShown(1), 0);
  EXPECT_NE(graph.DataCursors()->IsCursorParked(1), 0);
  EXPECT_FALSE(graph.Visible(1));
  double at = 0;
  graph.GetDataCursorLocation(1, at);
  EXPECT_EQ(at, 1200);
  // No cursor call follows: the graph's own range change has to place the parked cursor again.
  graph.ShowXRange(0, 2000);
  EXPECT_NE(graph.DataCursors()->IsCursorShown(1), 0);
  EXPECT_TRUE(graph.Visible(1));
  EXPECT_EQ(graph.Label(1), "1200.0");
  // A cursor that is off only remembers its place.
  graph.SetDataCursorLocation(2, 5000);
  EXPECT_EQ(graph.DataCursors()->IsCursorOn(2), 0);
  graph.GetDataCursorLocation(2, at);
  EXPECT_EQ(at, 5000);
}

TEST(DataCursorTest, DraggingALabelClampsAndItsReleaseReportsOnce) {
  RecordingGraph graph;
  graph.ShowDataCursor(1, 2);
  graph.SetDataCursorLocation(1, 400);
  VXDataCursors& cursors = *graph.DataCursors();
  const chart::Descriptor* d = graph.Kit()->descriptor(cursors.LabelObject(1));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->owner, &cursors);
  EXPECT_EQ(graph.Kit()->descriptor(cursors.LineObject(1))->owner, nullptr);
  EXPECT_EQ(d->alignment, 14);
  EXPECT_EQ(graph.Kit()->descriptor(cursors.LabelObject(4))->alignment, 26);
  // The drag to 1500 stops at the range end 1000 and stays silent until the release.
  cursors.MMove(cursors.LabelObject(1), 1500, 0);
  EXPECT_TRUE(graph.notices.empty());
  cursors.MLBUp(cursors.LabelObject(1), 1500, 0);
  ASSERT_EQ(graph.notices.size(), 1u);
  EXPECT_EQ(graph.notices[0], std::make_pair(uint16_t(1), 1000.0));
  EXPECT_EQ(graph.Label(1), "1000.0");
  // The Y label drags in Y, clamped to the right axis.
  cursors.MMove(cursors.LabelObject(4), 0, -50);
  cursors.MLBUp(cursors.LabelObject(4), 0, -50);
  ASSERT_EQ(graph.notices.size(), 2u);
  // The drag to -50 stopped at 0, the bottom of the axis. The notice carries the axis value and
  // not a percentage, as the mode is 0.
  EXPECT_EQ(graph.notices[1], std::make_pair(uint16_t(4), 0.0));
  // A notified placing reports a new place once.
  cursors.SetLocation(1, 600, 0, 1);
  // 600 differs from the 1000 reported before, so the first call sends a notice; this one repeats
  // the place and sends none.
  cursors.SetLocation(1, 600, 0, 1);
  ASSERT_EQ(graph.notices.size(), 3u);
  EXPECT_EQ(graph.notices[2], std::make_pair(uint16_t(1), 600.0));
}

TEST(DataCursorTest, DifferenceLabelFollowsTheFirstCursor) {
  RecordingGraph graph;
  graph.ShowDataCursor(1, 3);
  graph.SetDataCursorDisplayMode(2, 1);
  EXPECT_EQ(graph.GetDataCursorDisplayMode(1), 1);
  graph.SetDataCursorLocation(1, 500);
  graph.SetDataCursorLocation(2, 750);
  EXPECT_EQ(graph.Label(2), "+250.0");
  // Moving cursor 1 alone has to rewrite the label of cursor 2: 750 - 800 = -50.
  graph.SetDataCursorLocation(1, 800);
  EXPECT_EQ(graph.Label(2), "-50.0");
  graph.SetDataCursorLabelPrecision(3);
  EXPECT_EQ(graph.Label(2), "-50.000");
  EXPECT_EQ(graph.Label(1), "800.000");
  graph.SetDataCursorDisplayMode(2, 0);
  EXPECT_EQ(graph.Label(2), "750.000");
}

TEST(DataCursorTest, PercentModesKeepTheirPercentageAcrossScaleChanges) {
  RecordingGraph graph;
  graph.SetBasePeak(2000);
  graph.ShowDataCursor(1, 1);
  graph.SetDataCursorDisplayMode(4, 1);
  graph.SetDataCursorLocation(4, 500);
  EXPECT_EQ(graph.Label(4), "25.0 BP%");
  double pct = 0;
  graph.GetDataCursorLocation(4, pct);
  EXPECT_DOUBLE_EQ(pct, 25.0);
  graph.SetBasePeak(4000);
  graph.Kit()->setAxisRange(chart::Axis::RightY, 0, 4000);
  // The kept 25 % of the new 4000 puts the line at 1000.
  graph.DataCursors()->Refresh();
  EXPECT_EQ(graph.Label(4), "25.0 BP%");
  EXPECT_DOUBLE_EQ(graph.LineY(4), 1000.0);
  // Display-relative: a percentage of the right axis.
  graph.SetDataCursorDisplayMode(4, 2);
  // The line stays at 1000, which is 25 % of the axis 0..4000 too, so only the unit text changes.
  EXPECT_EQ(graph.Label(4), "25.0 %");
  graph.Kit()->setAxisRange(chart::Axis::RightY, 0, 2000);
  graph.DataCursors()->Refresh();
  EXPECT_DOUBLE_EQ(graph.LineY(4), 500.0);
  graph.SetDataCursorDisplayMode(4, 0);
  EXPECT_EQ(graph.Label(4), "500.0");
}

// A display-relative percentage counts from the bottom of the right axis, not from zero: 25 % of 1000..3000 is
// 1500, and of 2000..6000 it is 3000.
TEST(DataCursorTest, PercentOfTheDisplayCountsFromTheBottomOfTheAxis) {
  RecordingGraph graph;
  // A base peak of 8000 keeps the two percent modes apart: 1500 is 18.75 % of it but 25 % of the
  // way up the axis.
  graph.SetBasePeak(8000);
  graph.Kit()->setAxisRange(chart::Axis::RightY, 1000, 3000);
  graph.ShowDataCursor(1, 1);
  graph.SetDataCursorDisplayMode(4, 2);
  graph.SetDataCursorLocation(4, 1500);
  EXPECT_EQ(graph.Label(4), "25.0 %");
  graph.Kit()->setAxisRange(chart::Axis::RightY, 2000, 6000);
  graph.DataCursors()->Refresh();
  EXPECT_DOUBLE_EQ(graph.LineY(4), 3000.0);
  EXPECT_EQ(graph.Label(4), "25.0 %");
}

// A Y cursor first shown in a percent mode has reported nothing yet: it stands at its location, not at a
// percentage of -DBL_MAX far below the range.
TEST(DataCursorTest, PercentModeCursorShownFirstStandsAtItsLocation) {
  for (const uint16_t mode : {uint16_t(1), uint16_t(2)}) {
    // A new graph for each mode, since the state of nothing reported yet is gone once the cursor
    // has been shown.
    RecordingGraph graph;
    graph.SetBasePeak(2000);
    graph.SetDataCursorDisplayMode(4, mode);
    graph.SetDataCursorLocation(4, 500);
    graph.ShowDataCursor(1, 1);
    EXPECT_NE(graph.DataCursors()->IsCursorShown(4), 0) << mode;
    EXPECT_TRUE(graph.Visible(4)) << mode;
    EXPECT_DOUBLE_EQ(graph.LineY(4), 500.0) << mode;
    EXPECT_EQ(graph.Label(4), "25.0" + QString(mode == 1 ? " BP%" : " %")) << mode;
  }
}

TEST(DataCursorTest, LineAttributesChangeOnlyValidParts) {
  RecordingGraph graph;
  chart::GraphWidget& kit = *graph.Kit();
  VXDataCursors& cursors = *graph.DataCursors();
  const uint16_t line = cursors.LineObject(2);
  const chart::PlotStyle before = kit.plotStyle(line);
  const uint16_t color = kit.lineColor(line);
  // Colour 25 and width 0 are outside their ranges of 0..19 and 1..19, while style 3 is taken.
  cursors.SetLineAttributes(25, 3, 0);
  EXPECT_EQ(kit.lineColor(line), color);
  EXPECT_EQ(kit.plotStyle(line).lineStyle, 3);
  EXPECT_EQ(kit.plotStyle(line).width, before.width);
  cursors.SetLineAttributes(5, 3, 4);
  EXPECT_EQ(kit.lineColor(line), 5);
  EXPECT_EQ(kit.lineColor(cursors.LabelObject(4)), 5);
  EXPECT_EQ(kit.plotStyle(line).width, 4);
}

TEST(DataCursorTest, SavedModeComesBack) {
  RecordingGraph graph;
  graph.SetBasePeak(2000);
  graph.ShowDataCursor(1, 4);
  graph.SetDataCursorDisplayMode(2, 1);
  graph.SetDataCursorLocation(1, 100);
  graph.SetDataCursorLocation(2, 300);
  graph.SetDataCursorLocation(4, 700);
  graph.SetDataCursorSingleClickMove(0);
  graph.SaveDataCursorMode();
  // Hides the cursors and changes a mode, a place and the click flag, to give
  // RestoreDataCursorMode something to put back.
  graph.ShowDataCursor(0, 0);
  graph.SetDataCursorDisplayMode(2, 0);
  graph.SetDataCursorLocation(1, 900);
  graph.SetDataCursorSingleClickMove(1);
  graph.RestoreDataCursorMode();
  int on = 0;
  uint16_t type = 0;
  graph.GetDataCursorState(on, type);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(graph.GetDataCursorSingleClickMove(), 0);
  EXPECT_EQ(graph.Label(1), "100.0");
  // 300 - 100 = +200: difference mode is back together with cursor 1's saved place.
  EXPECT_EQ(graph.Label(2), "+200.0");
  EXPECT_EQ(graph.Label(4), "700.0");
}

}  // namespace
