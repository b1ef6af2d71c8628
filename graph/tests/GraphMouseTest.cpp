/*
 * Sends synthetic Qt mouse events to a plot graph of 200000 points and checks that pointer work
 * stays cheap: hovering, dragging a cursor label and pulling a right-button band must neither
 * compress the data set again nor build another envelope. Both counters are read after a first
 * picture and compared once the gestures are done. The graph subclass records what it is told, so
 * the test also sees where the cursor came to rest and whether the band was accepted.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "graph/NQDataSet.h"
#include "graph/NQPlotGraph.h"
#include "graph/VXDataCursors.h"
#include "graph/tests/CountingDataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PlotRenderer.h"

namespace {

class MouseGraph : public NQPlotGraph {
 public:
  MouseGraph() : NQPlotGraph(0, 1, 0, 1, 1, 0, 0, nullptr, 0) {}
  void DataCursorLocationChange(uint16_t cursor, double value) override { notices.emplace_back(cursor, value); }
  void OnRButtonUp(uint32_t, QPoint) override {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bandResult = EndRightDrag(x1, y1, x2, y2) ? 1 : 0;
  }
  // Stays -1 until a right release arrives, then holds 1 if EndRightDrag reported a band and 0 if
  // not.
  int bandResult = -1;
  QPoint LabelCentre(uint16_t cursor) const {
    // objectRect gives fractions of the widget, so the centre is scaled by the widget's size to
    // get the pixel a mouse event needs.
    const QRectF r = Kit()->objectRect(DataCursors()->LabelObject(cursor));
    return QPoint(int(r.center().x() * Kit()->width()), int(r.center().y() * Kit()->height()));
  }
  std::vector<std::pair<uint16_t, double>> notices;
};

TEST(GraphMouseTest, HoverCursorDragAndRubberBandNeitherCompressNorRebuild) {
  MouseGraph graph;
  chart::GraphWidget& kit = *graph.Kit();
  kit.resize(600, 400);
  kit.show();
  auto* data = new CountingDataSet;
  graph.ConnectDataSet(data, 0);
  std::vector<double> x(200000), y(200000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 0.005 * double(i);
    y[i] = 50 + 40 * std::sin(x[i] * 0.05) + double(i % 7);
  }
  graph.SetGraphData(x.data(), y.data(), uint32_t(x.size()), DBL_MAX, -DBL_MAX, 0);
  graph.ShowPlotTrace(1, 0);
  graph.ShowDataCursor(1, 3);  // the two X cursors
  graph.SetDataCursorLocation(1, 300);
  graph.SetDataCursorLocation(2, 600);
  graph.UpdateGraph();
  // Drawn before the counters are read, so that the work of the first picture belongs to the
  // reference values.
  kit.picture();
  const uint64_t builds = chart::PlotRenderer::envelopeBuilds();
  const long compressions = data->compressions;
  // A counter stuck at 0 would pass the equality check further down without proving anything.
  ASSERT_GT(compressions, 0);

  for (int i = 0; i < 1000; ++i) {
    QTest::mouseMove(&kit, QPoint(60 + i % 480, 60 + (i * 7) % 280));
    if (i % 100 == 0) kit.picture();
  }
  // Dragging cursor 1's label moves the cursor; its release reports where it came to rest.
  const QPoint label = graph.LabelCentre(1);
  const QPoint target = kit.pixelPosition(450, 50);
  QTest::mousePress(&kit, Qt::LeftButton, {}, label);
  // The drag goes sideways in two steps with a picture after each, so work caused by a repaint in
  // mid-drag would be counted.
  QTest::mouseMove(&kit, QPoint((label.x() + target.x()) / 2, label.y()));
  kit.picture();
  QTest::mouseMove(&kit, QPoint(target.x(), label.y()));
  kit.picture();
  QTest::mouseRelease(&kit, Qt::LeftButton, {}, QPoint(target.x(), label.y()));
  double at = 0;
  graph.GetDataCursorLocation(1, at);
  EXPECT_NEAR(at, 450, 2.0);
  // Two moves but one notice: the cursor is reported at the release, not along the way.
  ASSERT_EQ(graph.notices.size(), 1u);
  EXPECT_EQ(graph.notices[0].first, 1);
  EXPECT_EQ(graph.notices[0].second, at);

  QTest::mousePress(&kit, Qt::RightButton, {}, QPoint(100, 100));
  QTest::mouseMove(&kit, QPoint(300, 250));
  kit.picture();
  QTest::mouseRelease(&kit, Qt::RightButton, {}, QPoint(300, 250));
  EXPECT_EQ(graph.bandResult, 1);

  EXPECT_EQ(chart::PlotRenderer::envelopeBuilds(), builds);
  EXPECT_EQ(data->compressions, compressions);

  // A press on the curve or on nothing grabs nothing: later moves stay hovers; the release ends the left band,
  // which must not move a cursor here.
  graph.SetDataCursorSingleClickMove(0);
  QTest::mousePress(&kit, Qt::LeftButton, {}, QPoint(590, 390));
  QTest::mouseMove(&kit, QPoint(200, 200));
  QTest::mouseRelease(&kit, Qt::LeftButton, {}, QPoint(200, 200));
  graph.GetDataCursorLocation(1, at);
  EXPECT_NEAR(at, 450, 2.0);
  EXPECT_EQ(graph.notices.size(), 1u);
}

}  // namespace
