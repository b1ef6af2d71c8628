#include "NQSpl/PrecursorPick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numeric>

namespace nqspl {
namespace {

// The candidates by ascending mass (equal masses by position). The windows of the tests are runs of this order:
// each test is monotone in the distance, so its bounds are exact when searched with the test itself.
class MassIndex {
 public:
  explicit MassIndex(const std::vector<double>& mass) : order_(mass.size()), sorted_(mass.size()) {
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return mass[a] < mass[b]; });
    for (size_t k = 0; k < order_.size(); ++k) sorted_[k] = mass[order_[k]];
  }

  size_t Size() const { return sorted_.size(); }
  size_t Position(size_t k) const { return order_[k]; }
  double Mass(size_t k) const { return sorted_[k]; }

  // The sorted run [lo, hi) where neither tooLow (true on a prefix) nor tooHigh (true on a suffix) holds. lowGuess
  // and highGuess are the run's bounds by plain arithmetic: the search starts there and steps to the exact bound,
  // or searches the whole list when a guess is not a number.
  template <class Low, class High>
  std::pair<size_t, size_t> Range(Low tooLow, High tooHigh, double lowGuess, double highGuess) const {
    if (!(lowGuess <= highGuess) || !std::isfinite(lowGuess) || !std::isfinite(highGuess))
      lowGuess = highGuess = std::nan("");  // an empty or unbounded window: no starting point worth stepping from
    const size_t lo = Bound(tooLow, lowGuess);
    const size_t hi = Bound([&](double x) { return !tooHigh(x); }, highGuess);
    return {lo, std::max(lo, hi)};
  }

  // For each sorted index, the nearest sorted index on the left (before[k]) and on the right (after[k]) that holds
  // a smaller position, SIZE_MAX when there is none.
  void NearestStronger(std::vector<size_t>& before, std::vector<size_t>& after) const {
    const size_t n = order_.size();
    before.assign(n, SIZE_MAX);
    after.assign(n, SIZE_MAX);
    std::vector<size_t> stack;
    for (size_t k = 0; k < n; ++k) {
      while (!stack.empty() && order_[stack.back()] > order_[k]) {
        after[stack.back()] = k;
        stack.pop_back();
      }
      if (!stack.empty()) before[k] = stack.back();
      stack.push_back(k);
    }
  }

 private:
  // The first index where before (true on a prefix) fails.
  template <class Before>
  size_t Bound(Before before, double guess) const {
    const auto begin = sorted_.begin(), end = sorted_.end();
    if (std::isnan(guess)) return static_cast<size_t>(std::partition_point(begin, end, before) - begin);
    auto at = std::lower_bound(begin, end, guess);
    while (at != begin && !before(at[-1])) --at;
    while (at != end && before(*at)) ++at;
    return static_cast<size_t>(at - begin);
  }

  std::vector<size_t> order_;
  std::vector<double> sorted_;
};

// The run of masses x with |x - centre| < tol.
std::pair<size_t, size_t> WithinOpen(const MassIndex& index, double centre, double tol) {
  // No mass is within a tolerance that is not positive, nor near a centre that is not a number; the bound tests
  // below would take a NaN centre as the whole list.
  if (!(tol > 0) || std::isnan(centre)) return {0, 0};
  return index.Range([&](double x) { return x <= centre && !(std::fabs(x - centre) < tol); },
                     [&](double x) { return x >= centre && !(std::fabs(x - centre) < tol); }, centre - tol,
                     centre + tol);
}

// The run of masses x with centre / |x - centre| > r; only for a positive centre, where the ratio falls as x
// moves away.
std::pair<size_t, size_t> Unresolved(const MassIndex& index, double centre, double r) {
  const double half = centre / r;
  return index.Range([&](double x) { return x <= centre && !(centre / std::fabs(x - centre) > r); },
                     [&](double x) { return x >= centre && !(centre / std::fabs(x - centre) > r); }, centre - half,
                     centre + half);
}

// Marks every position of the sorted runs.
std::vector<bool> MarkRuns(const MassIndex& index, const std::vector<std::pair<size_t, size_t>>& runs) {
  std::vector<int> cover(index.Size() + 1, 0);
  for (const auto& [lo, hi] : runs) {
    ++cover[lo];
    --cover[hi];
  }
  std::vector<bool> marked(index.Size(), false);
  int depth = 0;
  for (size_t k = 0; k < index.Size(); ++k) {
    depth += cover[k];
    if (depth > 0) marked[index.Position(k)] = true;
  }
  return marked;
}

}  // namespace

std::vector<bool> AdductsOfStronger(const std::vector<double>& mass, const std::vector<double>& diffs, double tol) {
  // Per difference, one sweep by ascending mass: the window of possible parents, [lo, hi) in mass order, only
  // moves up, so the strongest candidate in it comes from a sliding minimum.
  const MassIndex index(mass);
  const size_t n = index.Size();
  std::vector<bool> adduct(n, false);
  std::deque<size_t> strongest;  // sorted indices in [lo, hi) with rising positions
  for (double a : diffs) {
    strongest.clear();
    size_t lo = 0, hi = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = index.Position(k);
      const double m = mass[i];
      // d = m - x falls as x rises: too light while d > a + tol, too heavy once d < a - tol.
      while (lo < n && !(m - index.Mass(lo) <= a + tol)) ++lo;
      for (; hi < n && a - tol <= m - index.Mass(hi); ++hi) {
        while (!strongest.empty() && index.Position(strongest.back()) > index.Position(hi)) strongest.pop_back();
        strongest.push_back(hi);
      }
      while (!strongest.empty() && strongest.front() < lo) strongest.pop_front();
      if (!strongest.empty() && index.Position(strongest.front()) < i) adduct[i] = true;
    }
  }
  return adduct;
}

std::vector<size_t> MatchesInOrder(const std::vector<double>& mass, const std::vector<double>& targets,
                                   const std::vector<double>& tols) {
  const MassIndex index(mass);
  std::vector<size_t> found, run;
  std::vector<bool> seen(mass.size(), false);
  for (size_t t = 0; t < targets.size() && t < tols.size(); ++t) {
    const auto [lo, hi] = WithinOpen(index, targets[t], tols[t]);
    run.clear();
    for (size_t k = lo; k < hi; ++k) run.push_back(index.Position(k));
    std::sort(run.begin(), run.end(), std::greater<>());
    for (size_t p : run)
      if (!seen[p]) {
        seen[p] = true;
        found.push_back(p);
      }
  }
  return found;
}

std::vector<bool> MatchesAny(const std::vector<double>& mass, const std::vector<double>& targets,
                             const std::vector<double>& tols) {
  const MassIndex index(mass);
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t t = 0; t < targets.size() && t < tols.size(); ++t) runs.push_back(WithinOpen(index, targets[t], tols[t]));
  return MarkRuns(index, runs);
}

std::vector<bool> UnresolvedFromFixed(const std::vector<double>& mass, const std::vector<double>& fixed, double r) {
  const MassIndex index(mass);
  std::vector<std::pair<size_t, size_t>> runs;
  std::vector<bool> odd(mass.size(), false);  // hits of fixed masses at or below 0, where the ratio is not monotone
  for (double f : fixed) {
    if (f > 0) {
      runs.push_back(Unresolved(index, f, r));
      continue;
    }
    for (size_t q = 0; q < mass.size(); ++q)
      if (f / std::fabs(mass[q] - f) > r) odd[q] = true;
  }
  std::vector<bool> marked = MarkRuns(index, runs);
  for (size_t q = 0; q < mass.size(); ++q) marked[q] = marked[q] || odd[q];
  return marked;
}

std::vector<bool> UnresolvedFromStronger(const std::vector<double>& mass, double r) {
  // Around a positive mass the unresolved masses form one run, so a stronger candidate lies in it exactly when
  // the nearest stronger one on either side in mass order does.
  const MassIndex index(mass);
  std::vector<size_t> before, after;
  index.NearestStronger(before, after);
  std::vector<bool> unresolved(mass.size(), false);
  auto within = [&](size_t i, size_t k) {
    return k != SIZE_MAX && mass[i] / std::fabs(mass[index.Position(k)] - mass[i]) > r;
  };
  for (size_t k = 0; k < index.Size(); ++k) {
    const size_t i = index.Position(k);
    if (mass[i] > 0) {
      unresolved[i] = within(i, before[k]) || within(i, after[k]);
      continue;
    }
    for (size_t j = 0; j < i && !unresolved[i]; ++j) unresolved[i] = mass[i] / std::fabs(mass[j] - mass[i]) > r;
  }
  return unresolved;
}

}  // namespace nqspl
