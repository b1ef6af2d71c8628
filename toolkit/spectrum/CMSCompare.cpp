/*
 * Walks two mass-sorted spectra side by side and turns sums of squares and cross products into
 * three match scores. A first walk, run only when normalizing against real target intensities,
 * pairs peaks to find a global scale and the pairs for a local one. The second walk classes each
 * peak in range as matched, target only or query only, scaling the target as it goes.
 */
#include "toolkit/spectrum/CMSCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Half-width of the window of matched pairs that sets the local intensity scale.
constexpr double kLocalHalfWindow = 25.0;

// A matched peak pair: the query's mass, then query intensity u and target intensity t, both
// weighted.
struct Pair {
  double mass, u, t;
};

// The points of a sorted spectrum within [low, high]: first and last index, false when none.
bool PointsIn(const CMassSpectrum& s, double low, double high, int32_t& first, int32_t& last) {
  const double* m = s.Masses();
  const int32_t n = s.GetCount();
  first = static_cast<int32_t>(std::lower_bound(m, m + n, low) - m);
  // For masses 100, 200 and 300, the range 150 to 250 gives first = last = 1. The range 210 to 290
  // gives first 2 and last 1, which means none.
  last = static_cast<int32_t>(std::upper_bound(m, m + n, high) - m) - 1;
  return first < n && last >= first;
}

}  // namespace

bool CMSCompare::Run(double low, double high, const CMassSpectrum& target, const CMassSpectrum& query,
                     uint8_t* colors) {
  // Cleared before any return, so a failed run leaves zeros and not the scores of the previous
  // one.
  m_purity = m_mixture = m_reverse = m_matched = 0;
  if (target.GetCount() < 1 || query.GetCount() < 1) return false;
  // Peaks outside the range are never visited below and keep this colour.
  if (colors) std::fill(colors, colors + query.GetCount(), colorNotFound);
  const double f = tolerance * 1e-6;
  const double rangeLow = toleranceInDa ? low - tolerance / 2 : low - f * low / 2;
  const double rangeHigh = toleranceInDa ? high + tolerance / 2 : high * (1 + f / 2);
  int32_t qF, qL, tF, tL;
  if (!PointsIn(query, rangeLow, rangeHigh, qF, qL) || !PointsIn(target, rangeLow, rangeHigh, tF, tL)) return false;

  const double* qm = query.Masses();
  const float* qi = query.Intensities();
  const double* tm = target.Masses();
  const float* ti = target.Intensities();
  auto weighted = [&](double v, double mass) { return massWeight ? v * std::sqrt(mass) : v; };

  // Global scale from the matched pairs, and the pairs whose ratio is plausible for the local scale.
  double global = 1;
  std::vector<Pair> pairs;
  if (normalize && !ignoreTarget) {
    const double tol = toleranceInDa ? tolerance : f * qm[qF];
    double sumUT = 0, sumTT = 0;
    for (int32_t q = qF, t = tF; q <= qL && t <= tL;) {
      if (qm[q] - tol > tm[t]) {
        ++t;
      } else if (std::fabs(tm[t] - qm[q]) <= tol) {
        // Both sides are weighted with the query's mass, so the weight cancels in the ratio u / t.
        const double u = weighted(qi[q], qm[q]), v = weighted(ti[t], qm[q]);
        pairs.push_back({qm[q], u, v});
        sumUT += u * v;
        sumTT += v * v;
        ++q;
        ++t;
      } else {
        ++q;
      }
    }
    // Least-squares factor from target to query: the pairs (10, 5) and (20, 10) give 250 / 125 =
    // 2.
    if (sumTT > 0) global = sumUT / sumTT;
    // Drops pairs far from the common ratio, which would distort a local scale; with a global
    // scale of 2, ratios from 0.4 to 10 stay.
    const double lowRatio = global / 5, highRatio = global * 5;
    std::erase_if(pairs, [&](const Pair& p) { return !(p.t > 0 && p.u / p.t >= lowRatio && p.u / p.t <= highRatio); });
  }

  // Local scale: the pairs within ±25 Da of the walk's position, starting with the first 50 Da of the ranges;
  // the window only moves up the mass axis.
  size_t winStart = 0, winEnd = 0;
  double winUT = 0, winTT = 0;
  const double firstCentre = std::min(qm[qF], tm[tF]) + kLocalHalfWindow;
  auto scaleAt = [&](double walk) {
    if (pairs.empty()) return global;
    const double pos = std::max(walk, firstCentre);
    while (winEnd < pairs.size() && pairs[winEnd].mass <= pos + kLocalHalfWindow) {
      winUT += pairs[winEnd].u * pairs[winEnd].t;
      winTT += pairs[winEnd].t * pairs[winEnd].t;
      ++winEnd;
    }
    while (winStart < winEnd && pairs[winStart].mass < pos - kLocalHalfWindow) {
      winUT -= pairs[winStart].u * pairs[winStart].t;
      winTT -= pairs[winStart].t * pairs[winStart].t;
      ++winStart;
    }
    // Falls back to the global scale where the window holds no usable pair.
    return winStart < winEnd && winTT > 0 ? winUT / winTT : global;
  };

  double u2All = 0, u2Matched = 0, t2All = 0, t2Matched = 0, ut = 0, matched = 0;
  int32_t q = qF, t = tF;
  while (q <= qL || t <= tL) {
    const bool qDone = q > qL, tDone = t > tL;
    const double u = qDone ? 0 : weighted(qi[q], qm[q]);
    double v = tDone ? 0 : weighted(ti[t], tm[t]);
    // Gives the target the query's own intensity, so only the presence of peaks counts and not
    // their heights.
    if (ignoreTarget && !qDone) v = u;
    const double scaled = v * scaleAt(tDone ? qm[q] : tm[t]);
    const double tol = toleranceInDa ? tolerance : f * (tDone ? qm[q] : tm[t]);
    if (qDone || (!tDone && qm[q] - tol > tm[t])) {
      // A target peak without partner enters only t2All, which lowers purity and mixture but not
      // reverse.
      t2All += scaled * scaled;
      ++t;
    } else if (!tDone && tm[t] <= qm[q] + tol) {
      t2All += scaled * scaled;
      t2Matched += scaled * scaled;
      u2All += u * u;
      u2Matched += u * u;
      ut += u * scaled;
      // Raw query intensity, without mass weight.
      matched += qi[q];
      if (colors) colors[q] = colorFound;
      ++q;
      ++t;
    } else {
      // A query peak without partner lowers purity and reverse but not mixture.
      u2All += u * u;
      ++q;
    }
  }
  // Squared cosine of the two intensity vectors. Query peaks 3 and 4, with a target matching only
  // the 4 at equal height, give 256 / (25 * 16) = 0.64 for purity and reverse, and 256 / (16 * 16)
  // = 1 for mixture.
  const double ut2 = ut * ut;
  if (u2All > 0 && t2All > 0) m_purity = static_cast<float>(ut2 / (u2All * t2All));
  if (u2Matched > 0 && t2All > 0) m_mixture = static_cast<float>(ut2 / (u2Matched * t2All));
  if (u2All > 0 && t2Matched > 0) m_reverse = static_cast<float>(ut2 / (u2All * t2Matched));
  m_matched = static_cast<float>(matched);
  return true;
}
