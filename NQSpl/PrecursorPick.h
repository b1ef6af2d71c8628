// The mass tests of single-list precursor picking over a candidate list (strongest first, finite masses). Each
// test is answered through an index by mass rather than by a scan of every pair.
#pragma once

#include <cstddef>
#include <vector>

namespace nqspl {

// Keeps the entries whose flag is clear, in order.
template <class T>
void RemoveFlagged(std::vector<T>& items, const std::vector<bool>& flagged) {
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (!flagged[i]) items[kept++] = items[i];
  items.resize(kept);
}

// True for each candidate that lies one of the differences (within tol, inclusive) above a stronger one.
std::vector<bool> AdductsOfStronger(const std::vector<double>& mass, const std::vector<double>& diffs, double tol);

// Candidate positions matching the masses (strictly within their tolerances): mass by mass in list order, each
// mass's matches from the weakest up; a position found again keeps its first place.
std::vector<size_t> MatchesInOrder(const std::vector<double>& mass, const std::vector<double>& targets,
                                   const std::vector<double>& tols);

// True for each candidate strictly within the tolerance of one of the masses.
std::vector<bool> MatchesAny(const std::vector<double>& mass, const std::vector<double>& targets,
                             const std::vector<double>& tols);

// True for each candidate that one of the fixed peaks cannot be separated from at resolution r:
// fixed / |candidate - fixed| > r.
std::vector<bool> UnresolvedFromFixed(const std::vector<double>& mass, const std::vector<double>& fixed, double r);

// True for each candidate that cannot be separated from some stronger candidate at resolution r:
// mass / |stronger - mass| > r.
std::vector<bool> UnresolvedFromStronger(const std::vector<double>& mass, double r);

}  // namespace nqspl
