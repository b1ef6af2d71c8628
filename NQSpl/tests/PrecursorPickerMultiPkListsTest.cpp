// The multi-list precursor picker: its list steps on hand-made candidates, then the object through the registered
// servers: lists in, records and ratio statistics out, the algorithm fixed by the first list, failures and
// validation.
#include "NQSpl/CNQPrecursorPickerMultiPkLists.h"
#include "NQSpl/CNQPrecursorPickerMultiPkListsOps.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "NQSpl/tests/RecordingLog.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <map>
#include <thread>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;
using namespace nqspl::multipick;

namespace {

// The code the tests expect when a required parameter is absent from a set, as when SPLSpotIDIndex
// or SPLOptimPrecPickOptimLevel is removed.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);

// A pair (light != heavy index) or, with heavy index equal to light, a single peak.
PrecursorCandidate Cand(double lightMass, double lightArea, double heavyMass = 0, double heavyArea = 0,
                        LONG fraction = 1, ULONG light = 0, ULONG heavy = 0, double sn = 20) {
  PrecursorCandidate c;
  // A heavy mass of 0 marks a single peak, whose heavy side then repeats the light one. That makes
  // its ratio of heavy to light area 1, which is what the picks of single peaks report.
  const bool single = heavyMass == 0;
  c.m_uiLightPeakIdx = light;
  c.m_uiHeavyPeakIdx = single ? light : heavy;
  c.m_dLightMass = lightMass;
  c.m_dLightArea = lightArea;
  c.m_dHeavyMass = single ? lightMass : heavyMass;
  c.m_dHeavyArea = single ? lightArea : heavyArea;
  c.m_dLightSN = c.m_dHeavySN = sn;
  c.m_lFractionNum = fraction;
  return c;
}

std::vector<double> LightMasses(const Candidates& list) {
  std::vector<double> m;
  for (const auto& c : list) m.push_back(c.m_dLightMass);
  return m;
}

}  // namespace

TEST(MultiPickOrder, NaNKeysSortAfterNumbersEitherWay) {
  const double nan = std::nan("");
  struct Case {
    double a, b;
    bool ascending;
    int want;
  } cases[] = {{1, 2, true, -1},   {1, 2, false, 1},    {2, 2, false, 0},   {nan, 1, true, 1},
               {nan, 1, false, 1}, {1, nan, false, -1}, {nan, nan, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(CompareDoubles(c.a, c.b, c.ascending), c.want) << c.a << " " << c.b;

  Candidates list;
  // Three NaN areas lie between the numbers. A plain less-than would call NaN equivalent to every
  // number, which is no strict weak ordering and gives a sort no defined result, so the comparison
  // has to place them itself.
  for (double area : {3.0, nan, 1.0, nan, 2.0, 5.0, nan, 4.0}) list.push_back(Cand(1000 + area, area));
  SortCandidates(list, CompareLightAreaDesc);
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(list[k].m_dLightArea, 5.0 - static_cast<double>(k));
  for (size_t k = 5; k < 8; ++k) EXPECT_TRUE(std::isnan(list[k].m_dLightArea));
}

TEST(MultiPickOrder, ListIdentifiersCompareAsDecimals) {
  const auto withId = [](const Variant& id, ULONG light) {
    PrecursorCandidate c = Cand(1000, 1, 0, 0, 1, light);
    c.m_varPkListId = id;
    // The decimal key is a field apart from the identifier, and Cand sets neither, so a candidate
    // made by hand needs both.
    c.m_decKey = DecimalKey(id);
    return c;
  };
  DECIMAL three{}, twelve{};
  three.Lo32 = 3;
  twelve.Lo32 = 12;
  // 3 comes before 12 by value, where a text comparison would put "12" first. The light peaks, 9
  // and 1, point the other way, so the identifier has to be decided before them.
  EXPECT_LT(ComparePkListIdLightPeak(withId(Variant(three), 9), withId(Variant(twelve), 1)), 0);
  // A text that converts compares by its value, one that does not as 0.
  EXPECT_GT(ComparePkListIdLightPeak(withId(Variant("12"), 0), withId(Variant(three), 5)), 0);
  EXPECT_LT(ComparePkListIdLightPeak(withId(Variant("not a number"), 5), withId(Variant(three), 0)), 0);
  EXPECT_LT(ComparePkListIdLightPeak(withId(Variant(int32_t{0}), 1), withId(Variant("not a number"), 2)), 0);
  struct Values {
    double a, b;
    int want;
  } values[] = {{-3, 2, -1}, {-5, -3, -1}, {1.5, 2, -1}, {2, 1.5, 1}, {1e20, 5, 1}, {-1e20, -5, -1}, {7, 7, 0}};
  // A DECIMAL holds an unsigned integer, a scale and a sign, and the cases reach all three: 1.5
  // against 2 needs the scale, the negative values the sign, and 1e20, which exceeds 2^64, the
  // upper 32 bits of the integer.
  for (const Values& v : values)
    EXPECT_EQ(CompareDecimals(DecimalKey(Variant(v.a)), DecimalKey(Variant(v.b))), v.want) << v.a << " " << v.b;
  // Same list and light peak: the heavier partner first.
  PrecursorCandidate a = Cand(1000, 1, 1009, 1, 1, 4, 7), b = Cand(1000, 1, 1018, 1, 1, 4, 9);
  EXPECT_GT(ComparePkListIdLightPeak(a, b), 0);
  EXPECT_LT(CompareFractionLightAreaDesc(Cand(1, 10, 0, 0, 2), Cand(1, 50, 0, 0, 5)), 0);
  EXPECT_LT(CompareFractionLightAreaDesc(Cand(1, 50, 0, 0, 2), Cand(1, 10, 0, 0, 2)), 0);
}

TEST(MultiPickPairs, WindowsAndTheWalkPastAWideGap) {
  const auto pairs = [](const std::vector<EligiblePeak>& peaks, std::vector<PairEntry> entries) {
    Candidates out;
    FindICATPairs(peaks, entries, Variant(int32_t{1}), 3, 7, out);
    std::vector<std::pair<ULONG, ULONG>> got;
    for (const auto& c : out) got.emplace_back(c.m_uiLightPeakIdx, c.m_uiHeavyPeakIdx);
    return got;
  };
  const PairEntry nine{9.0, 0.2, 150.0015, 149.9985, 9.0};
  using P = std::vector<std::pair<ULONG, ULONG>>;
  EXPECT_EQ(pairs({{0, 1000.0, 100, 20}, {1, 1009.1, 80, 20}}, {nine}), (P{{0, 1}}));
  // 0.25, unlike 0.2, is exact in binary, so the next two gaps fall precisely on the edges 9.25
  // and 8.75. The window includes its lower edge and leaves out its upper one.
  const PairEntry quarter{9.0, 0.25, 150.0015, 149.9985, 9.0};
  EXPECT_EQ(pairs({{0, 1000.0, 100, 20}, {1, 1009.25, 80, 20}}, {quarter}), P{});          // exactly hi apart
  EXPECT_EQ(pairs({{0, 1000.0, 100, 20}, {1, 1008.75, 80, 20}}, {quarter}), (P{{0, 1}}));  // exactly lo apart
  EXPECT_EQ(pairs({{0, 1000.0, 100, 20}, {1, 1009.0, 0, 20}}, {nine}), P{});  // no ratio against a zero area
  // The two lightest peaks lie more than hi apart: the later ones are still searched.
  EXPECT_EQ(pairs({{0, 500.0, 50, 20}, {1, 700.0, 50, 20}, {2, 1000.0, 100, 20}, {3, 1009.0, 90, 20}}, {nine}),
            (P{{2, 3}}));
  // Multiples: 9 and 18, each pairing by its own window.
  const auto entries = ExpandDefinitions({{9.0, 0.2, 150.0015, 149.9985, 2}}, 1000.0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].massDelta, 18.0);
  EXPECT_EQ(entries[1].baseMassDelta, 9.0);
  EXPECT_EQ(pairs({{0, 1000.0, 100, 20}, {1, 1017.9, 90, 20}}, entries), (P{{0, 1}}));
  // Multiples that cannot pair within the list's span, or that repeat a zero difference, are not made.
  EXPECT_EQ(ExpandDefinitions({{9.0, 0.2, 1, 1, 1000000}}, 30.0).size(), 4u);
  EXPECT_EQ(ExpandDefinitions({{0.0, 0.2, 1, 1, 1000000}}, 30.0).size(), 1u);
  // A window wider than any list meets every span: the expansion stops one past the bound, not at 2^31 - 1.
  EXPECT_EQ(ExpandDefinitions({{9.0, 1e12, 1, 1, 2147483647}}, 30.0).size(), kMaxPairEntries + 1);
  // The expansion ends with the first multiple past the span: 3000 / 9 is 333.3, so 334 entries,
  // just as a span of 30 gave 4, up to 36.
  EXPECT_EQ(ExpandDefinitions({{9.0, 0.2, 1, 1, 2147483647}}, 3000.0).size(), 334u);  // bounded by the span
  // A tolerance that is not a number pairs nothing, however many multiples are asked for.
  const auto unknown = ExpandDefinitions({{9.0, NAN, 150.0015, 149.9985, 1000000}}, 30.0);
  // One entry is left for the unusable definition. The peaks below are exactly 9 apart, yet a
  // comparison with a NaN edge is false, so they do not pair.
  EXPECT_EQ(unknown.size(), 1u);
  EXPECT_EQ(pairs({{0, 1000.0, 100, 20}, {1, 1009.0, 90, 20}}, unknown), P{});
}

TEST(MultiPickPairs, ChainedPairsAndPairedSingletsGo) {
  Candidates pairs{Cand(1009, 80, 1018, 70, 1, 1, 2), Cand(1000, 100, 1009, 80, 1, 0, 1),
                   Cand(2000, 50, 2009, 40, 1, 5, 6)};
  Candidates singlets;
  for (ULONG i : {0u, 1u, 2u, 3u, 5u, 6u, 7u}) singlets.push_back(Cand(1000.0 + i, 10, 0, 0, 1, i));
  // The singlets are cleaned first, while the chained pair 1-2 is still there. With the steps
  // swapped, nothing would mark peak 2 as paired and it would stay among the singlets.
  RemovePairedSinglets(pairs, singlets);
  std::vector<ULONG> left;
  for (const auto& s : singlets) left.push_back(s.m_uiLightPeakIdx);
  EXPECT_EQ(left, (std::vector<ULONG>{3, 7}));
  RemoveChainedPairs(pairs);  // the pair whose light peak is another pair's heavy one
  EXPECT_EQ(LightMasses(pairs), (std::vector<double>{1000, 2000}));
}

TEST(MultiPickWorkingList, RepeatsOfALightPeakInOneFractionKeepTheHeaviestPartner) {
  Candidates source{Cand(1000, 100, 1009, 80, 1, 0, 1), Cand(1000, 100, 1018, 80, 1, 0, 2),
                    Cand(1000, 100, 1009, 80, 2, 0, 1)};
  Candidates working;
  ASSERT_EQ(BuildWorkingList(source, working), S_OK);
  ASSERT_EQ(working.size(), 2u);
  // Collected by fraction, so the check does not depend on the order of the working list. Light
  // peak 0 comes twice in fraction 1, with partners 1009 and 1018, and once in fraction 2, where
  // its 1009 partner has no rival.
  std::map<LONG, double> heavyByFraction;
  for (const auto& c : working) heavyByFraction[c.m_lFractionNum] = c.m_dHeavyMass;
  EXPECT_EQ(heavyByFraction, (std::map<LONG, double>{{1, 1018}, {2, 1009}}));
  EXPECT_EQ(source.size(), 3u);
  EXPECT_EQ(BuildWorkingList({}, working), SPL_E_NO_PEAKS_IN_PEAKLIST);
}

TEST(MultiPickWorkingList, GroupsFollowMassAndFractionDistance) {
  struct Case {
    std::vector<std::pair<double, LONG>> massFraction;
    LONG groups;
  } cases[] = {
      {{{1500.000, 4}, {1500.002, 5}}, 1},
      {{{1500.000, 4}, {1500.002, 7}}, 2},
      {{{1500.000, 4}, {1500.0076, 5}}, 2},  // just beyond the tolerance
      {{{1500.000, 3}, {1500.001, 4}, {1500.002, 5}, {1600.0, 4}}, 2},
  };
  for (const Case& c : cases) {
    Candidates list;
    for (const auto& [m, f] : c.massFraction) list.push_back(Cand(m, 10, 0, 0, f, static_cast<ULONG>(list.size())));
    // The mass tolerance is relative: 5 parts per million of 1500 is 0.0075, so 0.002 groups and
    // 0.0076 does not. The fraction distance allowed is 1, which separates fractions 4 and 7. In
    // the last case fractions 3 and 5 still share a group, linked through 4, while 1600 stands
    // alone.
    GroupCandidates(list, 5.0, 1);
    LONG highest = 0;
    for (const auto& x : list) highest = std::max(highest, x.m_lGroupIdx);
    EXPECT_EQ(highest + 1, c.groups) << c.massFraction[1].first;
  }
}

TEST(MultiPickOptimise, FractionAndGroupLimits) {
  // Four single peaks in one fraction, all in their own groups.
  const auto four = [] {
    Candidates list;
    for (double a : {40.0, 10.0, 30.0, 20.0}) list.push_back(Cand(1000 + a * 10, a));
    GroupCandidates(list, 5.0, 1);
    return list;
  };
  Candidates list = four();
  // At most two picks per fraction and one pass: areas 40 and 30 survive. The sort that follows
  // puts the largest first, so the check does not rest on the order the optimisation leaves.
  OptimizeWithDynamicExclusion(list, splNotICAT, 2, 1);
  SortForSelection(list, splNotICAT, true);
  EXPECT_EQ(LightMasses(list), (std::vector<double>{1400, 1300}));
  list = four();
  OptimizeWithDynamicExclusion(list, splNotICAT, 2, 2);
  EXPECT_EQ(list.size(), 2u);
  list = four();
  OptimizeWithDynamicExclusion(list, splNotICAT, 2, 0);  // no pass
  EXPECT_EQ(list.size(), 4u);
  list = four();
  OptimizeWithDynamicExclusion(list, splNotICAT, 1, std::numeric_limits<LONG>::max());  // every level, at once
  EXPECT_EQ(list.size(), 1u);
  list = four();
  OptimizeWithDynamicExclusion(list, splNotICAT, 0, 3);  // no picks per fraction still keeps its first
  EXPECT_EQ(LightMasses(list), std::vector<double>{1400});
  // One group over fractions 3, 4, 5: only its most intense candidate stays.
  list = {Cand(1500.000, 10, 0, 0, 3, 0), Cand(1500.001, 30, 0, 0, 4, 1), Cand(1500.002, 20, 0, 0, 5, 2)};
  GroupCandidates(list, 5.0, 1);
  // Five picks are allowed and each fraction holds one candidate, so the fraction limit removes
  // nothing and only the group rule can.
  OptimizeWithDynamicExclusion(list, splNotICAT, 5, 1);
  EXPECT_EQ(LightMasses(list), std::vector<double>{1500.001});
  // Type 2 ranks by the heavy area.
  list = {Cand(1000, 10, 1009, 90, 1, 0, 1), Cand(2000, 50, 2009, 20, 1, 2, 3)};
  GroupCandidates(list, 5.0, 1);
  // One pick is allowed. The heavy areas are 90 and 20, so 1000 wins, where the light areas, 10
  // and 50, would pick 2000.
  OptimizeWithDynamicExclusion(list, splICATHeavy, 1, 1);
  EXPECT_EQ(LightMasses(list), std::vector<double>{1000});
}

TEST(MultiPickRatios, HistogramBins) {
  const auto ratios = [](const std::vector<double>& r) {
    Candidates list;
    for (double x : r) list.push_back(Cand(1000, 100, 1009, 100 * x, 1, 0, 1));
    return list;
  };
  // Bins run from the smallest ratio to the largest, 10 to the unit: (2.0 - 0.5) * 10 + 1 = 16.
  // Ratio 1.0 falls in bin (1.0 - 0.5) * 10 = 5, which holds both of its pairs.
  Histogram h = BuildRatioHistogram(ratios({0.5, 1.0, 1.0, 2.0}), 10);
  ASSERT_EQ(h.y.size(), 16u);
  EXPECT_EQ(h.y[0], 1);
  EXPECT_EQ(h.y[5], 2);
  EXPECT_EQ(h.y[15], 1);
  EXPECT_DOUBLE_EQ(h.x[0], 0.5);
  EXPECT_DOUBLE_EQ(h.x[15], 2.0);
  // The intensity histogram adds light and heavy area, here 100 + 100 for each of two pairs, in
  // units of a million.
  EXPECT_DOUBLE_EQ(h.yInten[5], 2 * 200 * 1e-6);

  std::vector<double> spread;
  for (double x = 0.1; x <= 20.0; x += 0.1) spread.push_back(x);
  spread.push_back(20.0);
  h = BuildRatioHistogram(ratios(spread), 10);
  // Ratios from 0.1 to 20 would need about 200 bins at 10 per unit, but the histogram stops at 50.
  // No ratio is lost to the wider bins: the counts still add up to the whole input, the largest
  // ratio included.
  EXPECT_EQ(h.x.size(), 50u);
  double total = 0;
  for (double y : h.y) total += y;
  EXPECT_EQ(total, static_cast<double>(spread.size()));

  // One ratio: one bin at that ratio, holding them all.
  h = BuildRatioHistogram(ratios({1.05, 1.05, 1.05}), 10);
  ASSERT_EQ(h.y.size(), 1u);
  EXPECT_EQ(h.y[0], 3);
  EXPECT_EQ(h.x[0], 1.05);
  // A candidate without a positive light area has no ratio and is left out.
  Candidates withZero = ratios({1.0, 2.0});
  withZero.push_back(Cand(1100, 0, 1109, 50, 1, 2, 3));
  h = BuildRatioHistogram(withZero, 10);
  total = 0;
  for (double y : h.y) total += y;
  EXPECT_EQ(total, 2);
}

TEST(MultiPickRatios, Statistics) {
  Candidates five;
  for (double r : {3.0, 1.0, 5.0, 2.0, 4.0}) five.push_back(Cand(1000, 100, 1009, 100 * r, 1, 0, 1));
  // The plain mean counts every ratio once, and the deviation divides by n - 1: the squares 4, 1,
  // 0, 1 and 4 add up to 10, and 10 / 4 = 2.5. The middle element as given is 5.0, so the median
  // of 3.0 depends on ordering the ratios.
  ICATStatistics st = ComputeICATStatistics(five, 0.66);
  EXPECT_EQ(st.median, 3.0);
  EXPECT_DOUBLE_EQ(st.totalMean, 3.0);
  EXPECT_DOUBLE_EQ(st.totalStdDev, std::sqrt(2.5));
  EXPECT_DOUBLE_EQ(st.centeredMean, 2.5);
  EXPECT_EQ(st.count, 5);

  st = ComputeICATStatistics({Cand(1000, 100, 1009, 70, 1, 0, 1)}, 0.66);
  // With one ratio n - 1 is 0, so the spread must come out as 0 and not as the NaN of 0 / 0.
  EXPECT_EQ(st.totalStdDev, 0.0);
  EXPECT_EQ(st.centeredStdDev, 0.0);
  EXPECT_EQ(st.count, 1);
  // Equal ratios spread by nothing, however the sums round.
  Candidates same;
  for (int k = 0; k < 7; ++k) same.push_back(Cand(1000 + k, 3, 1009 + k, 0.3, 1, 2 * k, 2 * k + 1));
  st = ComputeICATStatistics(same, 0.9);
  EXPECT_EQ(st.totalStdDev, 0.0);
  EXPECT_EQ(st.centeredStdDev, 0.0);
}

TEST(MultiPickRecords, ReportedPeakWindowAndLabelCount) {
  std::vector<GroupStatistics> stats;
  // Takes candidates through grouping, group statistics, ordering and the record step, in that
  // order, since the statistics need the group indices and the records need the statistics. The
  // list is a copy, so one set of candidates serves several settings. What comes back is the
  // reported mass and peak type of each record.
  const auto fill = [&](Candidates list, SelectSettings s) {
    GroupCandidates(list, 5.0, 1);
    ComputeGroupStatistics(list, stats);
    SortForSelection(list, s.pkType, s.largestFirst);
    auto records = FillPrecursorRecords(list, s, stats);
    std::vector<std::pair<double, LONG>> out;
    for (auto& r : records) {
      out.emplace_back(r.m_dPrecMass, r.m_lPeakMassType);
      // Each record owns its list identifier, which may hold memory, so it is cleared once read.
      VariantClear(&r.m_varPkListId);
    }
    return out;
  };
  using R = std::vector<std::pair<double, LONG>>;
  SelectSettings s;
  s.pkType = splICATMostIntense;
  s.exprDiff = 0.66;
  // Light 80, heavy 120: the heavy peak, whose S/N must pass.
  Candidates pair{Cand(1000, 80, 1009, 120, 1, 0, 1)};
  pair[0].m_dHeavySN = 5;
  // The light peak keeps its S/N of 20, so the heavy peak's 5 is the value tested. A limit of 5
  // lets it through and 6 does not: the final limit is inclusive.
  s.finalSNR = 5;
  EXPECT_EQ(fill(pair, s), (R{{1009, splICATHeavy}}));
  s.finalSNR = 6;
  EXPECT_EQ(fill(pair, s), R{});
  s.finalSNR = 0;
  // Ratio window around 1 of half-width 0: nothing lies strictly inside, so the expression-dependent side takes
  // every pair, ratio 1 included.
  s.pkType = splICATLite;
  s.exprDiff = 0;
  Candidates two{Cand(1000, 100, 1009, 100, 1, 0, 1), Cand(2000, 100, 2009, 90, 1, 2, 3)};
  EXPECT_EQ(fill(two, s), R{});
  s.exprDependent = true;
  EXPECT_EQ(fill(two, s), (R{{1000, splICATLite}, {2000, splICATLite}}));
  s.exprDiff = 0.05;  // 0.9 lies outside, 1 inside
  EXPECT_EQ(fill(two, s), (R{{2000, splICATLite}}));
  s.exprDependent = false;
  EXPECT_EQ(fill(two, s), (R{{1000, splICATLite}}));
  // Shared masses: both candidates go.
  s = SelectSettings{};
  EXPECT_EQ(fill({Cand(1000, 10, 0, 0, 1, 0), Cand(1000, 20, 0, 0, 2, 3), Cand(1100, 5, 0, 0, 2, 4)}, s),
            (R{{1100, splNotICAT}}));
  s.largestFirst = false;
  EXPECT_EQ(fill({Cand(1000, 10, 0, 0, 1, 0), Cand(1200, 20, 0, 0, 2, 3), Cand(1100, 5, 0, 0, 2, 4)}, s),
            (R{{1100, splNotICAT}, {1000, splNotICAT}, {1200, splNotICAT}}));

  struct Labels {
    double light, heavy, base;
    LONG want;
  } labels[] = {{1000.0, 1018.1, 9.0, 2},  {1000.0, 1017.9, 9.0, 2},
                {1000.0, 1008.95, 9.0, 1}, {1000.0, 1000.0, 9.0, 0},
                {1000.0, 1009.0, 0.0, 0},  {1000.0, 1009.0, 1e-320, std::numeric_limits<LONG>::max()}};
  // The count is the mass gap over the single difference, rounded to the nearest: 18.1 / 9 = 2.01
  // and 17.9 / 9 = 1.99 both give 2, and 8.95 / 9 gives 1. A base of 0 gives 0. With 1e-320 the
  // quotient overflows to infinity, and the result is held at the largest LONG.
  for (const Labels& l : labels) EXPECT_EQ(LabelCount(l.heavy, l.light, l.base), l.want) << l.heavy;
}

TEST(MultiPickRecords, GroupRatioAndSpread) {
  // One group of two pairs, ratios 0.5 and 1.0 with weights 300 and 200: mean 0.7, spread sqrt(0.06).
  Candidates list{Cand(1000.000, 200, 1009, 100, 1, 0, 1), Cand(1000.001, 100, 1009.001, 100, 2, 0, 1)};
  std::vector<GroupStatistics> stats;
  GroupCandidates(list, 5.0, 1);
  // A weight is the sum of a pair's areas: (0.5 * 300 + 1.0 * 200) / 500 = 0.7 and (300 * 0.04 +
  // 200 * 0.09) / 500 = 0.06.
  ComputeGroupStatistics(list, stats);
  SelectSettings s;
  s.pkType = splICATLite;
  s.exprDependent = true;
  s.exprDiff = 0.1;
  SortForSelection(list, s.pkType, true);
  auto records = FillPrecursorRecords(list, s, stats);
  // Ratio 0.5 is outside 0.9 to 1.1 and ratio 1.0 inside, so the expression-dependent side reports
  // one pair, though its record carries the ratio and spread of the whole group.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_DOUBLE_EQ(records[0].m_dAvICATRatio, 0.7);
  EXPECT_NEAR(records[0].m_dGroupStdDev, std::sqrt(0.06), 1e-12);
  EXPECT_EQ(records[0].m_lNumOfCysteines, 0);  // no base difference
  for (auto& r : records) VariantClear(&r.m_varPkListId);
}

namespace {

// One peak of a test list. The defaults, S/N 20 and flag 1, pass the floor of 10 and the check for
// a monoisotopic peak, so a test states only what it wants refused.
struct Pk {
  double mass;
  double area;
  double sn = 20;
  LONG flag = 1;
};

// The fields of a record that the tests compare, exactly, by the defaulted ==. Peak lists store
// masses as float, so an expected mass such as 1000.001 has to be cast to float first; 1000.0 or
// 1300.0 needs no cast.
struct Rec {
  double mass;
  LONG type;
  ULONG peak, spot;
  LONG fraction;
  bool operator==(const Rec&) const = default;
};

void Insert(INQParameterSet* set, const char* name, const Variant& value) {
  Bstr n(name);
  Variant v(value);
  // Replaces the value a helper put there before. The result is ignored because the name may not
  // be in the set yet.
  set->DeleteParameter(&n);
  ASSERT_EQ(set->InsertParameter(&n, &v), S_OK) << name;
}
void Remove(INQParameterSet* set, const char* name) {
  Bstr n(name);
  set->DeleteParameter(&n);
}

using Edit = std::function<void(INQParameterSet*)>;

// A peak list whose data are not the peak records: GetData hands out what the test gives, everything else is
// refused. Lives on the stack, so its reference count is not kept.
class OddDataList : public INQPeakList {
 public:
  explicit OddDataList(Variant data) : data_(std::move(data)) {}
  // Answers for three interfaces and hands out this object without counting, in step with AddRef
  // and Release, whose constant 1 keeps a Release from destroying the stack object.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_INQPeakList ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetData(VARIANT*, VARIANT* out) override { return data_.CopyTo(out); }
  // Claims two peaks whatever the data hold, so a refusal cannot come from a count of zero and has
  // to come from the data themselves.
  HRESULT GetPeakCount(LONG* count) override {
    *count = 2;
    return S_OK;
  }
  HRESULT get_PeakListId(VARIANT* id) override { return Variant(int32_t{7}).CopyTo(id); }
  HRESULT put_PeakListId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_JobRunItemId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_JobRunItemId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_SpectrumId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_SpectrumId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_SourceCalPeakListId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_SourceCalPeakListId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_SourcePeakListId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_SourcePeakListId(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_CalType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_CalType(LONG) override { return E_NOTIMPL; }
  HRESULT get_SpectrumDataFileIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_SpectrumDataFileIndex(LONG) override { return E_NOTIMPL; }
  HRESULT GetPeak(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT AddPeak(VARIANT*) override { return E_NOTIMPL; }
  HRESULT DeletePeak(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT DeleteAllPeaks() override { return E_NOTIMPL; }
  HRESULT SetData(VARIANT*) override { return E_NOTIMPL; }
  HRESULT PutPeak(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetCalibration(VARIANT*) override { return E_NOTIMPL; }
  HRESULT PutCalibration(VARIANT*) override { return E_NOTIMPL; }
  HRESULT SortPeakIndices(NQPeakListPeakEnum, NQPeakListSortOrderEnum, VARIANT*, VARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT SelectPeakIndices(NQPeakListPeakEnum, VARIANT, NQPeakListSelectEnum, VARIANT*, VARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT GetPeaksInRange(double, double, VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
  HRESULT SetPeakLabels(VARIANT*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT ClearPeakLabels() override { return E_NOTIMPL; }
  HRESULT CopyPkListAttribs(INQPeakList*) override { return E_NOTIMPL; }

 private:
  Variant data_;
};

// Gives each test its own picker, and helpers for its two stages: List, AddSet and Add put peak
// lists in, SelectSet and Select take precursors out. Candidates, algorithm and eligibility
// settings stay in the picker between calls until ClearData.
class MultiPicker : public PeakServerFixture {
 public:
  void SetUp() override {
    PeakServerFixture::SetUp();
    ASSERT_EQ(CNQPrecursorPickerMultiPkLists::CreateInstance(&picker), S_OK);
  }
  void TearDown() override {
    // The picker goes before the base fixture closes down, and the log pointer is cleared because
    // a log set by a test lives in that test's body and is gone by now.
    picker.Reset();
    nqspl::SetRTLog(nullptr);
    PeakServerFixture::TearDown();
  }

  static ComPtr<INQPeakList> List(const std::vector<Pk>& peaks, LONG id) {
    std::vector<NQPeakListPeakStr> records;
    for (const Pk& p : peaks) {
      // Zeroing the record leaves label null. Height, area and cluster area all get the same
      // number, so a test does not depend on which of them the picker ranks by.
      NQPeakListPeakStr r{};
      r.centroidCoordinate = r.apexCoordinate = static_cast<float>(p.mass);
      r.height = r.area = r.clusterArea = static_cast<float>(p.area);
      r.signalToNoise = static_cast<float>(p.sn);
      r.isotopicFlag = p.flag;
      records.push_back(r);
    }
    auto list = ListOf(records);
    Variant v(static_cast<int32_t>(id));
    list->put_PeakListId(&v);
    return list;
  }
  // The settings a list is added with: S/N floor 10, and for algorithm 2 one label of 9.0 Da up to twice.
  static ComPtr<INQParameterSet> AddSet(LONG algorithm, LONG fraction, LONG spot) {
    auto set = NewSet();
    Insert(set.Get(), "SPLPrecPickMultiPkListsAlgorithm", Variant(static_cast<int32_t>(algorithm)));
    Insert(set.Get(), "SPLPrecPickMinSigToNoise", Variant(10.0));
    Insert(set.Get(), "SPLFractionNum", Variant(static_cast<int32_t>(fraction)));
    Insert(set.Get(), "SPLSpotIDIndex", Variant(static_cast<int32_t>(spot)));
    if (algorithm == 2) {
      Insert(set.Get(), "SPLICATPairMassDelta", Vec({9.0}));
      Insert(set.Get(), "SPLICATPairMassDeltaTol", Vec({0.2}));
      Insert(set.Get(), "SPLICATPairMassDeltaMultiplier", Vec({2}, VT_I4));
    }
    return set;
  }
  HRESULT Add(LONG algorithm, const std::vector<Pk>& peaks, LONG fraction, LONG spot = 0, const Edit& edit = {}) {
    auto set = AddSet(algorithm, fraction, spot);
    if (edit) edit(set.Get());
    // The identifier is 100 plus the fraction, so two lists added for one fraction also share
    // their identifier.
    return picker->AddData(set.Get(), List(peaks, 100 + fraction).Get(), nullptr);
  }

  static ComPtr<INQParameterSet> SelectSet(LONG algorithm, LONG pkType = 0) {
    auto set = NewSet();
    Insert(set.Get(), "SPLPrecPickMultiPkListsAlgorithm", Variant(static_cast<int32_t>(algorithm)));
    Insert(set.Get(), "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{5}));
    Insert(set.Get(), "SPLOptimPrecPickMaxFractionGap", Variant(int32_t{1}));
    Insert(set.Get(), "SPLOptimPrecPickPrecursorGap", Variant(5.0));
    Insert(set.Get(), "SPLOptimPrecPickOptimLevel", Variant(int32_t{1}));
    Insert(set.Get(), "SPLOptimPrecPickFinalSNR", Variant(10.0));
    Insert(set.Get(), "SPLPrecPickAcquireLargestFirst", Variant(true));
    // Without a pair type the three pair settings are left out; algorithm 2 then reports the light
    // peaks and returns no statistics.
    if (pkType) {
      Insert(set.Get(), "SPLICATPkType", Variant(static_cast<int32_t>(pkType)));
      Insert(set.Get(), "SPLICATIsExprDependent", Variant(false));
      Insert(set.Get(), "SPLICATExprDiff", Variant(0.5));
    }
    return set;
  }

  // Selects; the records' identifiers, ratios and label counts go to the optional outputs.
  HRESULT Select(INQParameterSet* set, std::vector<Rec>* out, ComPtr<INQParameterSet>* outSet = nullptr,
                 std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct>* raw = nullptr) {
    // A recognisable value put in beforehand: if selection fails, the type must still be VT_R8,
    // which shows that the output was not written.
    Variant result(7.0);
    INQParameterSet* stats = nullptr;
    const HRESULT hr = picker->SelectPrecursorMassData(set, &result, &stats);
    ComPtr<INQParameterSet> held;
    // Attach takes over the reference that selection handed out, so the set is released once even
    // when the failure branch below returns early.
    held.Attach(stats);
    if (outSet) *outSet = held;
    out->clear();
    if (FAILED(hr)) {
      EXPECT_EQ(result.vt, VT_R8) << "output touched on failure";
      return hr;
    }
    EXPECT_EQ(result.vt, VT_ARRAY | VT_RECORD);
    void* data = nullptr;
    SafeArrayAccessData(result.parray, &data);
    const auto* r = static_cast<const NQPrecPickerMultiPkListsPrecursorMassDataStruct*>(data);
    for (ULONG k = 0; k < result.parray->rgsabound[0].cElements; ++k) {
      out->push_back({r[k].m_dPrecMass, r[k].m_lPeakMassType, r[k].m_uiPeakIdx, r[k].m_uiSpotIdx, r[k].m_lFractionNum});
      if (raw) {
        NQPrecPickerMultiPkListsPrecursorMassDataStruct copy = r[k];
        // The structure copy duplicated the VARIANT's bits, which still belong to the array.
        // Resetting the copy without clearing it, then copying properly, gives the caller an
        // identifier of its own to clear.
        VariantInit(&copy.m_varPkListId);
        VariantCopy(&copy.m_varPkListId, &r[k].m_varPkListId);
        raw->push_back(copy);
      }
    }
    // Access locks the array, and a locked array cannot be destroyed, so this comes before result
    // goes out of scope.
    SafeArrayUnaccessData(result.parray);
    return hr;
  }

  ComPtr<INQPrecursorPickerMultiPkLists> picker;
};

}  // namespace

TEST_F(MultiPicker, SinglePeaksFromManyListsAreGroupedAndRanked) {
  // Fraction 1: 1000 (area 500), 1100 not monoisotopic, 1200 at the S/N floor, 1300 (900).
  ASSERT_EQ(Add(1, {{1000.0, 500}, {1100.0, 800, 20, 0}, {1200.0, 700, 10}, {1300.0, 900}}, 1, 10), S_OK);
  // Fraction 2: 1000 again (stronger there), and 1400.
  ASSERT_EQ(Add(1, {{1000.001, 600}, {1400.0, 300}}, 2, 11), S_OK);
  std::vector<Rec> recs;
  std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> raw;
  // 1000 and 1000.001 lie within 5 parts per million in neighbouring fractions, so they form one
  // group and only the stronger, area 600, stays. Ranking is by area: 900, 600, 300. The peak
  // index is the position in the list as added: 1300 reports 3, with the two refused peaks before
  // it counted. The S/N floor is strict, since 1200 at exactly 10 is refused.
  ASSERT_EQ(Select(SelectSet(1).Get(), &recs, nullptr, &raw), S_OK);
  EXPECT_EQ(recs, (std::vector<Rec>{{1300.0, splNotICAT, 3, 10, 1},
                                    {static_cast<float>(1000.001), splNotICAT, 0, 11, 2},
                                    {1400.0, splNotICAT, 1, 11, 2}}));
  // Single peaks: the group's ratio is 1, its spread 0, no labels; the identifier as the list holds it.
  for (auto& r : raw) {
    EXPECT_EQ(r.m_dAvICATRatio, 1.0);
    EXPECT_EQ(r.m_dGroupStdDev, 0.0);
    EXPECT_EQ(r.m_lNumOfCysteines, 0);
    EXPECT_EQ(r.m_varPkListId.vt, VT_DECIMAL);
    VariantClear(&r.m_varPkListId);
  }
  // Selecting again gives the same; weakest first reverses the order.
  std::vector<Rec> again;
  ASSERT_EQ(Select(SelectSet(1).Get(), &again), S_OK);
  EXPECT_EQ(again, recs);
  auto weakest = SelectSet(1);
  Insert(weakest.Get(), "SPLPrecPickAcquireLargestFirst", Variant(false));
  ASSERT_EQ(Select(weakest.Get(), &again), S_OK);
  EXPECT_EQ(again, (std::vector<Rec>{recs[2], recs[1], recs[0]}));
  ASSERT_EQ(picker->ClearData(), S_OK);
  EXPECT_EQ(Select(SelectSet(1).Get(), &again), SPL_E_INCONSISTENT_ALG_CODE);
}

TEST_F(MultiPicker, EligibilityFilters) {
  struct Case {
    const char* what;
    std::vector<Pk> peaks;
    Edit edit;
    std::vector<double> masses;
  } cases[] = {
      {"adduct of a stronger peak goes",
       {{1000.0, 100}, {1021.99, 50}},
       [](INQParameterSet* s) {
         // The gap of 21.99 lies inside 21.95 to 22.01, and the lighter peak is the stronger, so
         // the heavier one is the adduct.
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({21.98}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.03));
       },
       {1000.0}},
      {"stronger adduct stays",
       {{1000.0, 50}, {1021.99, 100}},
       [](INQParameterSet* s) {
         // Here the peak 21.99 above is the stronger, so it is not taken for an adduct. The
         // differences come as 4-byte reals, which are accepted like doubles.
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({21.98}, VT_R4));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.03));
       },
       {1021.99, 1000.0}},
      {"exclusion is strict",
       {{1000.0, 100}, {1100.0, 90}, {1200.0, 80}},
       [](INQParameterSet* s) {
         // 1000.0 is exactly 0.5 from 1000.5 and stays; 1100.0 is 0.25 from 1100.25 and goes.
         // These values are exact even as float, so the edge is really met.
         Insert(s, "SPLPrecPickExclusionMasses", Vec({1000.5, 1100.25}));
         Insert(s, "SPLPrecPickExclusionMassTolerances", Vec({0.5, 0.5}));
       },
       {1000.0, 1200.0}},
      {"no S/N floor takes every monoisotopic peak",
       {{1000.0, 100, 1}, {1100.0, 90, 0.5, 0}},
       [](INQParameterSet* s) { Insert(s, "SPLPrecPickMinSigToNoise", Variant(0.0)); },
       {1000.0}},
      {"tolerances that are not numbers exclude nothing",
       {{1000.0, 100}, {1021.99, 50}},
       [](INQParameterSet* s) {
         // The difference matches the gap and the exclusion mass matches a peak, so only the NaN
         // and the negative tolerance keep both peaks in.
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({21.99}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(NAN));
         Insert(s, "SPLPrecPickExclusionMasses", Vec({1000.0}));
         Insert(s, "SPLPrecPickExclusionMassTolerances", Vec({-1.0}));
       },
       {1000.0, 1021.99}},
      {"peaks without finite values are skipped", {{1000.0, 100}, {1100.0, NAN}, {1200.0, 80, INFINITY}}, {}, {1000.0}},
  };
  for (const Case& c : cases) {
    // The first list after a clear fixes the eligibility settings, so without this every case
    // would run under those of the first.
    picker->ClearData();
    ASSERT_EQ(Add(1, c.peaks, 1, 0, c.edit), S_OK) << c.what;
    std::vector<Rec> recs;
    auto select = SelectSet(1);
    // The final S/N limit is lowered from 10 so that it does not drop the peak of S/N 1 that a
    // case expects to keep.
    Insert(select.Get(), "SPLOptimPrecPickFinalSNR", Variant(0.1));
    ASSERT_EQ(Select(select.Get(), &recs), S_OK) << c.what;
    std::vector<double> masses;
    for (const Rec& r : recs) masses.push_back(static_cast<float>(r.mass));
    std::vector<double> want;
    for (double m : c.masses) want.push_back(static_cast<float>(m));
    EXPECT_EQ(masses, want) << c.what;
  }
}

TEST_F(MultiPicker, TheFirstListFixesTheAlgorithm) {
  std::vector<Rec> recs;
  EXPECT_EQ(Select(SelectSet(1).Get(), &recs), SPL_E_INCONSISTENT_ALG_CODE);
  EXPECT_EQ(Select(SelectSet(0).Get(), &recs), E_INVALIDARG);
  EXPECT_EQ(Add(3, {{1000.0, 100}}, 1), E_INVALIDARG);
  // The list refused above still fixed the algorithm, as 3, so 1 and 2 are now inconsistent until
  // ClearData.
  EXPECT_EQ(Add(1, {{1000.0, 100}}, 1), SPL_E_INCONSISTENT_ALG_CODE);
  EXPECT_EQ(Select(SelectSet(2, 4).Get(), &recs), SPL_E_INCONSISTENT_ALG_CODE);
  EXPECT_EQ(Select(SelectSet(3).Get(), &recs), E_INVALIDARG);

  // A missing spot index fails after the algorithm and the eligibility settings are taken.
  picker->ClearData();
  EXPECT_EQ(Add(1, {{1000.0, 100}}, 1, 0, [](INQParameterSet* s) { Remove(s, "SPLSpotIDIndex"); }), kNotFound);
  EXPECT_EQ(Add(2, {{1000.0, 100}}, 1), SPL_E_INCONSISTENT_ALG_CODE);
  // A changed S/N floor counts only after ClearData.
  ASSERT_EQ(Add(1, {{1000.0, 100, 15}}, 1, 0,
                [](INQParameterSet* s) { Insert(s, "SPLPrecPickMinSigToNoise", Variant(50.0)); }),
            S_OK);
  // The floor of 10 read by the failed list is still in force, so the peak of S/N 15 is kept
  // although this list asked for 50.
  auto select = SelectSet(1);
  ASSERT_EQ(Select(select.Get(), &recs), S_OK);
  EXPECT_EQ(recs.size(), 1u);
  picker->ClearData();
  ASSERT_EQ(Add(1, {{1000.0, 100, 15}}, 1, 0,
                [](INQParameterSet* s) { Insert(s, "SPLPrecPickMinSigToNoise", Variant(50.0)); }),
            S_OK);
  // Now 50 is the floor. The list was still added with S_OK; that nothing in it is eligible shows
  // only at selection.
  EXPECT_EQ(Select(select.Get(), &recs), SPL_E_NO_PEAKS_IN_PEAKLIST);
}

TEST_F(MultiPicker, AListWhoseDataAreNotPeakRecordsIsRefusedAndAddsNothing) {
  const struct Case {
    const char* what;
    Variant data;
  } cases[] = {
      {"doubles", Vec({1000.0, 1100.0})},
      {"nothing", Variant()},
      {"a number", Variant(3.0)},
  };
  for (const Case& c : cases) {
    for (const LONG algorithm : {1, 2}) {
      picker->ClearData();
      OddDataList odd(c.data);
      // Refused under both algorithms. The odd list is added as fraction 1 and the good one as
      // fraction 2, so any record of fraction 1 would show that something of the refused list had
      // been kept.
      EXPECT_EQ(picker->AddData(AddSet(algorithm, 1, 0).Get(), &odd, nullptr), E_INVALIDARG) << c.what;
      ASSERT_EQ(Add(algorithm, {{2000.0, 100}, {2009.1, 80}}, 2), S_OK) << c.what;
      std::vector<Rec> recs;
      ASSERT_EQ(Select(SelectSet(algorithm).Get(), &recs), S_OK) << c.what;
      for (const Rec& r : recs) EXPECT_EQ(r.fraction, 2) << c.what;
    }
  }
}

TEST_F(MultiPicker, ListsAddedFromManyThreadsAtOnceAreAllKept) {
  // Eight threads add ten lists each, one peak per list, masses far apart so that nothing groups; the picks are
  // what the same lists added one after another give.
  constexpr int kThreads = 8, kLists = 10;
  const auto addList = [&](int fraction) {
    // Area grows with the fraction and no two are equal, so the order of the picks is fixed
    // whatever order the threads add in.
    return Add(1, {{1000.0 + 50.0 * fraction, 100.0 + fraction}}, fraction, fraction);
  };
  auto select = SelectSet(1);
  Insert(select.Get(), "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{1}));
  std::vector<Rec> alone, together;
  for (int f = 0; f < kThreads * kLists; ++f) ASSERT_EQ(addList(f), S_OK);
  ASSERT_EQ(Select(select.Get(), &alone), S_OK);
  ASSERT_EQ(alone.size(), static_cast<size_t>(kThreads * kLists));

  picker->ClearData();
  std::vector<std::thread> threads;
  // One counter for each thread, so no two threads write the same element; they are read only
  // after the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kLists; ++k) failures[t] += addList(t * kLists + k) != S_OK;
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0);
  ASSERT_EQ(Select(select.Get(), &together), S_OK);
  EXPECT_EQ(together, alone);
}

TEST_F(MultiPicker, LabelPairsWithStatisticsAndHistogram) {
  // Spot 0: a pair 1000.0/1009.1 (light/heavy 100/80), a doubly labelled pair 1500.0/1517.9, a singlet at 1300.
  ASSERT_EQ(Add(2, {{1000.0, 100}, {1009.1, 80}, {1300.0, 60}, {1500.0, 50}, {1517.9, 60}}, 1, 0), S_OK);
  std::vector<Rec> recs;
  std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> raw;
  ComPtr<INQParameterSet> out;
  // Elsewhere & on a ComPtr yields a place to receive an interface pointer, so std::addressof is
  // used to pass the ComPtr itself. The more intense peak of each pair is reported: 1000.0 with
  // 100 against 80, and 1517.9 with 60 against 50, which also puts them in that order.
  ASSERT_EQ(Select(SelectSet(2, splICATMostIntense).Get(), &recs, std::addressof(out), &raw), S_OK);
  EXPECT_EQ(recs,
            (std::vector<Rec>{{1000.0, splICATLite, 0, 0, 1}, {static_cast<float>(1517.9), splICATHeavy, 4, 0, 1}}));
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_DOUBLE_EQ(raw[0].m_dAvICATRatio, 0.8);
  EXPECT_EQ(raw[0].m_lNumOfCysteines, 1);
  EXPECT_EQ(raw[1].m_lNumOfCysteines, 2);
  for (auto& r : raw) VariantClear(&r.m_varPkListId);
  ASSERT_TRUE(out);
  EXPECT_EQ(
      Names(out.Get()),
      (std::vector<std::string>{"SPLICATHistogramXvals", "SPLICATHistogramYvals", "SPLICATHistogramYvalsInten",
                                "SPLICATOutputCenteredMean", "SPLICATOutputCenteredStdDev", "SPLICATOutputMedian",
                                "SPLICATOutputTotalMean", "SPLICATOutputTotalNumOfPairs", "SPLICATOutputTotalStdDev"}));
  // The ratios are 80 / 100 = 0.8 and 60 / 50 = 1.2. With an even number of them the median is the
  // upper of the middle two, not their mean, which is the 1.0 below.
  EXPECT_DOUBLE_EQ(RealParam(out.Get(), "SPLICATOutputMedian"), 1.2);
  EXPECT_DOUBLE_EQ(RealParam(out.Get(), "SPLICATOutputTotalMean"), 1.0);
  Bstr xs("SPLICATHistogramYvals");
  Variant ys;
  ASSERT_EQ(out->get_Value(&xs, &ys), S_OK);
  const std::vector<double> y = Values(ys);
  ASSERT_EQ(y.size(), 5u);  // ratios 0.8 and 1.2 at 10 bins per unit
  EXPECT_EQ(y.front() + y.back(), 2);

  // Singlets: the peak outside any pair, type 8; without a pair type the light peaks, no output set.
  ASSERT_EQ(Select(SelectSet(2, splICATSinglet).Get(), &recs, std::addressof(out)), S_OK);
  EXPECT_EQ(recs, (std::vector<Rec>{{1300.0, splICATSinglet, 2, 0, 1}}));
  ASSERT_TRUE(out);
  EXPECT_DOUBLE_EQ(RealParam(out.Get(), "SPLICATOutputMedian"), 1.0);
  ASSERT_EQ(Select(SelectSet(2).Get(), &recs, std::addressof(out)), S_OK);
  EXPECT_EQ(recs.size(), 2u);
  for (const Rec& r : recs) EXPECT_EQ(r.type, splNotICAT);
  EXPECT_FALSE(out);
}

TEST_F(MultiPicker, SelectionFailures) {
  std::vector<Rec> recs;
  ComPtr<INQParameterSet> out;
  Variant v;
  INQParameterSet* none = nullptr;
  EXPECT_EQ(picker->SelectPrecursorMassData(nullptr, &v, &none), E_POINTER);
  EXPECT_EQ(picker->AddData(nullptr, List({}, 1).Get(), nullptr), E_POINTER);
  ASSERT_EQ(Add(1, {}, 1), S_OK);                      // an empty list
  ASSERT_EQ(Add(1, {{1000.0, 100, 20, 0}}, 1), S_OK);  // not characterised
  ASSERT_EQ(Add(1, {{1000.0, 100, 5}}, 1), S_OK);      // below the S/N floor
  EXPECT_EQ(Select(SelectSet(1).Get(), &recs), SPL_E_NO_PEAKS_IN_PEAKLIST);
  ASSERT_EQ(Add(1, {{1000.0, 100, 15}}, 2), S_OK);
  // The peak of S/N 15 passed the floor of 10 when it was added, but not this final limit, which
  // gives a different error from having no candidates at all.
  auto strict = SelectSet(1);
  Insert(strict.Get(), "SPLOptimPrecPickFinalSNR", Variant(16.0));
  EXPECT_EQ(Select(strict.Get(), &recs), SPL_E_NO_PASSING_ODEALG_PEAKS);
  EXPECT_EQ(Select(SelectSet(1, splICATLite).Get(), &recs), SPL_E_BAD_ICATPKTYPE_PARAM);
  auto missing = SelectSet(1);
  Remove(missing.Get(), "SPLOptimPrecPickOptimLevel");
  EXPECT_EQ(Select(missing.Get(), &recs), kNotFound);

  picker->ClearData();
  ASSERT_EQ(Add(2, {{1000.0, 100}, {1009.1, 80}}, 1), S_OK);
  struct Case {
    const char* what;
    Edit edit;
    HRESULT hr;
    // Whether a statistics set comes back. It does even when the window passes nothing: the pair's
    // ratio of 0.8 lies outside 0.9 to 1.1, but the statistics cover the pairs before that filter.
    bool outSet;
  } cases[] = {
      {"expression difference above 0.66", [](INQParameterSet* s) { Insert(s, "SPLICATExprDiff", Variant(0.7)); },
       E_INVALIDARG, false},
      {"no bins per unit", [](INQParameterSet* s) { Insert(s, "SPLICATDistribHistBinNum", Variant(int32_t{0})); },
       E_INVALIDARG, false},
      {"no expression difference", [](INQParameterSet* s) { Remove(s, "SPLICATExprDiff"); }, kNotFound, false},
      {"the window passes nothing", [](INQParameterSet* s) { Insert(s, "SPLICATExprDiff", Variant(0.1)); },
       SPL_E_NO_PASSING_ODEALG_PEAKS, true},
      {"a Gauss centre out of range is replaced",
       [](INQParameterSet* s) { Insert(s, "SPLICATGaussCenter", Variant(0.95)); }, S_OK, true},
  };
  for (const Case& c : cases) {
    auto set = SelectSet(2, splICATLite);
    c.edit(set.Get());
    EXPECT_EQ(Select(set.Get(), &recs, std::addressof(out)), c.hr) << c.what;
    EXPECT_EQ(static_cast<bool>(out), c.outSet) << c.what;
  }
}

TEST_F(MultiPicker, ListSettingFailuresAddNothing) {
  struct Case {
    const char* what;
    LONG algorithm;
    Edit edit;
    HRESULT hr;
  } cases[] = {
      {"exclusion counts differ", 1,
       [](INQParameterSet* s) {
         Insert(s, "SPLPrecPickExclusionMasses", Vec({1000.0, 1100.0}));
         Insert(s, "SPLPrecPickExclusionMassTolerances", Vec({0.5}));
       },
       SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES},
      {"adducts as integers", 1, [](INQParameterSet* s) { Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22}, VT_I4)); },
       E_INVALIDARG},
      {"adducts without tolerance", 1, [](INQParameterSet* s) { Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22})); },
       kNotFound},
      {"multiplier 0", 2, [](INQParameterSet* s) { Insert(s, "SPLICATPairMassDeltaMultiplier", Vec({0}, VT_I4)); },
       SPL_E_PARAM_NOT_POSITIVE},
      {"multipliers as reals", 2, [](INQParameterSet* s) { Insert(s, "SPLICATPairMassDeltaMultiplier", Vec({2})); },
       E_INVALIDARG},
      {"a window wider than any list, multiplied past the bound", 2,
       [](INQParameterSet* s) {
         // The tolerance makes the window meet any span, so the span cannot cut the expansion
         // short and 5000 multiples run into the entry limit.
         Insert(s, "SPLICATPairMassDeltaTol", Vec({1e9}));
         Insert(s, "SPLICATPairMassDeltaMultiplier", Vec({5000}, VT_I4));
       },
       E_INVALIDARG},
      {"two ratios for one difference", 2,
       [](INQParameterSet* s) {
         Insert(s, "SPLICATPairIntensityRatio", Vec({1, 2}));
         Insert(s, "SPLICATPairIntensityRatioTol", Vec({1, 1}));
       },
       E_INVALIDARG},
      {"ratio tolerances missing", 2, [](INQParameterSet* s) { Insert(s, "SPLICATPairIntensityRatio", Vec({1})); },
       SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES},
      {"settings that pass", 1, [](INQParameterSet*) {}, S_OK},
  };
  for (const Case& c : cases) {
    picker->ClearData();
    // Fraction 1 gets the edited settings and fraction 2 the defaults. The strongest peaks have
    // equal areas, and the record in front is from fraction 1 only if the first list was kept.
    EXPECT_EQ(Add(c.algorithm, {{1000.0, 100}, {1009.1, 80}}, 1, 0, c.edit), c.hr) << c.what;
    // The settings are read again by the next list, which then adds.
    ASSERT_EQ(Add(c.algorithm, {{2000.0, 100}, {2009.1, 80}}, 2), S_OK) << c.what;
    std::vector<Rec> recs;
    ASSERT_EQ(Select(SelectSet(c.algorithm).Get(), &recs), S_OK) << c.what;
    EXPECT_EQ(recs.front().fraction, c.hr == S_OK ? 1 : 2) << c.what;
  }
}

TEST_F(MultiPicker, Validation) {
  const auto valid = [](LONG algorithm) {
    auto set = SelectSet(algorithm, algorithm == 2 ? splICATLite : 0);
    // Validation takes the settings of both stages in one set, so those of AddData are added to
    // those of selection. The fraction number and spot index are absent, and the unedited sets
    // still pass: validation does not ask for them.
    Insert(set.Get(), "SPLPrecPickMinSigToNoise", Variant(5.0));
    if (algorithm == 2) {
      Insert(set.Get(), "SPLICATPairMassDelta", Vec({9.0}));
      Insert(set.Get(), "SPLICATPairMassDeltaTol", Vec({0.2}));
      Insert(set.Get(), "SPLICATPairMassDeltaMultiplier", Vec({2}, VT_I4));
    }
    return set;
  };
  struct Case {
    const char* what;
    LONG algorithm;
    Edit edit;
    HRESULT hr;
    const char* recorded;  // the one entry, or null for none
    HRESULT info;
  } cases[] = {
      {"single peaks", 1, {}, S_OK, nullptr, 0},
      {"label pairs", 2, {}, S_OK, nullptr, 0},
      {"unknown algorithm", 1, [](auto* s) { Insert(s, "SPLPrecPickMultiPkListsAlgorithm", Variant(int32_t{3})); },
       E_INVALIDARG, "SPLPrecPickMultiPkListsAlgorithm", E_INVALIDARG},
      {"level 0", 1, [](auto* s) { Insert(s, "SPLOptimPrecPickOptimLevel", Variant(int32_t{0})); },
       SPL_E_PARAM_NOT_POSITIVE, "SPLOptimPrecPickOptimLevel", SPL_E_PARAM_NOT_POSITIVE},
      {"no picks per spot", 1, [](auto* s) { Remove(s, "SPLOptimPrecPickNumPksPerSpot"); }, kNotFound,
       "SPLOptimPrecPickNumPksPerSpot", kNotFound},
      {"pair type with single peaks", 1, [](auto* s) { Insert(s, "SPLICATPkType", Variant(int32_t{4})); },
       SPL_E_BAD_ICATPKTYPE_PARAM, "SPLICATPkType", SPL_E_BAD_ICATPKTYPE_PARAM},
      {"no pair type", 2, [](auto* s) { Remove(s, "SPLICATPkType"); }, SPL_E_BAD_ICATPKTYPE_PARAM, "SPLICATPkType",
       SPL_E_BAD_ICATPKTYPE_PARAM},
      {"Gauss centre 0.95", 2, [](auto* s) { Insert(s, "SPLICATGaussCenter", Variant(0.95)); }, E_INVALIDARG,
       "SPLICATGaussCenter", E_INVALIDARG},
      {"not expression dependent, no difference", 2, [](auto* s) { Remove(s, "SPLICATExprDiff"); }, kNotFound,
       "SPLICATExprDiff", kNotFound},
      {"difference above 0.66", 2, [](auto* s) { Insert(s, "SPLICATExprDiff", Variant(0.7)); }, E_INVALIDARG,
       "SPLICATExprDiff", E_INVALIDARG},
      {"no bins", 2, [](auto* s) { Insert(s, "SPLICATDistribHistBinNum", Variant(int32_t{-1})); }, E_INVALIDARG,
       "SPLICATDistribHistBinNum", E_INVALIDARG},
      {"integer ratios", 2,
       [](auto* s) {
         Insert(s, "SPLICATPairIntensityRatio", Vec({1}, VT_I4));
         Insert(s, "SPLICATPairIntensityRatioTol", Vec({1}));
       },
       SPL_E_INVALIDARGTYPE, nullptr, 0},
      {"tolerance counts", 2,
       [](auto* s) {
         Insert(s, "SPLICATPairMassDeltaTol", Vec({0.2, 0.2}));
       },
       SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES, nullptr, 0},
      {"real multipliers", 2, [](auto* s) { Insert(s, "SPLICATPairMassDeltaMultiplier", Vec({2})); },
       SPL_E_INVALIDARGTYPE, nullptr, 0},
      {"exclusion tolerances missing", 1, [](auto* s) { Insert(s, "SPLPrecPickExclusionMasses", Vec({1000})); },
       kNotFound, nullptr, 0},
      {"adduct tolerance not a number", 1,
       [](auto* s) {
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant("wide"));
       },
       DISP_E_TYPEMISMATCH, "SPLPrecPickAdductMassTol", DISP_E_TYPEMISMATCH},
  };
  // The entry in the invalid set names a single setting and holds its code. The cases on arrays of
  // ratios, multipliers, mass tolerances and exclusion masses return their code and record
  // nothing. Two results differ from those of the working calls: real multipliers give
  // SPL_E_INVALIDARGTYPE where AddData gives E_INVALIDARG, and a Gauss centre of 0.95 is refused
  // where selection replaces it.
  for (const Case& c : cases) {
    auto set = valid(c.algorithm);
    if (c.edit) c.edit(set.Get());
    auto invalid = NewSet();
    EXPECT_EQ(picker->ValidateParams(set.Get(), invalid.Get()), c.hr) << c.what;
    const std::vector<std::string> names = Names(invalid.Get());
    if (!c.recorded) {
      EXPECT_TRUE(names.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(names, std::vector<std::string>{c.recorded}) << c.what;
    if (!names.empty()) {
      EXPECT_EQ(Info(invalid.Get(), c.recorded), c.info) << c.what;
    }
  }
  auto invalid = NewSet();
  EXPECT_EQ(picker->ValidateParams(nullptr, invalid.Get()), E_POINTER);
}

TEST_F(MultiPicker, ErrorInfoAndLog) {
  ComPtr<ISupportErrorInfo> info;
  ASSERT_EQ(picker->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_INQPrecursorPickerMultiPkLists), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  // Storage of the right size and alignment, so the check may read it like an RTLog and has to
  // refuse it by its zero content.
  alignas(RTLog) unsigned char junk[sizeof(RTLog)] = {};  // no log at all
  EXPECT_EQ(picker->SetRTLogPtr(reinterpret_cast<RTLog*>(junk)), E_INVALIDARG);
  RecordingLog log;
  ASSERT_EQ(picker->SetRTLogPtr(log.Log()), S_OK);
  std::vector<Rec> recs;
  EXPECT_EQ(Select(SelectSet(1).Get(), &recs), SPL_E_INCONSISTENT_ALG_CODE);  // failures write nothing
  const std::string text = log.Close();
  const std::string line = "RTLog initialized for DLL NQSPL interface INQPrecursorPickerMultiPkLists  \r\n";
  // Stops here if the text is shorter than the line: the subtraction below is unsigned and would
  // wrap, and substr would throw. Only the end is compared, since a log may begin with text of its
  // own.
  ASSERT_GE(text.size(), line.size());
  EXPECT_EQ(text.substr(text.size() - line.size()), line) << text;  // and nothing after it
}
