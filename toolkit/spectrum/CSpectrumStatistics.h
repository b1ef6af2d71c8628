// Intensity statistics and mass-range queries over the points in use of a spectrum.
#pragma once

#include <cstdint>

#include "toolkit/core/CMassSpectrum.h"

class CSpectrumStatistics {
 public:
  static constexpr float kNoIntensity = -3.4028235e38f;

  // Computed over the points in use; all zero for an empty spectrum. The first of equal maxima is the base peak.
  explicit CSpectrumStatistics(const CMassSpectrum& spectrum);

  double TotalIntensity() const { return m_total; }
  double BasePeakMass() const { return m_basePeakMass; }
  float MaximumIntensity() const { return m_maximum; }
  float MinimumIntensity() const { return m_minimum; }
  int32_t BasePeakIndex() const { return m_basePeakIndex; }

  // lo: index of the first point above min(a,b); hi: count less the trailing points (beyond lo) at or above
  // max(a,b). False for an empty spectrum.
  static bool FindMassRange(const CMassSpectrum& s, double a, double b, int32_t& lo, int32_t& hi);
  // Largest / smallest intensity over points p..q (ordered and clamped); kNoIntensity for an empty spectrum.
  static float MaxIntensityInPointRange(const CMassSpectrum& s, int32_t p, int32_t q);
  static float MinIntensityInPointRange(const CMassSpectrum& s, int32_t p, int32_t q);
  static float MaxIntensityInMassRange(const CMassSpectrum& s, double a, double b);
  static float MinIntensityInMassRange(const CMassSpectrum& s, double a, double b);

 private:
  double m_total = 0;
  double m_basePeakMass = 0;
  float m_maximum = 0;
  float m_minimum = 0;
  int32_t m_basePeakIndex = 0;
};
