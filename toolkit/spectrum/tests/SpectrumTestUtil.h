// Builds small spectra for the tests and reads them back as (mass, intensity) pairs.
#pragma once

#include <utility>
#include <vector>

#include "toolkit/core/CMassSpectrum.h"

using Points = std::vector<std::pair<double, float>>;

inline CMassSpectrum MakeSpectrum(const Points& points, bool centroid = true) {
  CMassSpectrum s;
  s.Allocate(static_cast<int32_t>(points.size()));
  s.SetCount(static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    s.Masses()[i] = points[i].first;
    s.Intensities()[i] = points[i].second;
  }
  s.SetIsCentroid(centroid);
  return s;
}

inline Points PointsOf(const CMassSpectrum& s) {
  Points out;
  for (int32_t i = 0; i < s.GetCount(); ++i) out.emplace_back(s.Masses()[i], s.Intensities()[i]);
  return out;
}
