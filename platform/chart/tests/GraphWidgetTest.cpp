#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QDir>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/chart/DataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/chart/Palette.h"
#include "platform/chart/PlotRenderer.h"
#include "platform/chart/TextMeasure.h"
#include "platform/core/testing/Growth.h"
#include "platform/ui/Services.h"

namespace chart {
namespace {

constexpr uint16_t kWhite = 15, kGrid = 7, kAxis = 0, kBars = 4, kLine = 9, kCursor = 12;

struct Trace {
  std::vector<double> x, y;
  std::shared_ptr<DataSet> data;
  explicit Trace(size_t n) : x(n), y(n), data(std::make_shared<DataSet>(x.data(), y.data(), n)) {}
};

// A 300 x 200 graph whose plot spans [30, 269] x [20, 179] pixels, X 0..100, right Y 0..50, no text.
struct KnownPlot {
  GraphWidget graph;
  Trace bars{20}, line{400};
  uint16_t barPlot = 0, linePlot = 0, shownCursor = 0, parkedCursor = 0;

  KnownPlot() {
    graph.resize(300, 200);
    graph.setPlotArea(QRectF(0.1, 0.1, 0.8, 0.8));
    graph.setBackground(kWhite);
    graph.setPlotBackground(kWhite);
    for (Axis a : {Axis::X, Axis::RightY}) {
      graph.updateAxis(a, [](GraphWidget::AxisSettings& s) {
        s.labelsVisible = false;
        s.grid = true;
        s.gridColor = kGrid;
        s.color = kAxis;
      });
    }
    graph.setAxisRange(Axis::X, 0, 100);
    graph.setAxisRange(Axis::RightY, 0, 50);
    graph.updateAxis(Axis::X, [](auto& s) { s.tickSpacing = 20; });
    graph.updateAxis(Axis::RightY, [](auto& s) { s.tickSpacing = 10; });
    for (size_t i = 0; i < bars.x.size(); ++i) {
      bars.x[i] = 2.5 + 5.0 * double(i);
      bars.y[i] = 5.0 + double((i * 7) % 40);
    }
    for (size_t i = 0; i < line.x.size(); ++i) {
      line.x[i] = 0.25 * double(i);
      line.y[i] = 25.0 + 20.0 * std::sin(double(i) * 0.05);
    }
    graph.setDefaultLineStyle(0, 1, kBars);
    barPlot = graph.addPlot(bars.data, PlotType::Bars);
    graph.setBarWidth(barPlot, 2.0);
    graph.setDefaultLineStyle(0, 1, kLine);
    linePlot = graph.addPlot(line.data, PlotType::Lines);
    graph.setDefaultLineStyle(0, 1, kCursor);
    shownCursor = graph.addLine(Axis::X, Axis::RightY, 60, 0, 60, 50);
    parkedCursor = graph.addLine(Axis::X, Axis::RightY, 1200, 0, 1200, 50);  // parked beyond the range
  }
};

QImage referencePicture(const KnownPlot& k) {
  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Palette::rgb(kWhite));
  const PlotGeometry g{QRect(QPoint(30, 20), QPoint(269, 179)), 0, 100, 0, 50};
  const auto set = [&](int x, int y, uint16_t c) {
    if (image.rect().contains(x, y)) image.setPixel(x, y, Palette::rgb(c));
  };
  for (int t = 0; t <= 100; t += 20)
    for (int y = 20; y <= 179; ++y) set(g.column(t), y, kGrid);
  for (int t = 0; t <= 50; t += 10)
    for (int x = 30; x <= 269; ++x) set(x, g.row(t), kGrid);
  for (int x = 30; x <= 269; ++x) set(x, 179, kAxis);  // X axis and its ticks
  for (int t = 0; t <= 100; t += 20)
    for (int y = 180; y <= 183; ++y) set(g.column(t), y, kAxis);
  for (int y = 20; y <= 179; ++y) set(269, y, kAxis);  // right Y axis and its ticks
  for (int t = 0; t <= 50; t += 10)
    for (int x = 270; x <= 273; ++x) set(x, g.row(t), kAxis);
  for (size_t i = 0; i < k.bars.x.size(); ++i) {
    const int left = std::max(g.column(k.bars.x[i] - 1.0), 30), right = std::min(g.column(k.bars.x[i] + 1.0), 269);
    for (int x = left; x <= right; ++x)
      for (int y = g.row(k.bars.y[i]); y <= g.row(0); ++y) set(x, y, kBars);
  }
  for (int y = 20; y <= 179; ++y) set(g.column(60), y, kCursor);
  return image;
}

// The box of the pixels where two pictures of one size differ (empty when none do).
QRect Difference(const QImage& one, const QImage& other) {
  QRect box;
  for (int y = 0; y < one.height(); ++y)
    for (int x = 0; x < one.width(); ++x)
      if (one.pixel(x, y) != other.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(GraphWidgetTest, KnownPlotMatchesItsPixelReference) {
  KnownPlot k;
  const QImage actual = k.graph.picture().convertToFormat(QImage::Format_RGB32);
  const QImage expected = referencePicture(k).convertToFormat(QImage::Format_RGB32);
  const QRgb lineRgb = Palette::rgb(kLine);
  const PlotGeometry g{QRect(QPoint(30, 20), QPoint(269, 179)), 0, 100, 0, 50};
  long differences = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      const QRgb a = actual.pixel(x, y);
      if (a == lineRgb) {
        EXPECT_TRUE(g.area.contains(x, y)) << "trace ink outside the plot at " << x << "," << y;
        continue;
      }
      differences += a != expected.pixel(x, y);
    }
  }
  EXPECT_EQ(differences, 0);
  // The line trace: each column holds ink over the rows its points span, joined to its neighbours.
  std::vector<int> lo(300, INT32_MAX), hi(300, INT32_MIN);
  for (size_t i = 0; i < k.line.x.size(); ++i) {
    const int c = g.column(k.line.x[i]);
    lo[c] = std::min(lo[c], g.row(k.line.y[i]));
    hi[c] = std::max(hi[c], g.row(k.line.y[i]));
  }
  for (int c = 30; c <= 269; ++c) {
    if (lo[c] > hi[c]) continue;
    if (c == g.column(60)) continue;  // under the cursor
    for (int r = lo[c]; r <= hi[c]; ++r) EXPECT_EQ(actual.pixel(c, r), lineRgb) << c << "," << r;
  }
}

TEST(GraphWidgetTest, PaddingHiddenObjectsAndParkedCursorsDrawNothing) {
  KnownPlot k;
  const QImage before = k.graph.picture();
  // Padding: the last point repeated to the end of the arrays, as the plot library pads its 5120 points.
  Trace padded(800);
  std::copy(k.line.x.begin(), k.line.x.end(), padded.x.begin());
  std::copy(k.line.y.begin(), k.line.y.end(), padded.y.begin());
  std::fill(padded.x.begin() + 400, padded.x.end(), k.line.x.back());
  std::fill(padded.y.begin() + 400, padded.y.end(), k.line.y.back());
  k.line.data->setPointers(padded.x.data(), padded.y.data(), padded.x.size());
  EXPECT_TRUE(k.graph.picture() == before);
  const uint16_t hiddenLine = k.graph.addLine(Axis::X, Axis::RightY, 10, 10, 90, 40);
  const uint16_t hiddenText = k.graph.addText(Axis::X, Axis::RightY, "hidden", 50, 25, 6);
  k.graph.showObject(hiddenLine, false);
  k.graph.showObject(hiddenText, false);
  const uint16_t emptyText = k.graph.addText(Axis::X, Axis::RightY, "", 50, 25, 6);
  EXPECT_NE(emptyText, 0);
  EXPECT_TRUE(k.graph.picture() == before);
  k.graph.showObject(hiddenLine, true);
  EXPECT_FALSE(k.graph.picture() == before);
}

TEST(GraphWidgetTest, HoverCursorDragAndRubberBandReuseTheCaches) {
  KnownPlot k;
  k.graph.show();
  int result = -1;
  double box[4] = {};
  k.graph.setRubberBand(Qt::RightButton, [&](int r, double x1, double y1, double x2, double y2) {
    result = r;
    box[0] = x1, box[1] = y1, box[2] = x2, box[3] = y2;
  });
  k.graph.picture();
  const uint64_t builds = PlotRenderer::envelopeBuilds();
  for (int i = 0; i < 1000; ++i) {
    QTest::mouseMove(&k.graph, QPoint(30 + i % 240, 20 + i % 160));
    if (i % 100 == 0) k.graph.picture();
  }
  for (int i = 0; i < 50; ++i) {
    k.graph.moveObject(k.shownCursor, 10 + i, 0, 10 + i, 50);
    k.graph.picture();
  }
  // The box is dragged from right-bottom to left-top and beyond the plot; it is reported ordered and clamped.
  QTest::mousePress(&k.graph, Qt::RightButton, {}, QPoint(200, 150));
  QTest::mouseMove(&k.graph, QPoint(100, 60));
  k.graph.picture();
  QTest::mouseMove(&k.graph, QPoint(5, 5));
  k.graph.picture();
  QTest::mouseRelease(&k.graph, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(PlotRenderer::envelopeBuilds(), builds);
  EXPECT_EQ(result, 1);
  const PlotGeometry g{QRect(QPoint(30, 20), QPoint(269, 179)), 0, 100, 0, 50};
  EXPECT_DOUBLE_EQ(box[0], 0.0);
  EXPECT_DOUBLE_EQ(box[1], 50.0);
  EXPECT_DOUBLE_EQ(box[2], g.dataX(200));
  EXPECT_DOUBLE_EQ(box[3], g.dataY(150));
  QTest::mouseClick(&k.graph, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(result, 0);
  // A data change is what rebuilds.
  k.graph.redrawObject(k.linePlot);
  k.graph.picture();
  EXPECT_EQ(PlotRenderer::envelopeBuilds(), builds + 1);
}

TEST(GraphWidgetTest, EachButtonHasItsOwnBandAndOnlyOneIsOpen) {
  KnownPlot k;
  k.graph.show();
  struct Report {
    int result = -1;
    double x1 = 0, x2 = 0;
    int calls = 0;
  } left, right;
  const auto handler = [](Report& r) {
    return [&r](int result, double x1, double, double x2, double) { r = Report{result, x1, x2, r.calls + 1}; };
  };
  k.graph.setRubberBand(Qt::LeftButton, handler(left));
  k.graph.setRubberBand(Qt::RightButton, handler(right));
  const PlotGeometry g{QRect(QPoint(30, 20), QPoint(269, 179)), 0, 100, 0, 50};

  // Each button's box reaches its own handler; a move of 2 pixels is a click.
  QTest::mousePress(&k.graph, Qt::RightButton, {}, QPoint(60, 50));
  EXPECT_EQ(k.graph.rubberBandButton(), Qt::RightButton);
  QTest::mouseMove(&k.graph, QPoint(160, 120));
  QTest::mouseRelease(&k.graph, Qt::RightButton, {}, QPoint(160, 120));
  EXPECT_EQ(right.calls, 1);
  EXPECT_EQ(right.result, 1);
  EXPECT_DOUBLE_EQ(right.x1, g.dataX(60));
  EXPECT_DOUBLE_EQ(right.x2, g.dataX(160));
  EXPECT_EQ(left.calls, 0);
  QTest::mousePress(&k.graph, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(&k.graph, QPoint(102, 102));
  QTest::mouseRelease(&k.graph, Qt::LeftButton, {}, QPoint(102, 102));
  EXPECT_EQ(left.calls, 1);
  EXPECT_EQ(left.result, 0);
  EXPECT_EQ(k.graph.rubberBandButton(), Qt::NoButton);

  // The other button under an open band starts nothing and its release ends nothing.
  QTest::mousePress(&k.graph, Qt::LeftButton, {}, QPoint(60, 50));
  QTest::mousePress(&k.graph, Qt::RightButton, {}, QPoint(80, 60));
  QTest::mouseMove(&k.graph, QPoint(200, 150));
  QTest::mouseRelease(&k.graph, Qt::RightButton, {}, QPoint(200, 150));
  EXPECT_EQ(right.calls, 1);
  EXPECT_TRUE(k.graph.rubberBandActive());
  QTest::mouseRelease(&k.graph, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_EQ(left.calls, 2);
  EXPECT_EQ(left.result, 1);
  EXPECT_DOUBLE_EQ(left.x1, g.dataX(60));

  // Removing a button's handler removes its band; the other stays.
  k.graph.setRubberBand(Qt::RightButton, nullptr);
  QTest::mousePress(&k.graph, Qt::RightButton, {}, QPoint(60, 50));
  EXPECT_FALSE(k.graph.rubberBandActive());
  QTest::mouseRelease(&k.graph, Qt::RightButton, {}, QPoint(160, 120));
  EXPECT_EQ(right.calls, 1);
}

TEST(GraphWidgetTest, HitTestsFindLinesTextsAndPlots) {
  KnownPlot k;
  k.graph.setTextMeasure(std::make_shared<FixedTextMeasure>());
  const uint16_t text = k.graph.addText(Axis::X, Axis::RightY, "label", 20, 45, 6);
  int owner = 0;
  k.graph.descriptor(text)->owner = &owner;
  const PlotGeometry g{QRect(QPoint(30, 20), QPoint(269, 179)), 0, 100, 0, 50};
  const QPoint cursor(g.column(60), 22);  // above the line trace
  struct Case {
    QPoint at;
    uint16_t object;
    ObjectType type;
  } cases[] = {
      {cursor + QPoint(3, 0), k.shownCursor, ObjectType::Line},
      {QPoint(g.column(20) + 5, g.row(45) + 5), text, ObjectType::Text},
      {QPoint(g.column(k.line.x[200]), g.row(k.line.y[200]) + 2), k.linePlot, ObjectType::Plot},
      {QPoint(150, 179), k.graph.axisObject(Axis::X), ObjectType::Axis},
  };
  for (const Case& c : cases) {
    const GraphWidget::Hit hit = k.graph.hitTest(c.at);
    EXPECT_EQ(hit.object, c.object) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(hit.type, c.type);
  }
  EXPECT_EQ(k.graph.hitTest(QPoint(g.column(20) + 5, g.row(45) + 5)).descriptor.owner, &owner);
  EXPECT_EQ(k.graph.hitTest(cursor + QPoint(5, 0)).object, 0);  // beyond 3 px, off the trace
  GraphWidget::NearestPoint nearest;
  ASSERT_TRUE(k.graph.nearestPoint(QPoint(g.column(50.0), g.row(k.line.y[200])), nearest));
  EXPECT_EQ(nearest.data, k.line.data.get());
  EXPECT_NEAR(double(nearest.index), 200.0, 2.0);
}

TEST(GraphWidgetTest, LabelsSitAtTheirAnchors) {
  GraphWidget graph;
  graph.resize(400, 200);
  graph.setTextMeasure(std::make_shared<FixedTextMeasure>());
  graph.setAxisRange(Axis::X, 0, 100);
  graph.setAxisRange(Axis::RightY, 0, 100);
  const QPointF anchor(40 + 0.5 * 319, 179 - 0.5 * 159);  // plot [40, 359] x [20, 179]
  const QSizeF extent = FixedTextMeasure().measure("abc", Font());
  struct Case {
    uint16_t alignment;
    int angle;
    QPointF topLeft;  // in pixels relative to the anchor
    QSizeF size;
  } cases[] = {
      {14, 0, {-extent.width() / 2, -extent.height()}, extent},  // X-cursor label above its line's top end
      {26, 0, {-extent.width(), -extent.height()}, extent},      // Y-cursor label ending at the right end
      {8, 0, {-extent.width() / 2, -extent.height()}, extent},   // peak label above its apex
      {0, 900, {-extent.height() / 2, -extent.width()}, extent.transposed()},  // vertical, rising from it
      {6, 0, {0, 0}, extent},
  };
  for (const Case& c : cases) {
    const uint16_t id = graph.addText(Axis::X, Axis::RightY, "abc", 50, 50, c.alignment);
    Font f;
    f.angle = c.angle;
    graph.setFont(id, f);
    const QRectF r = graph.objectRect(id);
    EXPECT_NEAR(r.x() * 400 - anchor.x(), c.topLeft.x(), 1e-6) << c.alignment;
    EXPECT_NEAR(r.y() * 200 - anchor.y(), c.topLeft.y(), 1e-6) << c.alignment;
    EXPECT_NEAR(r.width() * 400, c.size.width(), 1e-6) << c.alignment;
    EXPECT_NEAR(r.height() * 200, c.size.height(), 1e-6) << c.alignment;
    const QSizeF normalised = graph.textSize("abc", Font());
    EXPECT_NEAR(normalised.width(), extent.width() / 400, 1e-12);
  }
}

// X tick labels never run into each other: a graph too narrow for all of them leaves some out, a wide one shows
// every one. Ink below the axis is gathered into groups (glyph gaps of up to two columns join a group); each group
// must be one label, no wider than the widest label text.
// X tick labels never run into each other nor into a last label replacing the one at the axis end; with room for
// them all, every one is drawn.
TEST(GraphWidgetTest, XTickLabelsThatWouldOverlapAreLeftOut) {
  struct Case {
    int width;
    double xMax;
    const char* lastLabel;
    size_t groups;  // labels shown; 0: some, not all
  } cases[] = {{100, 920, "", 0}, {600, 920, "", 5}, {600, 920, "m/z", 6}, {600, 900, "m/z", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " px, to " << c.xMax << " '" << c.lastLabel << "'");
    GraphWidget graph;
    graph.resize(c.width, 120);
    graph.setPlotArea(QRectF(0.1, 0.1, 0.8, 0.6));
    graph.setBackground(kWhite);
    graph.setPlotBackground(kWhite);
    for (Axis a : {Axis::X, Axis::LeftY, Axis::RightY})
      graph.updateAxis(a, [a](GraphWidget::AxisSettings& s) {
        s.color = kAxis;
        s.labelsVisible = a == Axis::X;
        s.titleVisible = false;
      });
    graph.setAxisRange(Axis::X, 760, c.xMax);
    graph.setAxisRange(Axis::RightY, 0, 100);
    graph.updateAxis(Axis::X, [&c](auto& s) {
      s.tickSpacing = 32;  // labels 768, 800, 832, 864, 896
      s.lastLabel = c.lastLabel;
    });
    const QImage image = graph.picture().convertToFormat(QImage::Format_RGB32);
    const int axisRow = int(std::lround(0.7 * 120)) - 1;  // the plot's bottom row, where the X axis lies
    std::vector<bool> ink(size_t(c.width), false);
    for (int x = 0; x < c.width; ++x)
      for (int y = axisRow + 5; y < 120; ++y)  // below the ticks
        if (image.pixel(x, y) != Palette::rgb(kWhite)) ink[size_t(x)] = true;
    std::vector<int> groupWidths;
    int start = -1, last = -10;
    for (int x = 0; x <= c.width; ++x) {
      const bool on = x < c.width && ink[size_t(x)];
      if (on && x - last > 3) {
        if (start >= 0) groupWidths.push_back(last - start + 1);
        start = x;
      }
      if (on) last = x;
      if (x == c.width && start >= 0) groupWidths.push_back(last - start + 1);
    }
    double widest = 0;
    for (const char* text : {"768", "800", "832", "864", "896", c.lastLabel})
      widest = std::max(widest, graph.textSize(text, Font()).width() * c.width);
    ASSERT_GE(groupWidths.size(), 2u);
    for (int w : groupWidths) EXPECT_LE(w, widest + 1) << "labels run into each other";
    if (c.groups > 0) {
      EXPECT_EQ(groupWidths.size(), c.groups);
    }
  }
}

// Y tick labels of a short graph never run into each other ("100" over "0"): ink right of the axis is gathered
// into groups of rows (gaps of up to one row join a group); each group must be one label, no taller than a label's
// text. A tall graph shows every label, and a short one keeps its bottom one.
TEST(GraphWidgetTest, YTickLabelsThatWouldOverlapAreLeftOut) {
  struct Case {
    int height;
    size_t groups;  // labels shown
  } cases[] = {{16, 1}, {36, 2}, {300, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    GraphWidget graph;
    graph.resize(200, c.height);
    graph.setPlotArea(QRectF(0.1, 0.2, 0.6, 0.75));
    graph.setBackground(kWhite);
    graph.setPlotBackground(kWhite);
    for (Axis a : {Axis::X, Axis::LeftY, Axis::RightY})
      graph.updateAxis(a, [a](GraphWidget::AxisSettings& s) {
        s.color = kAxis;
        s.labelsVisible = a == Axis::RightY;
        s.titleVisible = false;
      });
    graph.setAxisRange(Axis::X, 0, 10);
    graph.setAxisRange(Axis::RightY, 0, 100);
    graph.updateAxis(Axis::RightY, [](auto& s) { s.tickSpacing = 50; });  // labels 0, 50, 100
    const QImage image = graph.picture().convertToFormat(QImage::Format_RGB32);
    const int axisColumn = int(std::lround(0.7 * 200)) - 1;
    std::vector<bool> ink(size_t(c.height), false);
    for (int y = 0; y < c.height; ++y)
      for (int x = axisColumn + 5; x < 200; ++x)  // right of the ticks
        if (image.pixel(x, y) != Palette::rgb(kWhite)) ink[size_t(y)] = true;
    std::vector<int> groupHeights;
    int start = -1, last = -10;
    for (int y = 0; y <= c.height; ++y) {
      const bool on = y < c.height && ink[size_t(y)];
      if (on && y - last > 2) {
        if (start >= 0) groupHeights.push_back(last - start + 1);
        start = y;
      }
      if (on) last = y;
      if (y == c.height && start >= 0) groupHeights.push_back(last - start + 1);
    }
    const double tallest = graph.textSize("100", Font()).height() * c.height;
    EXPECT_EQ(groupHeights.size(), c.groups);
    for (int h : groupHeights) EXPECT_LE(h, tallest) << "labels run into each other";
    // The lowest label is the bottom "0" (a label at the graph's edge moves in, so its row is not the axis's):
    // its ink is as narrow as "0", not as wide as "100".
    ASSERT_GE(last, 0);
    int left = 200, right = -1;
    for (int y = std::max(0, last - groupHeights.back() + 1); y <= last; ++y)
      for (int x = axisColumn + 5; x < 200; ++x)
        if (image.pixel(x, y) != Palette::rgb(kWhite)) left = std::min(left, x), right = std::max(right, x);
    EXPECT_LT(right - left + 1, graph.textSize("100", Font()).width() * 200 * 0.6) << "the bottom label is kept";
  }
}

TEST(GraphWidgetTest, OverlayColoursAppearOnTheirBackground) {
  GraphWidget graph;
  graph.resize(200, 100);
  graph.setBackground(16);
  graph.setPlotBackground(16);
  graph.setAxisRange(Axis::X, 0, 10);
  graph.setAxisRange(Axis::RightY, 0, 10);
  std::vector<Trace> traces;
  traces.reserve(4);
  const uint16_t colours[] = {13, 14, 17, 18};
  for (int t = 0; t < 4; ++t) {
    traces.emplace_back(11);
    for (int i = 0; i <= 10; ++i) {
      traces.back().x[size_t(i)] = i;
      traces.back().y[size_t(i)] = 1.0 + 2.0 * t + 0.1 * i;
    }
    const uint16_t plot = graph.addPlot(traces.back().data, PlotType::Lines);
    graph.setLineColor(plot, colours[t]);
  }
  const QImage image = graph.picture();
  for (const uint16_t colour : colours) {
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
      for (int x = 0; x < image.width() && !found; ++x) found = image.pixel(x, y) == Palette::rgb(colour);
    EXPECT_TRUE(found) << colour;
  }
  EXPECT_EQ(image.pixel(1, 1), Palette::rgb(16));
}

TEST(GraphWidgetTest, HostileSettingsDrawWhatTheyCanQuickly) {
  KnownPlot k;
  k.graph.updateAxis(Axis::X, [](auto& s) {
    s.tickSpacing = 1e-9;  // 1e11 ticks: none drawn
    s.labelsVisible = true;
    s.title = QString(5000, QChar('W'));  // far wider than the plot
    s.titleAngle = 900;
  });
  k.graph.picture();
  k.graph.setAxisRange(Axis::RightY, 0, std::numeric_limits<double>::max());
  k.graph.picture();
  k.graph.setAxisRange(Axis::X, 50, 50);
  k.graph.picture();
  k.graph.setAxisRange(Axis::X, 100, 0);
  k.graph.picture();
  k.graph.setPlotArea(QRectF(0.9, 0.9, -0.8, -0.8));  // inverted by a tall label
  k.graph.picture();
  k.graph.setPlotArea(QRectF(0.1, 0.1, 0.8, 0.8));
  k.graph.setAxisRange(Axis::X, 0, 100);
  // A hundred times the texts: a hundred times the time at most (less where the axes weigh on the few); placing
  // each against the others would take ten thousand times as long, whatever else the machine does.
  KnownPlot few;
  for (int i = 0; i < 100; ++i) few.graph.addText(Axis::X, Axis::RightY, "label", i % 100, 25, 8);
  for (int i = 0; i < 10000; ++i) k.graph.addText(Axis::X, Axis::RightY, "label", i % 100, 25, 8);
  EXPECT_EQ(k.graph.objectCount(), 13u + 4u + 10000u);  // axes, tick labels and titles, the graph title
  EXPECT_LT(korvane::testing::GrowthRatio([&] { few.graph.picture(); }, [&] { k.graph.picture(); }, 3), 1000.0);
}

TEST(GraphWidgetTest, ObjectsRefuseWhatTheyCannotTake) {
  GraphWidget graph;
  Trace t(3);
  const uint16_t plot = graph.addPlot(t.data, PlotType::Lines);
  EXPECT_FALSE(graph.setPlotType(plot, PlotType(7)));
  EXPECT_EQ(graph.plotStyle(plot).type, PlotType::Lines);
  EXPECT_TRUE(graph.setPlotType(plot, PlotType::Bars));
  EXPECT_FALSE(graph.setLineStyle(plot, 5));
  EXPECT_FALSE(graph.setLineColor(plot, 20));
  EXPECT_EQ(graph.lineColor(999), 65535);
  // A baseline belongs to plots only.
  EXPECT_TRUE(graph.setBaseline(plot, 2.5));
  EXPECT_EQ(graph.plotStyle(plot).baseline, 2.5);
  EXPECT_FALSE(graph.setBaseline(999, 1.0));
  EXPECT_FALSE(graph.setBaseline(graph.axisObject(Axis::X), 1.0));
  EXPECT_FALSE(graph.deleteObject(graph.axisObject(Axis::X)));
  EXPECT_TRUE(graph.deleteObject(plot));
  EXPECT_EQ(graph.objectType(plot), ObjectType::None);
  EXPECT_EQ(graph.addPlot(nullptr, PlotType::Lines), 0);
  const uint16_t line = graph.addLine(Axis::X, Axis::RightY, 0, 0, 1, 1);
  EXPECT_EQ(line, plot);  // numbers are reused
  EXPECT_TRUE(graph.selectObject(line));
  EXPECT_EQ(graph.selectedObject(), line);
  graph.deleteObject(line);
  EXPECT_EQ(graph.selectedObject(), 0);
}

// Axis titles and the graph title are frame texts: shown, retexted, recoloured and given fonts through their
// object numbers, each part of an axis in its own colour.
TEST(GraphWidgetTest, TitlesAreTextObjectsOfTheFrame) {
  GraphWidget graph;
  graph.resize(300, 200);
  graph.setTextMeasure(std::make_shared<FixedTextMeasure>());
  graph.setBackground(kWhite);
  graph.setPlotBackground(kWhite);
  const uint16_t xTitle = graph.titleObject(Axis::X), title = graph.graphTitleObject();
  EXPECT_EQ(graph.objectType(xTitle), ObjectType::Text);
  EXPECT_EQ(graph.objectType(title), ObjectType::Text);
  EXPECT_FALSE(graph.objectVisible(title));
  EXPECT_TRUE(graph.setText(xTitle, "m/z"));
  EXPECT_EQ(graph.axis(Axis::X).title, "m/z");
  EXPECT_EQ(graph.text(xTitle), "m/z");
  EXPECT_EQ(graph.lineColor(graph.tickLabelObject(Axis::X)), graph.axis(Axis::X).color);  // following the axis
  EXPECT_TRUE(graph.setLineColor(graph.axisObject(Axis::X), 1));
  EXPECT_TRUE(graph.setLineColor(graph.tickLabelObject(Axis::X), 2));
  EXPECT_TRUE(graph.setLineColor(xTitle, 3));
  EXPECT_EQ(graph.lineColor(graph.axisObject(Axis::X)), 1);
  EXPECT_EQ(graph.lineColor(graph.tickLabelObject(Axis::X)), 2);
  EXPECT_EQ(graph.lineColor(xTitle), 3);
  Font big;
  big.size = 20;
  graph.setFont(xTitle, big);
  EXPECT_EQ(graph.axis(Axis::X).titleFont.size, 20);
  EXPECT_FALSE(graph.moveObject(xTitle, 1, 1, 1, 1));
  EXPECT_FALSE(graph.deleteObject(title));

  const QImage withAxisTitle = graph.picture();
  graph.showObject(xTitle, false);
  EXPECT_FALSE(graph.axis(Axis::X).titleVisible);
  EXPECT_FALSE(graph.picture() == withAxisTitle);

  const QImage untitled = graph.picture();
  graph.setText(title, "Spectrum");
  graph.setLineColor(title, 12);
  EXPECT_TRUE(graph.picture() == untitled);  // hidden: nothing drawn
  graph.showObject(title, true);
  const QRectF box = graph.objectRect(title);
  EXPECT_NEAR(box.center().x(), 0.5, 1e-9);
  const QImage titled = graph.picture();
  bool red = false;
  for (int y = 0; y < int(box.bottom() * 200) + 1; ++y)
    for (int x = 0; x < 300; ++x) red = red || titled.pixel(x, y) == Palette::rgb(12);
  EXPECT_TRUE(red);
  EXPECT_EQ(graph.hitTest(QPoint(150, int(box.center().y() * 200))).object, title);
}

// A graph title wider than its window keeps its longest beginning that fits and ends in an ellipsis, on the
// screen and on a page whose text is measured larger (printing); a title that fits is drawn whole. The picture is
// the one of a graph titled with the shortened text itself.
TEST(GraphWidgetTest, AGraphTitleWiderThanItsWindowKeepsItsBeginning) {
  const QString full = "lcrun001 Spec #100 MC AC=>SM5=>NR(1.00)=>BC=>AdvBC(32,0.5,0.1)[BP = 859.0, 9421]";
  const QString ellipsis(QChar(0x2026));
  struct Case {
    int width;
    double textScale;
    bool whole;
  };
  for (const Case c : {Case{900, 1.0, true}, Case{300, 1.0, false}, Case{900, 3.0, false}, Case{40, 1.0, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " px, text x" << c.textScale);
    GraphWidget graph;
    graph.resize(c.width, 200);
    graph.setTextMeasure(std::make_shared<FixedTextMeasure>());
    graph.setTextScale(c.textScale);
    graph.setBackground(kWhite);
    graph.setPlotBackground(kWhite);
    const uint16_t title = graph.graphTitleObject();
    graph.showObject(title, true);
    graph.setText(title, full);
    const QString shown = graph.shownGraphTitle(graph.size());
    const QRectF box = graph.objectRect(title);
    EXPECT_GE(box.left(), 0.0);
    EXPECT_LE(box.right(), 1.0);
    if (c.whole) {
      EXPECT_EQ(shown, full);
      continue;
    }
    ASSERT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
    const QString kept = shown.chopped(1);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_TRUE(full.startsWith(kept)) << shown.toStdString();
    const double room = (c.width - 12.0) / c.width;  // less the title's gap at either side
    EXPECT_LE(graph.textSize(shown, graph.font(title)).width(), room);
    qsizetype next = kept.size();
    while (full[next].isSpace()) ++next;
    EXPECT_GT(graph.textSize(full.left(next + 1) + ellipsis, graph.font(title)).width(), room);
    const QImage drawn = graph.picture();
    graph.setText(title, shown);
    EXPECT_TRUE(graph.picture() == drawn);
  }
}

// The turned "% Intensity" of a graph shorter than it: cut with an ellipsis inside the graph, or left out when not
// even a letter fits, never clipped at the graph's edges where a stack of short graphs would run the pieces together.
TEST(GraphWidgetTest, AnAxisTitleLongerThanAShortGraphStaysInsideIt) {
  struct Case {
    int height;
    bool drawn;
  };
  for (const Case c : {Case{400, true}, Case{50, true}, Case{14, false}}) {
    SCOPED_TRACE(testing::Message() << c.height << " px tall");
    GraphWidget graph;
    graph.resize(300, c.height);
    graph.setBackground(kWhite);
    graph.setPlotBackground(kWhite);
    graph.setPlotArea(QRectF(0.2, 0.1, 0.6, 0.8));
    graph.updateAxis(Axis::LeftY, [](auto& s) {
      s.title = "% Intensity";
      s.titleAngle = 900;
      s.titleVisible = true;
    });
    const QImage with = graph.picture();
    graph.updateAxis(Axis::LeftY, [](auto& s) { s.titleVisible = false; });
    const QImage without = graph.picture();
    ASSERT_EQ(with.size(), without.size());
    int top = with.height(), bottom = -1;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    if (!c.drawn) {
      EXPECT_EQ(bottom, -1) << "a title drawn in a graph with no room for it";
      continue;
    }
    ASSERT_GE(bottom, 0) << "no title drawn";
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, with.height() - 1);
  }
}

// A title along its axis is centred on the plot, but a plot near the graph's edge moves it in so that it is drawn
// whole rather than cut by that edge.
TEST(GraphWidgetTest, AnAxisTitleBesideAPlotNearTheEdgeIsDrawnWhole) {
  struct Case {
    Axis axis;
    QRectF plot;
    int angle;
  } cases[] = {{Axis::X, QRectF(0.02, 0.1, 0.18, 0.6), 0}, {Axis::LeftY, QRectF(0.3, 0.02, 0.6, 0.18), 900}};
  const QString title = "Mass to charge ratio (m/z)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    GraphWidget graph;
    graph.resize(400, 400);
    graph.setBackground(kWhite);
    graph.setPlotBackground(kWhite);
    graph.setPlotArea(c.plot);
    const auto show = [&](bool visible) {
      graph.updateAxis(c.axis, [&](auto& s) {
        s.title = title;
        s.titleAngle = c.angle;
        s.titleVisible = visible;
      });
    };
    show(true);
    const QImage with = graph.picture();
    show(false);
    const QImage without = graph.picture();
    ASSERT_EQ(with.size(), without.size());
    const QRect ink = Difference(with, without);
    ASSERT_FALSE(ink.isEmpty()) << "no title drawn";
    const int first = c.axis == Axis::X ? ink.left() : ink.top(), last = c.axis == Axis::X ? ink.right() : ink.bottom();
    EXPECT_GT(first, 0) << "cut at the graph's edge";
    // Ink is a little narrower than the text's advance; a cut title lacks a letter or more.
    EXPECT_GE(last - first + 1, 0.9 * graph.textSize(title, Font()).width() * 400) << "not drawn whole";
  }
}

// Drawn onto a painter that scales (a page laid out in its own units onto a printer), text keeps its point size on
// the device: the graph title comes out as tall as on the screen while the graph doubles.
TEST(GraphWidgetTest, TextKeepsItsSizeOnAScaledPainter) {
  GraphWidget graph;
  graph.resize(300, 200);
  graph.setBackground(kWhite);
  graph.setPlotBackground(kWhite);
  const uint16_t title = graph.graphTitleObject();
  graph.setText(title, "Spectrum");
  const auto pictures = [&](double scale) {
    std::pair<QImage, QImage> both;
    for (QImage* image : {&both.first, &both.second}) {
      graph.showObject(title, image == &both.first);
      *image = QImage(graph.size() * scale, QImage::Format_ARGB32_Premultiplied);
      image->fill(Qt::transparent);
      QPainter painter(image);
      painter.scale(scale, scale);
      graph.render(painter, graph.size());
    }
    return Difference(both.first, both.second);
  };
  const QRect screen = pictures(1.0), doubled = pictures(2.0);
  ASSERT_FALSE(screen.isEmpty());
  ASSERT_FALSE(doubled.isEmpty());
  // Glyphs placed at other fractions of a pixel differ a little; twice the size is far off.
  EXPECT_NEAR(doubled.height(), screen.height(), 0.2 * screen.height());
  EXPECT_NEAR(doubled.width(), screen.width(), 0.2 * screen.width());
}

TEST(PageWidgetTest, PagesPlaceGraphsAndExportThem) {
  PageWidget page(10);
  page.resize(400, 300);
  GraphWidget* top = page.addGraph(QRectF(0, 0, 1, 0.5));
  GraphWidget* bottom = page.addGraph(QRectF(0, 0.5, 1, 0.5));
  EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 150));
  EXPECT_EQ(bottom->geometry(), QRect(0, 150, 400, 150));
  page.selectGraph(bottom);
  EXPECT_EQ(page.selectedGraph(), bottom);
  page.removeGraph(bottom);
  EXPECT_EQ(page.selectedGraph(), nullptr);  // the guarded pointer clears
  EXPECT_EQ(page.graphs().size(), 1u);

  QTemporaryDir dir;
  for (const char* name : {"page.png", "page.svg", "page.pdf"}) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(page.exportTo(path, QSize(1024, 600))) << name;
    EXPECT_GT(QFileInfo(path).size(), 100) << name;
  }
  EXPECT_FALSE(page.exportTo(dir.filePath("page.bmpx")));
  // A save replaces a file whole and keeps its permission bits; one into a missing folder fails and leaves no
  // temporary file behind.
  const QString kept = dir.filePath("kept.png");
  {
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
  EXPECT_TRUE(page.exportTo(kept, QSize(200, 100)));
  EXPECT_EQ(QImage(kept).size(), QSize(200, 100));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(page.exportTo(dir.filePath("missing/page.png")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);  // page.png/.svg/.pdf, kept.png
  // Without a name the Save As dialog asks; cancelling writes nothing.
  std::vector<korvane::ui::FileDialogRequest> asked;
  std::string answer = dir.filePath("asked.svg").toStdString();
  korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest& r) {
    asked.push_back(r);
    return answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer};
  });
  EXPECT_TRUE(page.exportTo(QString()));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].open);
  EXPECT_GT(QFileInfo(dir.filePath("asked.svg")).size(), 100);
  answer.clear();
  EXPECT_FALSE(top->exportTo(QString()));
  korvane::ui::SetFileDialogScript(nullptr);
  EXPECT_TRUE(page.print(dir.filePath("printed.pdf").toStdString()));
  EXPECT_GT(QFileInfo(dir.filePath("printed.pdf")).size(), 100);
  EXPECT_TRUE(top->exportTo(dir.filePath("graph.png")));
  QImage png(dir.filePath("page.png"));
  EXPECT_EQ(png.size(), QSize(1024, 600));

  page.copyToClipboard();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("image/png"));
  EXPECT_TRUE(mime->hasFormat("image/svg+xml"));

  // Drawing the page onto a painter of another width, as printing does.
  QImage wide(1024, 768, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&wide);
  page.render(painter, wide.size());
  painter.end();
  EXPECT_EQ(wide.pixel(1000, 700), Palette::rgb(15));
}

}  // namespace
}  // namespace chart
