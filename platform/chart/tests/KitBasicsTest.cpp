#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "platform/chart/Palette.h"
#include "platform/chart/TickRange.h"

namespace chart {
namespace {

TEST(PaletteTest, TwentyDistinctColoursMapBothWays) {
  std::set<QRgb> seen;
  for (uint16_t i = 0; i < Palette::kCount; ++i) {
    seen.insert(Palette::rgb(i));
    EXPECT_EQ(Palette::index(Palette::rgb(i)), i) << Palette::name(i);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_STREQ(Palette::name(0), "Black");
  EXPECT_STREQ(Palette::name(19), "Off White");
  EXPECT_EQ(Palette::index(qRgb(250, 5, 3)), 12);  // nearest: Light Red
  EXPECT_EQ(Palette::index(qRgb(1, 1, 120)), 1);   // Blue
  EXPECT_EQ(Palette::rgb(20), Palette::rgb(0));    // out of range draws black
}

TEST(TickRangeTest, TidyRangesUseOneTwoFiveSteps) {
  struct Case {
    double min, max, tidyMin, tidyMax, step;
  } cases[] = {
      {100.3, 250.7, 100, 260, 20},          {0, 100, 0, 100, 20}, {0, 1, 0, 1, 0.2},  {-3.2, 7.9, -4, 8, 2},
      {0.001, 0.0049, 0.001, 0.005, 0.0005}, {5, 5, 4, 6, 0.5},    {0, 0, -1, 1, 0.5}, {250.7, 100.3, 100, 260, 20},
      {1e6, 1.5e6, 1e6, 1.5e6, 1e5},
  };
  for (const Case& c : cases) {
    const TickRange r = TickRange::tidy(c.min, c.max);
    ASSERT_TRUE(r.valid) << c.min << " " << c.max;
    EXPECT_NEAR(r.min, c.tidyMin, 1e-9 * std::abs(c.tidyMax)) << c.min << " " << c.max;
    EXPECT_NEAR(r.max, c.tidyMax, 1e-9 * std::abs(c.tidyMax)) << c.min << " " << c.max;
    EXPECT_NEAR(r.step, c.step, 1e-12 * c.step + 1e-15) << c.min << " " << c.max;
    EXPECT_LE(std::lround((r.max - r.min) / r.step) + 1, 10);
  }
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(TickRange::tidy(0, inf).valid);
  EXPECT_FALSE(TickRange::tidy(std::nan(""), 1).valid);
  EXPECT_FALSE(TickRange::tidy(-1e308, 1e308).valid);
}

TEST(TickRangeTest, TickCountsAreBounded) {
  EXPECT_EQ(TickRange::tickCount(0, 100, 10), 11);
  EXPECT_EQ(TickRange::tickCount(0.5, 100, 10), 10);
  EXPECT_EQ(TickRange::tickCount(0, 99.95, 0.1), 1000);
  EXPECT_EQ(TickRange::tickCount(0, 100, 0.1), 0);  // 1001 ticks: more than are drawn
  EXPECT_EQ(TickRange::tickCount(0, 100, 0.01), 0);
  EXPECT_EQ(TickRange::tickCount(0, std::numeric_limits<double>::max(), 1e-300), 0);
  EXPECT_EQ(TickRange::tickCount(0, 100, 0), 0);
  EXPECT_EQ(TickRange::tickCount(0, 100, -5), 0);
  EXPECT_EQ(TickRange::tickCount(0, 100, std::nan("")), 0);
  EXPECT_EQ(TickRange::tickCount(0, 100, std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace chart
