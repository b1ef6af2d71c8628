// The data plot's computations without a window: ticks, label decimals and texts, the world/pixel transforms,
// the nearest-point search and the placement of value labels. Text extents come through TextMeasure, so the
// placement is the same whatever fonts a machine has.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::ui {

struct TextExtent {
  int width = 0;
  int height = 0;
};

// Text extents in pixels of a face at a point size on a device of the given dots per inch.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual TextExtent Measure(std::string_view text, std::string_view face, int points, bool bold, int dpi) const = 0;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

struct Range {
  double min = 0, max = 0;
  double span() const { return max - min; }
  // A span the transforms can divide by: finite and positive.
  bool usable() const;
};

struct Ticks {
  double increment = 0;
  int16_t minorCount = 0;
  double first = 0;
  int count = 0;  // 0: the axis gets no ticks
};

// The tick spacing of a display range a .. b. Negative decimals are replaced by computed ones (written back).
// Only a finite positive tenth of the span and a representable power of ten give ticks; an increment that
// rounds to 0 at three decimals keeps its unrounded value.
Ticks ComputeTicks(double a, double b, int16_t& decimals);

// The decimals in use for tick and value labels: raised to at least 1 - n for an increment 10^n below 1.
int LabelDecimals(int decimals, double increment);
// "%d" of the truncated value below 1 decimal, else "%*.*f" with width max(0, trunc(log10(value))).
std::string TickLabel(double value, int decimals);
// "%.*f".
std::string FixedText(double value, int decimals);

// Rounds half up to an int, keeping far-off values at a bound (no pixel is that far away).
inline int RoundPixel(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::floor(std::clamp(v, -1.0e8, 1.0e8) + 0.5));
}

struct PixelPoint {
  int x = 0, y = 0;
  bool inside = false;
};
struct WorldPoint {
  double x = 0, y = 0;
  bool inside = false;
};

// world: the ranges the data are mapped with; unusable spans give plot left and bottom, outside.
PixelPoint WorldToPixel(const PixelRect& plot, const Range& x, const Range& y, double wx, double wy);
// display: the axes' ranges; unusable spans give the minimum.
WorldPoint PixelToWorld(const PixelRect& plot, const Range& x, const Range& y, int px, int py);

// Nearest visible point (first .. end - 1) to pixel column px; index -1 when none. distance is written only for
// a column within the plot.
struct Nearest {
  int32_t index = -1;
  int32_t distance = -1;
};
Nearest FindNearestPointX(const PixelRect& plot, const Range& x, const Range& y, const double* xs, const float* ys,
                          int32_t first, int32_t end, int px);

// The first largest and the first smallest of n > 0 values (either out pointer may be null); false when one is
// NaN, and then neither is written.
bool ColumnExtremes(const float* v, int32_t n, int32_t* maxAt, int32_t* minAt);

// The end of the run of indices from i (below end) whose key equals key(i), for keys that never fall along the
// indices. Probes gallop from i + hint - 1, where the run is expected to end (the last run's length is a good
// hint), toward its boundary, then bisect: a few probes near the boundary, not a search of the whole range.
template <class Key>
int32_t RunEnd(int32_t i, int32_t end, int32_t hint, const Key& key) {
  const auto k = key(i);
  int64_t inside = i, outside = end;
  const int64_t guess = std::min<int64_t>(int64_t{i} + std::max(hint, 1) - 1, int64_t{end} - 1);
  if (key(static_cast<int32_t>(guess)) == k) {
    inside = guess;
    for (int64_t step = 1;; step *= 2) {
      if (inside + step >= end) break;
      if (!(key(static_cast<int32_t>(inside + step)) == k)) {
        outside = inside + step;
        break;
      }
      inside += step;
    }
  } else {
    outside = guess;
    for (int64_t step = 1;; step *= 2) {
      if (outside - step <= i) break;
      if (key(static_cast<int32_t>(outside - step)) == k) {
        inside = outside - step;
        break;
      }
      outside -= step;
    }
  }
  while (outside - inside > 1) {
    const int64_t mid = inside + (outside - inside) / 2;
    (key(static_cast<int32_t>(mid)) == k ? inside : outside) = mid;
  }
  return static_cast<int32_t>(inside + 1);
}

// The largest and smallest of each block of kSize values (NaN as the largest where the block holds a NaN), so
// that a long column's extremes need only its partial blocks read.
struct BlockExtremes {
  static constexpr int32_t kSize = 64;
  std::vector<float> high, low;
  static BlockExtremes Of(const float* v, size_t n);
};
// ColumnExtremes of v[begin, end) with positions from v, the blocks of all of v helping.
bool ColumnExtremes(const float* v, const BlockExtremes& blocks, int32_t begin, int32_t end, int32_t* maxAt,
                    int32_t* minAt);
// The largest and smallest of v[begin, end) alone, the same way; false when one is NaN.
bool ColumnRange(const float* v, const BlockExtremes& blocks, int32_t begin, int32_t end, float& high, float& low);

// The smallest and largest of x values and whether they are all finite and never falling.
struct XSummary {
  double min = 0, max = 0;
  bool ascending = true;
};
// min and max start at DBL_MAX and -DBL_MAX and pass over NaNs; of equal extremes the first counts (-0 and 0).
// With copy, the values are also written there in the same pass.
XSummary SummarizeX(const double* x, size_t n, double* copy = nullptr);

struct ValueRange {
  float min = 0, max = 0;
};
// Values to floats, beyond float's range an infinity; with their extremes as ValuesRange gives them and, with
// blocks, the floats' BlockExtremes from the same pass.
ValueRange ConvertValues(const double* in, size_t n, float* out, BlockExtremes* blocks = nullptr);
// min and max start at FLT_MAX and -FLT_MAX and pass over NaNs; of equal extremes the first counts.
ValueRange ValuesRange(const float* v, size_t n);

struct Annotation {
  std::string text;
  int left = 0, top = 0;
  int width = 0;  // as measured for the placement
};

struct AnnotationInput {
  PixelRect plot;
  Range x, y;  // world ranges
  const double* xs = nullptr;
  const float* ys = nullptr;
  const BlockExtremes* blocks = nullptr;  // of ys, when kept
  int32_t first = 0, end = 0;
  bool ascending = false;  // xs finite and never falling: a pixel column's points are found by bisection
  int decimals = 2;        // of the labels as placed (label decimals already applied for columns)
  int labelHeight = 0;     // h
  int firstBandLeft = 0;   // K of the top band (dot placement)
  // Width of a label text in the annotation font.
  std::function<int(std::string_view)> width;
};

// Dot style: labels in horizontal bands, left of their points.
std::vector<Annotation> PlaceDotAnnotations(const AnnotationInput& in);
// Stick and Continuous styles: one label per pixel column, tallest first, without overlaps.
std::vector<Annotation> PlaceColumnAnnotations(const AnnotationInput& in, bool continuous);

}  // namespace zt::ui
