/*
 * Turns a sharpened signal into peak records with error estimates. findPeaks cuts the signal into
 * runs above a small threshold, splits them at minima and measures each piece by its moments.
 * quantify then merges peaks that lie too close together, and for each remaining one combines the
 * local scatter of the residuals with the distance to its neighbours and the model's width and
 * shape. The neighbour search relies on the peaks being in ascending order of position, which the
 * left-to-right scan provides.
 */
#include "deconvolution/KPXPeakQuantifier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "deconvolution/KPXFailure.h"

namespace kpx {

namespace {

using Peak = KPXPeakQuantifier::Peak;

// Measures samples a..b inclusive by their moments; their sum must not be zero. The width is
// sqrt(2 ln 2) times the standard deviation, the half width at half height of a Gaussian. Samples
// 1, 2, 1 at positions 10..12 give area 4, centre 11 and width 1.177 * sqrt(2 / 4), about 0.83.
Peak measurePeak(std::span<const double> x, std::size_t a, std::size_t b, bool halfFirst, bool halfLast) {
  auto value = [&](std::size_t j) {
    double v = x[j];
    if ((j == a && halfFirst) || (j == b && halfLast)) v *= 0.5;
    return v;
  };
  double area = 0, first = 0;
  for (std::size_t j = a; j <= b; ++j) {
    area += value(j);
    first += static_cast<double>(j - a) * value(j);
  }
  const double centre = static_cast<double>(a) + first / area;
  double second = 0;
  for (std::size_t j = a; j <= b; ++j) {
    const double d = static_cast<double>(j) - centre;
    second += value(j) * d * d;
  }
  return {centre, area, std::sqrt(std::log(4.0)) * std::sqrt(second / area)};
}

// A neighbour as seen from a peak: a single peak or a close pair counted as one.
struct Neighbour {
  bool exists = false;
  double position = 0;
  double area = 0;
};

// The index is signed so that a step past either end of the list yields a neighbour that does not
// exist.
Neighbour single(const std::vector<Peak>& p, std::ptrdiff_t i) {
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(p.size())) return {};
  return {true, p[static_cast<std::size_t>(i)].position, p[static_cast<std::size_t>(i)].area};
}

// The nearer peak comes first: it is returned alone when the second is absent or more than reach
// away from it. Otherwise both merge at their area-weighted position, so areas 1 and 3 at 10 and
// 14 count as area 4 at 13.
Neighbour pair(const std::vector<Peak>& p, std::ptrdiff_t first, std::ptrdiff_t second, double reach) {
  const Neighbour a = single(p, first);
  const Neighbour b = single(p, second);
  if (!a.exists || !b.exists || std::fabs(b.position - a.position) > reach) return a;
  const double area = a.area + b.area;
  const double position =
      area != 0 ? (a.position * a.area + b.position * b.area) / area : (a.position + b.position) / 2;
  return {true, position, area};
}

// Distance from a peak to its surroundings, limited to ten model widths, which is also the answer
// when no neighbour is that near.
double neighbourDistance(const std::vector<Peak>& peaks, std::size_t index, double o) {
  const auto i = static_cast<std::ptrdiff_t>(index);
  const auto last = static_cast<std::ptrdiff_t>(peaks.size()) - 1;
  const double reach = 10 * o;
  const double p = peaks[index].position;
  if (i == 0) {
    const Neighbour r = pair(peaks, 1, 2, reach);
    return r.exists && r.position - p <= reach ? r.position - p : reach;
  }
  if (i == last) {
    const Neighbour l = pair(peaks, i - 1, i - 2, reach);
    return l.exists && p - l.position <= reach ? p - l.position : reach;
  }
  const Neighbour l = i == 1 ? single(peaks, 0) : pair(peaks, i - 1, i - 2, reach);
  const Neighbour r = i == last - 1 ? single(peaks, last) : pair(peaks, i + 1, i + 2, reach);
  const double dl = p - l.position, dr = r.position - p;
  if (l.exists && dl < reach) {
    if (!(r.exists && dr <= reach)) return dl;
    // Neighbours on both sides are averaged by area: distances 4 and 8 with areas 1 and 3 give 7.
    // The second peak of the list uses the plain mean, as does a zero total area, which could not
    // be divided by.
    if (i == 1 || l.area + r.area == 0) return (dl + dr) / 2;
    return (dl * l.area + dr * r.area) / (l.area + r.area);
  }
  return r.exists && dr <= reach ? dr : reach;
}

}  // namespace

std::vector<Peak> KPXPeakQuantifier::findPeaks(std::span<const double> x) {
  std::vector<Peak> peaks;
  const std::size_t n = x.size();
  if (n < 4) return peaks;
  const double top = *std::max_element(x.begin(), x.end());
  // Written as a negation so that a NaN maximum is refused along with a signal that has no
  // positive sample.
  if (!(top > 0)) return peaks;
  const double t = 1e-7 * top;
  bool inPeak = false, sharedStart = false;
  std::size_t start = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (!inPeak) {
      if (x[j] > t || (j == 0 && x[0] >= t)) {
        inPeak = true;
        sharedStart = false;
        start = j;
      }
      continue;
    }
    // The last sample closes an open run and is counted in it, whatever its value.
    if (j == n - 1) {
      peaks.push_back(measurePeak(x, start, j, sharedStart, false));
      inPeak = false;
    } else if (x[j] <= t) {
      peaks.push_back(measurePeak(x, start, j - 1, sharedStart, false));
      inPeak = false;
    } else if (x[j] < x[j - 1] && x[j] < x[j + 1]) {
      // The minimum between two peaks is shared half and half.
      peaks.push_back(measurePeak(x, start, j, sharedStart, true));
      // The next piece starts on the same sample, so no area is lost: 0, 2, 1, 3, 0 splits into
      // areas 2.5 and 3.5, which add up to the full 6.
      start = j;
      sharedStart = true;
    }
  }
  // A run that opens on the very last sample never reaches a closing branch in the loop, so it is
  // added here as a one-sample peak of zero width.
  if (x[n - 1] > t && !(x[n - 2] > t)) peaks.push_back({static_cast<double>(n - 1), x[n - 1], 0.0});
  return peaks;
}

std::vector<DeconvolvedPeak> KPXPeakQuantifier::quantify(std::span<const double> x, std::span<const double> r,
                                                         const PeakShapeModel& model, double noiseRatio) {
  const double o = static_cast<double>(model.leftWidth) + model.rightWidth;
  if (!(o > 0) || !std::isfinite(o)) throw KPXFailure{400};
  // Mean shape weighted by the half widths: widths 2 and 3 with shapes 1 and 2 give (2 + 6) / 5 =
  // 1.6.
  const double e = (static_cast<double>(model.leftWidth) * model.leftShape +
                    static_cast<double>(model.rightWidth) * model.rightShape) /
                   o;

  const std::vector<Peak> found = findPeaks(x);
  std::vector<Peak> peaks;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i + 1 < found.size() && found[i + 1].position - found[i].position < 0.2 * o) {
      const Peak& a = found[i];
      const Peak& b = found[i + 1];
      const double area = a.area + b.area;
      peaks.push_back(
          {(a.position * a.area + b.position * b.area) / area, area, std::sqrt(a.width * a.width + b.width * b.width)});
      // The partner is consumed, so merging goes in pairs: of three close peaks the first two join
      // and the third stays separate.
      ++i;
    } else {
      peaks.push_back(found[i]);
    }
  }

  const double wm = 3.984 * std::pow(o, 0.034) - 3.778;
  const double k1 = std::pow(o, 0.0266547182780475) - 2.83030720637357;
  const double k2 = std::pow(e, 0.256437587373457) + 0.16700364494458;
  const double k3 = std::pow(e, -0.177296480349557) - 0.103101610055531;
  const double k4 = std::pow(o, -1.83051292353807) - 0.294348116452739;
  const auto n = static_cast<std::ptrdiff_t>(r.size());
  // Clamped in floating point before the conversion: a huge or non-finite model width must not overflow it.
  auto clampIndex = [n](double v) {
    // A NaN fails v > 0 and becomes index 0.
    return v > 0 ? static_cast<std::ptrdiff_t>(std::min(v, static_cast<double>(n))) : std::ptrdiff_t{0};
  };

  std::vector<DeconvolvedPeak> records;
  records.reserve(peaks.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const auto [p, area, w] = peaks[i];
    // Residual windows stop at the end of the data.
    const std::ptrdiff_t lo = clampIndex(std::max(0.0, std::trunc(p - o)));
    const std::ptrdiff_t hi = clampIndex(std::trunc(p + o + 0.5));
    double n1 = 0;
    // The sample variance divides by count - 1, so it needs two residuals; with fewer, n1 stays
    // zero.
    if (hi - lo >= 2) {
      double sum = 0, sumSq = 0;
      for (std::ptrdiff_t j = lo; j < hi; ++j) {
        sum += r[static_cast<std::size_t>(j)];
        sumSq += r[static_cast<std::size_t>(j)] * r[static_cast<std::size_t>(j)];
      }
      const double count = static_cast<double>(hi - lo);
      // Rounding can push the difference slightly below zero when the residuals are nearly
      // constant, hence the lower bound before the root.
      n1 = 2.5 * std::sqrt(std::max(0.0, (sumSq - sum * sum / count) / (count - 1)));
    }
    const double sn1 = area / (n1 * noiseRatio);
    const double wd = std::max(2 * w, wm);
    const double u = std::min(neighbourDistance(peaks, i, o) / o, 10.0);
    const double sp = std::pow(10.0, ((std::pow(sn1, 0.0740709293735908) - 1.02616268144975) *
                                          (std::pow(u, -0.831653036679419) - 2.42181436068944) *
                                          (std::pow(wd, -0.0103004037113514) - 0.912708669182947) * k2 +
                                      k1) * 16.3446472221962 +
                                         29.3009780990636);
    const std::ptrdiff_t from = clampIndex(std::max(0.0, std::trunc(p - 0.5 * o)));
    // The second window is about one model width across: p = 20 and o = 5 give samples 17..22.
    const std::ptrdiff_t to = clampIndex(static_cast<double>(from) + std::trunc(o) + 1);
    double rootSum = 0;
    for (std::ptrdiff_t j = from; j < to; ++j) rootSum += std::sqrt(std::fabs(r[static_cast<std::size_t>(j)]));
    const double n2 = std::max(n1, to > from ? rootSum / static_cast<double>(to - from) : 0.0);
    const double sn2 = area / n2;
    const double z = std::pow(10.0, ((std::pow(sn2, -0.452356426684635) - 1.31451539922818) *
                                         (std::pow(w, 0.389013374821528) + 0.140206321228537) *
                                         (std::pow(u, -0.458239010000484) - 0.0510542035804233) * k4 +
                                     k3) * 1.42314893561609 -
                                        0.95757915659673);
    // Since sn2 is area / n2, sn2 / z equals the area divided by its uncertainty. A value of -1
    // marks a peak whose position uncertainty exceeds the model's full width.
    records.push_back({static_cast<float>(p), static_cast<float>(area), static_cast<float>(sp),
                       static_cast<float>(n2 * z), static_cast<float>(sp > o ? -1.0 : sn2 / z), 0.0f, 0.0f});
  }
  return records;
}

}  // namespace kpx
