#include "platform/chart/PlotRenderer.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <atomic>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/chart/DataSet.h"

namespace chart {
namespace {

std::atomic<uint64_t> gEnvelopeBuilds{0};

// A point in device coordinates, not rounded and not held within the snapping range.
struct DevicePoint {
  double x, y;
};

// Finite always: far beyond any picture, yet far from overflowing the clipping arithmetic.
double finiteDevice(double v) { return v > 1e300 ? 1e300 : v < -1e300 ? -1e300 : v == v ? v : 0.0; }

// PlotGeometry's column() and row() with the scales held: the same arithmetic, so the same pixels.
struct Mapper {
  explicit Mapper(const PlotGeometry& g)
      : g(g), sx(g.scaleX()), sy(-g.scaleY()), left(g.area.left()), bottom(g.area.bottom()) {}
  int column(double x) const { return PlotGeometry::snap(PlotGeometry::deviceFrom(left, x - g.xMin, sx)); }
  int row(double y) const { return PlotGeometry::snap(PlotGeometry::deviceFrom(bottom, y - g.yMin, sy)); }
  // Within the snapping range these are the values column() and row() round.
  double deviceX(double x) const { return finiteDevice(left + (x - g.xMin) * sx); }
  double deviceY(double y) const { return finiteDevice(bottom + (y - g.yMin) * sy); }
  DevicePoint device(double x, double y) const { return {deviceX(x), deviceY(y)}; }
  const PlotGeometry& g;
  double sx, sy;
  int left, bottom;
};

constexpr double kLimit = PlotGeometry::kDeviceLimit;

bool insideLimit(double v) { return v >= -kLimit && v <= kLimit; }
bool insideLimit(DevicePoint p) { return insideLimit(p.x) && insideLimit(p.y); }

// Liang-Barsky against the snapping box, parametrised from `from`: the part of from -> to inside the box as
// parameters t0 <= t1 of [0, 1]; false when the segment misses the box.
bool clipParameters(DevicePoint from, DevicePoint to, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = to.x - from.x, dy = to.y - from.y;
  const auto edge = [&](double p, double q) {  // the part where p t <= q
    if (p == 0.0) return q >= 0.0;
    const double r = q / p;
    if (p < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return edge(-dx, from.x + kLimit) && edge(dx, kLimit - from.x) && edge(-dy, from.y + kLimit) &&
         edge(dy, kLimit - from.y);
}

DevicePoint along(DevicePoint from, DevicePoint to, double t) {
  return {std::clamp(from.x + t * (to.x - from.x), -kLimit, kLimit),
          std::clamp(from.y + t * (to.y - from.y), -kLimit, kLimit)};
}

// Clips a -> b to the snapping box in double. The ends are computed from an end inside the box where there is
// one, so a segment from a visible point towards one 10^300 pixels away keeps its direction to the last bit
// that matters.
bool clipToLimit(DevicePoint& a, DevicePoint& b) {
  double t0 = 0.0, t1 = 1.0;
  if (!insideLimit(a) && insideLimit(b)) {
    if (!clipParameters(b, a, t0, t1)) return false;
    a = along(b, a, t1);
    return true;
  }
  if (!clipParameters(a, b, t0, t1)) return false;
  const DevicePoint from = a;
  if (t0 > 0.0) a = along(from, b, t0);
  if (t1 < 1.0) b = along(from, b, t1);
  return true;
}

// Turns a polyline in device coordinates into the pixels of its segments, each clipped in double to the snapping
// box before rounding; rounding each point on its own (or holding x and y within the box separately) would bend
// a segment whose far end lies beyond it. A segment that leaves the box and one that comes back are separate
// runs, joined outside the box by nothing. Sink: add(column, row, sequence) and gap().
template <class Sink>
class ClippedLine {
 public:
  explicit ClippedLine(Sink& sink) : sink_(sink) {}

  bool previousInside() const { return !have_ || insideLimit(previous_); }
  // The next point; `order` grows by at least 2 from point to point (the sink orders a column's points by it).
  void point(DevicePoint p, size_t order) {
    if (!have_) {
      have_ = true;
      previous_ = p;
      if (insideLimit(p)) put(p, order + 1);
      return;
    }
    DevicePoint a = previous_, b = p;
    const bool fromInside = insideLimit(previous_);
    previous_ = p;
    if (fromInside && insideLimit(p)) {
      put(p, order + 1);
      return;
    }
    if (!clipToLimit(a, b)) return;
    if (!fromInside) {
      sink_.gap();
      put(a, order);
    }
    put(b, order + 1);
  }
  // Points the caller passed to the sink itself, all inside the box; the last one continues the line.
  void passed(DevicePoint last) {
    have_ = true;
    previous_ = last;
  }
  void gap() {
    sink_.gap();
    have_ = false;
  }

 private:
  void put(DevicePoint p, size_t order) { sink_.add(PlotGeometry::snap(p.x), PlotGeometry::snap(p.y), order); }

  Sink& sink_;
  bool have_ = false;
  DevicePoint previous_{0.0, 0.0};
};

bool finitePoint(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

QPen plotPen(const PlotStyle& style) {
  QPen pen(style.line);
  pen.setWidth(style.width <= 1 ? 0 : style.width);  // width 1 is the cosmetic one-pixel pen
  pen.setStyle(penStyle(style.lineStyle));
  return pen;
}

void prepare(QPainter& painter, const PlotGeometry& g) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipRect(g.area);
}

// Draws a run of connected points as separate segments, each with both end pixels. A polyline would drop the
// first pixel of some segments depending on the turn before them, so its picture would depend on points that
// the per-column reduction leaves out; with whole segments it does not.
void drawRun(QPainter& painter, const std::vector<QPoint>& run, std::vector<QLine>& lines) {
  if (run.size() == 1) {
    painter.drawPoint(run.front());
    return;
  }
  lines.clear();
  for (size_t i = 1; i < run.size(); ++i) lines.emplace_back(run[i - 1], run[i]);
  if (!lines.empty()) painter.drawLines(lines.data(), int(lines.size()));
}

// Collects a polyline split into runs at gaps; each pixel column of a run keeps first, extremes and last.
class LineReducer {
 public:
  explicit LineReducer(QPainter& painter) : painter_(painter) {}
  ~LineReducer() { gap(); }

  void add(int column, int row, size_t sequence) {
    if (open_ && column == column_) {
      if (row < minRow_) {
        minRow_ = row;
        minSeq_ = sequence;
      }
      if (row > maxRow_) {
        maxRow_ = row;
        maxSeq_ = sequence;
      }
      lastRow_ = row;
      return;
    }
    flush();
    open_ = true;
    column_ = column;
    firstRow_ = minRow_ = maxRow_ = lastRow_ = row;
    minSeq_ = maxSeq_ = sequence;
  }

  void gap() {
    flush();
    drawRun(painter_, run_, lines_);
    run_.clear();
  }

 private:
  void push(int row) {
    if (!run_.empty() && run_.back() == QPoint(column_, row)) return;
    run_.emplace_back(column_, row);
  }
  void flush() {
    if (!open_) return;
    open_ = false;
    push(firstRow_);
    if (minSeq_ < maxSeq_) {
      push(minRow_);
      push(maxRow_);
    } else {
      push(maxRow_);
      push(minRow_);
    }
    push(lastRow_);
  }

  QPainter& painter_;
  std::vector<QPoint> run_;
  bool open_ = false;
  std::vector<QLine> lines_;
  int column_ = 0, firstRow_ = 0, minRow_ = 0, maxRow_ = 0, lastRow_ = 0;
  size_t minSeq_ = 0, maxSeq_ = 0;
};

// The reference's sink: every point of a run, each segment drawn whole.
class RunCollector {
 public:
  explicit RunCollector(QPainter& painter) : painter_(painter) {}
  ~RunCollector() { gap(); }
  void add(int column, int row, size_t) { run_.emplace_back(column, row); }
  void gap() {
    if (!run_.empty()) drawRun(painter_, run_, lines_);
    run_.clear();
  }

 private:
  QPainter& painter_;
  std::vector<QPoint> run_;
  std::vector<QLine> lines_;
};

// Visits the points that can ink the plot area: those within the x range widened by what rounding, the pen and
// a bar's half width reach, and one neighbour on each side for the line leaving the area.
void visibleSpan(const DataSet& data, const PlotGeometry& g, const PlotStyle& style, size_t& first, size_t& last) {
  const double pixel = (g.xMax - g.xMin) / std::max(1, g.area.right() - g.area.left());
  double reach = pixel * (1.0 + std::max<int>(style.width, 1));
  if (style.type == PlotType::Bars && std::isfinite(style.barWidth)) reach += std::abs(style.barWidth) / 2.0;
  PlotRenderer::visibleRange(data, g.xMin - reach, g.xMax + reach, first, last);
}

template <typename Visit>
void forEachVisible(const DataSet& data, const PlotGeometry& g, const PlotStyle& style, Visit visit) {
  size_t first = 0, last = 0;
  visibleSpan(data, g, style, first, last);
  const double* x = data.x();
  const double* y = data.y();
  for (size_t i = first; i < last; ++i) visit(i, x[i], y[i]);
}

struct Extremes {
  double low, high;
  size_t lowAt, highAt;  // first occurrences
  bool finite;
};

size_t findFirst(const double* y, size_t n, double value) {
  size_t k = 0;
#ifdef __SSE2__
  const __m128d target = _mm_set1_pd(value);
  for (; k + 4 <= n; k += 4) {
    const int mask = _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(y + k), target)) |
                     (_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(y + k + 2), target)) << 2);
    if (mask) return k + size_t(__builtin_ctz(unsigned(mask)));
  }
#endif
  while (k < n && y[k] != value) ++k;
  return k;
}

// Values first, four lanes at a time, positions after.
Extremes extremes(const double* y, size_t n) {
  double low = y[0], high = y[0];
  bool nan = false;
  size_t k = 0;
#ifdef __SSE2__
  __m128d low0 = _mm_set1_pd(y[0]), low1 = low0, high0 = low0, high1 = low0, bad = _mm_setzero_pd();
  for (; k + 4 <= n; k += 4) {
    const __m128d a = _mm_loadu_pd(y + k), b = _mm_loadu_pd(y + k + 2);
    bad = _mm_or_pd(bad, _mm_or_pd(_mm_cmpunord_pd(a, a), _mm_cmpunord_pd(b, b)));
    low0 = _mm_min_pd(low0, a);
    low1 = _mm_min_pd(low1, b);
    high0 = _mm_max_pd(high0, a);
    high1 = _mm_max_pd(high1, b);
  }
  double lanes[2];
  _mm_storeu_pd(lanes, _mm_min_pd(low0, low1));
  low = std::min(lanes[0], lanes[1]);
  _mm_storeu_pd(lanes, _mm_max_pd(high0, high1));
  high = std::max(lanes[0], lanes[1]);
  nan = _mm_movemask_pd(bad) != 0;
#endif
  for (; k < n; ++k) {
    const double v = y[k];
    nan |= v != v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  Extremes e{low, high, 0, 0, !nan && std::isfinite(low) && std::isfinite(high)};
  if (!e.finite) return e;
  e.lowAt = findFirst(y, n, low);
  e.highAt = findFirst(y, n, high);
  return e;
}

// Sorted x: the points of one pixel column are a block found by galloping over the column numbers, and a block
// of finite values is reduced by one scan of its y values. Blocks with gaps go point by point.
void drawSortedLinesEnvelope(QPainter& painter, const DataSet& data, const PlotGeometry& g, const PlotStyle& style) {
  LineReducer reducer(painter);
  ClippedLine<LineReducer> line(reducer);
  const Mapper m(g);
  const double* x = data.x();
  const double* y = data.y();
  size_t first = 0, last = 0;
  visibleSpan(data, g, style, first, last);
  size_t i = first;
  while (i < last) {
    if (!std::isfinite(x[i])) {
      line.gap();
      ++i;
      continue;
    }
    const int column = m.column(x[i]);
    // Gallop, then bisect, to the first point of another column (column numbers are monotonic in the index).
    size_t inside = i, step = 1;
    while (inside + step < last && std::isfinite(x[inside + step]) && m.column(x[inside + step]) == column) {
      inside += step;
      step *= 2;
    }
    size_t outside = std::min(inside + step, last);
    while (outside - inside > 1) {
      const size_t mid = inside + (outside - inside) / 2;
      if (std::isfinite(x[mid]) && m.column(x[mid]) == column) {
        inside = mid;
      } else {
        outside = mid;
      }
    }
    const size_t end = inside + 1;
    const Extremes e = extremes(y + i, end - i);
    const double low = e.low, high = e.high;
    const size_t lowAt = i + e.lowAt, highAt = i + e.highAt;
    // A block wholly inside the snapping box, reached from inside it, goes by its extremes; others point by point.
    const bool boxed = e.finite && line.previousInside() && insideLimit(m.deviceX(x[i])) &&
                       insideLimit(m.deviceX(x[end - 1])) && insideLimit(m.deviceY(low)) &&
                       insideLimit(m.deviceY(high));
    if (boxed) {
      reducer.add(column, m.row(y[i]), 2 * i + 1);
      if (lowAt < highAt) {
        reducer.add(column, m.row(low), 2 * lowAt + 1);
        reducer.add(column, m.row(high), 2 * highAt + 1);
      } else {
        reducer.add(column, m.row(high), 2 * highAt + 1);
        reducer.add(column, m.row(low), 2 * lowAt + 1);
      }
      reducer.add(column, m.row(y[end - 1]), 2 * (end - 1) + 1);
      line.passed(m.device(x[end - 1], y[end - 1]));
    } else {
      for (size_t k = i; k < end; ++k) {
        if (std::isfinite(y[k])) {
          line.point(m.device(x[k], y[k]), 2 * k);
        } else {
          line.gap();
        }
      }
    }
    i = end;
  }
}

void drawLinesEnvelope(QPainter& painter, const DataSet& data, const PlotGeometry& g, const PlotStyle& style) {
  const bool steps = style.type == PlotType::Steps;
  if (!steps && data.order() != DataSet::Order::Unsorted) {
    drawSortedLinesEnvelope(painter, data, g, style);
    return;
  }
  LineReducer reducer(painter);
  ClippedLine<LineReducer> line(reducer);
  bool havePrevious = false;
  double previousY = 0.0;
  const Mapper m(g);
  forEachVisible(data, g, style, [&](size_t i, double x, double y) {
    if (!finitePoint(x, y)) {
      line.gap();
      havePrevious = false;
      return;
    }
    const DevicePoint p = m.device(x, y);
    if (steps && havePrevious) line.point({p.x, previousY}, 4 * i);
    line.point(p, 4 * i + 2);
    havePrevious = true;
    previousY = p.y;
  });
}

void drawPointsEnvelope(QPainter& painter, const DataSet& data, const PlotGeometry& g, const PlotStyle& style) {
  const int reach = std::max<int>(style.width, 1);
  const int top = g.area.top() - reach;
  const int height = g.area.height() + 2 * reach;
  std::vector<uint32_t> stamp(size_t(std::max(height, 0)), 0);
  uint32_t currentStamp = 0;
  int currentColumn = 0;
  std::vector<QPoint> marks;
  const Mapper m(g);
  forEachVisible(data, g, style, [&](size_t, double x, double y) {
    if (!finitePoint(x, y)) return;
    const int column = m.column(x);
    const int row = m.row(y);
    const int slot = row - top;
    if (slot < 0 || slot >= height || column < g.area.left() - reach || column > g.area.right() + reach) return;
    if (currentStamp == 0 || column != currentColumn) {
      ++currentStamp;
      currentColumn = column;
    }
    if (stamp[size_t(slot)] == currentStamp) return;
    stamp[size_t(slot)] = currentStamp;
    marks.emplace_back(column, row);
  });
  if (!marks.empty()) painter.drawPoints(marks.data(), int(marks.size()));
}

struct BarSpan {
  int left, right, top, bottom;
};

bool barSpan(const PlotGeometry& g, const PlotStyle& style, double x, double y, BarSpan& span) {
  if (!finitePoint(x, y)) return false;
  const double half = std::isfinite(style.barWidth) ? std::abs(style.barWidth) / 2.0 : 0.0;
  span.left = std::max(g.column(x - half), g.area.left());
  span.right = std::min(g.column(x + half), g.area.right());
  if (span.left > span.right) return false;
  const int row = g.row(y);
  const int base =
      std::clamp(g.row(std::isfinite(style.baseline) ? style.baseline : g.yMin), g.area.top() - 1, g.area.bottom() + 1);
  span.top = std::max(std::min(row, base), g.area.top());
  span.bottom = std::min(std::max(row, base), g.area.bottom());
  return span.top <= span.bottom;
}

void drawBarsEnvelope(QPainter& painter, const DataSet& data, const PlotGeometry& g, const PlotStyle& style) {
  const int left = g.area.left();
  const size_t width = size_t(g.area.width());
  std::vector<int> top(width, INT32_MAX), bottom(width, INT32_MIN);
  forEachVisible(data, g, style, [&](size_t, double x, double y) {
    BarSpan span;
    if (!barSpan(g, style, x, y, span)) return;
    for (int c = span.left; c <= span.right; ++c) {
      const size_t k = size_t(c - left);
      top[k] = std::min(top[k], span.top);
      bottom[k] = std::max(bottom[k], span.bottom);
    }
  });
  size_t k = 0;
  while (k < width) {
    if (top[k] > bottom[k]) {
      ++k;
      continue;
    }
    size_t end = k + 1;
    while (end < width && top[end] == top[k] && bottom[end] == bottom[k]) ++end;
    painter.fillRect(QRect(left + int(k), top[k], int(end - k), bottom[k] - top[k] + 1), style.fill);
    k = end;
  }
}

}  // namespace

Qt::PenStyle penStyle(uint16_t lineStyle) {
  switch (lineStyle) {
    case 1:
      return Qt::DashLine;
    case 2:
      return Qt::DotLine;
    case 3:
      return Qt::DashDotLine;
    case 4:
      return Qt::DashDotDotLine;
    default:
      return Qt::SolidLine;
  }
}

bool PlotGeometry::drawable() const {
  return std::isfinite(xMin) && std::isfinite(xMax) && std::isfinite(yMin) && std::isfinite(yMax) && xMin < xMax &&
         yMin < yMax && std::isfinite(xMax - xMin) && std::isfinite(yMax - yMin) && area.width() >= 1 &&
         area.height() >= 1;
}

double PlotGeometry::dataX(double dx) const {
  const double span = double(area.right() - area.left());
  return span > 0 ? xMin + (dx - area.left()) / span * (xMax - xMin) : xMin;
}

double PlotGeometry::dataY(double dy) const {
  const double span = double(area.bottom() - area.top());
  return span > 0 ? yMin + (area.bottom() - dy) / span * (yMax - yMin) : yMin;
}

uint64_t PlotRenderer::envelopeBuilds() { return gEnvelopeBuilds.load(); }

void PlotRenderer::visibleRange(const DataSet& data, double xMin, double xMax, size_t& first, size_t& last) {
  const size_t n = data.size();
  first = 0;
  last = n;
  if (n == 0) return;
  const double* x = data.x();
  switch (data.order()) {
    case DataSet::Order::Ascending: {
      const size_t lo = size_t(std::lower_bound(x, x + n, xMin) - x);
      const size_t hi = size_t(std::upper_bound(x, x + n, xMax) - x);
      first = lo > 0 ? lo - 1 : 0;
      last = std::min(n, hi + 1);
      break;
    }
    case DataSet::Order::Descending: {
      const auto greater = [](double a, double b) { return a > b; };
      const size_t lo = size_t(std::lower_bound(x, x + n, xMax, greater) - x);
      const size_t hi = size_t(std::upper_bound(x, x + n, xMin, greater) - x);
      first = lo > 0 ? lo - 1 : 0;
      last = std::min(n, hi + 1);
      break;
    }
    case DataSet::Order::Unsorted:
      break;
  }
  if (first > last) first = last;
}

void PlotRenderer::draw(QPainter& painter, const DataSet& data, const PlotGeometry& g, const PlotStyle& style) {
  if (!g.drawable() || data.size() == 0) return;
  gEnvelopeBuilds.fetch_add(1, std::memory_order_relaxed);
  painter.save();
  prepare(painter, g);
  painter.setPen(plotPen(style));
  switch (style.type) {
    case PlotType::Bars:
      drawBarsEnvelope(painter, data, g, style);
      break;
    case PlotType::Points:
      drawPointsEnvelope(painter, data, g, style);
      break;
    case PlotType::Steps:
      drawLinesEnvelope(painter, data, g, style);
      break;
    case PlotType::Lines:
    default:
      drawLinesEnvelope(painter, data, g, style);
      break;
  }
  painter.restore();
}

void PlotRenderer::drawEveryPoint(QPainter& painter, const DataSet& data, const PlotGeometry& g,
                                  const PlotStyle& style) {
  if (!g.drawable() || data.size() == 0) return;
  painter.save();
  prepare(painter, g);
  painter.setPen(plotPen(style));
  const double* x = data.x();
  const double* y = data.y();
  const size_t n = data.size();
  if (style.type == PlotType::Bars) {
    for (size_t i = 0; i < n; ++i) {
      BarSpan span;
      if (barSpan(g, style, x[i], y[i], span))
        painter.fillRect(QRect(span.left, span.top, span.right - span.left + 1, span.bottom - span.top + 1),
                         style.fill);
    }
  } else if (style.type == PlotType::Points) {
    for (size_t i = 0; i < n; ++i)
      if (finitePoint(x[i], y[i])) painter.drawPoint(g.column(x[i]), g.row(y[i]));
  } else {
    RunCollector run(painter);
    ClippedLine<RunCollector> line(run);
    const Mapper m(g);
    for (size_t i = 0; i < n; ++i) {
      if (!finitePoint(x[i], y[i])) {
        line.gap();
        continue;
      }
      const DevicePoint p = m.device(x[i], y[i]);
      if (style.type == PlotType::Steps && i > 0 && finitePoint(x[i - 1], y[i - 1]))
        line.point({p.x, m.deviceY(y[i - 1])}, 4 * i);
      line.point(p, 4 * i + 2);
    }
  }
  painter.restore();
}

}  // namespace chart
