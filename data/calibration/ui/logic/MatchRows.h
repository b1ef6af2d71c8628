// Row-set steps of the match lists that must stay linear in the number of rows: dropping matches already listed
// (or given twice) and placing new rows by value among the listed ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vxcaldlg {

inline size_t HashMix(size_t seed, double v) {
  return seed ^ (std::hash<double>()(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// The incoming rows that equal neither a listed row nor an earlier incoming one, in their order. `hash` must agree
// with the rows' operator==.
template <class Row, class Hash>
std::vector<std::unique_ptr<Row>> DropDuplicates(const std::vector<std::unique_ptr<Row>>& listed,
                                                 std::vector<std::unique_ptr<Row>> incoming, Hash hash) {
  std::unordered_multimap<size_t, const Row*> seen;
  seen.reserve(listed.size() + incoming.size());
  for (const auto& r : listed) seen.emplace(hash(*r), r.get());
  std::vector<std::unique_ptr<Row>> fresh;
  fresh.reserve(incoming.size());
  for (auto& r : incoming) {
    const size_t h = hash(*r);
    bool duplicate = false;
    for (auto [it, end] = seen.equal_range(h); it != end; ++it)
      if (*it->second == *r) {
        duplicate = true;
        break;
      }
    if (duplicate) continue;
    seen.emplace(h, r.get());
    fresh.push_back(std::move(r));
  }
  return fresh;
}

// Inserts each new row, in order, before the first row whose value is greater, as inserting them one by one into a
// list sorted by value would (also after a sort by another column has left the list in another order).
template <class Row, class Value>
void MergeByValue(std::vector<std::unique_ptr<Row>>& rows, std::vector<std::unique_ptr<Row>> fresh, Value value) {
  if (fresh.empty()) return;
  // A new row's place is the first listed row above it, which the running maximum finds by bisection; rows for the
  // same place stand in ascending order, the earlier of equal ones first.
  std::vector<double> runningMax(rows.size());
  double top = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < rows.size(); ++i) runningMax[i] = top = std::max(top, value(*rows[i]));
  std::vector<std::pair<size_t, std::unique_ptr<Row>>> placed;
  placed.reserve(fresh.size());
  for (auto& r : fresh) {
    const double v = value(*r);
    const size_t at =
        static_cast<size_t>(std::upper_bound(runningMax.begin(), runningMax.end(), v) - runningMax.begin());
    placed.emplace_back(at, std::move(r));
  }
  std::stable_sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : value(*a.second) < value(*b.second);
  });
  std::vector<std::unique_ptr<Row>> merged;
  merged.reserve(rows.size() + placed.size());
  size_t next = 0;
  for (size_t i = 0; i <= rows.size(); ++i) {
    while (next < placed.size() && placed[next].first == i) merged.push_back(std::move(placed[next++].second));
    if (i < rows.size()) merged.push_back(std::move(rows[i]));
  }
  rows = std::move(merged);
}

}  // namespace vxcaldlg
