#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/chart/DataSet.h"
#include "platform/chart/PlotRenderer.h"

namespace chart {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
  std::vector<double> x, y;
};

// Peaks on noise, the shape of a profile spectrum.
Series profile(size_t n, double x0, double x1, unsigned seed = 7) {
  Series s;
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 3.0);
  s.x.resize(n);
  s.y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double x = x0 + (x1 - x0) * double(i) / double(n > 1 ? n - 1 : 1);
    double y = 20.0 + noise(random);
    for (const double centre : {0.2, 0.35, 0.5, 0.8})
      y += 800.0 * centre * std::exp(-std::pow((x - (x0 + centre * (x1 - x0))) / ((x1 - x0) * 0.002), 2));
    s.x[i] = x;
    s.y[i] = y;
  }
  return s;
}

QImage paint(const Series& s, const PlotGeometry& g, const PlotStyle& style, bool envelope) {
  QImage image(420, 220, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  DataSet data(s.x.data(), s.y.data(), s.x.size());
  if (envelope) {
    PlotRenderer::draw(p, data, g, style);
  } else {
    PlotRenderer::drawEveryPoint(p, data, g, style);
  }
  return image;
}

long differingPixels(const QImage& a, const QImage& b) {
  long count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        if (getenv("CHART_DEBUG")) printf("diff at %d,%d: %08x vs %08x\n", x, y, a.pixel(x, y), b.pixel(x, y));
        ++count;
      }
  return count;
}

long inkedPixels(const QImage& a) {
  long count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != qRgb(255, 255, 255);
  return count;
}

struct EnvelopeCase {
  const char* name;
  Series series;
  double xMin, xMax, yMin, yMax;
};

std::vector<EnvelopeCase> envelopeCases() {
  std::vector<EnvelopeCase> cases;
  cases.push_back({"million points", profile(1000000, 100.0, 4000.0), 100.0, 4000.0, 0.0, 700.0});
  cases.push_back({"zoomed in", profile(1000000, 100.0, 4000.0), 1000.0, 1100.0, 0.0, 700.0});
  cases.push_back({"one point", {{5.0}, {3.0}}, 0.0, 10.0, 0.0, 10.0});
  cases.push_back({"two points", {{1.0, 9.0}, {1.0, 9.0}}, 0.0, 10.0, 0.0, 10.0});
  cases.push_back({"three points", {{1.0, 5.0, 9.0}, {1.0, 9.0, 2.0}}, 0.0, 10.0, 0.0, 10.0});
  Series column;
  for (int i = 0; i < 5000; ++i) {
    column.x.push_back(5.0 + i * 1e-9);
    column.y.push_back(std::sin(i * 0.37) * 4 + 5);
  }
  cases.push_back({"one column", column, 0.0, 10.0, 0.0, 10.0});
  Series gaps = profile(200000, 0.0, 100.0, 3);
  for (size_t i = 1000; i < gaps.y.size(); i += 7919) gaps.y[i] = kNaN;
  for (size_t i = 50000; i < 50100; ++i) gaps.y[i] = std::numeric_limits<double>::infinity();
  gaps.x[120000] = kNaN;
  cases.push_back({"NaN gaps", gaps, 0.0, 100.0, 0.0, 400.0});
  Series descending = profile(300000, 0.0, 100.0, 5);
  std::reverse(descending.x.begin(), descending.x.end());
  cases.push_back({"descending x", descending, 10.0, 90.0, 0.0, 400.0});
  Series unsorted = profile(20000, 0.0, 100.0, 9);
  std::shuffle(unsorted.x.begin(), unsorted.x.end(), std::mt19937(1));
  cases.push_back({"unsorted x", unsorted, 0.0, 100.0, 0.0, 400.0});
  cases.push_back({"flat trace", {{0.0, 3.0, 6.0, 10.0}, {2.0, 2.0, 2.0, 2.0}}, 0.0, 10.0, 0.0, 10.0});
  cases.push_back({"far outside", {{-1e300, 5.0, 1e300}, {1e300, 5.0, -1e300}}, 0.0, 10.0, 0.0, 10.0});
  return cases;
}

TEST(PlotRendererTest, EnvelopeDrawsWhatEveryPointDraws) {
  const PlotGeometry base{QRect(10, 10, 400, 200)};
  for (const EnvelopeCase& c : envelopeCases()) {
    PlotGeometry g = base;
    g.xMin = c.xMin, g.xMax = c.xMax, g.yMin = c.yMin, g.yMax = c.yMax;
    for (const PlotType type : {PlotType::Lines, PlotType::Steps, PlotType::Points, PlotType::Bars}) {
      for (const double barWidth : {0.0, (c.xMax - c.xMin) / 50.0}) {
        if (type != PlotType::Bars && barWidth != 0.0) continue;
        PlotStyle style;
        style.type = type;
        style.line = QColor(0, 0, 255);
        style.fill = QColor(200, 0, 0);
        style.barWidth = barWidth;
        style.baseline = (c.yMin + c.yMax) / 4;
        const QImage reference = paint(c.series, g, style, false);
        const QImage envelope = paint(c.series, g, style, true);
        EXPECT_EQ(differingPixels(reference, envelope), 0)
            << c.name << ", type " << int(type) << ", bar width " << barWidth;
        if (std::string(c.name) == "million points") {
          EXPECT_GT(inkedPixels(envelope), 500) << int(type);
        }
      }
    }
  }
}

// Segments towards points far beyond the picture: the renderer must draw the exact line through the area. The
// reference is painted here from that line (its device points in double, cut where it leaves a box a few pixels
// round the area), sharing nothing with the renderer's rounding or clipping.
TEST(PlotRendererTest, SegmentsTowardsFarPointsKeepTheirDirection) {
  // One data unit per pixel: device x = x, device y = 400 - y; the area spans 0 .. 400 both ways. Slopes of
  // 1/5, 1/3 and 1 keep every pixel column away from a rounding tie.
  const PlotGeometry g{QRect(0, 0, 401, 401), 0.0, 400.0, 0.0, 400.0};
  const auto device = [](double x, double y) { return QPointF(x, 400.0 - y); };
  // The part of p -> q inside [-8, 408]^2, by the parametric form of the exact line.
  const auto cut = [](QPointF p, QPointF q) {
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {q.x() - p.x(), q.y() - p.y()}, o[2] = {p.x(), p.y()};
    for (int axis = 0; axis < 2; ++axis) {
      if (d[axis] == 0.0) continue;
      double a = (-8.0 - o[axis]) / d[axis], b = (408.0 - o[axis]) / d[axis];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    }
    return QLineF(p + t0 * (q - p), p + t1 * (q - p));
  };
  struct Case {
    const char* name;
    std::vector<double> x, y;
  } cases[] = {
      // From (100, 300) it should leave through the right edge at row 360; held x and y apart, the far end
      // turns it down the diagonal and out through the bottom.
      {"leaving to the right", {100.0, 100.0 + 4e9}, {100.0, 100.0 - 0.8e9}},
      {"coming from the left", {100.0 - 3e9, 100.0}, {100.0 + 1e9, 100.0}},
      // Both ends far: the diagonal 100 pixels below the one through the corner, which holding x and y apart
      // would draw.
      {"passing through, both ends far", {-2e9, 2e9}, {300.0 + 2e9, 300.0 - 2e9}},
      {"far point between two near ones", {50.0, 3e9, 350.0}, {50.0, 1e9, 50.0}},
  };
  for (const Case& c : cases) {
    QImage reference(420, 420, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    {
      QPainter p(&reference);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setClipRect(g.area);
      p.setPen(QPen(Qt::black, 0));
      for (size_t i = 1; i < c.x.size(); ++i) p.drawLine(cut(device(c.x[i - 1], c.y[i - 1]), device(c.x[i], c.y[i])));
    }
    for (const bool envelope : {true, false}) {
      QImage picture(420, 420, QImage::Format_ARGB32_Premultiplied);
      picture.fill(Qt::white);
      QPainter p(&picture);
      DataSet data(c.x.data(), c.y.data(), c.x.size());
      if (envelope)
        PlotRenderer::draw(p, data, g, PlotStyle{});
      else
        PlotRenderer::drawEveryPoint(p, data, g, PlotStyle{});
      p.end();
      EXPECT_GT(inkedPixels(reference), 50) << c.name;
      EXPECT_EQ(differingPixels(reference, picture), 0) << c.name << (envelope ? ", envelope" : ", every point");
    }
  }
}

TEST(PlotRendererTest, UndrawableGeometriesDrawNothing) {
  const Series s = profile(1000, 0.0, 10.0);
  struct Case {
    const char* name;
    PlotGeometry g;
  } cases[] = {
      {"x min = max", {QRect(10, 10, 400, 200), 5.0, 5.0, 0.0, 10.0}},
      {"x reversed", {QRect(10, 10, 400, 200), 10.0, 0.0, 0.0, 10.0}},
      {"y reversed", {QRect(10, 10, 400, 200), 0.0, 10.0, 10.0, 0.0}},
      {"x NaN", {QRect(10, 10, 400, 200), kNaN, 10.0, 0.0, 10.0}},
      {"span overflows", {QRect(10, 10, 400, 200), -1e308, 1e308, 0.0, 10.0}},
      {"area collapsed", {QRect(10, 10, 0, 200), 0.0, 10.0, 0.0, 10.0}},
      {"area inverted", {QRect(QPoint(300, 200), QPoint(100, 20)), 0.0, 10.0, 0.0, 10.0}},
  };
  for (const Case& c : cases) {
    const uint64_t before = PlotRenderer::envelopeBuilds();
    EXPECT_EQ(inkedPixels(paint(s, c.g, PlotStyle{}, true)), 0) << c.name;
    EXPECT_EQ(PlotRenderer::envelopeBuilds(), before) << c.name;
  }
  // 0 to the largest double is a legal, if useless, range: the data lies in the first column.
  const PlotGeometry wide{QRect(10, 10, 400, 200), 0.0, std::numeric_limits<double>::max(), 0.0, 1000.0};
  EXPECT_GT(inkedPixels(paint(s, wide, PlotStyle{}, true)), 0);
}

// A line of a width above one is that many pixels thick, across the line and centred on it; width 1 is the
// one-pixel line. The reference is a band filled here over the area, which clips the line's ends.
TEST(PlotRendererTest, WideLinesAreAsThickAsTheirWidth) {
  const PlotGeometry g{QRect(10, 10, 400, 200), 0.0, 10.0, 0.0, 10.0};
  struct Case {
    uint16_t width;
    bool vertical;
    int from;  // first row (column) of the band, the line lying on row 110 (column 210)
  } cases[] = {{1, false, 110}, {3, false, 109}, {5, false, 108}, {3, true, 209}, {5, true, 208}};
  ASSERT_EQ(g.row(5.0), 110);
  ASSERT_EQ(g.column(5.0), 210);
  for (const Case& c : cases) {
    const Series line = c.vertical ? Series{{5.0, 5.0}, {-5.0, 15.0}} : Series{{-5.0, 15.0}, {5.0, 5.0}};
    PlotStyle style;
    style.line = QColor(0, 0, 255);
    style.width = c.width;
    QImage reference(420, 220, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    QPainter p(&reference);
    if (c.vertical) {
      p.fillRect(QRect(c.from, 10, c.width, 200), style.line);
    } else {
      p.fillRect(QRect(10, c.from, 400, c.width), style.line);
    }
    p.end();
    for (const bool envelope : {false, true})
      EXPECT_EQ(differingPixels(reference, paint(line, g, style, envelope)), 0)
          << "width " << c.width << (c.vertical ? ", vertical" : ", horizontal") << (envelope ? ", envelope" : "");
  }
}

TEST(PlotRendererTest, VisibleRangeFindsNeighboursByBisection) {
  const std::vector<double> up{1, 2, 3, 4, 5, 6}, down{6, 5, 4, 3, 2, 1}, y(6, 0.0);
  size_t first = 0, last = 0;
  PlotRenderer::visibleRange(DataSet(up.data(), y.data(), 6), 2.5, 4.0, first, last);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 5u);
  PlotRenderer::visibleRange(DataSet(down.data(), y.data(), 6), 2.5, 4.0, first, last);
  EXPECT_EQ(first, 1u);  // x = 5 .. 2
  EXPECT_EQ(last, 5u);
  PlotRenderer::visibleRange(DataSet(up.data(), y.data(), 6), 10.0, 20.0, first, last);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(last, 6u);
}

}  // namespace
}  // namespace chart
