/*
 * Checks the sorter that reorders parallel arrays, records or an index list by one key. The first
 * array in a list is the key and the others follow its permutation; a return of 0 means success
 * and a negative value a refusal. Record and index sorts find the key by its byte offset and the
 * record size instead. The last test runs two sorts at once to show that they do not disturb each
 * other.
 */
#include <cstdint>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/spectrum/ZTSortArrays.h"

namespace {

TEST(SortArrays, KeyOrdersEveryArrayAndNullArraysAreSkipped) {
  std::vector<float> key{3, 1, 2};
  std::vector<double> masses{30, 10, 20};
  std::vector<int16_t> tags{3, 1, 2};
  ASSERT_EQ(
      zt::ztSortArrays(
          zt::SortFloat, true, 3,
          {{sizeof(float), key.data()}, {sizeof(double), masses.data()}, {2, nullptr}, {sizeof(int16_t), tags.data()}}),
      0);
  EXPECT_EQ(key, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(masses, (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(tags, (std::vector<int16_t>{1, 2, 3}));
  ASSERT_EQ(zt::ztSortArrays(zt::SortFloat, false, 3, {{sizeof(float), key.data()}, {8, masses.data()}}), 0);
  EXPECT_EQ(masses, (std::vector<double>{30, 20, 10}));
}

TEST(SortArrays, KeyTypesCompareByTheirOwnRepresentation) {
  std::vector<uint8_t> u{200, 1, 100};  // unsigned: 200 is the largest
  zt::ztSortArrays(zt::SortUInt8, true, 3, {{1, u.data()}});
  EXPECT_EQ(u, (std::vector<uint8_t>{1, 100, 200}));
  std::vector<int8_t> s{-56, 1, 100};  // the same bytes signed: -56 is the smallest
  zt::ztSortArrays(zt::SortInt8, true, 3, {{1, s.data()}});
  EXPECT_EQ(s, (std::vector<int8_t>{-56, 1, 100}));
  std::vector<const char*> text{"beta", "alpha", "\xe9t\xe9"};  // bytes compare unsigned: 0xE9 sorts last
  zt::ztSortArrays(zt::SortText, true, 3, {{sizeof(const char*), text.data()}});
  EXPECT_STREQ(text[0], "alpha");
  EXPECT_STREQ(text[2], "\xe9t\xe9");
  EXPECT_LT(zt::ztSortArrays(11, true, 3, {{1, u.data()}}), 0);
  // Four bytes cannot hold a double, and the buffer has only three bytes, so the refusal has to
  // come before any key is read.
  EXPECT_LT(zt::ztSortArrays(zt::SortDouble, true, 3, {{4, u.data()}}), 0);  // element size does not fit the key
}

TEST(SortArrays, RecordsAndIndicesSortByTheKeyInside) {
  struct Rec {
    int32_t id;
    double key;
  };
  std::vector<Rec> recs{{1, 5.0}, {2, -1.0}, {3, 2.5}};
  ASSERT_EQ(zt::ztSortRecords(zt::SortDouble, true, offsetof(Rec, key), sizeof(Rec), 3, recs.data()), 0);
  EXPECT_EQ(recs[0].id, 2);
  EXPECT_EQ(recs[2].id, 1);
  std::vector<int32_t> idx{0, 1, 2};
  const std::vector<Rec> fixed{{1, 5.0}, {2, -1.0}, {3, 2.5}};
  // Only the indices move, which is why the records can be const: the keys 5.0, 2.5, -1.0 stand at
  // positions 0, 2, 1.
  ASSERT_EQ(zt::ztSortIndices(zt::SortDouble, false, offsetof(Rec, key), sizeof(Rec), 3, fixed.data(), idx.data()), 0);
  EXPECT_EQ(idx, (std::vector<int32_t>{0, 2, 1}));
}

TEST(SortArrays, TwoThreadsSortAtOnceWithoutSharingState) {
  auto run = [](uint32_t seed, bool ascending, bool& ok) {
    std::mt19937 rng(seed);
    std::vector<double> key(200000);
    for (double& k : key) k = rng();
    std::vector<int32_t> follow(key.size());
    std::iota(follow.begin(), follow.end(), 0);
    const std::vector<double> original = key;
    zt::ztSortArrays(zt::SortDouble, ascending, static_cast<int32_t>(key.size()),
                     {{8, key.data()}, {4, follow.data()}});
    ok = true;
    for (size_t i = 0; i < key.size(); ++i) {
      // The second array started as 0, 1, 2 and so on, so after the sort it tells where each key
      // came from, and a key parted from its companion is caught here.
      if (original[static_cast<size_t>(follow[i])] != key[i]) ok = false;
      if (i && (ascending ? key[i - 1] > key[i] : key[i - 1] < key[i])) ok = false;
    }
  };
  bool a = false, b = false;
  // Opposite directions make a shared comparison setting visible as a wrong order. The flags are
  // plain bools, so they are read only after both joins.
  std::thread t1(run, 1u, true, std::ref(a));
  std::thread t2(run, 2u, false, std::ref(b));
  t1.join();
  t2.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

}  // namespace
