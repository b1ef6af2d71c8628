#include "platform/spl/RunningMedian.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace spl {

namespace {

template <class T>
bool less(T a, T b) {
  if constexpr (std::is_floating_point_v<T>)
    return !std::isnan(a) && (std::isnan(b) || a < b);
  else
    return a < b;
}

// Counts per rank, with the k-th present rank found by descending the tree.
class RankTree {
 public:
  explicit RankTree(std::size_t n) : tree_(n + 1, 0) {
    top_ = 1;
    while (top_ * 2 <= n) top_ *= 2;
  }
  void add(std::size_t rank, int delta) {
    for (std::size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // The rank holding the k-th (from 1) element present.
  std::size_t kth(int k) const {
    std::size_t pos = 0;
    for (std::size_t step = top_; step > 0; step >>= 1) {
      if (pos + step < tree_.size() && tree_[pos + step] < k) {
        pos += step;
        k -= tree_[pos];
      }
    }
    return pos;
  }

 private:
  std::vector<int> tree_;
  std::size_t top_;
};

// Outputs go out in blocks; each block ranks only the values its windows reach, so the sort and the tree stay
// a few masks long and the cost per output is O(log mask).
template <class T>
void median(std::span<T> v, long mask) {
  if (mask > kMaxMedianMask) throw std::invalid_argument("median mask too large");
  const std::size_t n = v.size();
  if (mask % 2 == 0) --mask;
  if (mask < 2 || n < 3) return;
  const std::size_t w = static_cast<std::size_t>(mask), r = w / 2;
  const std::vector<T> src(v.begin(), v.end());
  auto at = [&](std::ptrdiff_t i) {
    return src[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
  };
  const std::size_t block = std::max<std::size_t>(4 * w, 4096);
  std::vector<T> vals;
  std::vector<uint32_t> order, rank;
  for (std::size_t first = 1; first + 1 < n; first += block) {
    const std::size_t count = std::min(block, n - 1 - first);
    const std::size_t m = count + w - 1;
    const std::ptrdiff_t origin = static_cast<std::ptrdiff_t>(first) - static_cast<std::ptrdiff_t>(r);
    vals.resize(m);
    for (std::size_t i = 0; i < m; ++i) vals[i] = at(origin + static_cast<std::ptrdiff_t>(i));
    order.resize(m);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (less(vals[a], vals[b])) return true;
      if (less(vals[b], vals[a])) return false;
      return a < b;
    });
    rank.resize(m);
    for (std::size_t i = 0; i < m; ++i) rank[order[i]] = static_cast<uint32_t>(i);
    RankTree tree(m);
    for (std::size_t i = 0; i + 1 < w; ++i) tree.add(rank[i], 1);
    for (std::size_t t = 0; t < count; ++t) {
      tree.add(rank[t + w - 1], 1);
      v[first + t] = vals[order[tree.kth(static_cast<int>(r) + 1)]];
      tree.add(rank[t], -1);
    }
  }
}

}  // namespace

void runningMedian(std::span<double> v, long mask) { median(v, mask); }
void runningMedian(std::span<float> v, long mask) { median(v, mask); }
void runningMedian(std::span<int16_t> v, long mask) { median(v, mask); }

}  // namespace spl
