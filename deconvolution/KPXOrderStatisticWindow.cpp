#include "deconvolution/KPXOrderStatisticWindow.h"

#include <algorithm>
#include <numeric>

namespace kpx {

KPXOrderStatisticWindow::KPXOrderStatisticWindow(std::span<const Pair> sequence)
    : sequence_(sequence), rankOf_(sequence.size()), lastTie_(sequence.size()) {
  const std::size_t n = sequence.size();
  // Equal values keep their order of entry, as an insertion after its equals would place them.
  std::vector<std::size_t> byValue(n);
  std::iota(byValue.begin(), byValue.end(), std::size_t{0});
  std::stable_sort(byValue.begin(), byValue.end(),
                   [&](std::size_t a, std::size_t b) { return sequence[a].value < sequence[b].value; });
  for (std::size_t r = 0; r < n; ++r) rankOf_[byValue[r]] = r;
  for (std::size_t r = n; r-- > 0;) {
    const bool tiedWithNext = r + 1 < n && sequence[byValue[r + 1]].value == sequence[byValue[r]].value;
    lastTie_[r] = tiedWithNext ? lastTie_[r + 1] : r;
  }
  while (leaves_ < n) leaves_ <<= 1;
  tree_.assign(2 * leaves_, Sums{});
}

void KPXOrderStatisticWindow::set(std::size_t index, bool present) {
  std::size_t node = leaves_ + rankOf_[index];
  const Pair& pair = sequence_[index];
  tree_[node] = present ? Sums{1, pair.position, pair.value} : Sums{};
  // Parents are recomputed from their children rather than adjusted by differences, so the value sums keep
  // no rounding left over from pairs that have already gone.
  for (node /= 2; node >= 1; node /= 2) {
    tree_[node] = tree_[2 * node] + tree_[2 * node + 1];
  }
}

void KPXOrderStatisticWindow::insertNext() {
  if (entered_ < sequence_.size()) set(entered_++, true);
}

void KPXOrderStatisticWindow::removeOldest() {
  if (removed_ < entered_) set(removed_++, false);
}

KPXOrderStatisticWindow::Sums KPXOrderStatisticWindow::prefix(std::size_t ranks) const {
  Sums sum;
  // Bottom-up over the half-open leaf range [0, ranks).
  for (std::size_t lo = leaves_, hi = leaves_ + ranks; lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) sum = sum + tree_[lo++];
    if (hi & 1) sum = sum + tree_[--hi];
  }
  return sum;
}

KPXOrderStatisticWindow::Pair KPXOrderStatisticWindow::percentile() const {
  const std::size_t count = held();
  const std::size_t take = std::min(static_cast<std::size_t>(0.2 * static_cast<double>(count)) + 1, count);
  // The rank of the take-th lowest held pair, by descent on the counts.
  std::size_t node = 1, k = take;
  while (node < leaves_) {
    node *= 2;
    if (tree_[node].count < k) {
      k -= tree_[node].count;
      ++node;
    }
  }
  // Ties with the last one taken come along: that is every held pair up to the end of its run of equal values.
  const Sums taken = prefix(lastTie_[node - leaves_] + 1);
  const auto c = static_cast<int64_t>(taken.count);
  return {taken.positions / c, taken.values / static_cast<double>(taken.count)};
}

}  // namespace kpx
