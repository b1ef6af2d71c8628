#include "toolkit/ui/logic/PlotLogic.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace zt::ui;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlotTicksTest, SpacingCountAndMinorTicksOfRanges) {
  struct Case {
    double a, b;
    int16_t decimals;
    double increment;
    int minor;
    double first;
    int count;
    int16_t decimalsAfter;
  } cases[] = {
      {0, 100, 2, 10, 10, 0, 11, 2},         {0, 0.37, 2, 0.05, 5, 0, 8, 2},
      {1000, 2000, 2, 100, 10, 1000, 11, 2}, {0, 100, -1, 10, 10, 0, 11, 1},  // computed decimals written back
      {0, 0.0015, 3, 0.0002, 0, 0, 8, 3},  // an increment below 0.0005 keeps its unrounded value
      {-50, 50, 2, 10, 10, -50, 11, 2},      {0, 1000, 2, 100, 10, 0, 11, 2},
  };
  for (const Case& c : cases) {
    int16_t d = c.decimals;
    const Ticks t = ComputeTicks(c.a, c.b, d);
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    EXPECT_NEAR(t.increment, c.increment, 1e-12);
    EXPECT_EQ(t.minorCount, c.minor);
    EXPECT_NEAR(t.first, c.first, 1e-9);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(d, c.decimalsAfter);
  }
}

TEST(PlotTicksTest, RangesWithoutASpanOrWithTooManyDecimalsGetNoTicksAndEnd) {
  struct Case {
    double a, b;
    int16_t decimals;
    int16_t decimalsAfter;
  } cases[] = {
      {0, 0, 2, 2},       {5, 1, 2, 2},           {kNaN, 1, 2, 2}, {0, kInf, 2, 2},       {-kInf, kInf, -1, -1},
      {0, 100, 400, 400}, {0, 100, 32767, 32767}, {0, 0, -1, -1},  {-1e308, 1e308, 2, 2},
  };
  for (const Case& c : cases) {
    int16_t d = c.decimals;
    EXPECT_EQ(ComputeTicks(c.a, c.b, d).count, 0) << c.a << ".." << c.b << " " << c.decimals;
    EXPECT_EQ(d, c.decimalsAfter);
  }
}

TEST(PlotLabelsTest, DecimalsAndTexts) {
  EXPECT_EQ(LabelDecimals(0, 0.05), 2);
  EXPECT_EQ(LabelDecimals(3, 0.05), 3);
  EXPECT_EQ(LabelDecimals(0, 10), 0);
  EXPECT_EQ(LabelDecimals(0, 0.0002), 4);
  // Only a finite positive increment raises the decimals.
  for (double bad : {0.0, -1.0, kNaN, kInf}) EXPECT_EQ(LabelDecimals(1, bad), 1) << bad;

  EXPECT_EQ(TickLabel(12.7, 0), "12");
  EXPECT_EQ(TickLabel(-3.9, 0), "-3");
  EXPECT_EQ(TickLabel(0.05, 2), "0.05");
  EXPECT_EQ(TickLabel(100, 2), "100.00");
  EXPECT_EQ(TickLabel(-5, 1), "-5.0");
  EXPECT_EQ(TickLabel(kNaN, 0), "0");
  EXPECT_EQ(TickLabel(1e300, 0), "9200000000000000000");
  EXPECT_EQ(FixedText(1234.5678, 2), "1234.57");
}

TEST(PlotTransformTest, WorldAndPixelClampAtThePlotAndUnusableSpansGiveTheCorners) {
  const PixelRect plot{10, 20, 110, 220};
  const Range x{0, 100}, y{0, 200};
  struct Case {
    double wx, wy;
    int px, py;
    bool inside;
  } cases[] = {
      {0, 0, 10, 220, true},       {100, 200, 110, 20, true}, {50, 100, 60, 120, true}, {-1, 100, 10, 120, false},
      {101, 100, 110, 120, false}, {50, 201, 60, 20, false},  {50, -5, 60, 220, false}, {kNaN, 100, 10, 120, false},
  };
  for (const Case& c : cases) {
    const PixelPoint p = WorldToPixel(plot, x, y, c.wx, c.wy);
    EXPECT_EQ(p.x, c.px) << c.wx << "," << c.wy;
    EXPECT_EQ(p.y, c.py) << c.wx << "," << c.wy;
    EXPECT_EQ(p.inside, c.inside) << c.wx << "," << c.wy;
  }
  for (const Range bad : {Range{5, 5}, Range{10, 0}, Range{0, kInf}, Range{kNaN, 1}}) {
    const PixelPoint p = WorldToPixel(plot, bad, y, 3, 3);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 220);
    EXPECT_FALSE(p.inside);
    const WorldPoint w = PixelToWorld(plot, bad, y, 50, 100);
    EXPECT_TRUE(w.x == bad.min || (std::isnan(w.x) && std::isnan(bad.min)));
  }

  WorldPoint w = PixelToWorld(plot, x, y, 60, 120);
  EXPECT_TRUE(w.inside);
  EXPECT_DOUBLE_EQ(w.x, 50);
  EXPECT_DOUBLE_EQ(w.y, 100);
  w = PixelToWorld(plot, x, y, 5, 10);
  EXPECT_FALSE(w.inside);
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 200);
  w = PixelToWorld(plot, x, y, 200, 300);
  EXPECT_EQ(w.x, 100);
  EXPECT_EQ(w.y, 0);
}

TEST(PlotNearestTest, NearestPointByPixelColumn) {
  const PixelRect plot{0, 0, 100, 100};
  const Range x{0, 100}, y{0, 100};
  const double xs[] = {10, 20, 30, 31, 60};
  const float ys[] = {5, 5, 5, 5, 5};
  struct Case {
    int px;
    int32_t first, end;
    int32_t index, distance;
  } cases[] = {
      {0, 0, 5, 0, 10},                         // left of the first point
      {90, 0, 5, 4, 30},                        // right of the last
      {20, 0, 5, 1, 0},                         // exactly on a point
      {24, 0, 5, 1, 4},                         // nearer to the left neighbour
      {27, 0, 5, 2, 3},                         // nearer to the right one
      {45, 0, 5, 3, 14},                        // equal distances keep the probed point
      {-1, 0, 5, -1, -1},                       // left of the plot
      {101, 0, 5, -1, -1}, {50, 3, 3, -1, -1},  // an empty visible range
      {50, 4, 2, -1, -1},                       // a reversed one
  };
  for (const Case& c : cases) {
    const Nearest n = FindNearestPointX(plot, x, y, xs, ys, c.first, c.end, c.px);
    EXPECT_EQ(n.index, c.index) << c.px;
    if (c.index >= 0) {
      EXPECT_EQ(n.distance, c.distance) << c.px;
    }
  }
}

// Every character is 6 pixels wide; labels are 10 high.
int Width(std::string_view text) { return static_cast<int>(text.size()) * 6; }

AnnotationInput Input(const double* xs, const float* ys, int32_t n) {
  AnnotationInput in;
  in.plot = PixelRect{0, 0, 1000, 400};
  in.x = Range{0, 1000};
  in.y = Range{0, 100};
  in.xs = xs;
  in.ys = ys;
  in.first = 0;
  in.end = n;
  in.decimals = 2;
  in.labelHeight = 10;
  in.width = Width;
  return in;
}

TEST(PlotAnnotationTest, StickPeaksCloserThanALabelShiftTheLowerOneOrDropIt) {
  // Labels "500.00" are 36 pixels wide: the taller peak keeps a centred label, the lower one 20 pixels to its
  // right overlaps it by 16 (less than half) and moves right by the overlap plus 5.
  const double xs[] = {500, 520};
  const float ys[] = {75, 74};
  const auto labels = PlaceColumnAnnotations(Input(xs, ys, 2), false);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "500.00");
  EXPECT_EQ(labels[0].left, 500 - 18);
  EXPECT_EQ(labels[0].top, 100 - 10);
  EXPECT_EQ(labels[1].text, "520.00");
  EXPECT_EQ(labels[1].left, 520 - 18 + 16 + 5);

  // 5 pixels apart the overlap is more than half a label: the lower one gets none.
  const double close[] = {500, 505};
  const auto one = PlaceColumnAnnotations(Input(close, ys, 2), false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "500.00");
}

// Dense sticks: one flanked within four pixels on both sides by sticks as tall or taller can get no label at any
// width, so its label is not even measured.
TEST(PlotAnnotationTest, SticksFlankedByTallerOnesAreNotMeasured) {
  const double xs[] = {500, 501, 502, 503, 504, 505, 506};
  const float ys[] = {50, 90, 50, 10, 50, 80, 50};
  AnnotationInput in = Input(xs, ys, 7);
  std::vector<std::string> measured;
  in.width = [&](std::string_view text) {
    measured.emplace_back(text);
    return Width(text);
  };
  const auto labels = PlaceColumnAnnotations(in, false);
  EXPECT_EQ(measured, (std::vector<std::string>{"501.00", "505.00", "500.00", "506.00"}));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "501.00");
}

TEST(PlotAnnotationTest, ContinuousShouldersGetNoLabelAndEveryLabelStaysInThePlot) {
  const double xs[] = {100, 300, 330, 600, 995};
  const float ys[] = {10, 80, 60, 50, 70};  // 330 is a shoulder of the 300 peak, 600 a valley point
  const auto labels = PlaceColumnAnnotations(Input(xs, ys, 5), true);
  std::vector<std::string> texts;
  for (const auto& a : labels) {
    texts.push_back(a.text);
    EXPECT_GE(a.left, 0);
    EXPECT_LE(a.left + Width(a.text), 1000);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"300.00", "995.00", "100.00"}));
}

TEST(PlotAnnotationTest, DotLabelsEndAtTheirPointsAndSkipPointsLeftOfTheLastLabel) {
  const double xs[] = {100, 101, 300, 10};
  const float ys[] = {50, 50, 50, 99};
  AnnotationInput in = Input(xs, ys, 4);
  in.firstBandLeft = 30;
  const auto labels = PlaceDotAnnotations(in);
  ASSERT_EQ(labels.size(), 2u);
  // The top band (K = 30): 10 - 36 moved right twice by 18 is 10, left of K: no label.
  EXPECT_EQ(labels[0].text, "100.00");
  EXPECT_EQ(labels[0].left, 100 - 36);
  // 101 stays left of the last label's end + 2 even after both moves: no label; 300 fits.
  EXPECT_EQ(labels[1].text, "300.00");
  EXPECT_EQ(labels[1].left, 300 - 36);
}

TEST(PlotAnnotationTest, BadRangesAndEmptyDataPlaceNothing) {
  const double xs[] = {1, 2};
  const float ys[] = {1, 2};
  AnnotationInput in = Input(xs, ys, 2);
  in.x = Range{5, 5};
  EXPECT_TRUE(PlaceColumnAnnotations(in, false).empty());
  EXPECT_TRUE(PlaceDotAnnotations(in).empty());
  in = Input(xs, ys, 0);
  EXPECT_TRUE(PlaceColumnAnnotations(in, true).empty());
  in = Input(xs, ys, 2);
  in.first = 2;
  in.end = 1;
  EXPECT_TRUE(PlaceDotAnnotations(in).empty());
}

TEST(PlotColumnTest, ExtremesAreTheFirstOfEqualsAtEveryLengthAndNaNRefusesTheColumn) {
  const float kNaNf = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> v;
    bool ok;
    int32_t maxAt, minAt;
  } cases[] = {
      {{5}, true, 0, 0},
      {{1, 3, 3, 0, 0}, true, 1, 3},
      {{2, 2, 2, 2, 2, 2, 2, 2, 9}, true, 8, 0},                            // the extreme past the last full block
      {{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1}, true, 1, 16},  // two blocks and a tail
      {{-0.0f, 0.0f}, true, 0, 0},                                          // -0 and 0 are equal: the first counts
      {{1, 2, 3, 4, 5, 6, 7, kNaNf, 1}, false, 0, 0},
      {{1, 2, kNaNf}, false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t maxAt = -1, minAt = -1;
    EXPECT_EQ(ColumnExtremes(c.v.data(), static_cast<int32_t>(c.v.size()), &maxAt, &minAt), c.ok) << c.v.size();
    if (!c.ok) continue;
    EXPECT_EQ(maxAt, c.maxAt) << c.v.size();
    EXPECT_EQ(minAt, c.minAt) << c.v.size();
  }
}

TEST(PlotColumnTest, RunEndsMatchAWalkWhateverTheHint) {
  // Runs of every length from 1 to 40 in a rising key sequence; hints short, exact, long and past the end.
  std::vector<int> keys;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(1, 40);
  for (int key = 0; keys.size() < 2000; ++key) keys.insert(keys.end(), static_cast<size_t>(length(random)), key);
  const auto n = static_cast<int32_t>(keys.size());
  const auto key = [&](int32_t k) { return keys[static_cast<size_t>(k)]; };
  for (int32_t i = 0; i < n;) {
    int32_t walk = i + 1;
    while (walk < n && keys[static_cast<size_t>(walk)] == keys[static_cast<size_t>(i)]) ++walk;
    for (int32_t hint : {0, 1, 2, walk - i - 1, walk - i, walk - i + 1, 37, n + 5})
      ASSERT_EQ(RunEnd(i, n, hint, key), walk) << "run at " << i << ", hint " << hint;
    i = walk;
  }
}

TEST(PlotColumnTest, BlockSummariesGiveTheExtremesOfAPlainScan) {
  // Few distinct values, so ties between blocks and partial blocks abound; -0 and 0 among them; one NaN.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> pick(-3, 3);
  std::vector<float> v(64 * 40 + 17);
  for (float& y : v) y = pick(random) == 0 ? (pick(random) > 0 ? -0.0f : 0.0f) : static_cast<float>(pick(random));
  v[64 * 30 + 5] = std::numeric_limits<float>::quiet_NaN();
  const BlockExtremes blocks = BlockExtremes::Of(v.data(), v.size());
  ASSERT_EQ(blocks.high.size(), 40u);
  {
    // The conversion's own summaries are those of its floats, a value past float's range among them.
    std::vector<double> d(v.begin(), v.end());
    d[64 * 7 + 3] = 1e300;
    d[64 * 8 + 9] = -std::nextafter(static_cast<double>(FLT_MAX), kInf);
    std::vector<float> f(d.size());
    BlockExtremes converted;
    ConvertValues(d.data(), d.size(), f.data(), &converted);
    const BlockExtremes expected = BlockExtremes::Of(f.data(), f.size());
    EXPECT_EQ(converted.low, expected.low);
    for (size_t b = 0; b < expected.high.size(); ++b)
      EXPECT_TRUE(converted.high[b] == expected.high[b] || (std::isnan(converted.high[b]) && std::isnan(expected.high[b]))) << b;
    EXPECT_EQ(converted.high[7], INFINITY);
    EXPECT_EQ(converted.low[8], -INFINITY);
    EXPECT_TRUE(std::isnan(converted.high[30]));
  }
  const auto n = static_cast<int32_t>(v.size());
  for (int32_t begin : {0, 1, 63, 64, 65, 200, 64 * 29, 64 * 31 - 1}) {
    for (int32_t end : {begin + 1, begin + 130, begin + 191, begin + 640, 64 * 30, 64 * 30 + 6, n}) {
      if (end > n || end <= begin) continue;
      int32_t maxAt = -1, minAt = -1, plainMax = -1, plainMin = -1;
      const bool ok = ColumnExtremes(v.data(), blocks, begin, end, &maxAt, &minAt);
      ASSERT_EQ(ok, ColumnExtremes(v.data() + begin, end - begin, &plainMax, &plainMin)) << begin << ".." << end;
      float high = 0, low = 0;
      if (!ok) {
        EXPECT_FALSE(ColumnRange(v.data(), blocks, begin, end, high, low)) << begin << ".." << end;
        continue;
      }
      EXPECT_EQ(maxAt, begin + plainMax) << begin << ".." << end;
      EXPECT_EQ(minAt, begin + plainMin) << begin << ".." << end;
      ASSERT_TRUE(ColumnRange(v.data(), blocks, begin, end, high, low)) << begin << ".." << end;
      EXPECT_EQ(high, v[static_cast<size_t>(maxAt)]) << begin << ".." << end;
      EXPECT_EQ(low, v[static_cast<size_t>(minAt)]) << begin << ".." << end;
    }
  }
}

TEST(PlotDataTest, XSummaryFindsExtremesAndOrderWhereverTheBreakFalls) {
  const std::vector<double> rising = {1, 2, 2, 3, 4, 5, 6, 7, 8};
  for (size_t n = 0; n <= rising.size(); ++n) {
    const XSummary s = SummarizeX(rising.data(), n);
    EXPECT_TRUE(s.ascending) << n;
    EXPECT_EQ(s.min, n ? 1.0 : DBL_MAX) << n;
    EXPECT_EQ(s.max, n ? rising[n - 1] : -DBL_MAX) << n;
  }
  // A fall, a NaN or an infinity at each position (in a block or in the tail) ends the order; the extremes pass
  // over a NaN.
  for (double bad : {-1.0, kNaN, kInf}) {
    for (size_t at = bad == -1.0 ? 1 : 0; at < rising.size(); ++at) {
      std::vector<double> x = rising;
      x[at] = bad;
      const XSummary s = SummarizeX(x.data(), x.size());
      EXPECT_FALSE(s.ascending) << bad << " at " << at;
      EXPECT_EQ(s.min, bad == -1.0 ? -1.0 : at == 0 ? 2.0 : 1.0) << bad << " at " << at;
      EXPECT_EQ(s.max, bad == kInf ? kInf : at + 1 == x.size() ? 7.0 : 8.0) << bad << " at " << at;
    }
  }
  const double zeros[] = {0.0, -0.0, 1, -0.0, 0.0};
  EXPECT_FALSE(std::signbit(SummarizeX(zeros, 5).min));
  EXPECT_TRUE(std::signbit(SummarizeX(zeros + 1, 4).min));
}

TEST(PlotDataTest, ValuesBecomeFloatsSaturatingBeyondTheirRangeWithExtremesPastNaNs) {
  const double above = std::nextafter(static_cast<double>(FLT_MAX), kInf);
  const double in[] = {1.5, above, -above, kNaN, 1e-50, -2.25, FLT_MAX, 3.0, kNaN};
  float out[9];
  const ValueRange r = ConvertValues(in, 9, out);
  const float expected[] = {1.5f, INFINITY, -INFINITY, NAN, 0.0f, -2.25f, FLT_MAX, 3.0f};
  for (int i = 0; i < 8; ++i) {
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(out[i])) << i;
    else
      EXPECT_EQ(out[i], expected[i]) << i;
  }
  EXPECT_TRUE(std::isnan(out[8]));
  EXPECT_EQ(r.min, -INFINITY);
  EXPECT_EQ(r.max, INFINITY);
  const ValueRange finite = ValuesRange(out + 4, 5);
  EXPECT_EQ(finite.min, -2.25f);
  EXPECT_EQ(finite.max, FLT_MAX);
  // Past the largest float, whether rounding would give it or an infinity, beside values that give neither.
  const double far[] = {1e300, above, 2.0, -1e300, -above, 0.5, 1.0, 4.0};
  const ValueRange wide = ConvertValues(far, 8, out);
  EXPECT_EQ(std::vector<float>(out, out + 8),
            (std::vector<float>{INFINITY, INFINITY, 2.0f, -INFINITY, -INFINITY, 0.5f, 1.0f, 4.0f}));
  EXPECT_EQ(wide.min, -INFINITY);
  EXPECT_EQ(wide.max, INFINITY);
  const ValueRange none = ConvertValues(in + 3, 1, out);
  EXPECT_EQ(none.min, FLT_MAX);
  EXPECT_EQ(none.max, -FLT_MAX);
}

TEST(PlotAnnotationTest, ColumnsFoundByBisectionGiveTheLabelsOfAPointWalk) {
  // 20,000 noisy points with peaks, many to a pixel column: the bisection over ascending x must find the same
  // columns and tallest points as the walk over every point.
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 2.0f);
  std::vector<double> xs(20000);
  std::vector<float> ys(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] = 1000.0 * static_cast<double>(i) / static_cast<double>(xs.size());
    ys[i] = 10 + noise(random) + ((i / 700) % 3 == 0 ? 60.0f * std::exp(-std::pow((i % 700) / 40.0f - 8, 2.0f)) : 0);
  }
  for (bool continuous : {false, true}) {
    AnnotationInput in = Input(xs.data(), ys.data(), static_cast<int32_t>(xs.size()));
    in.first = 15;
    const auto walked = PlaceColumnAnnotations(in, continuous);
    in.ascending = true;
    const auto bisected = PlaceColumnAnnotations(in, continuous);
    ASSERT_GT(walked.size(), 5u);
    ASSERT_EQ(walked.size(), bisected.size());
    for (size_t i = 0; i < walked.size(); ++i) {
      EXPECT_EQ(walked[i].text, bisected[i].text);
      EXPECT_EQ(walked[i].left, bisected[i].left);
      EXPECT_EQ(walked[i].top, bisected[i].top);
      EXPECT_EQ(walked[i].width, Width(walked[i].text));
    }
  }
}

}  // namespace
