#include "deconvolution/KPXObjectiveHistory.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

kpx::KPXObjectiveHistory historyOf(std::initializer_list<double> values) {
  kpx::KPXObjectiveHistory h;
  for (double v : values) h.add(v);
  return h;
}

TEST(KPXObjectiveHistory, ProgressComparesTheRecentMeanWithTheWholeRun) {
  // k = 7: c = 2, mean_all over Q0..Q7 = 45/8, mean_last over Q6..Q7 = 1.5.
  const auto h = historyOf({20, 10, 6, 4, 2, 1.5, 1.5, 1.5});
  EXPECT_DOUBLE_EQ(h.sum(0, 8), 46.5);
  EXPECT_DOUBLE_EQ(h.at(3), 4.0);
  EXPECT_DOUBLE_EQ(h.progress(), 100.0 * (46.5 / 8 - 1.5) / (20 - 1.5));
}

TEST(KPXObjectiveHistory, AnObjectiveThatNeverDroppedGivesNoProgressInsteadOfAZeroQuotient) {
  // Q_0 equal to the recent mean made the quotient 0/0 (NaN) or x/0, so a fit never stopped.
  for (double q : {0.0, 7.0}) {
    const auto h = historyOf({q, q, q, q, q, q, q, q, q, q, q, q});
    EXPECT_EQ(h.progress(), 0.0);
    EXPECT_FALSE(std::isnan(h.progress()));
  }
  const auto rising = historyOf({3, 5, 1, 4, 3, 3, 3, 3});
  EXPECT_EQ(rising.progress(), 0.0);
}

}  // namespace
