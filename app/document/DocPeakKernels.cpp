/*
 * Turns sampled traces into peaks and peaks into text. The scan smooths a trace, takes its
 * derivative and cuts it into stretches of rise followed by fall, then measures each stretch that
 * stands out from the noise. The text builders share one loop over a peak table, which also drives
 * the progress callback; the spectrum and mass lists let a SpecPeakFilter decide which rows appear
 * and which position they show. Nothing is kept between calls.
 */
#include "app/document/DocPeakKernels.h"

#include "app/processing/settings/CGlobalPeakSettings.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXWaveletAnalysis.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Where the line through (x1, y1) and (x2, y2) reaches level h; the caller ensures x1 != x2 and y1 != y2.
double CrossingX(double x1, double y1, double x2, double y2, double h) { return x1 + (h - y1) * (x2 - x1) / (y2 - y1); }

}  // namespace

std::vector<VXPeakTableElement> FindSignalToNoisePeaks(std::span<const double> x, std::span<const double> y,
                                                       double binSize, double threshold) {
  std::vector<VXPeakTableElement> peaks;
  const size_t n = std::min(x.size(), y.size());
  if (n < 3) return peaks;

  // The smoothing reads its input and writes only its output (they differ here).
  std::vector<double> ys(n);
  VXKorvaneUtils::SmoothData(const_cast<double*>(y.data()), ys.data(), static_cast<uint32_t>(n), 1, 0, 3);
  std::vector<double> d(n, 0.0);
  // The smoothing's weighted mean moves a constant by a few units in the last place; a difference no larger than
  // that rounding is no slope, or a flat trace would show an edge at each end.
  for (size_t i = 1; i + 1 < n; ++i) {
    const double diff = ys[i + 1] - ys[i - 1];
    d[i] = std::fabs(diff) <= 8.0 * DBL_EPSILON * (std::fabs(ys[i + 1]) + std::fabs(ys[i - 1])) ? 0.0 : diff;
  }
  const double noise = VXWaveletAnalysis::CalcNoiseLevel(d.data(), static_cast<uint32_t>(n));
  // The swing runs from the steepest rise to the steepest fall, so the threshold counts once for
  // each side: a threshold of 3 asks for a swing above 6 times the noise.
  const double limit = 2.0 * threshold;

  // Each pass takes one stretch: zeros may sit inside the rise, but a zero ends the fall. With d =
  // 0, 2, 5, -4, -3, 0 the stretch is L = 1, R = 5. The next search starts at R, so two touching
  // peaks can share their valley point. The index has already moved past L when a weak stretch is
  // skipped, so the loop cannot stall.
  size_t i = 1;
  for (;;) {
    while (i < n && !(d[i] > 0.0)) ++i;
    if (i >= n) break;
    const size_t L = i;
    while (i < n && d[i] >= 0.0) ++i;
    while (i < n && d[i] < 0.0) ++i;
    // Only a rise without a fall gets here with i at n: the last derivative stays 0 and stops a
    // fall, so a peak cut off by the end of the trace is kept with R = n - 1.
    if (i >= n) break;
    const size_t R = i;

    double dMax = 0.0, dMin = 0.0;
    size_t A = L;
    for (size_t k = L; k <= R; ++k) {
      dMax = std::max(dMax, d[k]);
      dMin = std::min(dMin, d[k]);
      // The strict comparison keeps the leftmost of equally high points as the apex.
      if (y[k] > y[A]) A = k;
    }
    // A noise level of 0 makes every swing infinitely large.
    const bool passes = noise == 0.0 ? true : (dMax - dMin) / noise > limit;
    if (!passes) continue;

    // Half height is measured from the higher of the two bounds: an apex of 100 over bounds of 10
    // and 20 gives 60. The apex is the highest raw point of the stretch, so neither bound lies
    // above this level.
    double h = (y[A] + std::max(y[L], y[R])) / 2.0;
    if (h < 0.0) h = 0.0;
    size_t kL = L, kR = R;
    // Searches outward from the apex, so a second hump farther out cannot widen the peak. The
    // decrement inside the condition visits A down to L without the unsigned index wrapping.
    for (size_t k = A + 1; k-- > L;)
      if (y[k] <= h) {
        kL = k;
        break;
      }
    for (size_t k = A; k <= R; ++k)
      if (y[k] <= h) {
        kR = k;
        break;
      }

    double centroid = x[A], leftX = x[A], leftY = y[A], rightX = x[A], rightY = y[A];
    // When this is false, the points next to kL and kR on the apex side lie strictly above h while
    // kL and kR do not, which gives CrossingX the differing y values it divides by.
    const bool apexOnly = kL == kR || kL >= A || kR <= A || x[kL] == x[kL + 1] || x[kR - 1] == x[kR];
    if (!apexOnly) {
      leftX = CrossingX(x[kL], y[kL], x[kL + 1], y[kL + 1], h);
      rightX = CrossingX(x[kR - 1], y[kR - 1], x[kR], y[kR], h);
      leftY = rightY = h;
      double moment = 0.0, area = 0.0;
      double px = leftX, py = h;
      // Trapezoid rule for x*y and for y, measured from zero rather than from h. The previous
      // corner is carried in px and py, so the corners must come in order from left to right.
      // Through (1, 1), (2, 3), (3, 1) the moment is 8 and the area 4, which puts the centroid at
      // 2.
      const auto segment = [&](double qx, double qy) {
        const double dx = qx - px;
        moment += 0.5 * dx * (px * py + qx * qy);
        area += 0.5 * dx * (py + qy);
        px = qx;
        py = qy;
      };
      for (size_t k = kL + 1; k < kR; ++k) segment(x[k], y[k]);
      segment(rightX, h);
      if (area != 0.0 && std::isfinite(moment / area)) centroid = moment / area;
    }

    // The reported area is separate from the one used for the centroid: it covers all of L to R
    // above the lower bound. Heights 2, 5, 9, 4, 3 sum to 13 above base 2; a bin size of 0.5 makes
    // that 6.5.
    const double base = std::min(y[L], y[R]);
    double area = 0.0;
    for (size_t k = L; k <= R; ++k) area += std::max(0.0, y[k] - base);
    area *= binSize;

    peaks.emplace_back(x[A], y[A], static_cast<uint32_t>(A), x[L], ys[L], static_cast<uint32_t>(L), x[R], ys[R],
                       static_cast<uint32_t>(R), centroid, area, leftX, leftY, rightX, rightY, 0);
  }
  return peaks;
}

SpecPeakFilter::SpecPeakFilter(const CGlobalPeakSettings& settings, double traceMax)
    : flags(settings.labelFilterFlags), byCentroid(settings.topType != 0), traceMax(traceMax) {
  // The percentage becomes an absolute height here: 5 percent of a trace maximum of 2000 is 100.
  filter.minIntensity = settings.labelThresholdPercent * 0.01 * traceMax;
  filter.charge = settings.labelChargeState;
}

bool SpecPeakFilter::Passes(const VXPeakTableElement& peak) const {
  return peak.DoesPeakMatchCriteria(flags, &filter) != 0;
}

// Truncation can give more than ten steps: 25 items have a step of 2 and so 12 progress calls.
int ProgressStepOf(int count) {
  const int step = static_cast<int>(count * 0.1);
  return step > 0 ? step : 1;
}

namespace {

// A spectrum number shown truncated toward zero, signed; values no integer holds print as whole numbers.
void AppendSpectrumNumber(std::string& out, double v) {
  // The limit stays below the largest long long, about 9.22e18, because converting a larger double
  // is undefined.
  if (std::isfinite(v) && std::fabs(v) < 9.0e18)
    StringAppendF(out, "%lld", static_cast<long long>(v));
  else
    StringAppendF(out, "%.0f", std::trunc(v));
}

// The count is read once, so the row callback must not add or delete peaks. Progress also advances
// for rows that the callback leaves out.
template <class Row>
void ForEachPeak(const VXPeakTable& table, const PeakProgress& progress, Row row) {
  const int count = table.GetNumPeaks();
  const int step = ProgressStepOf(count);
  for (int k = 0; k < count; ++k) {
    if (const VXPeakTableElement* peak = table.GetPeak(k)) row(*peak);
    if (progress && (k + 1) % step == 0) progress();
  }
}

}  // namespace

std::string SpecPeakListText(const VXPeakTable& table, const SpecPeakFilter& filter, int peakDetectType, double x1,
                             double x2, const PeakProgress& progress) {
  std::string text = filter.byCentroid ? "Index\tCentroid Mass" : "Index\tApex Mass";
  text += "\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea";
  if (peakDetectType == 1)
    text += "\tS/N Ratio\tResolution\tIsotope Cluster Area";
  else if (peakDetectType == 2)
    text += "\tS/N Ratio\tConfidence";
  text += "\n";
  text.reserve(text.size() + static_cast<size_t>(table.GetNumPeaks()) * 120);
  unsigned index = 0;
  ForEachPeak(table, progress, [&](const VXPeakTableElement& p) {
    // Written as a negated range test so that a NaN apex is dropped too. The index is raised only
    // when a row is printed, so the numbering has no gaps.
    if (!(p.apexX >= x1 && p.apexX <= x2) || !filter.Passes(p)) return;
    const double relative = 100.0 * p.apexY / filter.traceMax;
    if (peakDetectType == 1)
      StringAppendF(text, "%u\t%lf\t%.2lf\t%.2lf\t%d\t%.0lf\t%.2lf\t%.2lf\t%.2lf\t%.2lf\t%.2lf\n", ++index,
                    filter.Position(p), p.leftX, p.rightX, static_cast<int>(p.charge), p.apexY, relative, p.area,
                    p.signalToNoise, p.resolution, p.isotopeClusterArea);
    else if (peakDetectType == 2)
      StringAppendF(text, "%u\t%lf\t%.2lf\t%.2lf\t%d\t%.0lf\t%.2lf\t%.2lf\t%.2lf\t%.2lf\n", ++index, filter.Position(p),
                    p.leftX, p.rightX, static_cast<int>(p.charge), p.apexY, relative, p.area, p.signalToNoise,
                    p.confidence);
    else
      StringAppendF(text, "%u\t%lf\t%.2lf\t%.2lf\t%d\t%.0lf\t%.2lf\t%.2lf\n", ++index, filter.Position(p), p.leftX,
                    p.rightX, static_cast<int>(p.charge), p.apexY, relative, p.area);
  });
  return text;
}

std::string ChroPeakListText(const VXPeakTable& table, bool xAxisTime, double x1, double x2,
                             const PeakProgress& progress) {
  std::string text = xAxisTime ? "Index\tTime\tLower Bound\tUpper Bound\tHeight\tArea\n"
                               : "Index\tSpectrum #\tLower Bound\tUpper Bound\tHeight\tArea\n";
  text.reserve(text.size() + static_cast<size_t>(table.GetNumPeaks()) * 80);
  unsigned index = 0;
  ForEachPeak(table, progress, [&](const VXPeakTableElement& p) {
    if (!(p.apexX >= x1 && p.apexX <= x2)) return;
    if (xAxisTime) {
      StringAppendF(text, "%u\t%lf\t%lf\t%lf\t%.0lf\t%.2lf\n", ++index, p.apexX, p.leftX, p.rightX, p.apexY, p.area);
    } else {
      StringAppendF(text, "%u\t", ++index);
      // Only the apex is cut to a whole spectrum number; the bounds keep their decimals.
      AppendSpectrumNumber(text, p.apexX);
      StringAppendF(text, "\t%lf\t%lf\t%.0lf\t%.2lf\n", p.leftX, p.rightX, p.apexY, p.area);
    }
  });
  return text;
}

std::string MassListText(const VXPeakTable& table, const SpecPeakFilter& filter) {
  std::string text;
  text.reserve(static_cast<size_t>(table.GetNumPeaks()) * 16);
  ForEachPeak(table, {}, [&](const VXPeakTableElement& p) {
    if (filter.Passes(p)) StringAppendF(text, "%lf\n", filter.Position(p));
  });
  return text;
}
