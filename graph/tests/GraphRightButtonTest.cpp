#include <gtest/gtest.h>

#include <QTest>
#include <cfloat>
#include <optional>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"

namespace {

// Records what the right release hands on and whether the menu opened, instead of running it.
class ButtonGraph : public NQPlotGraph {
 public:
  ButtonGraph() : NQPlotGraph(0, 1, 0, 1, 1, 0, 0, nullptr, 0) {
    std::vector<double> x, y;
    for (int i = 0; i <= 1000; ++i) {
      x.push_back(i);
      y.push_back(i % 100);
    }
    SetGraphData(x.data(), y.data(), uint32_t(x.size()), DBL_MAX, -DBL_MAX, 0);
    ShowPlotTrace(1, 0);
    Kit()->resize(600, 400);
    Kit()->show();
    UpdateGraph();
  }
  void OnRButtonUp(uint32_t, QPoint) override {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (EndRightDrag(x1, y1, x2, y2)) boxes.push_back({x1, y1, x2, y2});
    ++releases;
  }
  void OpenGraphPopup(QPoint pixel) override { menus.push_back(pixel); }
  void OnLButtonDblClk(uint32_t, QPoint point) override { doubleClicks.push_back(point); }
  struct Box {
    double x1, y1, x2, y2;
  };
  std::vector<Box> boxes;
  std::vector<QPoint> menus, doubleClicks;
  int releases = 0;
};

TEST(GraphRightButtonTest, ClickOpensTheMenuDragGivesTheBox) {
  ButtonGraph graph;
  chart::GraphWidget& kit = *graph.Kit();
  double a0 = 0, b0 = 0;
  graph.GetCurXRange(&a0, &b0);

  // A plain right click: the press position is kept, the menu opens at the release, no box.
  const QPoint click(300, 200);
  QTest::mousePress(&kit, Qt::RightButton, {}, click);
  EXPECT_EQ(graph.IsRButtonHeld(), 1);
  EXPECT_DOUBLE_EQ(NQPlotGraph::rRMouseX, kit.dataPosition(click).x());
  QTest::mouseRelease(&kit, Qt::RightButton, {}, QPoint(301, 201));
  EXPECT_EQ(graph.IsRButtonHeld(), 0);
  ASSERT_EQ(graph.menus.size(), 1u);
  EXPECT_EQ(graph.menus[0], QPoint(301, 201));
  EXPECT_TRUE(graph.boxes.empty());

  // A drag gives the box in data units without the menu, the same drawn either way; it does not zoom.
  for (const auto& [from, to] : {std::pair{QPoint(150, 100), QPoint(450, 300)}, {QPoint(450, 300), QPoint(150, 100)}}) {
    QTest::mousePress(&kit, Qt::RightButton, {}, from);
    QTest::mouseMove(&kit, to);
    QTest::mouseRelease(&kit, Qt::RightButton, {}, to);
  }
  ASSERT_EQ(graph.boxes.size(), 2u);
  EXPECT_EQ(graph.menus.size(), 1u);
  const QPointF lo = kit.dataPosition(QPoint(150, 300)), hi = kit.dataPosition(QPoint(450, 100));
  for (const ButtonGraph::Box& box : graph.boxes) {
    EXPECT_DOUBLE_EQ(box.x1, lo.x());
    EXPECT_DOUBLE_EQ(box.x2, hi.x());
    EXPECT_DOUBLE_EQ(box.y1, hi.y());
    EXPECT_DOUBLE_EQ(box.y2, lo.y());
  }
  double a = 0, b = 0;
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
}

TEST(GraphRightButtonTest, OneButtonHeldSilencesTheOther) {
  ButtonGraph graph;
  chart::GraphWidget& kit = *graph.Kit();
  double a0 = 0, b0 = 0;
  graph.GetCurXRange(&a0, &b0);

  // A right drag under a held left button: no box, no menu, and the left release zooms to its own band only.
  QTest::mousePress(&kit, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(graph.IsLButtonHeld(), 1);
  EXPECT_EQ(kit.rubberBandButton(), Qt::LeftButton);
  NQPlotGraph::rRMouseX = -7;
  QTest::mousePress(&kit, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(200, 150));
  EXPECT_EQ(NQPlotGraph::rRMouseX, -7);
  QTest::mouseMove(&kit, QPoint(400, 300));
  QTest::mouseRelease(&kit, Qt::RightButton, {}, QPoint(400, 300));
  EXPECT_EQ(graph.releases, 1);
  EXPECT_TRUE(graph.boxes.empty());
  EXPECT_TRUE(graph.menus.empty());
  EXPECT_EQ(graph.IsRButtonHeld(), 0);
  QTest::mouseRelease(&kit, Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_EQ(graph.IsLButtonHeld(), 0);
  double a = 0, b = 0;
  graph.GetCurXRange(&a, &b);
  EXPECT_LT(b, b0);  // zoomed

  // A left drag under a held right button neither zooms nor ends the right band.
  graph.UnZoomGraph(1);
  QTest::mousePress(&kit, Qt::RightButton, {}, QPoint(150, 100));
  QTest::mousePress(&kit, Qt::LeftButton, {}, QPoint(200, 100));
  QTest::mouseMove(&kit, QPoint(450, 300));
  QTest::mouseRelease(&kit, Qt::LeftButton, {}, QPoint(450, 300));
  graph.GetCurXRange(&a, &b);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  QTest::mouseRelease(&kit, Qt::RightButton, {}, QPoint(450, 300));
  ASSERT_EQ(graph.boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(graph.boxes[0].x1, kit.dataPosition(QPoint(150, 100)).x());

  QTest::mouseDClick(&kit, Qt::LeftButton, {}, QPoint(222, 111));
  ASSERT_EQ(graph.doubleClicks.size(), 1u);
  EXPECT_EQ(graph.doubleClicks[0], QPoint(222, 111));
}

}  // namespace
