#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <cmath>
#include <cstdint>
#include <vector>

class QPainter;

namespace chart {

class DataSet;

// Kit plot types: 3 lines and 6 vertical bars from the baseline are what the plot library uses; 4 steps and 5
// points complete the set.
enum class PlotType : uint16_t { Lines = 3, Steps = 4, Points = 5, Bars = 6 };

// A plot's data scale on a device rectangle (pixels, both ends inclusive). Device coordinates are rounded to
// whole pixels and held within +-2^20 so that rounding cannot overflow. Holding x and y separately bends a
// line towards a far point, so the renderer clips each segment to that box in double before rounding.
struct PlotGeometry {
  static constexpr double kDeviceLimit = 1048576.0;  // 2^20

  QRect area;
  double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;

  // False for empty, reversed or non-finite ranges and for an area that collapsed or inverted.
  bool drawable() const;
  double deviceX(double x) const { return deviceFrom(area.left(), x - xMin, scaleX()); }
  double deviceY(double y) const { return deviceFrom(area.bottom(), y - yMin, -scaleY()); }
  int column(double x) const { return snap(deviceX(x)); }
  int row(double y) const { return snap(deviceY(y)); }
  double dataX(double deviceX) const;
  double dataY(double deviceY) const;

  // The mapping in parts, so that loops over many points can hold the scales.
  double scaleX() const { return double(area.right() - area.left()) / (xMax - xMin); }
  double scaleY() const { return double(area.bottom() - area.top()) / (yMax - yMin); }
  static double deviceFrom(int origin, double offset, double scale) {
    const double v = origin + offset * scale;
    return v > kDeviceLimit ? kDeviceLimit : v < -kDeviceLimit ? -kDeviceLimit : v == v ? v : 0.0;
  }
  // Rounds half up; device values lie within +-2^20, so the shift makes truncation a floor without a libm call.
  static int snap(double device) { return int(device + (0.5 + 2097152.0)) - 2097152; }
};

struct PlotStyle {
  PlotType type = PlotType::Lines;
  QColor line = Qt::black;
  QColor fill = Qt::black;
  uint16_t lineStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  uint16_t width = 1;
  double barWidth = 0.0;  // in x units
  double baseline = 0.0;  // in y units
};

Qt::PenStyle penStyle(uint16_t lineStyle);

// Draws plots without antialiasing. draw() reduces the visible points per pixel column first: lines keep the
// first, lowest, highest and last point of each column in their order, bars the extremes above and below the
// baseline over the bars covering the column, points one mark per pixel. For solid pens the picture is the one
// drawEveryPoint() gives.
class PlotRenderer {
 public:
  static void draw(QPainter& painter, const DataSet& data, const PlotGeometry& geometry, const PlotStyle& style);
  // Reference drawing: every point, each segment whole, same pen and pixel snapping. For tests and benchmarks.
  static void drawEveryPoint(QPainter& painter, const DataSet& data, const PlotGeometry& geometry,
                             const PlotStyle& style);
  // Number of envelope reductions done in this process.
  static uint64_t envelopeBuilds();

  // The index range [first, last) that holds the visible points and one neighbour on each side.
  static void visibleRange(const DataSet& data, double xMin, double xMax, size_t& first, size_t& last);
};

}  // namespace chart
