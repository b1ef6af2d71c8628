// The multi-list precursor picker's candidates and the steps of its selection that work on plain lists of them:
// orderings, pair search, working list, grouping, optimisation passes, ratio histogram and statistics, and the
// output records.
#pragma once

#include "NQSpl/SplRecords.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Variant.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace nqspl::multipick {

// One precursor candidate: a pair of a light and a heavy peak of one list, or one peak held in both halves.
struct PrecursorCandidate {
  ULONG m_uiLightPeakIdx = 0;
  double m_dLightMass = 0;
  double m_dLightArea = 0;
  double m_dLightSN = 0;
  ULONG m_uiHeavyPeakIdx = 0;
  double m_dHeavyMass = 0;
  double m_dHeavyArea = 0;
  double m_dHeavySN = 0;
  korvane::com::Variant m_varPkListId;
  LONG m_lFractionNum = 0;
  LONG m_lGroupIdx = -1;
  ULONG m_uiSpotIdx = 0;
  double m_dBaseMassDelta = 0;
  bool m_bRemove = false;
  // The list identifier as a decimal (0 when it does not convert), the key the working list orders by.
  DECIMAL m_decKey{};

  bool IsSinglePeak() const { return m_uiLightPeakIdx == m_uiHeavyPeakIdx; }
  // Heavy over light abundance; exactly 1 for a single peak.
  double Ratio() const { return IsSinglePeak() ? 1.0 : m_dHeavyArea / m_dLightArea; }
  double Weight() const { return m_dLightArea + m_dHeavyArea; }
  // Only a positive light area gives a ratio that the histogram, the statistics and the ratio window can use.
  bool HasRatio() const { return m_dLightArea > 0; }
};
using Candidates = std::vector<PrecursorCandidate>;

// The decimal value of an identifier; 0 when it does not convert.
DECIMAL DecimalKey(const VARIANT& id);

// Three-way comparisons (-1, 0, +1). Doubles: a NaN orders after every number in either direction, and two NaNs
// are equal, so every comparison is a strict weak ordering for sorting.
inline int CompareDoubles(double a, double b, bool ascending) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : na ? 1 : -1;
  const int c = a < b ? -1 : a > b ? 1 : 0;
  return ascending ? c : -c;
}
// Decimal values in order; a negative zero equals zero.
int CompareDecimals(const DECIMAL& a, const DECIMAL& b);
int CompareRatio(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareLightArea(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareLightAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareHeavyArea(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareHeavyAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareMaxArea(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareMaxAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int ComparePkListIdLightPeak(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareLightPeakIdx(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareLightMassFraction(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareGroupFraction(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareFractionHeavyAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareFractionMaxAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareFractionLightAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareGroupHeavyAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareGroupMaxAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
int CompareGroupLightAreaDesc(const PrecursorCandidate& a, const PrecursorCandidate& b);
bool SameLightPeakAndFraction(const PrecursorCandidate& a, const PrecursorCandidate& b);

using Comparison = int (*)(const PrecursorCandidate&, const PrecursorCandidate&);
// Sorts by the comparison; equal candidates come out in no fixed order.
void SortCandidates(Candidates& list, Comparison compare);

// One pair definition as read: a definition with multiplier m also pairs peaks 2, 3, ..., m differences apart.
struct PairDefinition {
  double massDelta, massDeltaTol, ratio, ratioTol;
  LONG multiplier;
};
// One multiple of a definition, the unit of the pair search.
struct PairEntry {
  double massDelta, massDeltaTol, ratio, ratioTol, baseMassDelta;
};
// The entries of the definitions, definition by definition, multiples in rising order. Only the multiples whose
// window can meet a distance between 0 and span are made: the rest could pair nothing in a list of that span,
// and a zero difference gives every multiple the same window, so its first stands for all. Each entry walks the
// whole list and may pair every peak, so a list that needs more than kMaxPairEntries is refused; the expansion
// stops one entry past that bound.
inline constexpr size_t kMaxPairEntries = 1024;
std::vector<PairEntry> ExpandDefinitions(const std::vector<PairDefinition>& defs, double span);

// The peaks a list search sees, in the order the search walks them.
struct EligiblePeak {
  ULONG index;
  double mass, area, sn;
};

// Pairs of the peaks (ascending mass), one scan per definition: a light and a later heavy peak whose distance
// lies in [delta - tol, delta + tol) and whose light/heavy area ratio lies strictly inside the ratio window.
void FindICATPairs(const std::vector<EligiblePeak>& peaks, const std::vector<PairEntry>& entries, const VARIANT& id,
                   LONG fraction, ULONG spot, Candidates& pairs);
// One singlet per peak, each with the given base mass difference.
void MakeICATSinglets(const std::vector<EligiblePeak>& peaks, double baseMassDelta, const VARIANT& id, LONG fraction,
                      ULONG spot, Candidates& singlets);
// Drops the singlets whose peak is in a pair.
void RemovePairedSinglets(const Candidates& pairs, Candidates& singlets);
// Orders the pairs by light peak and drops every pair whose light peak is the heavy peak of another pair.
void RemoveChainedPairs(Candidates& pairs);

// Selection settings the list steps need.
struct SelectSettings {
  LONG pkType = splNotICAT;
  LONG perSpot = 0;
  LONG maxFractionGap = 0;
  double precursorGapPPM = 0;
  LONG optimLevel = 0;
  double finalSNR = 0;
  bool largestFirst = true;
  bool exprDependent = false;
  double exprDiff = 0;
  double gaussCenter = 0.66;
  LONG histBinNum = 10;
};

struct GroupStatistics {
  LONG m_lCount = 0;
  double m_dWeightedRatioSum = 0;
  double m_dWeightedRatioSqSum = 0;
  double m_dWeightSum = 0;
};

// Copies of source, ordered by list and light peak, with repeats of a light peak in one fraction dropped (the
// heaviest partner stays). SPL_E_NO_PEAKS_IN_PEAKLIST when source is empty.
HRESULT BuildWorkingList(const Candidates& source, Candidates& working);
// Numbers runs of nearly equal light masses in neighbouring fractions as groups 0, 1, 2, ...
void GroupCandidates(Candidates& working, double ppm, LONG maxFractionGap);
// Ratio sums per group number (groups numbered 0 .. n-1).
void ComputeGroupStatistics(Candidates& working, std::vector<GroupStatistics>& stats);
// Bounds each fraction and each group, level by level from optimLevel down to 1.
void OptimizeWithDynamicExclusion(Candidates& working, LONG pkType, LONG perSpot, LONG optimLevel);
// The selection order: by the type's intensity, strongest first or weakest first.
void SortForSelection(Candidates& working, LONG pkType, bool largestFirst);
// Drops every candidate that shares a mass value, exactly, with another one.
void RemoveSharedMassCandidates(Candidates& working);

// Ratio histogram: bin counts, summed weights x 1e-6 and lower bin edges. binsPerUnit must be positive.
struct Histogram {
  std::vector<double> x, y, yInten;
};
Histogram BuildRatioHistogram(const Candidates& working, LONG binsPerUnit);
struct ICATStatistics {
  double median = 0, centeredMean = 0, centeredStdDev = 0, totalMean = 0, totalStdDev = 0;
  LONG count = 0;
};
ICATStatistics ComputeICATStatistics(const Candidates& working, double gaussCenter);

// The output records of the working list in its order (shared masses removed first); empty when every candidate
// was filtered out. Throws std::bad_alloc.
std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> FillPrecursorRecords(
    Candidates& working, const SelectSettings& s, const std::vector<GroupStatistics>& stats);

// Labels implied by a pair's mass difference: |delta| / base rounded to the nearest whole number, 0 without base.
LONG LabelCount(double heavyMass, double lightMass, double baseMassDelta);

}  // namespace nqspl::multipick
