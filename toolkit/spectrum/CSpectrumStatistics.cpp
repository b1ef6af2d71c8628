/*
 * Gathers total, extremes and base peak in one pass over the intensities, and answers
 * extreme-intensity queries over part of a spectrum. A mass query becomes a point range in
 * FindMassRange, which is then ordered and bounded by ClampRange. The mass search relies on
 * ascending masses, because it walks in from both ends and stops at the first point that fails its
 * test.
 */
#include "toolkit/spectrum/CSpectrumStatistics.h"

#include <algorithm>

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// Orders and clamps a point range to [0, count-1]; false for an empty spectrum.
bool ClampRange(const CMassSpectrum& s, int32_t p, int32_t q, int32_t& first, int32_t& last) {
  const int32_t n = s.GetCount();
  if (n < 1) return false;
  first = std::clamp(std::min(p, q), 0, n - 1);
  last = std::max(p, q);
  // Reached when both ends are negative: with 10 points, -5 and -3 give first 0 and last -3, so
  // last becomes 1. The next step limits it again for a one-point spectrum.
  if (last < first) last = first + 1;
  last = std::min(last, n - 1);
  return true;
}

}  // namespace

CSpectrumStatistics::CSpectrumStatistics(const CMassSpectrum& s) {
  const int32_t n = s.GetCount();
  if (n < 1) return;
  const float* in = s.Intensities();
  float lo = kFloatMax, hi = -kFloatMax;
  for (int32_t i = 0; i < n; ++i) {
    m_total += in[i];
    lo = std::min(lo, in[i]);
    if (in[i] > hi) {
      hi = in[i];
      m_basePeakIndex = i;
    }
  }
  m_minimum = lo;
  m_maximum = hi;
  m_basePeakMass = s.Masses()[m_basePeakIndex];
}

bool CSpectrumStatistics::FindMassRange(const CMassSpectrum& s, double a, double b, int32_t& lo, int32_t& hi) {
  const int32_t n = s.GetCount();
  if (n < 1) return false;
  const double low = std::min(a, b), high = std::max(a, b);
  const double* m = s.Masses();
  lo = 0;
  while (lo < n && m[lo] <= low) ++lo;
  hi = n;
  // The bound lo + 1 keeps point lo itself from being taken off, so hi stays above lo unless no
  // mass exceeds low. Masses 100, 101, 102, 103 with limits 100 and 103 give lo 1 and hi 3.
  for (int32_t i = n - 1; i >= lo + 1 && m[i] >= high; --i) --hi;
  return true;
}

float CSpectrumStatistics::MaxIntensityInPointRange(const CMassSpectrum& s, int32_t p, int32_t q) {
  int32_t first, last;
  if (!ClampRange(s, p, q, first, last)) return kNoIntensity;
  return *std::max_element(s.Intensities() + first, s.Intensities() + last + 1);
}

float CSpectrumStatistics::MinIntensityInPointRange(const CMassSpectrum& s, int32_t p, int32_t q) {
  int32_t first, last;
  if (!ClampRange(s, p, q, first, last)) return kNoIntensity;
  return *std::min_element(s.Intensities() + first, s.Intensities() + last + 1);
}

float CSpectrumStatistics::MaxIntensityInMassRange(const CMassSpectrum& s, double a, double b) {
  int32_t lo, hi;
  return FindMassRange(s, a, b, lo, hi) ? MaxIntensityInPointRange(s, lo, hi) : kNoIntensity;
}

float CSpectrumStatistics::MinIntensityInMassRange(const CMassSpectrum& s, double a, double b) {
  int32_t lo, hi;
  return FindMassRange(s, a, b, lo, hi) ? MinIntensityInPointRange(s, lo, hi) : kNoIntensity;
}
