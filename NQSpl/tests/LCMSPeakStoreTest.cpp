// LC/MS peak building across fractions: merge windows, re-filing chains, the apex, the bins, the ratio of two
// elution profiles and the fixed tie order of the selections' merge sort.
#include "NQSpl/LCMSPeakStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using nqspl::LCMSPeak;
using nqspl::LCMSPeakStore;

namespace {

LCMSPeak Single(double mass, LONG fraction, double area, double sn = 20, LONG peakIdx = 0) {
  LCMSPeak p;
  p.m_dMass = p.m_dApexMass = mass;
  p.m_lStartFraction = p.m_lEndFraction = p.m_lApexFraction = fraction;
  p.m_dSignalToNoise = sn;
  p.m_dHeight = p.m_dArea = area;
  p.m_lSpotIdx = fraction;
  p.m_lPeakIdx = peakIdx;
  p.m_contributions.push_back({fraction, fraction, area});
  return p;
}

// A peak spanning first..last with the given area per fraction.
LCMSPeak Profile(double mass, LONG first, const std::vector<double>& areas) {
  LCMSPeakStore store;
  for (size_t k = 0; k < areas.size(); ++k) store.Add(Single(mass, first + static_cast<LONG>(k), areas[k]), 0.01, 2);
  EXPECT_EQ(store.Size(), 1u);
  return store.Bins()[LCMSPeakStore::BinOf(mass)].front();
}

std::vector<const LCMSPeak*> All(const LCMSPeakStore& store) {
  std::vector<const LCMSPeak*> out;
  for (const auto& bin : store.Bins())
    for (const auto& p : bin) out.push_back(&p);
  return out;
}

}  // namespace

TEST(LCMSPeakStore, MergesWithinTheFractionGapAndRefilesMergedPeaks) {
  struct Case {
    const char* what;
    std::vector<std::pair<LONG, LONG>> stored;  // fraction ranges, each built from its end fractions
    LONG added;
    std::vector<std::pair<LONG, LONG>> after;
  } cases[] = {
      {"3 and 5 merge", {{3, 3}}, 5, {{3, 5}}},
      {"3 and 6 do not", {{3, 3}}, 6, {{3, 3}, {6, 6}}},
      {"a chain joins both sides", {{1, 3}, {7, 9}}, 5, {{1, 9}}},
      {"too far from both", {{1, 2}, {8, 9}}, 5, {{1, 2}, {5, 5}, {8, 9}}},
  };
  for (const Case& c : cases) {
    LCMSPeakStore store;
    double mass = 1000.0;
    for (auto [first, last] : c.stored) {
      // Slightly different masses keep the stored ranges apart while building them.
      store.Add(Single(mass, first, 100), 0.001, 0);
      if (last != first) store.Add(Single(mass, last, 100), 0.001, last - first);
      mass += 0.0005;
    }
    store.Add(Single(1000.0, c.added, 100), 0.01, 2);
    std::vector<std::pair<LONG, LONG>> ranges;
    for (const LCMSPeak* p : All(store)) ranges.push_back({p->m_lStartFraction, p->m_lEndFraction});
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, c.after) << c.what;
  }
}

TEST(LCMSPeakStore, ApexFollowsTheStrongestAndMassIsAreaWeighted) {
  LCMSPeakStore store;
  store.Add(Single(1000.0, 4, 100, 11, 7), 0.05, 2);
  store.Add(Single(1000.02, 5, 300, 33, 9), 0.05, 2);
  store.Add(Single(1000.04, 6, 300, 44, 2), 0.05, 2);  // equal height: the earlier apex stays
  ASSERT_EQ(store.Size(), 1u);
  const LCMSPeak& p = *All(store).front();
  EXPECT_NEAR(p.m_dMass, (1000.0 * 100 + 1000.02 * 300 + 1000.04 * 300) / 700, 1e-9);
  EXPECT_EQ(p.m_dApexMass, 1000.02);
  EXPECT_EQ(p.m_lApexFraction, 5);
  EXPECT_EQ(p.m_dSignalToNoise, 33);
  EXPECT_EQ(p.m_dHeight, 300);
  EXPECT_EQ(p.m_dArea, 700);
  EXPECT_EQ(p.m_lSpotIdx, 5);
  EXPECT_EQ(p.m_lPeakIdx, 9);
  EXPECT_EQ(p.m_contributions.size(), 3u);
  EXPECT_EQ(p.m_lStartFraction, 4);
  EXPECT_EQ(p.m_lEndFraction, 6);
}

TEST(LCMSPeakStore, BinsClampAndWindowsCrossBins) {
  EXPECT_EQ(LCMSPeakStore::BinOf(4999.0), 999u);
  EXPECT_EQ(LCMSPeakStore::BinOf(5001.0), 999u);
  EXPECT_EQ(LCMSPeakStore::BinOf(-3.0), 0u);
  EXPECT_EQ(LCMSPeakStore::BinOf(std::nan("")), 0u);
  EXPECT_EQ(LCMSPeakStore::BinOf(9.999), 1u);
  LCMSPeakStore store;
  store.Add(Single(9.995, 1, 100), 0.0, 0);    // bin 1
  store.Add(Single(10.001, 1, 100), 0.01, 2);  // searches bins 1 and 2, merges across the edge
  EXPECT_EQ(store.Size(), 1u);
  store.Add(Single(1000.0, 1, 100), 0.0, 0);
  store.Add(Single(1012.0, 1, 100), 13.0, 2);  // a window wider than a bin reaches back two bins
  EXPECT_EQ(store.Size(), 2u);
  store.Clear();
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_EQ(store.Bins().size(), 1000u);
}

TEST(LCMSPeakStore, RatioIsTheSlopeOverSharedFractions) {
  const LCMSPeak light = Profile(1000.0, 5, {200, 400, 200});
  const LCMSPeak heavy = Profile(1009.03, 5, {400, 800, 400});
  EXPECT_DOUBLE_EQ(nqspl::ComputeICATRatio(heavy, light), 2.0);
  EXPECT_DOUBLE_EQ(nqspl::ComputeICATRatio(light, heavy), 0.5);
  EXPECT_EQ(nqspl::ComputeICATRatio(Profile(1009.03, 9, {400}), light), -1.0);  // no shared fraction
  LCMSPeak silent = light;
  for (auto& c : silent.m_contributions) c.m_dArea = 0;
  EXPECT_EQ(nqspl::ComputeICATRatio(heavy, silent), -1.0);
}

TEST(LCMSPeakStore, SortsKeepTheirFixedTieOrder) {
  std::vector<LCMSPeak> peaks(7);
  std::vector<LCMSPeak*> refs;
  for (size_t k = 0; k < peaks.size(); ++k) refs.push_back(&peaks[k]);
  auto order = [&](const std::vector<LCMSPeak*>& r) {
    std::vector<long> out;
    for (auto* p : r) out.push_back(p - peaks.data());
    return out;
  };
  // All equal: 7 splits into 3 (kept) and 4 (kept), and the merge takes the right run first on ties.
  auto tied = refs;
  nqspl::SortByHeight(tied);
  EXPECT_EQ(order(tied), (std::vector<long>{3, 4, 5, 6, 0, 1, 2}));
  const double heights[] = {5, 9, 1, 9, 3, 7, 7};
  for (size_t k = 0; k < peaks.size(); ++k) peaks[k].m_dHeight = peaks[k].m_dApexMass = heights[k];
  auto byHeight = refs, byMass = refs;
  nqspl::SortByHeight(byHeight);
  nqspl::SortByApexMass(byMass);
  EXPECT_EQ(order(byHeight), (std::vector<long>{3, 1, 6, 5, 0, 4, 2}));
  EXPECT_EQ(order(byMass), (std::vector<long>{2, 4, 0, 6, 5, 3, 1}));
}
