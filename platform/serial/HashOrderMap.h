// A keyed collection that iterates in the order stored records were written in: 17 buckets, a key's bucket is
// (key >> 4) mod 17, buckets are visited in ascending order and, within one bucket, the most recently inserted
// key comes first. Replacing the value of a present key keeps its place. Lookups go through a hash index beside
// the order, so they cost constant time however the keys fall into buckets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace serial {

template <class Key, class Value>
class HashOrderMap {
 public:
  static constexpr size_t kBuckets = 17;
  static constexpr size_t bucketOf(Key key) { return (static_cast<uint64_t>(key) >> 4) % kBuckets; }

  // A place in the iteration order; end() is past the last entry.
  struct Position {
    size_t bucket = kBuckets;
    size_t rank = 0;  // from the newest entry of the bucket
    bool operator==(const Position&) const = default;
    explicit operator bool() const { return bucket < kBuckets; }
  };

  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  bool contains(Key key) const { return values_.count(key) != 0; }

  Value* find(Key key) {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  const Value* find(Key key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  // Inserts a new key as the newest of its bucket, or swaps the value of a present one in place. Returns the
  // value it replaced (default-constructed for a new key), so an owner can dispose of it.
  Value put(Key key, Value value) {
    auto [it, inserted] = values_.try_emplace(key, std::move(value));
    if (inserted) {
      buckets_[bucketOf(key)].push_back(key);
      return Value();
    }
    std::swap(it->second, value);
    return value;
  }

  // Removes a key; returns its value (default-constructed when absent).
  Value take(Key key) {
    auto it = values_.find(key);
    if (it == values_.end()) return Value();
    Value v = std::move(it->second);
    values_.erase(it);
    auto& b = buckets_[bucketOf(key)];
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i] == key) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    return v;
  }

  void clear() {
    values_.clear();
    for (auto& b : buckets_) b.clear();
  }

  Position first() const { return settle(Position{0, 0}); }
  Position end() const { return Position{}; }
  Position next(Position p) const {
    if (p.bucket >= kBuckets) return p;
    ++p.rank;
    return settle(p);
  }
  // The key at a position (which must not be end()).
  Key keyAt(Position p) const {
    const auto& b = buckets_[p.bucket];
    return b[b.size() - 1 - p.rank];
  }
  Value& valueAt(Position p) { return values_.find(keyAt(p))->second; }
  const Value& valueAt(Position p) const { return values_.find(keyAt(p))->second; }

  // Every key in iteration order.
  template <class F>
  void forEach(F&& f) const {
    for (const auto& b : buckets_)
      for (size_t i = b.size(); i-- > 0;) f(b[i], values_.find(b[i])->second);
  }
  template <class F>
  void forEach(F&& f) {
    for (const auto& b : buckets_)
      for (size_t i = b.size(); i-- > 0;) f(b[i], values_.find(b[i])->second);
  }
  std::vector<Key> keys() const {
    std::vector<Key> out;
    out.reserve(size());
    for (const auto& b : buckets_)
      for (size_t i = b.size(); i-- > 0;) out.push_back(b[i]);
    return out;
  }

 private:
  Position settle(Position p) const {
    while (p.bucket < kBuckets && p.rank >= buckets_[p.bucket].size()) {
      ++p.bucket;
      p.rank = 0;
    }
    return p.bucket < kBuckets ? p : Position{};
  }

  std::array<std::vector<Key>, kBuckets> buckets_;  // each in insertion order; iterated newest first
  std::unordered_map<Key, Value> values_;
};

}  // namespace serial
