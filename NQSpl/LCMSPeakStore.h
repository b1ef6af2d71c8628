// LC/MS peaks: single-fraction peaks folded across neighbouring fractions into one peak per eluting compound,
// kept in 1000 bins of 5 Da each sorted by mass, and the orderings and ratio that the LC/MS selections share.
#pragma once

#include "platform/com/OleAuto.h"
#include "platform/com/Variant.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace nqspl {

struct LCMSPeakContribution {
  LONG m_lSpotIdx;
  LONG m_lFractionNum;
  double m_dArea;
};

struct LCMSPeak {
  double m_dMass = 0;      // cluster-area weighted mean of the contributing masses
  double m_dApexMass = 0;  // mass of the strongest contributing peak, the one reported
  LONG m_lStartFraction = 0;
  LONG m_lEndFraction = 0;
  LONG m_lApexFraction = 0;
  double m_dSignalToNoise = 0;
  double m_dHeight = 0;  // cluster area of the apex peak
  double m_dArea = 0;    // summed cluster areas
  LONG m_lSpotIdx = 0;
  LONG m_lPeakIdx = 0;
  korvane::com::Variant m_varPkListId;
  std::vector<LCMSPeakContribution> m_contributions;
  bool m_bPaired = false;
};

class LCMSPeakStore {
 public:
  static constexpr size_t kBinCount = 1000;
  static constexpr double kBinWidth = 5.0;

  LCMSPeakStore() : bins_(kBinCount) {}

  // The bin of a mass: trunc(mass / 5), clamped to the bins (NaN to the first).
  static size_t BinOf(double mass);

  // Files the peak, merging it with the first stored peak (by bin, then by mass) within tol Da whose fraction range
  // comes within gap fractions of its own; a merged peak is filed again under its new mass and may merge further.
  void Add(LCMSPeak peak, double tol, LONG gap);
  void Clear();
  size_t Size() const;
  const std::vector<std::vector<LCMSPeak>>& Bins() const { return bins_; }

  // Every stored peak with lo <= m_dMass <= hi, by ascending mass.
  template <class F>
  void ForEachInMassRange(double lo, double hi, F&& f) const {
    if (!(lo <= hi)) return;
    for (size_t b = BinOf(lo), last = BinOf(hi); b <= last; ++b) {
      const auto& bin = bins_[b];
      for (auto it = LowerBound(bin, lo); it != bin.end() && it->m_dMass <= hi; ++it) f(*it);
    }
  }

 private:
  static std::vector<LCMSPeak>::const_iterator LowerBound(const std::vector<LCMSPeak>& bin, double mass);
  // The position in bin b of the first peak within the window whose fraction range meets p's, or -1.
  long FindMatch(size_t b, const LCMSPeak& p, double tol, LONG gap) const;

  std::vector<std::vector<LCMSPeak>> bins_;
};

// The heavy-to-light abundance ratio: the slope through the origin of the heavy peak's fraction areas over the
// light one's, over the fractions both span; -1 when they share none or the light areas are all 0.
double ComputeICATRatio(const LCMSPeak& heavy, const LCMSPeak& light);

// Sorts refs (at least two) by descending height, equal heights in the fixed order of the selection's merge sort:
// blocks of two to four keep their order, and a merge takes from its right half first.
void SortByHeight(std::vector<const LCMSPeak*>& refs);
void SortByHeight(std::vector<LCMSPeak*>& refs);
// The same scheme by ascending apex mass.
void SortByApexMass(std::vector<LCMSPeak*>& refs);

}  // namespace nqspl
