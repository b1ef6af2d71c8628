/*
 * Checks that HashOrderMap walks its keys in a fixed bucket order, using both hand-worked lists
 * and a slow reference model fed the same insertions. Keys fall into 17 buckets, and within a
 * bucket the newest key comes first. Replacing a value does not move its key. The last test uses
 * move-only values to check who owns the old value after put and take.
 */
#include "platform/serial/HashOrderMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using serial::HashOrderMap;

// The rule written out plainly: walk the buckets in order and, in each, the keys from the newest insertion back.
template <class Key>
std::vector<Key> referenceOrder(const std::vector<Key>& insertions) {
  // Keeps the first insertion of each key, so a repeated key does not become newer.
  std::vector<Key> distinct;
  for (Key k : insertions)
    if (std::find(distinct.begin(), distinct.end(), k) == distinct.end()) distinct.push_back(k);
  std::vector<Key> out;
  // The bucket is the key without its low four bits, modulo 17: 8018 >> 4 is 501, and 501 % 17 is
  // 8.
  for (size_t b = 0; b < 17; ++b)
    for (size_t i = distinct.size(); i-- > 0;)
      if ((static_cast<uint64_t>(distinct[i]) >> 4) % 17 == b) out.push_back(distinct[i]);
  return out;
}

template <class Map>
auto walk(const Map& m) {
  // The decltype operand is not evaluated, so this is fine for an empty map.
  std::vector<decltype(m.keyAt(m.first()))> out;
  for (auto p = m.first(); p != m.end(); p = m.next(p)) out.push_back(m.keyAt(p));
  return out;
}

TEST(HashOrderMapTest, StoredOrderOfAConfiguration) {
  struct Case {
    std::vector<uint32_t> insertions;
    std::vector<uint32_t> order;
  };
  const std::vector<Case> cases = {
      {{8018, 8019, 6001, 5002}, {6001, 5002, 8019, 8018}},  // buckets 8, 8, 1, 6
      {{6001, 5002, 8019, 8018}, {6001, 5002, 8018, 8019}},  // read back, the bucket-8 pair swaps
      {{}, {}},
      {{0, 15, 16, 272}, {272, 15, 0, 16}},  // 0..15 and 272 share bucket 0
      {{1, 2, 1}, {2, 1}},                   // a replaced key keeps its place
  };
  for (const auto& c : cases) {
    HashOrderMap<uint32_t, int> m;
    for (uint32_t k : c.insertions) m.put(k, static_cast<int>(k));
    EXPECT_EQ(walk(m), c.order);
    EXPECT_EQ(m.keys(), c.order);
    EXPECT_EQ(referenceOrder(c.insertions), c.order);
  }
}

TEST(HashOrderMapTest, MatchesTheReferenceOnRandomKeys) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    HashOrderMap<uint16_t, int> m;
    std::vector<uint16_t> insertions;
    std::map<uint16_t, int> latest;
    for (int i = 0; i < 200; ++i) {
      // Odd rounds draw from 600 values, which makes repeats likely among 200 insertions; even
      // rounds span the full 16-bit range.
      uint16_t k = static_cast<uint16_t>(rng() % (round % 2 ? 600 : 65536));
      m.put(k, i);
      insertions.push_back(k);
      latest[k] = i;
    }
    ASSERT_EQ(walk(m), referenceOrder(insertions));
    for (auto [k, v] : latest) ASSERT_EQ(*m.find(k), v);
    EXPECT_EQ(m.size(), latest.size());
  }
}

TEST(HashOrderMapTest, ReplaceHandsBackTheOldValueAndTakeRemoves) {
  HashOrderMap<uint32_t, std::unique_ptr<int>> m;
  // A new key has no old value to return, so put gives an empty pointer.
  EXPECT_EQ(m.put(5, std::make_unique<int>(1)), nullptr);
  auto old = m.put(5, std::make_unique<int>(2));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(*old, 1);
  EXPECT_EQ(**m.find(5), 2);
  m.put(6, std::make_unique<int>(3));
  m.put(7, std::make_unique<int>(4));
  // Keys 5, 6 and 7 share bucket 0 and are walked as 7, 6, 5, so this removes from the middle and
  // must keep 7 and 5 linked.
  auto taken = m.take(6);
  EXPECT_EQ(*taken, 3);
  EXPECT_EQ(m.take(6), nullptr);
  EXPECT_EQ(m.keys(), (std::vector<uint32_t>{7, 5}));
  EXPECT_EQ(m.find(6), nullptr);
  m.clear();
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.first(), m.end());
}

}  // namespace
