/*
 * Covers a graph's display settings, the slots and ownership of its data sets, and the trace
 * update that ties them together. UpdateTraceData reduces the data of a trace, applies scale and
 * offset, writes the resulting Y range into the graph's setup and fills the display arrays. The
 * setup looks back at its graph to learn whether trace 0 has a data set, so its owner pointer has
 * to stay right through copies and assignments. Who deletes a data set depends on whether it was
 * lent, connected or disconnected.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "graph/NQDataSet.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotSetup.h"
#include "graph/NQPlotTrace.h"
#include "platform/chart/GraphWidget.h"

namespace {

// A new setup spans 0 to 100, so here a percentage equals the absolute value it sets. The result
// is 1 only for a real change: 100 for the maximum is already in force and gives 0, as do values
// outside the limits and NaN, and the old end stays.
TEST(NQPlotSetupTest, PercentSettersAcceptChangesWithinZeroToHundred) {
  struct Case {
    bool max;
    double percent;
    int result;
    double abs;  // the changed absolute end, when accepted
  } cases[] = {
      {true, 100.0, 0, 100.0}, {true, 50.0, 1, 50.0},  {true, 150.0, 0, 100.0}, {true, -1.0, 0, 100.0},
      {false, 0.0, 0, 0.0},    {false, 20.0, 1, 20.0}, {false, 100.5, 0, 0.0},  {true, std::nan(""), 0, 100.0},
  };
  for (const Case& c : cases) {
    NQPlotSetup s;
    const int result = c.max ? s.SetDispPctYMax(c.percent) : s.SetDispPctYMin(c.percent);
    EXPECT_EQ(result, c.result) << c.max << " " << c.percent;
    EXPECT_DOUBLE_EQ(c.max ? s.AbsYDispMax : s.AbsYDispMin, c.abs) << c.max << " " << c.percent;
  }
  NQPlotSetup s;
  s.UseMinYUpperBound = 1;
  s.MinYUpperBound = 500;
  s.AbsYDispMax = 100;
  // The bound acts as a floor for the top of the axis: 500 replaces 100 while it is switched on,
  // and the stored 100 returns once it is off.
  EXPECT_EQ(s.GetAbsYDispMax(), 500);
  s.UseMinYUpperBound = 0;
  EXPECT_EQ(s.GetAbsYDispMax(), 100);
  s.ZeroBaseline = 1;
  s.AbsYDispMin = 30;
  // With the zero baseline the range is counted from 0, giving 100; without it, from the minimum,
  // giving 100 - 30 = 70.
  EXPECT_EQ(s.GetAbsYDispRange(), 100);
  s.ZeroBaseline = 0;
  EXPECT_EQ(s.GetAbsYDispRange(), 70);
}

TEST(NQPlotSetupTest, CopiesBelongToNoGraphAndAbsoluteMinimumNeedsData) {
  NQPlotGraph graph(0, 0.995, 0, 0.99, 1, 0, 0, nullptr, 0);
  NQPlotSetup& own = graph.Setup();
  EXPECT_EQ(own.Graph, &graph);
  own.YMin = 10;
  own.AbsYDispMin = 10;
  own.PeakLabelFont = "Courier";
  NQPlotSetup copy(own);
  EXPECT_EQ(copy.Graph, nullptr);
  EXPECT_EQ(copy.PeakLabelFont, "Courier");
  EXPECT_EQ(copy.GetAbsYDispMin(), 0.0);  // no graph
  NQPlotSetup assigned;
  assigned = own;
  EXPECT_EQ(assigned.Graph, nullptr);
  EXPECT_EQ(assigned.YMin, 10);
  // Assigning a default setup resets the values but not the owner, so YMin and AbsYDispMin have to
  // be set again below.
  own = NQPlotSetup();  // assignment keeps the owner
  EXPECT_EQ(own.Graph, &graph);

  own.ZeroBaseline = 1;
  own.YMin = 10;
  own.AbsYDispMin = 10;
  // Under the zero baseline an absolute minimum equal to the data minimum of 10 gives way to 0,
  // whereas 12, which differs from it, is kept.
  EXPECT_EQ(own.GetAbsYDispMin(), 0.0);  // the zero baseline
  own.AbsYDispMin = 12;
  EXPECT_EQ(own.GetAbsYDispMin(), 12.0);
  // Disconnecting hands the data set to the caller, hence the delete.
  delete graph.DisconnectDataSet(0);
  EXPECT_EQ(own.GetAbsYDispMin(), 0.0);  // no data set in trace 0
}

// Trace counts are held between 1 and 50, and peak and text counts to at most 100. The last valid
// trace slot already has a data set, and the index after it gives null.
TEST(NQPlotGraphTest, SlotCountsAreBounded) {
  struct Case {
    uint16_t traces, peaks, texts;
    uint16_t wantTraces, wantPeaks, wantTexts;
  } cases[] = {{0, 200, 50, 1, 100, 50}, {60, 500, 100, 50, 100, 100}, {8, 100, 150, 8, 100, 100}};
  for (const Case& c : cases) {
    NQPlotGraph graph(0, 0.995, 0, 0.99, c.traces, c.peaks, c.texts, nullptr, 0);
    EXPECT_EQ(graph.GetTraceCount(), c.wantTraces);
    EXPECT_EQ(graph.GetMaxPeakObjects(), c.wantPeaks);
    EXPECT_EQ(graph.GetMaxTexts(), c.wantTexts);
    EXPECT_NE(graph.GetDataSet(uint16_t(c.wantTraces - 1)), nullptr);
    EXPECT_EQ(graph.GetDataSet(c.wantTraces), nullptr);
  }
  NQPlotGraph graph(0, 0.995, 0, 0.99, 1, 0, 0, nullptr, 7);
  EXPECT_EQ(graph.Setup().XMin, 0.0);
  EXPECT_EQ(graph.Setup().XMax, 1000.0);
  EXPECT_EQ(graph.Setup().PlotAreaX1, 0.1);
  EXPECT_EQ(graph.Setup().PlotAreaY1, 0.14);
  EXPECT_EQ(graph.qryGraphID(), 7u);
  EXPECT_EQ(graph.GetDataSize(0), 0u);
  EXPECT_EQ(graph.GetDataSize(1), 0u);
  // The zoom level equals the number of pushed ranges, and index 0 is the one pushed first. With
  // two ranges stored, index 2 is refused.
  graph.GetZoomStack().Push(0, 1000);
  graph.GetZoomStack().Push(10, 20);
  double a = 0, b = 0;
  EXPECT_EQ(graph.GetZoomLevel(), 2);
  ASSERT_EQ(graph.GetZoomRange(0, &a, &b), 1);
  EXPECT_EQ(b, 1000);
  EXPECT_EQ(graph.GetZoomRange(2, &a, &b), 0);
}

TEST(NQPlotGraphTest, ConnectDestroysOnlyOwnedDataMendFour) {
  NQPlotGraph owner(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  NQPlotGraph master(0, 1, 0, 1, 2, 0, 0, nullptr, 0);
  const std::vector<double> x{1, 2, 3}, y{4, 5, 6};
  owner.GetDataSet(0)->SetData(x.data(), y.data(), 3, DBL_MAX, -DBL_MAX);
  // A lent set still belongs to the other graph. Were it freed when trace 1 gets a new set, the
  // owner's size check below would read freed memory.
  master.LendDataSet(owner.GetDataSet(0), 1);  // the overlay borrows the owner's trace
  EXPECT_FALSE(master.GetTrace(1)->OwnsDataSet());
  master.ConnectDataSet(new NQDataSet, 1);  // must not free the borrowed data
  EXPECT_TRUE(master.GetTrace(1)->OwnsDataSet());
  EXPECT_EQ(owner.GetDataSet(0)->GetDataSize(), 3u);

  auto mine = std::make_unique<NQDataSet>();
  // Slot 3 does not exist in a graph with two traces, so ownership must stay with the unique_ptr;
  // taking the set as well would delete it twice.
  master.ConnectDataSet(mine.get(), 3);  // beyond the slots: nothing, the caller keeps its data
  EXPECT_NE(master.GetDataSet(1), mine.get());
  NQBaseData* detached = master.DisconnectDataSet(1);
  EXPECT_NE(detached, nullptr);
  EXPECT_EQ(master.GetDataSet(1), nullptr);
  EXPECT_EQ(master.GetTrace(1)->IsVisible(), 0);
  delete detached;
}

// The Y range follows scale and offset: with scale 2 and offset 1, the values 2 to 8 become 5 to
// 17. Mode 1 starts the absolute range at 0 or at the data minimum, depending on the baseline.
// Mode 3 starts just below the minimum even with the baseline on; its factor is a float widened to
// double, which the exact comparison needs.
TEST(NQPlotTraceTest, UpdateSetsTheYRangeAndPadsTheDisplayPoints) {
  struct Case {
    uint16_t autoScale;
    int32_t zeroBaseline;
    double scale, offset;
    double yMin, yMax, absMin, absMax;
  } cases[] = {
      {1, 1, 1.0, 0.0, 2.0, 8.0, 0.0, 8.0},
      {1, 0, 1.0, 0.0, 2.0, 8.0, 2.0, 8.0},
      {3, 1, 1.0, 0.0, 2.0, 8.0, 2.0 * double(0.999999f), 8.0},
      {1, 1, 2.0, 1.0, 5.0, 17.0, 0.0, 17.0},
      {2, 1, 1.0, 0.0, 0.0, 100.0, 0.0, 100.0},  // absolute: kept as they were
  };
  for (const Case& c : cases) {
    NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
    NQPlotSetup& s = graph.Setup();
    s.AutoScaleMode = c.autoScale;
    s.ZeroBaseline = c.zeroBaseline;
    s.CompressionMode = 1;
    NQPlotTrace* trace = graph.GetTrace(0);
    trace->m_rScale = c.scale;
    trace->m_rOffset = c.offset;
    const std::vector<double> x{0, 10, 20, 30}, y{2, 8, 4, 6};
    graph.GetDataSet(0)->SetData(x.data(), y.data(), 4, DBL_MAX, -DBL_MAX);
    ASSERT_EQ(trace->UpdateTraceData(0, 30, 0), 1);
    EXPECT_DOUBLE_EQ(s.YMin, c.yMin) << c.autoScale;
    EXPECT_DOUBLE_EQ(s.YMax, c.yMax) << c.autoScale;
    EXPECT_DOUBLE_EQ(s.AbsYDispMin, c.absMin) << c.autoScale;
    EXPECT_DOUBLE_EQ(s.AbsYDispMax, c.absMax) << c.autoScale;
    const uint32_t n = trace->DisplayCount();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(trace->DisplayY()[0], 2.0 * c.scale + c.offset);
    // The unused rest of the display arrays repeats the last real point, so reading all
    // kDisplayPoints elements never meets stale values.
    for (uint32_t i = n; i < NQPlotTrace::kDisplayPoints; ++i) {
      ASSERT_EQ(trace->DisplayX()[i], trace->DisplayX()[n - 1]);
      ASSERT_EQ(trace->DisplayY()[i], trace->DisplayY()[n - 1]);
    }
  }
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  // Unusual starting values make the reset to 0 and 100 visible.
  graph.Setup().YMin = 3;
  graph.Setup().YMax = 4;
  EXPECT_EQ(graph.GetTrace(0)->UpdateTraceData(0, 10, 1), 0);  // no data: the range resets
  EXPECT_EQ(graph.Setup().YMin, 0.0);
  EXPECT_EQ(graph.Setup().YMax, 100.0);
}

}  // namespace

namespace {

TEST(NQPlotGraphTest, WidestSpanAndRightAxisLabel) {
  NQPlotGraph graph(0, 1, 0, 1, 2, 0, 0, nullptr, 0);
  const std::vector<double> x{1, 2}, a{0, 50}, b{10, 100};
  graph.SetGraphData(x.data(), a.data(), 2, DBL_MAX, -DBL_MAX, 0);
  graph.SetGraphData(x.data(), b.data(), 2, DBL_MAX, -DBL_MAX, 1);
  double min = 0, max = 0;
  graph.Setup().ZeroBaseline = 0;
  // The trace with the widest span decides, not the union of both: 10 to 100 spans 90 against 50
  // for 0 to 50, so the minimum is 10 and not 0. The zero baseline then lowers it to 0.
  graph.GetGraphMaxYRange(min, max);
  EXPECT_EQ(min, 10);
  EXPECT_EQ(max, 100);
  graph.ForceDataToZeroBaseline(1);
  graph.GetGraphMaxYRange(min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);

  struct Case {
    double absMax;
    int use;
    double bound;
    const char* label;
  } cases[] = {{12345, 0, 0, "1.2E+4"}, {100, 1, 500, "500"}, {0.5, 0, 0, "0.5"}, {1.5e10, 0, 0, "1.5E+010"}};
  for (const Case& c : cases) {
    graph.Setup().AbsYDispMax = c.absMax;
    // With the bound on, the label shows 500 in place of the absolute maximum of 100. It is read
    // only after ShowXRange, and the graph and the kit's axis must agree on it.
    graph.UseMinYUpperBound(c.use, c.bound);
    graph.ShowXRange(0, 1000);
    EXPECT_EQ(graph.RightYTopLabel(), c.label) << c.absMax;
    EXPECT_EQ(graph.Kit()->axis(chart::Axis::RightY).lastLabel.toStdString(), c.label);
  }
}

}  // namespace
