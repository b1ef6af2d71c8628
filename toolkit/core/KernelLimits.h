// The largest inputs the chemistry kernels take. Their work grows with the size of a mass or formula, not with
// the number of points, so a value far beyond any molecule (a miscalibrated axis, a mistyped field) would keep
// them busy for hours; such inputs are refused at once. Both limits lie well above the largest proteins and
// complexes a lab measures (several hundred kDa), whose results stay as they are.
#pragma once

#include <cstdint>

namespace ztlimits {

// Largest mass in Da for which an averagine or building-block formula is scaled (deisotoping, peak
// characterisation) or an elemental composition is searched.
inline constexpr double kMaxModelMass = 1.0e6;

// Most atoms (all counts of a formula summed) whose isotope pattern is computed: a protein of 7 MDa; an averagine
// formula of kMaxModelMass holds about 140,000.
inline constexpr int64_t kMaxPatternAtoms = 1000000;

}  // namespace ztlimits
