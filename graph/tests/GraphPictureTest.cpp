/*
 * Checks what a plot graph paints by comparing whole images rather than reading its state alone.
 * Data go into an NQPlotGraph, its trace reduces them to display points for the shown X range, and
 * the chart widget behind Kit() renders them to a QImage. The reference image comes from the same
 * widget with the plot object hidden, so axes and frame match and only the curve can differ. The
 * last test leaves painting aside and checks that a graph is listed on its page only while it
 * exists.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "platform/chart/DataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/chart/PlotRenderer.h"

namespace {

// A million points reach the kit as the compression's 5120 display points; the kit draws them as every point
// would be drawn, padding included.
TEST(GraphPictureTest, DisplayPointsDrawAsEveryPointWould) {
  for (const uint16_t plotType : {uint16_t(3), uint16_t(6)}) {
    NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
    chart::GraphWidget& kit = *graph.Kit();
    kit.resize(800, 400);
    std::vector<double> x(1000000), y(1000000);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 2);
    for (size_t i = 0; i < x.size(); ++i) {
      // The last x is 100 + 0.0039 * 999999 = 3999.9961, so the range 100 to 4000 set below takes
      // in every point.
      x[i] = 100.0 + 0.0039 * double(i);
      y[i] = 20 + noise(random) + 900 * std::exp(-std::pow((x[i] - 2000) / 2.0, 2));
    }
    graph.SetGraphData(x.data(), y.data(), uint32_t(x.size()), DBL_MAX, -DBL_MAX, 0);
    graph.ShowPlotTrace(1, 0);
    graph.GetTrace(0)->SetPlotType(plotType);
    graph.ShowXRange(100, 4000);
    graph.UpdateGraph();
    const NQPlotTrace& trace = *graph.GetTrace(0);
    ASSERT_GT(trace.DisplayCount(), 1000u);
    ASSERT_LE(trace.DisplayCount(), NQPlotTrace::kDisplayPoints);
    const QImage actual = kit.picture();

    const uint16_t plot = trace.PlotObject();
    const chart::PlotStyle style = kit.plotStyle(plot);
    // Hiding the curve gives the bare background to paint on; the style was read from the plot so
    // that the reference curve uses the same one.
    kit.showObject(plot, false);
    QImage expected = kit.picture();
    kit.showObject(plot, true);
    chart::PlotGeometry g;
    g.area = kit.plotRect();
    kit.axisRange(chart::Axis::X, g.xMin, g.xMax);
    kit.axisRange(chart::Axis::RightY, g.yMin, g.yMax);
    // Only the first DisplayCount() points go into the reference, so padding after them must leave
    // no mark of its own in the actual picture.
    const chart::DataSet display(trace.DisplayX(), trace.DisplayY(), trace.DisplayCount());
    QPainter painter(&expected);
    chart::PlotRenderer::drawEveryPoint(painter, display, g, style);
    painter.end();
    EXPECT_TRUE(actual == expected) << "plot type " << plotType;
  }
}

// Data replaced by data that lie wholly outside the shown range (a spectrum recalibrated while zoomed): the plot
// draws nothing rather than the points of the data it had, and draws again once the range reaches the new data.
TEST(GraphPictureTest, DataOutsideTheShownRangeDrawNothing) {
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  chart::GraphWidget& kit = *graph.Kit();
  kit.resize(600, 300);
  const auto peakAt = [](double centre, std::vector<double>& x, std::vector<double>& y) {
    x.resize(200);
    y.resize(200);
    for (size_t i = 0; i < x.size(); ++i) {
      // The 200 points are one unit apart: a centre of 1790 gives 1690 to 1889, while 731.8 gives
      // 631.8 to 830.8, wholly below the shown 1737 to 1842.
      x[i] = centre - 100.0 + double(i);
      y[i] = 10.0 + 1000.0 * std::exp(-std::pow((x[i] - centre) / 4.0, 2));
    }
  };
  std::vector<double> x, y;
  peakAt(1790.0, x, y);
  graph.SetGraphData(x.data(), y.data(), uint32_t(x.size()), DBL_MAX, -DBL_MAX, 0);
  graph.ShowPlotTrace(1, 0);
  graph.ShowXRange(1737, 1842);
  graph.UpdateGraph();
  const NQPlotTrace& trace = *graph.GetTrace(0);
  const uint16_t plot = trace.PlotObject();
  // Visibility is restored before returning, so comparing kit.picture() with blank() gives the
  // same answer whichever operand is evaluated first.
  const auto blank = [&] {
    kit.showObject(plot, false);
    const QImage image = kit.picture();
    kit.showObject(plot, true);
    return image;
  };
  ASSERT_FALSE(kit.picture() == blank()) << "the peak is not drawn";

  std::vector<double> x2, y2;
  peakAt(731.8, x2, y2);
  graph.SetGraphData(x2.data(), y2.data(), uint32_t(x2.size()), DBL_MAX, -DBL_MAX, 0);
  graph.UpdateGraph();
  EXPECT_EQ(trace.DisplayCount(), 0u);
  EXPECT_TRUE(kit.picture() == blank()) << "the earlier data are still drawn";

  graph.ShowXRange(680, 790);
  graph.UpdateGraph();
  ASSERT_GT(trace.DisplayCount(), 0u);
  EXPECT_FALSE(kit.picture() == blank()) << "the new data are not drawn";
}

TEST(GraphPictureTest, GraphsLiveOnTheirPage) {
  chart::PageWidget page(10);
  page.resize(600, 400);
  {
    // The graph lives in an inner scope so that it is destroyed while the page still exists to be
    // asked.
    NQPlotGraph graph(0.0, 0.995, 0.0, 0.99, 2, 100, 50, nullptr, 0, &page);
    ASSERT_EQ(page.graphs().size(), 1u);
    EXPECT_EQ(page.graphs()[0].data(), graph.Kit());
    // Type 7 is not kept and reads back as 3, whereas colour 13 reads back unchanged.
    graph.GetTrace(1)->SetPlotType(7);
    EXPECT_EQ(graph.GetTrace(1)->GetPlotType(), 3);
    graph.GetTrace(1)->SetPlotColor(13);
    EXPECT_EQ(graph.GetTrace(1)->GetPlotColor(), 13);
  }
  EXPECT_EQ(page.graphs().size(), 0u);  // a destroyed graph leaves its page
}

}  // namespace
