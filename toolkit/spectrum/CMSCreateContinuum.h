// Turns a centroid spectrum into a profile by drawing a Gaussian of the given width at every peak.
#pragma once

#include <cstdint>

#include "toolkit/core/CMassSpectrum.h"

class CMSCreateContinuum {
 public:
  virtual ~CMSCreateContinuum() = default;

  // Refuses grids beyond this many points: a tiny width over a wide range would exhaust memory.
  static constexpr int64_t kMaxPoints = 20'000'000;

  int32_t pointsPerGaussian = 20;

  bool Create(bool resolutionInDa, double resolution, bool fwhh, bool removeZeroBaseline, const CMassSpectrum& input,
              CMassSpectrum& output) const;
  // Shortens runs of zero intensity in a profile to their first and last point.
  static int32_t RemoveZeroRuns(CMassSpectrum& s);
};
