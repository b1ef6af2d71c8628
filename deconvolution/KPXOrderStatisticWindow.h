#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kpx {

// A sliding window over a sequence of (position, value) pairs known in advance: pairs enter in sequence order
// and leave oldest first, and the window answers the mean of its lowest values. The pairs are ranked by value
// once; a tree over the ranks holds counts and sums, so every operation costs O(log n) however wide the window.
class KPXOrderStatisticWindow {
 public:
  struct Pair {
    int64_t position;
    double value;
  };

  // The pairs that will enter, in their order of entry. The values must be comparable (no NaN).
  explicit KPXOrderStatisticWindow(std::span<const Pair> sequence);

  // Number of pairs of the sequence that have entered so far (held or already removed).
  std::size_t entered() const { return entered_; }
  std::size_t held() const { return entered_ - removed_; }

  // The next pair of the sequence enters; nothing when the sequence is used up.
  void insertNext();
  // The oldest held pair leaves; nothing when the window is empty.
  void removeOldest();

  // Over the lowest floor(0.2 * held) + 1 held pairs, together with every further pair whose value equals the
  // last one taken: the mean position (integer division) and the mean value. Needs a non-empty window.
  Pair percentile() const;

 private:
  struct Sums {
    std::size_t count = 0;
    int64_t positions = 0;
    double values = 0;
    Sums operator+(const Sums& o) const { return {count + o.count, positions + o.positions, values + o.values}; }
  };
  void set(std::size_t index, bool present);
  Sums prefix(std::size_t ranks) const;

  std::span<const Pair> sequence_;
  std::vector<std::size_t> rankOf_;   // by sequence index
  std::vector<std::size_t> lastTie_;  // by rank: the highest rank holding the same value
  std::size_t leaves_ = 1;
  std::vector<Sums> tree_;  // 1-based heap layout, leaves from leaves_
  std::size_t entered_ = 0, removed_ = 0;
};

}  // namespace kpx
