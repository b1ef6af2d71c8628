/*
 * Lays an evenly spaced mass grid over the centroid peaks, adds a truncated Gaussian to it for
 * each peak, optionally thins the empty stretches, and normalizes last. The input must be sorted
 * by mass, because the grid limits come from its first and last point and the drawing position
 * only moves forward.
 */
#include "toolkit/spectrum/CMSCreateContinuum.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/spectrum/CSpectrumOps.h"

bool CMSCreateContinuum::Create(bool resolutionInDa, double resolution, bool fwhh, bool removeZeroBaseline,
                                const CMassSpectrum& input, CMassSpectrum& output) const {
  if (&input == &output) {  // drawing a spectrum onto itself: read from a copy
    CMassSpectrum copy;
    if (!CSpectrumOps::CopyPoints(input, copy)) return false;
    return Create(resolutionInDa, resolution, fwhh, removeZeroBaseline, copy, output);
  }
  const int32_t n = input.GetCount();
  if (!input.IsCentroid() || n < 1) return false;
  const double* im = input.Masses();
  // In ppm the width is taken at the highest mass and used for the whole grid: 100 ppm at 1000
  // gives 0.1.
  const double c = resolutionInDa ? resolution : im[n - 1] * resolution * 1e-6;
  if (!(c >= 0.0001)) return false;
  const double w = fwhh ? 2 * c : c;
  const double margin = std::max(w, 0.5);
  const double low = im[0] - margin, span = im[n - 1] + margin - low;
  if (!(span > 0)) return false;
  const double step = c / pointsPerGaussian;
  const double points = span * pointsPerGaussian / c;
  // Tested as a double before the cast, which could overflow. Peaks from 100 to 200 with c = 0.1
  // and the default 20 points span 101 and need 20200 points.
  if (!(points < static_cast<double>(kMaxPoints))) return false;
  const auto count = static_cast<int32_t>(points);
  if (count < 1 || !output.Allocate(count)) return false;
  output.SetCount(count);
  output.SetIsCentroid(false);
  double* om = output.Masses();
  float* oi = output.Intensities();
  for (int32_t i = 0; i < count; ++i) om[i] = low + i * step;
  // The drawing window w is about five sigma either way, so the part cut off starts below 1e-5 of
  // the peak height.
  const double sigma = (fwhh ? 0.39894 : 0.20397) * c;
  int32_t scan = 0;
  for (int32_t p = 0; p < n; ++p) {
    const double m = im[p], v = input.Intensities()[p];
    while (scan < count && om[scan] < m - w) ++scan;
    // Starts at `scan` without moving it, since the next peak's window may overlap this one;
    // overlapping Gaussians add up.
    for (int32_t i = scan; i < count && om[i] <= m + w; ++i) {
      const double z = (om[i] - m) / sigma;
      double g = v * std::exp(-0.5 * z * z);
      g = std::clamp(g, static_cast<double>(CSpectrumOps::kFloatMin), static_cast<double>(CSpectrumOps::kFloatMax));
      oi[i] =
          static_cast<float>(std::min(static_cast<double>(oi[i]) + g, static_cast<double>(CSpectrumOps::kFloatMax)));
    }
  }
  // Comes before normalizing because the near-zero limit is absolute and scaling would change
  // which points fall under it.
  if (removeZeroBaseline) RemoveZeroRuns(output);
  CSpectrumOps::NormalizeSpectrum(100, output);
  return true;
}

int32_t CMSCreateContinuum::RemoveZeroRuns(CMassSpectrum& s) {
  const int32_t n = s.GetCount();
  if (s.IsCentroid() || n < 1) return n;
  const float* in = s.Intensities();
  auto nearZero = [&](int32_t i) { return std::fabs(in[i]) <= 1.1920929e-7f; };
  // Inside a run that starts at an exact zero, a point goes when it and its successor are both near zero.
  bool inRun = false;
  // Decisions are marked first and applied at the end, so the look at the next point sees
  // intensities in their original places.
  std::vector<char> keep(static_cast<size_t>(n), 1);
  for (int32_t i = 0; i < n; ++i) {
    // Intensities 5, 0, 0, 0, 0, 3 become 5, 0, 0, 3: the first zero opens the run, the middle two
    // go, and the last stays because its successor is not near zero.
    if (inRun && i + 1 < n && nearZero(i) && nearZero(i + 1)) {
      keep[static_cast<size_t>(i)] = 0;
      continue;
    }
    inRun = in[i] == 0 && i + 1 < n && nearZero(i + 1);
    if (!nearZero(i)) inRun = false;
  }
  return CSpectrumOps::Compact(s, [&](int32_t i) { return keep[static_cast<size_t>(i)] != 0; });
}
