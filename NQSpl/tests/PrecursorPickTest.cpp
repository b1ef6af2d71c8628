// The indexed mass tests of precursor picking against direct scans of every pair, on crowded random lists with
// repeated masses, and on the inputs where an index is easy to get wrong.
#include "NQSpl/PrecursorPick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

std::vector<bool> AdductsByScan(const std::vector<double>& m, const std::vector<double>& diffs, double tol) {
  std::vector<bool> out(m.size(), false);
  for (size_t i = m.size(); i-- > 1;)
    for (size_t j = i; j-- > 0 && !out[i];)
      for (double a : diffs)
        if (a - tol <= m[i] - m[j] && m[i] - m[j] <= a + tol) out[i] = true;
  return out;
}

// The order of the result is part of what is compared: targets in their given order, and within
// one target the highest index first. An index already found by an earlier target is not repeated,
// and the tolerance is strict, so a tolerance of 0 finds nothing.
std::vector<size_t> MatchesInOrderByScan(const std::vector<double>& m, const std::vector<double>& t,
                                         const std::vector<double>& tol) {
  std::vector<size_t> found;
  for (size_t k = 0; k < t.size(); ++k)
    for (size_t p = m.size(); p-- > 0;)
      if (std::fabs(m[p] - t[k]) < tol[k] && std::find(found.begin(), found.end(), p) == found.end())
        found.push_back(p);
  return found;
}

std::vector<bool> MatchesAnyByScan(const std::vector<double>& m, const std::vector<double>& t,
                                   const std::vector<double>& tol) {
  std::vector<bool> out(m.size(), false);
  for (size_t k = 0; k < t.size(); ++k)
    for (size_t p = 0; p < m.size(); ++p)
      if (std::fabs(m[p] - t[k]) < tol[k]) out[p] = true;
  return out;
}

// A mass equal to a positive fixed value divides by zero, giving infinity, which exceeds any
// finite limit. A fixed value of 0 gives ratio 0, or NaN when the mass is 0 too, and a NaN is
// never above the limit.
std::vector<bool> FixedByScan(const std::vector<double>& m, const std::vector<double>& fixed, double r) {
  std::vector<bool> out(m.size(), false);
  for (double f : fixed)
    for (size_t q = 0; q < m.size(); ++q)
      if (f / std::fabs(m[q] - f) > r) out[q] = true;
  return out;
}

std::vector<bool> StrongerByScan(const std::vector<double>& m, double r) {
  std::vector<bool> out(m.size(), false);
  for (size_t i = m.size(); i-- > 1;)
    for (size_t j = 0; j < i && !out[i]; ++j) out[i] = m[i] / std::fabs(m[j] - m[i]) > r;
  return out;
}

// Masses on a coarse grid, so that repeats, exact window edges and ties occur often.
std::vector<double> CrowdedMasses(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> step(0, 4000);
  std::vector<double> m(n);
  for (double& x : m) x = 1000.0 + step(rng) * 0.005;
  return m;
}

}  // namespace

TEST(PrecursorPick, IndexedTestsAgreeWithPairScans) {
  std::mt19937 rng(7);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int round = 0; round < 40; ++round) {
    const auto m = CrowdedMasses(rng, 300);
    const std::vector<double> diffs = {21.98, 0.5, 15.995};
    // 0.0 takes gaps that equal a difference, -0.1 puts the lower edge above the upper one, and
    // NaN compares false; the last two must flag nothing.
    for (double tol : {0.03, 0.0, -0.1, nan})
      ASSERT_EQ(nqspl::AdductsOfStronger(m, diffs, tol), AdductsByScan(m, diffs, tol)) << round << " " << tol;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> targets = {1001.0, 1005.0, 1005.0, 1010.0, 1019.99, 990.0, nan, inf, -inf};
    // Tolerances pair with targets by position: 1005.0 comes twice, with 0.5 and then 0.01, so its
    // second window can add no new index; 1e9 belongs to the NaN target.
    const std::vector<double> tols = {0.05, 0.5, 0.01, 0.0, -1.0, nan, 1e9, 1.0, 1.0};
    ASSERT_EQ(nqspl::MatchesInOrder(m, targets, tols), MatchesInOrderByScan(m, targets, tols)) << round;
    ASSERT_EQ(nqspl::MatchesAny(m, targets, tols), MatchesAnyByScan(m, targets, tols)) << round;
    const std::vector<double> fixed = {1003.0, 1012.345, 0.0, -5.0};
    for (double r : {500.0, 2000.0, 1e9, 0.0, -1.0, nan}) {
      ASSERT_EQ(nqspl::UnresolvedFromFixed(m, fixed, r), FixedByScan(m, fixed, r)) << round << " " << r;
      ASSERT_EQ(nqspl::UnresolvedFromStronger(m, r), StrongerByScan(m, r)) << round << " " << r;
    }
  }
}

TEST(PrecursorPick, NonPositiveMassesFollowTheRatioRule) {
  // A ratio over a mass at or below zero does not fall with distance; these take the direct path.
  const std::vector<double> m = {0.0, -4.0, 3.0, -4.0, 1000.0};
  for (double r : {-2.0, 0.5, 500.0}) {
    EXPECT_EQ(nqspl::UnresolvedFromStronger(m, r), StrongerByScan(m, r)) << r;
    EXPECT_EQ(nqspl::UnresolvedFromFixed(m, m, r), FixedByScan(m, m, r)) << r;
  }
}

TEST(PrecursorPick, EmptyListsFindNothing) {
  const std::vector<double> none;
  EXPECT_TRUE(nqspl::AdductsOfStronger(none, {1.0}, 0.1).empty());
  EXPECT_TRUE(nqspl::MatchesInOrder(none, {1.0}, {0.1}).empty());
  EXPECT_TRUE(nqspl::UnresolvedFromStronger(none, 500).empty());
  // With no fixed masses the answer still has one entry per mass.
  EXPECT_EQ(nqspl::UnresolvedFromFixed({1000.0}, none, 500), std::vector<bool>{false});
}
