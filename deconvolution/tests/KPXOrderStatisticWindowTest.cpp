/*
 * Tests the sliding window that averages the lowest fifth of its pairs, first on small hand-worked
 * cases, then against a plain reference that sorts the held pairs anew for each window. A window
 * is built over the whole list but holds nothing until insertNext enters pairs in list order;
 * removeOldest drops them in the same order.
 */
#include "deconvolution/KPXOrderStatisticWindow.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Window = kpx::KPXOrderStatisticWindow;
using Pair = Window::Pair;

// The plain form: the held pairs kept sorted by value, equal values in order of entry.
Pair referencePercentile(std::vector<Pair> held) {
  std::stable_sort(held.begin(), held.end(), [](const Pair& a, const Pair& b) { return a.value < b.value; });
  // Five pairs give 1 + 1 = 2, four give 0 + 1 = 1. The list must not be empty, or take would be 0
  // and the divisions below would have no divisor.
  std::size_t take = std::min(static_cast<std::size_t>(0.2 * static_cast<double>(held.size())) + 1, held.size());
  while (take < held.size() && held[take].value == held[take - 1].value) ++take;
  int64_t positions = 0;
  double values = 0;
  for (std::size_t i = 0; i < take; ++i) {
    positions += held[i].position;
    values += held[i].value;
  }
  // Without the cast the signed sum would turn unsigned and a negative one become huge. Signed
  // division truncates: positions -5 and -2 give -7 / 2 = -3, not -4.
  return {positions / static_cast<int64_t>(take), values / static_cast<double>(take)};
}

TEST(KPXOrderStatisticWindow, TakesTheLowestFifthPlusOneWithTiesAndIntegerMeanPosition) {
  struct Case {
    const char* what;
    std::vector<Pair> pairs;
    Pair expected;
  };
  const Case cases[] = {
      {"lowest two of five", {{0, 5}, {1, 1}, {2, 3}, {3, 1.5}, {4, 2}}, {2, 1.25}},
      {"ties with the last taken come along", {{0, 2}, {1, 9}, {2, 2}, {3, 2}, {4, 9}}, {1, 2}},
      {"a single pair", {{7, 3.5}}, {7, 3.5}},
      {"negative positions divide towards zero", {{-5, 1}, {-2, 1}, {9, 4}}, {-3, 1}},
  };
  for (const auto& c : cases) {
    Window w(c.pairs);
    for (std::size_t i = 0; i < c.pairs.size(); ++i) w.insertNext();
    const Pair got = w.percentile();
    EXPECT_EQ(got.position, c.expected.position) << c.what;
    EXPECT_DOUBLE_EQ(got.value, c.expected.value) << c.what;
  }
}

TEST(KPXOrderStatisticWindow, SlidingAgreesWithTheSortedListForEveryWindow) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = 1 + rng() % 300;
    const std::size_t width = 1 + rng() % (n + 5);
    std::vector<Pair> pairs(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Rounds alternate between many ties and spread-out values over several magnitudes.
      const double v = round % 2 ? static_cast<double>(rng() % 6)
                                 : std::ldexp(static_cast<double>(rng() % 10000) - 5000, -static_cast<int>(rng() % 20));
      // Positions run from -100 in steps of 3, so mistaking an index for a position shows up, and
      // negative sums occur.
      pairs[i] = {static_cast<int64_t>(i) * 3 - 100, v};
    }
    Window w(pairs);
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Window i starts at pair i, so each later step drops one pair before filling up. Near the
      // end nothing is left to enter and the window shrinks to a single pair.
      if (i > 0) {
        w.removeOldest();
        ++oldest;
      }
      while (w.entered() < std::min(n, i + width)) w.insertNext();
      ASSERT_EQ(w.held(), w.entered() - oldest);
      const std::vector<Pair> held(pairs.begin() + static_cast<std::ptrdiff_t>(oldest),
                                   pairs.begin() + static_cast<std::ptrdiff_t>(w.entered()));
      const Pair expected = referencePercentile(held);
      const Pair got = w.percentile();
      ASSERT_EQ(got.position, expected.position) << "round " << round << " window " << i;
      ASSERT_NEAR(got.value, expected.value, 1e-12 * (1 + std::fabs(expected.value)))
          << "round " << round << " window " << i;
    }
    // Removing from an empty window and entering past the end change nothing.
    w.removeOldest();
    // The last window held one pair, which the removal above took out, and all n have already
    // entered, so this call finds nothing to add.
    w.insertNext();
    EXPECT_EQ(w.held(), 0u);
    EXPECT_EQ(w.entered(), n);
  }
}

}  // namespace
