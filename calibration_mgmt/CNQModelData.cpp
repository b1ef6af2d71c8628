/*
 * Derives a region's length, potential difference and ratios, giving 0 where a divisor is too
 * small. Set(0, 2, 5, 1) yields span 2, gap 4, ratio 1.25 and slope 2.
 */
#include "calibration_mgmt/CNQModelData.h"

#include <cmath>

void CNQModelData::Set(double f, double s, double t, double u) {
  first = f;
  second = s;
  third = t;
  fourth = u;
  number = 0;
  span = second - first;
  gap = std::fabs(third - fourth);
  ratio = gap > 0.001 ? third / gap : 0.0;
  slope = (gap >= 0.001 && span > 0.0) ? gap / span : 0.0;
}
