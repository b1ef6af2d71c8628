/*
 * Turns the peaks of many peak lists into a filtered, ordered set of precursor records. Pair
 * definitions are expanded into entries, each entry is scanned over a list's peaks to make pairs,
 * and peaks without a partner can join as singlets. The later steps all work on one vector of
 * candidates: deduplicate, group by mass and fraction, sum up each group, limit, sort and write
 * out. They share two fields of the candidate: the group number, which grouping must set before
 * statistics and exclusion read it, and the remove mark, which each filter sets and then uses to
 * erase. Most steps also reorder the vector, so none may count on the order an earlier one left
 * unless it sorts again.
 */
#include "NQSpl/CNQPrecursorPickerMultiPkListsOps.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace nqspl::multipick {
namespace {

// Comparing instead of subtracting means no difference can overflow. The long long parameters hold
// both signed LONG fractions and unsigned ULONG peak indices without changing their order.
int Compare3(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

double MaxArea(const PrecursorCandidate& c) { return std::max(c.m_dLightArea, c.m_dHeavyArea); }

// A sample standard deviation from sums; a radicand that rounding drove below 0 counts as 0.
double SpreadOf(double numerator, double denominator) { return std::sqrt(std::max(0.0, numerator / denominator)); }

// Keeps the candidates whose remove mark is clear, in order.
void DropMarked(Candidates& list) {
  // Erasing the marked candidates leaves every survivor with a clear mark, which LimitRuns needs
  // because it only ever sets marks.
  std::erase_if(list, [](const PrecursorCandidate& c) { return c.m_bRemove; });
}

// Walks runs of equal keys (the list sorted by key first) and marks every candidate past the first limit of its
// run; the first of a run always stays.
template <class Key>
void LimitRuns(Candidates& list, long long limit, Key key) {
  // With limit 2 and keys 5, 5, 5, 7 the counts run 1, 2, 3, 1, so only the third 5 is marked.
  // Because the list is sorted by strength within a key, the candidates lost are the weakest of
  // their run.
  long long count = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i == 0 || key(list[i]) != key(list[i - 1])) {
      count = 1;
      continue;
    }
    if (++count > limit) list[i].m_bRemove = true;
  }
  DropMarked(list);
}

// Sorted ratios of the candidates that have one.
std::vector<double> SortedRatios(const Candidates& working, std::vector<double>* weights = nullptr) {
  // Ratio and weight are sorted as one pair, so that weights[i] still belongs to ratios[i]
  // afterwards. Candidates without a positive light area, or whose ratio is not finite, are left
  // out of both.
  std::vector<std::pair<double, double>> rw;
  for (const PrecursorCandidate& c : working)
    if (c.HasRatio() && std::isfinite(c.Ratio())) rw.emplace_back(c.Ratio(), c.Weight());
  std::sort(rw.begin(), rw.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<double> ratios;
  ratios.reserve(rw.size());
  // Weights are appended, not replaced, so the caller must pass an empty vector to keep the two
  // lists aligned.
  for (const auto& [r, w] : rw) {
    ratios.push_back(r);
    if (weights) weights->push_back(w);
  }
  return ratios;
}

}  // namespace

// Gives every identifier type one comparable form. The result is stored once per candidate, so
// sorting does not convert the identifier again at each comparison. Identifiers that do not
// convert all share the key 0 and therefore sort together.
DECIMAL DecimalKey(const VARIANT& id) {
  korvane::com::Variant converted;
  if (id.vt == VT_DECIMAL) return id.decVal;
  if (SUCCEEDED(VariantChangeType(&converted, &id, 0, VT_DECIMAL))) return converted.decVal;
  return DECIMAL{};
}

// The ratio of a pair with a light area of 0 can be infinite or NaN; CompareDoubles still gives
// these a fixed place, so the sort stays well defined.
int CompareRatio(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(a.Ratio(), b.Ratio(), true);
}
int CompareLightArea(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(a.m_dLightArea, b.m_dLightArea, true);
}
int CompareLightAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(a.m_dLightArea, b.m_dLightArea, false);
}
int CompareHeavyArea(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(a.m_dHeavyArea, b.m_dHeavyArea, true);
}
int CompareHeavyAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(a.m_dHeavyArea, b.m_dHeavyArea, false);
}
int CompareMaxArea(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(MaxArea(a), MaxArea(b), true);
}
int CompareMaxAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return CompareDoubles(MaxArea(a), MaxArea(b), false);
}

int CompareDecimals(const DECIMAL& a, const DECIMAL& b) {
  // Identifiers are whole numbers below 2^63 as a rule: those compare as integers, the rest by value.
  if (a.scale == 0 && b.scale == 0 && a.Hi32 == 0 && b.Hi32 == 0 && a.Lo64 < (1ull << 63) && b.Lo64 < (1ull << 63)) {
    // The sign is kept apart from the magnitude in a DECIMAL. The bound of 2^63 checked above
    // makes both the cast and the negation fit, and a negative zero becomes plain 0.
    const auto value = [](const DECIMAL& d) {
      const long long v = static_cast<long long>(d.Lo64);
      return d.sign & DECIMAL_NEG ? -v : v;
    };
    return Compare3(value(a), value(b));
  }
  // Handles fractions and large values, where the raw fields cannot be compared directly: 1.5 may
  // be stored as 15 with scale 1 or as 150 with scale 2, and both must be equal. A result that is
  // neither less nor greater counts as equal.
  const HRESULT order = VarDecCmp(&a, &b);
  return order == VARCMP_LT ? -1 : order == VARCMP_GT ? 1 : 0;
}

// The last key runs downwards on purpose: among pairs with the same list and light peak the
// heaviest partner comes first, and BuildWorkingList keeps the first.
int ComparePkListIdLightPeak(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = CompareDecimals(a.m_decKey, b.m_decKey)) return c;
  if (const int c = Compare3(a.m_uiLightPeakIdx, b.m_uiLightPeakIdx)) return c;
  return CompareDoubles(a.m_dHeavyMass, b.m_dHeavyMass, false);
}
int CompareLightPeakIdx(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return Compare3(a.m_uiLightPeakIdx, b.m_uiLightPeakIdx);
}
// Order for the first pass of GroupCandidates, which compares each candidate only with its
// neighbour in mass.
int CompareLightMassFraction(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = CompareDoubles(a.m_dLightMass, b.m_dLightMass, true)) return c;
  return Compare3(a.m_lFractionNum, b.m_lFractionNum);
}
// Order for the second pass of GroupCandidates: inside one mass group the fractions rise, so a gap
// shows up between neighbours.
int CompareGroupFraction(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lGroupIdx, b.m_lGroupIdx)) return c;
  return Compare3(a.m_lFractionNum, b.m_lFractionNum);
}
// This and the next five comparisons put the run key, fraction or group, first and the strongest
// area next, which is the layout LimitRuns relies on.
int CompareFractionHeavyAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lFractionNum, b.m_lFractionNum)) return c;
  return CompareHeavyAreaDesc(a, b);
}
int CompareFractionMaxAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lFractionNum, b.m_lFractionNum)) return c;
  return CompareMaxAreaDesc(a, b);
}
int CompareFractionLightAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lFractionNum, b.m_lFractionNum)) return c;
  return CompareLightAreaDesc(a, b);
}
int CompareGroupHeavyAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lGroupIdx, b.m_lGroupIdx)) return c;
  return CompareHeavyAreaDesc(a, b);
}
int CompareGroupMaxAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lGroupIdx, b.m_lGroupIdx)) return c;
  return CompareMaxAreaDesc(a, b);
}
int CompareGroupLightAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  if (const int c = Compare3(a.m_lGroupIdx, b.m_lGroupIdx)) return c;
  return CompareLightAreaDesc(a, b);
}
bool SameLightPeakAndFraction(const PrecursorCandidate& a, const PrecursorCandidate& b) {
  return a.m_uiLightPeakIdx == b.m_uiLightPeakIdx && a.m_lFractionNum == b.m_lFractionNum;
}

// The test must be strictly below 0: std::sort needs equal elements to compare false both ways,
// and accepting 0 would break that.
void SortCandidates(Candidates& list, Comparison compare) {
  std::sort(list.begin(), list.end(),
            [compare](const PrecursorCandidate& a, const PrecursorCandidate& b) { return compare(a, b) < 0; });
}
std::vector<PairEntry> ExpandDefinitions(const std::vector<PairDefinition>& defs, double span) {
  std::vector<PairEntry> entries;
  for (const PairDefinition& d : defs)
    for (LONG c = 1; c <= d.multiplier; ++c) {
      // The test is made before adding, so the list can reach kMaxPairEntries + 1 entries. That
      // extra entry is how a caller can tell from the size that the bound was passed.
      if (entries.size() > kMaxPairEntries) return entries;
      const double delta = c * d.massDelta;
      // The entry is added before the range test, so the first multiple past the span is still in
      // the result, where it pairs nothing. With a difference of 9, tolerance 0.1, span 20 and
      // multiplier 5, the entries are 9, 18 and 27; 27 has a lower edge of 26.9 and ends the loop.
      entries.push_back({delta, d.massDeltaTol, d.ratio, d.ratioTol, d.massDelta});
      // The windows of a positive difference rise with c, those of a negative one fall; past the distances
      // [0, span] of the list they stay past it.
      const double lo = delta - d.massDeltaTol, hi = delta + d.massDeltaTol;
      // Written as a negation so that a NaN difference stops here as well as a zero one. Windows
      // that are not finite stop too, since higher multiples would not become usable.
      if (!(d.massDelta > 0 || d.massDelta < 0) || !std::isfinite(lo) || !std::isfinite(hi)) break;
      if (d.massDelta > 0 ? lo > span : hi <= 0) break;
    }
  return entries;
}

// Relies on peaks in ascending mass, so that raising the heavy position widens the distance and
// raising the light one narrows it. Pairs are appended, which lets one vector collect the results
// of several lists. A list with fewer than two peaks gives no pairs.
void FindICATPairs(const std::vector<EligiblePeak>& peaks, const std::vector<PairEntry>& entries, const VARIANT& id,
                   LONG fraction, ULONG spot, Candidates& pairs) {
  const size_t count = peaks.size();
  const DECIMAL key = DecimalKey(id);
  for (const PairEntry& e : entries) {
    const double lo = e.massDelta - e.massDeltaTol, hi = e.massDelta + e.massDeltaTol;
    const double rlo = e.ratio - e.ratioTol, rhi = e.ratio + e.ratioTol;
    // Both positions only move up, so each definition costs one walk of the list. When the light position
    // reaches the heavy one, the heavy one moves on rather than ending the walk.
    size_t i = 0, j = 1;
    while (j < count) {
      // A peak must not be paired with itself. When the light position is the last peak, j becomes
      // count and the walk ends.
      if (i >= j) {
        j = i + 1;
        continue;
      }
      const EligiblePeak &light = peaks[i], &heavy = peaks[j];
      // This ratio is light over heavy, the inverse of PrecursorCandidate::Ratio(), so definition
      // ratios must be given as light over heavy. If both areas are 0 the ratio is NaN, fails both
      // window tests and makes no pair.
      const double d = heavy.mass - light.mass, r = light.area / heavy.area;
      if (d >= hi) {
        ++i;
      } else if (d < lo) {
        // Too close: take a heavier partner if there is one. At the end of the list the light
        // position moves up instead until it meets the heavy one, which ends the walk.
        if (j + 1 < count)
          ++j;
        else
          ++i;
      } else if (lo <= d && d < hi) {
        if (rlo < r && r < rhi) {
          PrecursorCandidate c;
          c.m_uiLightPeakIdx = light.index;
          c.m_dLightMass = light.mass;
          c.m_dLightArea = light.area;
          c.m_dLightSN = light.sn;
          c.m_uiHeavyPeakIdx = heavy.index;
          c.m_dHeavyMass = heavy.mass;
          c.m_dHeavyArea = heavy.area;
          c.m_dHeavySN = heavy.sn;
          c.m_varPkListId = id;
          c.m_decKey = key;
          c.m_lFractionNum = fraction;
          c.m_uiSpotIdx = spot;
          c.m_dBaseMassDelta = e.baseMassDelta;
          pairs.push_back(std::move(c));
        }
        // The light peak moves on whether or not the ratio fitted, so one entry gives it at most
        // one partner. The heavy position stays, so one heavy peak can serve several light ones.
        ++i;
      } else {
        ++i;  // a window that is not a number matches nothing
      }
    }
  }
}

void MakeICATSinglets(const std::vector<EligiblePeak>& peaks, double baseMassDelta, const VARIANT& id, LONG fraction,
                      ULONG spot, Candidates& singlets) {
  const DECIMAL key = DecimalKey(id);
  for (const EligiblePeak& p : peaks) {
    PrecursorCandidate c;
    // Equal indices are what makes IsSinglePeak() true, which fixes the ratio at 1. As both halves
    // hold the same area, Weight() of a singlet is twice its area, and its mass difference of 0
    // gives a label count of 0.
    c.m_uiLightPeakIdx = c.m_uiHeavyPeakIdx = p.index;
    c.m_dLightMass = c.m_dHeavyMass = p.mass;
    c.m_dLightArea = c.m_dHeavyArea = p.area;
    c.m_dLightSN = c.m_dHeavySN = p.sn;
    c.m_varPkListId = id;
    c.m_decKey = key;
    c.m_lFractionNum = fraction;
    c.m_uiSpotIdx = spot;
    c.m_dBaseMassDelta = baseMassDelta;
    singlets.push_back(std::move(c));
  }
}

// Peaks are matched by index alone, so both vectors must come from the same peak list. A singlet
// goes whether its peak is the light or the heavy half of a pair.
void RemovePairedSinglets(const Candidates& pairs, Candidates& singlets) {
  std::unordered_set<ULONG> paired;
  for (const PrecursorCandidate& p : pairs) {
    paired.insert(p.m_uiLightPeakIdx);
    paired.insert(p.m_uiHeavyPeakIdx);
  }
  std::erase_if(singlets, [&](const PrecursorCandidate& s) { return paired.count(s.m_uiLightPeakIdx) != 0; });
}

void RemoveChainedPairs(Candidates& pairs) {
  SortCandidates(pairs, CompareLightPeakIdx);
  std::unordered_set<ULONG> heavies;
  // All heavy peaks are gathered before anything is marked, so the outcome does not depend on the
  // order of the pairs. For pairs 1-2, 2-3 and 3-4 only 1-2 stays: 3-4 goes too, although 2-3,
  // which holds its light peak as heavy, is itself dropped.
  for (const PrecursorCandidate& p : pairs) heavies.insert(p.m_uiHeavyPeakIdx);
  for (PrecursorCandidate& p : pairs) p.m_bRemove = heavies.count(p.m_uiLightPeakIdx) != 0;
  DropMarked(pairs);
}

// Works on copies, so source keeps its candidates and order. Repeats are squeezed out in place:
// kept counts the finished front part, and each candidate is compared with the last one kept.
HRESULT BuildWorkingList(const Candidates& source, Candidates& working) {
  working = source;
  if (working.empty()) return SPL_E_NO_PEAKS_IN_PEAKLIST;
  SortCandidates(working, ComparePkListIdLightPeak);
  size_t kept = 0;
  for (size_t i = 0; i < working.size(); ++i) {
    if (kept > 0 && SameLightPeakAndFraction(working[kept - 1], working[i])) continue;
    // The test avoids moving an element onto itself while nothing has been dropped yet.
    if (kept != i) working[kept] = std::move(working[i]);
    ++kept;
  }
  working.resize(kept);
  return S_OK;
}

void GroupCandidates(Candidates& working, double ppm, LONG maxFractionGap) {
  if (working.empty()) return;
  const auto near = [ppm](const PrecursorCandidate& prev, const PrecursorCandidate& next) {
    // The tolerance scales with the mass: at mass 1000 and 50 ppm it is 0.05. The comparison is
    // strict, so with 0 ppm even equal masses are not near and each candidate gets its own group.
    return std::fabs(next.m_dLightMass - prev.m_dLightMass) < prev.m_dLightMass * ppm * 1e-6;
  };
  SortCandidates(working, CompareLightMassFraction);
  // The first pass splits by mass only. Each candidate is compared with its neighbour, not with
  // the start of the group, so masses chain: at 50 ppm 1000.00, 1000.04 and 1000.08 form one
  // group.
  working[0].m_lGroupIdx = 0;
  for (size_t i = 1; i < working.size(); ++i)
    working[i].m_lGroupIdx = working[i - 1].m_lGroupIdx + (near(working[i - 1], working[i]) ? 0 : 1);
  // The second pass splits the mass groups where neighbouring fractions lie too far apart or their
  // masses differ too much. With a gap limit of 1 and near masses, fractions 3, 4 and 7 become two
  // groups.
  SortCandidates(working, CompareGroupFraction);
  working[0].m_lGroupIdx = 0;
  for (size_t i = 1; i < working.size(); ++i) {
    const PrecursorCandidate &prev = working[i - 1], &next = working[i];
    // The fractions are widened before subtracting so that extreme values cannot overflow. The
    // border of an old mass group needs no test of its own, since masses on either side are at
    // least as far apart as the neighbours that caused the split.
    const bool same = near(prev, next) && std::llabs(static_cast<long long>(next.m_lFractionNum) -
                                                     prev.m_lFractionNum) <= static_cast<long long>(maxFractionGap);
    // prev already holds its new number while next still holds the old one, so the new numbers run
    // on without gaps from 0.
    working[i].m_lGroupIdx = prev.m_lGroupIdx + (same ? 0 : 1);
  }
}

// The sums describe the candidates present at this call; removing candidates later does not change
// them, and the group numbers remain valid indices into stats. The working list is left sorted by
// group, strongest light area first.
void ComputeGroupStatistics(Candidates& working, std::vector<GroupStatistics>& stats) {
  stats.clear();
  SortCandidates(working, CompareGroupLightAreaDesc);
  for (const PrecursorCandidate& c : working) {
    // Candidates that were never grouped carry -1 and are counted in group 0.
    const size_t g = static_cast<size_t>(std::max<LONG>(c.m_lGroupIdx, 0));
    // The entry is made before the ratio test, so a group without any usable ratio still has one,
    // with a weight sum of 0 that readers must check before dividing.
    if (stats.size() <= g) stats.resize(g + 1);
    if (!c.HasRatio()) continue;  // no usable ratio: it adds nothing to its group's sums
    const double r = c.Ratio(), w = c.Weight();
    GroupStatistics& s = stats[g];
    ++s.m_lCount;
    s.m_dWeightSum += w;
    s.m_dWeightedRatioSum += r * w;
    s.m_dWeightedRatioSqSum += r * r * w;
  }
}

// Each level first allows a fraction perSpot * level candidates and then a group level candidates,
// strongest first by the area that fits pkType. Lowering the level step by step means that surplus
// members of a group leave early and free places in their fractions for others. After level 1 each
// group holds at most one candidate. An optimLevel below 1 removes nothing.
void OptimizeWithDynamicExclusion(Candidates& working, LONG pkType, LONG perSpot, LONG optimLevel) {
  const Comparison byFraction = pkType == splICATHeavy         ? CompareFractionHeavyAreaDesc
                                : pkType == splICATMostIntense ? CompareFractionMaxAreaDesc
                                                               : CompareFractionLightAreaDesc;
  const Comparison byGroup = pkType == splICATHeavy         ? CompareGroupHeavyAreaDesc
                             : pkType == splICATMostIntense ? CompareGroupMaxAreaDesc
                                                            : CompareGroupLightAreaDesc;
  // A pass at a level that no fraction and no group exceeds removes nothing, and counts only fall: passes start
  // at the first level that can remove something, however high the level asked for.
  std::unordered_map<LONG, long long> perFraction, perGroup;
  long long busiestFraction = 0, busiestGroup = 0;
  for (const PrecursorCandidate& c : working) {
    busiestFraction = std::max(busiestFraction, ++perFraction[c.m_lFractionNum]);
    busiestGroup = std::max(busiestGroup, ++perGroup[c.m_lGroupIdx]);
  }
  long long needed = std::max<long long>(busiestGroup, 1);
  // A division rounded up: the lowest level at which the busiest fraction still fits. With 25
  // candidates in it and perSpot 10 this is (25 + 9) / 10 = 3, so an optimLevel of 8 starts at 3
  // if no group has more than three members.
  if (perSpot > 0) needed = std::max(needed, (busiestFraction + perSpot - 1) / perSpot);
  for (LONG level = static_cast<LONG>(std::min<long long>(optimLevel, needed)); level >= 1; --level) {
    SortCandidates(working, byFraction);
    // The list must be sorted again before each limit, since runs are only seen between
    // neighbours. The product is formed in 64 bits because perSpot times level may exceed a LONG.
    LimitRuns(working, static_cast<long long>(perSpot) * level,
              [](const PrecursorCandidate& c) { return c.m_lFractionNum; });
    SortCandidates(working, byGroup);
    LimitRuns(working, level, [](const PrecursorCandidate& c) { return c.m_lGroupIdx; });
  }
}

// Types other than heavy and most intense are ordered by the light area.
void SortForSelection(Candidates& working, LONG pkType, bool largestFirst) {
  Comparison order = largestFirst ? CompareLightAreaDesc : CompareLightArea;
  if (pkType == splICATHeavy) order = largestFirst ? CompareHeavyAreaDesc : CompareHeavyArea;
  if (pkType == splICATMostIntense) order = largestFirst ? CompareMaxAreaDesc : CompareMaxArea;
  SortCandidates(working, order);
}

void RemoveSharedMassCandidates(Candidates& working) {
  // How many candidates hold each mass value; a candidate whose two masses are equal counts once.
  std::unordered_map<double, size_t> holders;
  holders.reserve(working.size() * 2);
  for (const PrecursorCandidate& c : working) {
    ++holders[c.m_dLightMass];
    // Without this test a singlet would count its own mass twice and always be removed.
    if (c.m_dHeavyMass != c.m_dLightMass) ++holders[c.m_dHeavyMass];
  }
  // Every holder of a shared mass goes, not just the later ones: pairs 1000/1009 and 1009/1018
  // both hold 1009, so both are dropped. Masses are compared as exact doubles, without a
  // tolerance.
  for (PrecursorCandidate& c : working) c.m_bRemove = holders[c.m_dLightMass] > 1 || holders[c.m_dHeavyMass] > 1;
  DropMarked(working);
}

Histogram BuildRatioHistogram(const Candidates& working, LONG binsPerUnit) {
  std::vector<double> weights;
  const std::vector<double> ratios = SortedRatios(working, &weights);
  Histogram h;
  if (ratios.empty() || binsPerUnit <= 0) return h;
  const double r0 = ratios.front(), rmax = ratios.back();
  double s = binsPerUnit;
  double first = std::trunc(r0 * s);
  // Bins lie on multiples of 1/s, counted from the bin of the smallest ratio. With 10 bins per
  // unit and ratios from 0.52 to 1.47, first is 5, the last bin is 14, and there are 10 bins.
  double bins = std::fabs(std::trunc(rmax * s) - first + 1);
  // A wide range gets coarser bins instead of more of them. Ratios from 0.5 to 20.5 at 10 per unit
  // would need 201 bins; s becomes 10 * 49 / 201, about 2.44, and the range then takes 49.
  // Truncation can add one more, hence the limit of 50 below.
  if (bins > 49) {
    s = s * 49 / bins;
    first = std::trunc(r0 * s);
    bins = std::trunc(rmax * s) - first + 1;
  }
  if (!(bins >= 1 && bins <= 50)) bins = 1;  // out of reach only through rounding at extreme ratios
  const size_t n = static_cast<size_t>(bins);
  h.y.assign(n, 0.0);
  h.yInten.assign(n, 0.0);
  h.x.resize(n);
  for (size_t i = 0; i < ratios.size(); ++i) {
    const double k = std::trunc(ratios[i] * s - first);
    // Guards the index: the negated form also skips a NaN, and rounding at the edges cannot write
    // outside the vectors.
    if (!(k >= 0 && k < bins)) continue;
    h.y[static_cast<size_t>(k)] += 1;
    h.yInten[static_cast<size_t>(k)] += weights[i] * 1e-6;
  }
  // When all ratios are equal the single bin is placed at that ratio itself rather than at a bin
  // edge.
  for (size_t k = 0; k < n; ++k) h.x[k] = r0 == rmax ? r0 : (static_cast<double>(k) + first) / s;
  return h;
}

// Gives the median and two sets of mean and deviation, one over the central share of the sorted
// ratios and one over all. gaussCenter must lie between 0 and 1 for both cut positions to fall
// inside the list. Without ratios every value stays 0, and a deviation stays 0 when fewer than two
// values enter it.
ICATStatistics ComputeICATStatistics(const Candidates& working, double gaussCenter) {
  const std::vector<double> r = SortedRatios(working);
  ICATStatistics st;
  const size_t n = r.size();
  st.count = static_cast<LONG>(n);
  if (n == 0) return st;
  // For an even count this is the upper of the two middle values, not their average: with four
  // ratios it is the third.
  st.median = r[n / 2];
  // The share left out is split evenly between both ends. For gaussCenter 0.66 and 10 ratios, f is
  // 0.17, lo is 1 and hi is 8, so the seven ratios at positions 1 to 7 are used.
  const double f = (1 - gaussCenter) * 0.5;
  const size_t lo = static_cast<size_t>(std::trunc(static_cast<double>(n) * f));
  const size_t hi = static_cast<size_t>(std::trunc((1 - f) * static_cast<double>(n)));
  const size_t c = lo < hi ? hi - lo : 0;
  double sum = 0, sq = 0;
  for (size_t k = lo; k < lo + c && k < n; ++k) {
    sum += r[k];
    sq += r[k] * r[k];
  }
  const double cd = static_cast<double>(c);
  if (c > 0) st.centeredMean = sum / cd;
  // Sample variance from the sums alone, without a second walk. For 1, 2 and 3 the sum is 6 and
  // the sum of squares 14, giving (3 * 14 - 36) / (3 * 2) = 1.
  if (c > 1) st.centeredStdDev = SpreadOf(cd * sq - sum * sum, cd * (cd - 1));
  sum = sq = 0;
  for (double x : r) {
    sum += x;
    sq += x * x;
  }
  const double nd = static_cast<double>(n);
  st.totalMean = sum / nd;
  if (n > 1) st.totalStdDev = SpreadOf(nd * sq - sum * sum, nd * (nd - 1));
  return st;
}

LONG LabelCount(double heavyMass, double lightMass, double baseMassDelta) {
  if (baseMassDelta == 0) return 0;
  // A difference of 18.06 over a base of 9.03 gives 2. Both signs are dropped, so a negative base
  // or a lighter heavy half counts alike.
  const double labels = std::round(std::fabs(heavyMass - lightMass) / std::fabs(baseMassDelta));
  // The negated test turns a NaN into 0, and the check below caps huge values, since converting
  // either to LONG would be undefined.
  if (!(labels >= 0)) return 0;
  constexpr LONG kMost = std::numeric_limits<LONG>::max();
  return labels >= static_cast<double>(kMost) ? kMost : static_cast<LONG>(labels);
}

std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> FillPrecursorRecords(
    Candidates& working, const SelectSettings& s, const std::vector<GroupStatistics>& stats) {
  // Done first, so a shared mass also removes candidates that the ratio or noise filters below
  // would have rejected themselves.
  RemoveSharedMassCandidates(working);
  std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> records;
  const bool window = s.pkType == splICATLite || s.pkType == splICATHeavy || s.pkType == splICATMostIntense;
  for (PrecursorCandidate& c : working) {
    if (window) {
      if (!c.HasRatio()) continue;
      const double r = c.Ratio();
      const bool inside = 1 - s.exprDiff < r && r < 1 + s.exprDiff;
      // exprDependent selects the side that is kept: true keeps ratios outside the window, false
      // those inside. With exprDiff 0.5 a ratio of 1.2 lies between 0.5 and 1.5, so it is kept
      // only when exprDependent is false.
      if (inside == s.exprDependent) continue;
    }
    bool heavy = false;
    LONG type = s.pkType;
    if (s.pkType == splICATHeavy) {
      heavy = true;
    } else if (s.pkType == splICATMostIntense) {
      // The stronger half is chosen per candidate and the record gets that half's type, so the
      // combined type is never written out. On equal areas the light half wins.
      heavy = c.m_dHeavyArea > c.m_dLightArea;
      type = heavy ? splICATHeavy : splICATLite;
    }
    const double sn = heavy ? c.m_dHeavySN : c.m_dLightSN;
    if (sn < s.finalSNR) continue;
    NQPrecPickerMultiPkListsPrecursorMassDataStruct rec{};
    ResetPrecursorRecord(rec);
    rec.m_dPrecMass = heavy ? c.m_dHeavyMass : c.m_dLightMass;
    rec.m_lPeakMassType = type;
    rec.m_uiPeakIdx = heavy ? c.m_uiHeavyPeakIdx : c.m_uiLightPeakIdx;
    rec.m_uiSpotIdx = c.m_uiSpotIdx;
    rec.m_lFractionNum = c.m_lFractionNum;
    VARIANT id;
    VariantInit(&id);
    if (SUCCEEDED(VariantCopy(&id, &c.m_varPkListId))) {  // else the record keeps its decimal zero
      // The identifier is copied into a local first, so a failed copy leaves the record untouched.
      // The assignment then hands the local's contents to the record, which is why id is not
      // cleared afterwards.
      VariantClear(&rec.m_varPkListId);
      rec.m_varPkListId = id;
    }
    const size_t g = static_cast<size_t>(std::max<LONG>(c.m_lGroupIdx, 0));
    if (g < stats.size() && stats[g].m_dWeightSum != 0) {
      const GroupStatistics& gs = stats[g];
      // The weighted mean. Ratios 1 and 2 with weights 100 and 300 give 700 / 400 = 1.75, and the
      // deviation below is the root of (1300 * 400 - 700 * 700) / 400^2 = 0.1875, about 0.43. This
      // divides by the full weight, unlike the sample deviation of ComputeICATStatistics.
      rec.m_dAvICATRatio = gs.m_dWeightedRatioSum / gs.m_dWeightSum;
      if (gs.m_lCount > 1)
        rec.m_dGroupStdDev =
            SpreadOf(gs.m_dWeightedRatioSqSum * gs.m_dWeightSum - gs.m_dWeightedRatioSum * gs.m_dWeightedRatioSum,
                     gs.m_dWeightSum * gs.m_dWeightSum);
    }
    rec.m_lNumOfCysteines = LabelCount(c.m_dHeavyMass, c.m_dLightMass, c.m_dBaseMassDelta);
    try {
      // The vector takes over the identifier with the copied fields, so rec must not be cleared on
      // success. Whoever receives the records has to clear each identifier.
      records.push_back(rec);
    } catch (...) {
      // If the vector cannot grow, the pending record and all earlier ones still own identifiers
      // that nothing else would release.
      VariantClear(&rec.m_varPkListId);
      for (auto& r : records) VariantClear(&r.m_varPkListId);
      throw;
    }
  }
  return records;
}

}  // namespace nqspl::multipick
