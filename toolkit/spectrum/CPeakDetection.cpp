/*
 * Turns a profile spectrum into a list of peaks and serves the result as a centroid or diagnostic
 * spectrum. Detection copies the points into a work spectrum, fills its gaps, lifts the
 * intensities, and then runs a fixed chain: window widths per point, spread, threshold, peak
 * ranges, baseline and noise, records. The stages pass data through member arrays indexed by work
 * point, so their order cannot change. The two getters read what the last detection left behind
 * and return false with an empty output until one has succeeded.
 */
#include "toolkit/spectrum/CPeakDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "toolkit/spectrum/CSpectrumOps.h"

namespace {

constexpr double kEpsilon = 2.220446e-16;
// Running window sums are rebuilt this often so that rounding cannot drift over long spectra.
constexpr int32_t kRebuildEvery = 1024;

// Truncates w into [low, high]. The comparison comes before the cast so that a huge or NaN width
// yields high instead of an undefined conversion; callers wanting rounding add 0.5 themselves.
int32_t ClampWidth(double w, int32_t low, int32_t high) {
  if (!(w < high) || high < low) return high;  // a spectrum narrower than the smallest window
  const auto r = static_cast<int32_t>(w);
  return std::clamp(r, low, high);
}

}  // namespace

bool CPeakDetection::SetPeakWidth(int32_t mode, double width, double mz) {
  m_mode = mode;
  if (!(width > 0)) return false;
  if (mode == WidthTof && !(mz > 0)) return false;
  m_width = width;
  // The reference m/z changes only in TOF mode and starts at 0, which is the value BuildSegments
  // tests before it accepts that mode.
  if (mode == WidthTof) m_refMz = mz;
  return true;
}

// Interpolates linearly between the table's points, and gives 0 for a ratio that is not above 0,
// NaN included. For sn = 2 the loop stops at k = 1, giving 0.33 + 0.477 * 0.46 / 0.724, about
// 0.63. Since k stops at 3, larger ratios extend the last line and the final min caps them at 1.
float CPeakDetection::Confidence(float sn) {
  static const double xs[] = {0, 1.523, 2.247, 2.985, 4.357};
  static const double ys[] = {0, 0.33, 0.79, 0.96, 1.0};
  if (!(sn > 0)) return 0;
  int k = 0;
  while (k < 3 && sn > xs[k + 1]) ++k;
  const double c = ys[k] + (sn - xs[k]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
  return static_cast<float>(std::min(c, 1.0));
}

bool CPeakDetection::Detect(const CMassSpectrum& input) {
  try {
    return DetectPeaks(input);
  } catch (const std::bad_alloc&) {
    // A profile too large for the memory left is a failed detection, not the end of the program.
    ClearResults();
    return false;
  }
}

void CPeakDetection::ClearResults() {
  m_detected = false;
  m_segments.clear();
  m_picked.clear();
  m_records.clear();
}

bool CPeakDetection::DetectPeaks(const CMassSpectrum& input) {
  // Old results go first, so every early return below leaves the object without a detection.
  ClearResults();
  if (!(m_width > 0) || input.IsCentroid()) return false;
  // Only the points matter: the caller's optional arrays and data handles stay with the caller's spectrum.
  if (!CSpectrumOps::CopyPoints(input, m_work)) return false;
  CSpectrumOps::FillProfileGaps(m_work);
  // The count is taken after gap filling, which may have added points; all later arrays are
  // indexed by these work points, not by the caller's.
  m_n = m_work.GetCount();
  if (m_n < 4) return false;
  const double* m = m_work.Masses();
  float* in = m_work.Intensities();
  float lowest = in[0];
  for (int32_t i = 0; i < m_n; ++i) {
    // Equal neighbouring masses pass this check; only a falling mass is refused. The binary search
    // in BuildSegments depends on this order.
    if (!std::isfinite(in[i]) || !std::isfinite(m[i]) || m[i] < 0 || (i > 0 && m[i] < m[i - 1])) return false;
    lowest = std::min(lowest, in[i]);
  }
  // ComputeSpread divides by window sums of intensity, so the data is lifted until its lowest
  // value is 1: a minimum of -3 gives an offset of 4, a minimum of 5 gives none.
  m_offset = lowest < 1 ? 1 - lowest : 0;
  for (int32_t i = 0; i < m_n; ++i) in[i] += m_offset;
  const auto n = static_cast<size_t>(m_n);
  // The buffers may stay longer than the current spectrum, so loops must run to m_n and not to
  // size().
  if (m_spread.size() < n) {
    m_spread.resize(n);
    m_threshold.resize(n);
    m_baseline.resize(n);
    m_peakWidthAt.resize(n);
    m_baselineWidthAt.resize(n);
  }
  if (!BuildSegments()) return false;
  ComputeSpread();
  ComputeThreshold();
  PickPeaks();
  EstimateBaseline();
  BuildRecords();
  m_detected = true;
  return true;
}

bool CPeakDetection::BuildSegments() {
  const double* m = m_work.Masses();
  const int32_t n = m_n;
  if (m_mode == WidthDa) {
    const double span = m[n - 1] - m[0];
    if (!(span > 0)) return false;
    // Points per Da turns widths in Da into widths in points. With 1000 points over 100 Da, rho is
    // 10 and a 1 Da peak becomes 10.5, cut to 10 points; a 100 Da baseline window becomes the
    // whole spectrum.
    const double rho = n / span;
    m_segments.push_back({0, ClampWidth(rho * m_width + 0.5, 4, n), ClampWidth(rho * m_baselineWidth, 0, n)});
  } else if (m_mode == WidthPpm || (m_mode == WidthTof && m_refMz > 0)) {
    int32_t e = -1, lastW = 0;
    double rho = 0;
    // The peak width in Da changes with mass here, so the spectrum is cut into stretches of at
    // least 50 Da or 50 peak widths, and each gets a width from its own point density. At mass
    // 500, 200 ppm is 0.1 Da; with 100 points per Da that makes 10 points.
    for (int32_t i = 0; i < n; ++i) {
      if (i <= e) continue;
      const double mass = m[i];
      const double widthDa = m_mode == WidthPpm ? mass * m_width * 1e-6 : std::sqrt(mass / m_refMz) * m_width;
      const double reach = std::max(mass + 50 * widthDa, mass + 50);
      e = static_cast<int32_t>(std::lower_bound(m + i, m + n, reach) - m);
      if (e >= n) e = n - 1;
      // A stretch with no mass extent has no density of its own and keeps the one from the stretch
      // before.
      if (e > i && m[e] - mass > 0) rho = (e - i) / (m[e] - mass);
      // Taking the maximum with lastW means the window in points never shrinks towards higher
      // mass, even where sampling gets sparser.
      const int32_t w = std::max(ClampWidth(widthDa * rho + 0.5, 4, n - 1), lastW);
      const int32_t wb = ClampWidth(rho * m_baselineWidth, 0, n);
      if (m_segments.empty() || w != m_segments.back().peakWidth || wb != m_segments.back().baselineWidth)
        m_segments.push_back({i, w, wb});
      lastW = w;
    }
  } else {
    return false;
  }
  // Spreads the segments out to one width per point, so that the later stages can look widths up
  // by index.
  size_t seg = 0;
  for (int32_t i = 0; i < n; ++i) {
    while (seg + 1 < m_segments.size() && m_segments[seg + 1].first < i) ++seg;
    m_peakWidthAt[static_cast<size_t>(i)] = m_segments[seg].peakWidth;
    m_baselineWidthAt[static_cast<size_t>(i)] = m_segments[seg].baselineWidth;
  }
  return true;
}

// Computes for each point the intensity-weighted variance of the index within its window, S2/S0 -
// (S1/S0)^2. A flat window of 10 points gives 8.25, while intensity gathered in a few points gives
// much less.
void CPeakDetection::ComputeSpread() {
  const float* in = m_work.Intensities();
  // Sums over the window in coordinates local to its first point: S0 = sum I, S1 = sum l I, S2 = sum l^2 I.
  double s0 = 0, s1 = 0, s2 = 0;
  int32_t start = -1, width = 0, sinceRebuild = 0;
  for (int32_t k = 0; k < m_n; ++k) {
    const int32_t w = m_peakWidthAt[static_cast<size_t>(k)];
    // Near both ends the window stops moving and stays inside the data. While it stands still
    // neither branch below runs, and the previous sums serve again.
    const int32_t s = std::min(std::max(k - w / 2, 0), m_n - w);
    // The running sums are rebuilt now and then against rounding drift; never more often than once per window
    // length, or wide windows would cost n x w.
    if (w == width && s == start + 1 && sinceRebuild < std::max(kRebuildEvery, w)) {
      const double leaving = in[start];
      s0 -= leaving;
      // S2 must be updated before S1 because it needs the old S1. For 1, 2, 3 the sums are 6, 8,
      // 14; dropping the 1 gives 5, 3, 3, and a 4 entering at index 2 gives 9, 11, 19.
      s2 = s2 - 2 * s1 + s0;  // shift the origin one point right (the leaving point sat at 0)
      s1 = s1 - s0;
      const double entering = in[s + w - 1];
      s0 += entering;
      s1 += (w - 1) * entering;
      s2 += static_cast<double>(w - 1) * (w - 1) * entering;
      ++sinceRebuild;
    } else if (w != width || s != start) {
      s0 = s1 = s2 = 0;
      for (int32_t l = 0; l < w; ++l) {
        const double v = in[s + l];
        s0 += v;
        s1 += l * v;
        s2 += static_cast<double>(l) * l * v;
      }
      sinceRebuild = 0;
    }
    start = s;
    width = w;
    // Rounding can push a variance near 0 slightly below it, hence the floor.
    m_spread[static_cast<size_t>(k)] = std::max(0.0, (s2 - s1 * s1 / s0) / s0);
  }
  // Equalise runs of equal peak width to the mean spread of the first run.
  double reference = 0;
  // The spread of a flat stretch grows with the window width. Without this scaling, a threshold
  // window crossing a width change would average values of different size and see false peaks or
  // miss real ones.
  for (int32_t i = 0; i < m_n;) {
    int32_t j = i;
    double sum = 0;
    while (j < m_n && m_peakWidthAt[static_cast<size_t>(j)] == m_peakWidthAt[static_cast<size_t>(i)])
      sum += m_spread[static_cast<size_t>(j++)];
    const double mean = sum / (j - i);
    if (i == 0) {
      reference = mean;
    } else if (mean > 0) {
      for (int32_t k = i; k < j; ++k) m_spread[static_cast<size_t>(k)] *= reference / mean;
    }
    i = j;
  }
}

// Prefix sums give each local mean in constant time, whatever the baseline width: the sum over
// [start, end) is prefix[end] - prefix[start]. At the left edge the window keeps its width, at the
// right edge it shrinks. An empty window gives threshold 0, which no spread can fall below.
void CPeakDetection::ComputeThreshold() {
  if (m_prefix.size() < static_cast<size_t>(m_n) + 1) m_prefix.resize(static_cast<size_t>(m_n) + 1);
  std::vector<double>& prefix = m_prefix;
  prefix[0] = 0;
  for (int32_t i = 0; i < m_n; ++i)
    prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + m_spread[static_cast<size_t>(i)];
  for (int32_t i = 0; i < m_n; ++i) {
    const int32_t wb = m_baselineWidthAt[static_cast<size_t>(i)];
    const int32_t start = std::max(0, i - wb / 2);
    const int32_t end = std::min(start + wb, m_n - 1);
    m_threshold[static_cast<size_t>(i)] =
        end > start
            ? m_attenuation * (prefix[static_cast<size_t>(end)] - prefix[static_cast<size_t>(start)]) / (end - start)
            : 0;
  }
}

void CPeakDetection::PickPeaks() {
  const float* in = m_work.Intensities();
  const auto below = [&](int32_t i) { return m_spread[static_cast<size_t>(i)] < m_threshold[static_cast<size_t>(i)]; };
  int32_t lastEnd = 0;
  for (int32_t i = 0; i < m_n - 1;) {
    // Two neighbouring points must lie below the threshold to open a peak, so a single dip is
    // passed over.
    if (!(below(i) && below(i + 1))) {
      ++i;
      continue;
    }
    const int32_t w = m_peakWidthAt[static_cast<size_t>(i)];
    const int32_t limit = std::min(i + 2 + 4 * w, m_n - 1);
    int32_t e = i + 2;
    while (e < limit && below(e)) ++e;
    // Keeps e at m_n - 2 or less, so that e + 1 is still a valid index further down.
    if (e >= limit) e = limit - 1;
    // The start runs downhill to the left, at most one peak width and never past the end of the
    // previous peak. Neighbouring peaks can thus share one boundary point but not overlap, which
    // EstimateBaseline relies on.
    const int32_t floor = std::max(i - w < 1 ? 0 : i - w, lastEnd);
    int32_t s = i;
    while (s > floor && in[s - 1] <= in[s]) --s;
    const int32_t limit2 = std::min(e + 2 * w, m_n - 1);
    int32_t end = e;
    if (e + 1 >= limit2) {
      end = std::min(e + 1, m_n - 1);
    } else {
      while (end < limit2 && in[end + 1] <= in[end]) ++end;
    }
    m_picked.push_back({s, end, s == lastEnd, 0.0f});
    lastEnd = end;
    // The search resumes behind the peak, which leaves m_picked ordered with strictly rising ends.
    i = std::max(i, end) + 1;
  }
}

// Passes 1 and 2 mark points that stand one standard deviation or more above the local mean, by
// setting b to 1; pass 3 averages only the unmarked points and overwrites b with that mean.
void CPeakDetection::EstimateBaseline() {
  const double* m = m_work.Masses();
  const float* in = m_work.Intensities();
  float* b = m_baseline.data();
  std::fill(b, b + m_n, -1.0f);
  if (m_candidate.size() < static_cast<size_t>(m_n)) m_candidate.resize(static_cast<size_t>(m_n));
  std::vector<char>& candidate = m_candidate;
  for (int pass = 1; pass <= 3; ++pass) {
    // The candidates are frozen for the whole pass. Marks set in b during the pass must not affect
    // them, or a point could be added to the running sums and never subtracted again.
    for (int32_t i = 0; i < m_n; ++i) candidate[static_cast<size_t>(i)] = pass == 1 || b[i] <= 0;
    double count = 0, sum = 0, sum2 = 0;
    int32_t lo = 0, hi = 0;  // window [lo, hi) of the sums
    size_t peak = 0;
    auto add = [&](int32_t k, double sign) {
      if (!candidate[static_cast<size_t>(k)]) return;
      count += sign;
      sum += sign * in[k];
      sum2 += sign * static_cast<double>(in[k]) * in[k];
    };
    for (int32_t i = 0; i < m_n; ++i) {
      const int32_t h = (m_baselineWidthAt[static_cast<size_t>(i)] + 1) / 2;
      const int32_t newLo = std::max(0, i - h);
      const int32_t newHi = std::max(hi, std::min(m_n, i + h));
      while (hi < newHi) add(hi++, 1);
      while (lo < newLo) add(lo++, -1);
      while (lo > newLo) add(--lo, 1);
      // Clears rounding residue from sum and sum2 once the window holds no candidates.
      if (count < 0.5) count = sum = sum2 = 0;
      const double mean = count >= 1 ? sum / count : 0;
      // Sample variance from running sums: for 1, 2, 3 it is (3 * 14 - 36) / (3 * 2) = 1.
      const double spreadSq = count * sum2 - sum * sum;
      const double var = count > 1 ? spreadSq / (count * (count - 1)) : 0;
      const bool sigmaOk = count > 1 && spreadSq > kEpsilon && var > kEpsilon;
      if (pass < 3) {
        if (sigmaOk && (in[i] - mean) / std::sqrt(var) >= 1) b[i] = 1;
        continue;
      }
      b[i] = static_cast<float>(mean);
      // At a peak's end both boundary means are known, so the means inside the peak are replaced
      // by a straight line over mass between them. One cursor is enough because the ends rise.
      if (peak < m_picked.size() && m_picked[peak].end == i) {
        Picked& p = m_picked[peak++];
        const double span = m[i] - m[p.start];
        for (int32_t k = p.start + 1; k < i; ++k)
          b[k] = static_cast<float>(b[p.start] + (span > 0 ? (m[k] - m[p.start]) / span : 0) * (b[i] - b[p.start]));
        int32_t apex = p.start + 1;
        for (int32_t k = p.start + 1; k < i; ++k)
          if (in[k] - b[k] > in[apex] - b[apex]) apex = k;
        apex = std::min(apex, m_n - 1);
        // Noise is 2.58 standard deviations around the peak's end: a variance of 4 gives 5.16, so
        // a height of 51.6 has a ratio of 10. Without a usable variance the ratio is 0.05, which
        // is also its lower limit.
        const double noise = sigmaOk ? 2.58 * std::sqrt(var) : 0;
        double sn = noise > kEpsilon ? (in[apex] - b[apex]) / noise : 0.05;
        p.signalToNoise = static_cast<float>(std::max(sn, 0.05));
      }
    }
  }
}

void CPeakDetection::BuildRecords() {
  const double* m = m_work.Masses();
  const float* in = m_work.Intensities();
  const float* b = m_baseline.data();
  auto y = [&](int32_t k) { return static_cast<double>(in[k]) - b[k]; };
  double reference = 0;
  bool haveReference = false;
  for (const Picked& pk : m_picked) {
    int32_t c = pk.start;
    for (int32_t k = pk.start; k <= pk.end; ++k)
      if (y(k) > y(c)) c = k;
    // p and q become the points nearest to the chosen fraction of the height on either side of the
    // apex. For heights 0, 2, 6, 10, 4, 0 and fraction 0.5 the level is 5, and the range runs from
    // the 6 to the 4.
    const double d = y(c) * m_fraction;
    int32_t p = pk.start, q = pk.end;
    if (d > 0) {
      while (p < c && y(p) < d) ++p;
      if (p > pk.start && std::fabs(d - y(p - 1)) < std::fabs(d - y(p))) --p;
      if (p == c) p = c - 1;
      while (q > c && y(q) < d) --q;
      if (q < pk.end && std::fabs(d - y(q + 1)) < std::fabs(d - y(q))) ++q;
      if (q == c) q = c + 1;
      p = std::max(p, 0);
      q = std::min(q, m_n - 1);
    }
    if (q <= p) continue;
    double centroid = 0;
    bool fitted = false, fallback = false;
    if (q - p >= 3) {
      m_parabola.Reserve(q - p + 1);
      double* xs = m_parabola.X();
      double* ys = m_parabola.Y();
      for (int32_t k = p; k <= q; ++k) {
        // Masses are taken relative to m[p], so the fit works with small numbers; the vertex is
        // shifted back afterwards.
        xs[k - p] = m[k] - m[p];
        ys[k - p] = y(k);
      }
      double coef[3];
      // Only a downward parabola with its vertex inside the range counts. Otherwise, or with fewer
      // than four points, the centroid is the intensity-weighted mean mass.
      if (m_parabola.Fit(q - p + 1, coef) && coef[2] < 0) {
        const double top = m[p] - coef[1] / (2 * coef[2]);
        if (top >= m[p] && top <= m[q]) {
          centroid = top;
          fitted = true;
        }
      }
    }
    if (!fitted) {
      double sw = 0, swm = 0;
      for (int32_t k = p; k <= q; ++k)
        if (y(k) > 0) {
          sw += y(k);
          swm += y(k) * m[k];
        }
      if (sw > 0) {
        centroid = swm / sw;
      } else {
        centroid = m[c];
        fallback = true;
      }
    }
    const double height = y(c);
    double area = 0;
    // The area is a plain sum of heights over the whole peak, not an integral over mass, so it
    // depends on the sampling density.
    for (int32_t k = pk.start; k <= pk.end; ++k) area += std::max(0.0, y(k));
    if (fallback) area = height * (pk.end - pk.start + 1) * 0.5;
    if (!(height > 0) || !(area > 0)) continue;
    // Centroids must rise strictly. The reference moves before the signal-to-noise test, so a peak
    // dropped by that test still holds back later ones at or below its centroid.
    if (haveReference && !(centroid > reference)) continue;
    reference = centroid;
    haveReference = true;
    const double width = m[q] - m[p];
    double reported = width;
    // Reports the width in the unit it was set in: 0.01 Da at mass 500 is 20 ppm. TOF widths are
    // scaled back to the reference m/z, so 0.2 at four times that mass is reported as 0.1.
    if (m_mode == WidthPpm) reported = width / centroid * 1e6;
    if (m_mode == WidthTof) reported = std::sqrt(m_refMz / centroid) * width;
    if (!(pk.signalToNoise >= m_minSN)) continue;
    PeakRecord r;
    r.centroid = centroid;
    r.startMass = m[pk.start];
    r.endMass = m[pk.end];
    r.startIntensity = in[pk.start];
    r.endIntensity = in[pk.end];
    r.width = static_cast<float>(reported);
    r.height = static_cast<float>(height);
    r.area = static_cast<float>(area);
    r.signalToNoise = pk.signalToNoise;
    r.confidence = Confidence(pk.signalToNoise);
    m_records.push_back(r);
  }
}

namespace {

// The output's points are all new: its old handles go back to the client and no stale colour, flag or handle
// stays behind beside the new points.
void DropOptionalArrays(CMassSpectrum& out) { out.Resize(out.Capacity()); }

}  // namespace

bool CPeakDetection::GetCentroidSpectrum(CMassSpectrum& out) const {
  DropOptionalArrays(out);
  out.SetCount(0);
  out.SetIsCentroid(true);
  if (!m_detected) return false;
  std::vector<double> ms;
  std::vector<float> is;
  // Draws each peak as three points: start at 2, centroid at 5, end at 3, or start at 4 where it
  // touches the previous peak. Each further peak is raised by 0.01, starting again from 0 before
  // 0.2 is reached, so that neighbours can be told apart.
  if (m_centroidOption == 43) {
    double level = 0, previousEnd = -1;
    for (const PeakRecord& r : m_records) {
      ms.insert(ms.end(), {r.startMass, r.centroid, r.endMass});
      const double startLevel = level + (r.startMass == previousEnd ? 4 : 2);
      is.insert(is.end(),
                {static_cast<float>(startLevel), static_cast<float>(level + 5), static_cast<float>(level + 3)});
      previousEnd = r.endMass;
      level = level + 0.01 >= 0.2 ? 0 : level + 0.01;
    }
  } else {
    for (const PeakRecord& r : m_records) {
      ms.push_back(r.centroid);
      switch (m_centroidOption) {
        case 42:
          is.push_back(r.signalToNoise);
          break;
        case 44:
          is.push_back(static_cast<float>(r.endMass));
          break;
        case 45:
          is.push_back(r.width);
          break;
        case 46:
          is.push_back(r.confidence);
          break;
        default:
          is.push_back(m_areaIntensities ? r.area : r.height);
          break;
      }
    }
  }
  const auto total = static_cast<int32_t>(ms.size());
  if (total > out.Capacity() && !out.Resize(total)) return false;
  std::copy(ms.begin(), ms.end(), out.Masses());
  std::copy(is.begin(), is.end(), out.Intensities());
  out.SetCount(total);
  return true;
}

bool CPeakDetection::GetBaselineSpectrum(CMassSpectrum& out) const {
  DropOptionalArrays(out);
  out.SetCount(0);
  out.SetIsCentroid(false);
  if (!m_detected) return false;
  if (m_n > out.Capacity() && !out.Resize(m_n)) return false;
  const float* in = m_work.Intensities();
  for (int32_t i = 0; i < m_n; ++i) {
    const auto k = static_cast<size_t>(i);
    double v;
    switch (m_baselineOption) {
      case 42:
        v = m_spread[k];
        break;
      case 43:
        v = m_threshold[k];
        break;
      case 44:
        v = in[i];
        break;
      case 45:
        // The baseline was estimated on lifted intensities, so the offset is taken off to return
        // to the input's scale. In the default case it cancels out by itself.
        v = m_baseline[k] - m_offset;
        break;
      case 46:
        v = m_peakWidthAt[k];
        break;
      default:
        v = static_cast<double>(in[i]) - m_baseline[k];
        break;
    }
    out.Masses()[i] = m_work.Masses()[i];
    out.Intensities()[i] = static_cast<float>(v);
  }
  out.SetCount(m_n);
  return true;
}
