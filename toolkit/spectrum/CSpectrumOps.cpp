/*
 * Combines, filters, rescales and sorts spectra in place, keeping the optional colours, flags and
 * client handles in step with their points. The two-spectrum operations change s2, read s1, and
 * walk both once in mass order, so they need ascending masses; the operations that change masses
 * sort again for that reason. Points are removed by marking or testing intensities and then
 * calling Compact. Peak detection uses the point copy and the gap filling, which estimates the
 * sampling step of a profile and puts zeros into wide empty stretches.
 */
#include "toolkit/spectrum/CSpectrumOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "toolkit/spectrum/CSpectrumStatistics.h"
#include "toolkit/spectrum/ZTSortArrays.h"

namespace {

constexpr double kEpsilon = 2.220446e-16;
// Gap filling never grows a profile beyond this many points: a damaged mass axis must not exhaust memory.
constexpr int64_t kMaxFilledPoints = 50'000'000;
constexpr int kStepWindow = 50;

// Limits the value while it is still a double, since converting one outside the float range is
// undefined. NaN passes both comparisons and stays NaN.
float ClampIntensity(double v) {
  if (v > CSpectrumOps::kFloatMax) return CSpectrumOps::kFloatMax;
  if (v < CSpectrumOps::kFloatMin) return CSpectrumOps::kFloatMin;
  return static_cast<float>(v);
}

// Tests capacity and not count, so an allocated spectrum without points still passes.
bool HasArrays(const CMassSpectrum& s) { return s.Capacity() > 0; }

// The matching window of a point of mass m: ±t Da, or ±t ppm of m.
std::pair<double, double> Window(bool byDa, double t, double m) {
  if (byDa) return {m - t, m + t};
  return {m * (1 - t * 1e-6), m * (1 + t * 1e-6)};
}

// The sampling step of a profile, kept as the mean of the last 50 mass differences of pairs that are not both 0.
class StepWindow {
 public:
  // Needs at least one point. Pairs of two zeros are left out because they may span a gap, which
  // would inflate the step.
  explicit StepWindow(const CMassSpectrum& s) {
    const int32_t n = s.GetCount();
    const double* m = s.Masses();
    const float* in = s.Intensities();
    int found = 0;
    for (int32_t i = 0; i + 1 < n && found < kStepWindow; ++i)
      if (in[i] != 0 || in[i + 1] != 0) m_diffs[found++] = m[i + 1] - m[i];
    if (found == kStepWindow) {
      for (double d : m_diffs) m_sum += d;
      m_step = m_sum * 0.02;
      m_running = true;
    } else {
      // With fewer than 50 usable pairs the step is the average over the whole range, and it stays
      // fixed because Add then does nothing.
      m_step = (m[n - 1] - m[0]) / n;
    }
  }
  double Step() const { return m_step; }
  void Add(double diff) {
    if (!m_running) return;
    // The ring replaces its oldest difference. WalkGaps starts again at the first pair, so its
    // first 50 additions replace each seed with itself and the step only begins to move after
    // them.
    m_sum += diff - m_diffs[m_pos];
    m_diffs[m_pos] = diff;
    m_pos = (m_pos + 1) % kStepWindow;
    m_step = m_sum / kStepWindow;
  }

 private:
  double m_diffs[kStepWindow] = {};
  double m_sum = 0;
  double m_step = 0;
  int m_pos = 0;
  bool m_running = false;
};

// Walks the neighbouring pairs of a profile and reports each pair with the number of points to insert after it.
template <class Visit>
void WalkGaps(const CMassSpectrum& s, Visit visit) {
  StepWindow window(s);
  const double* m = s.Masses();
  const float* in = s.Intensities();
  for (int32_t i = 0; i + 1 < s.GetCount(); ++i) {
    const double diff = m[i + 1] - m[i];
    int64_t k = 0;
    if (in[i] == 0 && in[i + 1] == 0) {
      const double q = window.Step() > 0 ? diff / window.Step() + 0.5 : 0;
      // k is the number of steps the gap is divided into, so k - 1 points go in. With a step of
      // 0.01, a gap of 0.05 gives 5.5, cut to 5, and four new points. The cap keeps the cast
      // within the integer range.
      if (q >= 2) k = q >= static_cast<double>(kMaxFilledPoints) ? kMaxFilledPoints : static_cast<int64_t>(q);
    } else {
      window.Add(diff);
    }
    visit(i, k);
  }
}

}  // namespace

// Joins runs of neighbouring points in place and returns the new count. Masses must ascend.
// Writing at out cannot overwrite unread points, because out never passes the first point of the
// current group.
int32_t CSpectrumOps::MergePoints(bool byDa, double r, CMassSpectrum& s) {
  const int32_t n = s.GetCount();
  if (n < 1) return 0;
  double* m = s.Masses();
  float* in = s.Intensities();
  CMassSpectrum::DataHandle* h = s.AttachedData();
  const auto merge = s.GetDataMergeCallback();
  // The reach is half of r above the centroid: for 10 ppm at mass 1000 the limit is 1000.005.
  auto reach = [&](double c) { return byDa ? c + r * 0.5 : c * (1 + r * 5e-7); };
  int32_t out = 0;
  for (int32_t i = 0; i < n;) {
    double c = m[i], sum = in[i], limit = reach(c);
    CMassSpectrum::DataHandle handle = h ? h[i] : 0;
    int32_t j = i + 1;
    for (; j < n && m[j] <= limit; ++j) {
      const double v = in[j];
      // A group led by non-positive intensities has no weight yet; keep its centroid rather than divide by 0.
      if (v > 0 && sum + v != 0) {
        // The centroid uses the sum from before the new point joins: 100 with weight 1 and 100.1
        // with weight 3 give 100.075. The limit moves along with it, so a group can extend beyond
        // the reach of its first point.
        c = (m[j] * v + sum * c) / (sum + v);
        limit = reach(c);
      }
      if (v > 0) sum += v;
      // Without a merge callback the group keeps its first handle and the joining one is dropped.
      if (h && merge)
        handle = merge(handle, h[j], s.GetDataMergeUser());
      else
        s.DestroyHandle(j);
    }
    if (sum > 0) {
      // The colour and flags of the group's first point move with it.
      s.MovePoint(i, out);
      m[out] = c;
      in[out] = sum > kFloatMax ? kFloatMax : static_cast<float>(sum);
      if (h) h[out] = handle;
      ++out;
    } else if (h) {
      // A group without positive intensity is dropped. Its handle may be the product of merges, so
      // it is put back into the array first for DestroyHandle to release the current one.
      h[i] = handle;
      s.DestroyHandle(i);
    }
    i = j;
  }
  s.SetCount(out);
  return out;
}

// Walks the profile twice, first to count the new points and then to write them; s must stay
// unchanged in between so that both walks agree. Returns the resulting point count. When nothing
// needs filling, the limit would be passed or memory is short, s keeps its points.
int32_t CSpectrumOps::FillProfileGaps(CMassSpectrum& s) {
  const int32_t n = s.GetCount();
  if (n < 1) return 0;
  int64_t extra = 0;
  WalkGaps(s, [&](int32_t, int64_t k) {
    if (k >= 2) extra += k - 1;
  });
  if (extra == 0) return n;
  if (n + extra > kMaxFilledPoints) return n;
  // The filled profile replaces the spectrum whole: no optional arrays, an empty description, default precursor.
  CMassSpectrum filled;
  const auto total = static_cast<int32_t>(n + extra);
  if (!filled.Allocate(total)) return n;
  double* m = filled.Masses();
  float* in = filled.Intensities();
  const double* sm = s.Masses();
  const float* si = s.Intensities();
  int32_t out = 0;
  WalkGaps(s, [&](int32_t i, int64_t k) {
    m[out] = sm[i];
    in[out++] = si[i];
    // For k = 0 the spacing is not finite, but the loop that would use it does not run. Between
    // masses 1.00 and 1.05 with k = 5, zeros go to 1.01, 1.02, 1.03 and 1.04.
    const double spacing = (sm[i + 1] - sm[i]) / static_cast<double>(k);
    for (int64_t j = 1; j < k; ++j) {
      m[out] = sm[i] + spacing * static_cast<double>(j);
      in[out++] = 0.0f;
    }
  });
  // The walk reports pairs by their left point, so the last point has to be copied separately.
  m[out] = sm[n - 1];
  in[out] = si[n - 1];
  filled.SetCount(total);
  filled.SetIsCentroid(false);
  s = filled;
  return s.GetCount();
}

// Adds s1 into s2 and returns the size of s2, or 0 if one is centroid and the other profile.
// Centroids are interleaved by mass and merged within the tolerance; profiles are added onto the
// mass axis of s2, where the tolerance plays no part.
int32_t CSpectrumOps::AddSpectra(bool byDa, double t, const CMassSpectrum& s1, CMassSpectrum& s2) {
  if (s1.IsCentroid() != s2.IsCentroid()) return 0;
  const int32_t n1 = s1.GetCount();
  // An empty s1 still takes this path, so the points of s2 may merge among themselves.
  if (s1.IsCentroid()) {
    const int32_t n2 = s2.GetCount();
    // The work spectrum has s2's arrays; it drops and merges handles through s2's callbacks but copies none, so
    // handing its points to s2 moves them rather than duplicating them.
    CMassSpectrum work;
    if (!work.Allocate(n1 + n2, s2.HasColors(), s2.HasAttachedData(), s2.HasFlags())) return 0;
    // s1 keeps its own handles: the work spectrum takes copies made by s1's copy callback.
    const auto copy = s1.GetDataCopyCallback();
    work.SetIsCentroid(true);
    work.SetDataDestroyCallback(s2.GetDataDestroyCallback(), s2.GetDataDestroyUser());
    work.SetDataMergeCallback(s2.GetDataMergeCallback(), s2.GetDataMergeUser());
    work.SetCount(n1 + n2);
    int32_t i = 0, j = 0, out = 0;
    while (i < n1 || j < n2) {
      // At equal masses the point of s2 goes first, so its colour and flags take precedence when
      // the two merge.
      const bool takeSecond = j < n2 && (i >= n1 || s1.Masses()[i] >= s2.Masses()[j]);
      const CMassSpectrum& from = takeSecond ? s2 : s1;
      const int32_t k = takeSecond ? j++ : i++;
      work.Masses()[out] = from.Masses()[k];
      work.Intensities()[out] = from.Intensities()[k];
      if (uint8_t* c = work.Colors()) c[out] = from.Colors() ? from.Colors()[k] : 0;
      if (int16_t* f = work.Flags()) f[out] = from.Flags() ? from.Flags()[k] : 0;
      if (CMassSpectrum::DataHandle* h = work.AttachedData()) {
        CMassSpectrum::DataHandle handle = from.AttachedData() ? from.AttachedData()[k] : 0;
        if (!takeSecond && copy && from.AttachedData()) handle = copy(handle, s1.GetDataCopyUser());
        h[out] = handle;
      }
      ++out;
    }
    MergePoints(byDa, t, work);
    // s2's old handles are in the work spectrum now: they come back to s2 rather than being destroyed.
    s2.SetCount(0);
    s2 = work;
    if (s2.GetCount() == work.GetCount()) work.SetCount(0);  // s2 owns the handles now
    return s2.GetCount();
  }
  if (n1 < 1) return s2.GetCount();
  if (s2.GetCount() < 1) {
    s2 = s1;
    return s2.GetCount();
  }
  FillProfileGaps(s2);
  // Count and pointers are read after the gap filling, which may have replaced the arrays of s2.
  const int32_t n2 = s2.GetCount();
  const double* m2 = s2.Masses();
  float* in2 = s2.Intensities();
  for (int32_t i = 0; i < n1; ++i) {
    const double mass = s1.Masses()[i];
    // Points outside the range of s2 are not added. Excluding the last mass itself guarantees that
    // j + 1 exists below.
    if (!(mass >= m2[0] && mass < m2[n2 - 1])) continue;
    const int32_t j = static_cast<int32_t>(std::upper_bound(m2, m2 + n2, mass) - m2) - 1;
    const double span = m2[j + 1] - m2[j];
    // Splits the intensity between the two neighbours by distance: 8 at mass 100.25 between 100
    // and 101 adds 6 to the left and 2 to the right, so the total is preserved.
    const double f = span > kEpsilon ? (mass - m2[j]) / span : 0;
    const double v = s1.Intensities()[i];
    in2[j] = static_cast<float>(in2[j] + (1 - f) * v);
    in2[j + 1] = static_cast<float>(in2[j + 1] + f * v);
  }
  return n2;
}

// Keeps the points of s2 that have a partner in s1 within the tolerance. The matching points of s1
// are used up, so one of them cannot also support the next point of s2. Points without a partner
// are marked -1 and removed together with those that were not positive before.
int32_t CSpectrumOps::AndSpectra(bool byDa, double t, const CMassSpectrum& s1, CMassSpectrum& s2) {
  if (s1.IsCentroid() != s2.IsCentroid()) return 0;
  const int32_t n1 = s1.GetCount(), n2 = s2.GetCount();
  if (n1 < 1 || n2 < 1) return n2;
  const double* m1 = s1.Masses();
  float* in2 = s2.Intensities();
  int32_t j = 0;
  for (int32_t i = 0; i < n2; ++i) {
    const auto [lo, hi] = Window(byDa, t, s2.Masses()[i]);
    while (j < n1 && m1[j] < lo) ++j;
    if (j < n1 && m1[j] <= hi) {
      while (j < n1 && m1[j] <= hi) ++j;
    } else {
      in2[i] = -1;
    }
  }
  return Compact(s2, [&](int32_t i) { return in2[i] > 0; });
}

int32_t CSpectrumOps::SubtractSpectra(bool byDa, double t, const CMassSpectrum& s1, CMassSpectrum& s2) {
  const int32_t n1 = s1.GetCount(), n2 = s2.GetCount();
  if (n1 < 1 || n2 < 1) return n2;
  if (s1.IsCentroid() != s2.IsCentroid()) return 0;
  const double* m1 = s1.Masses();
  const float* in1 = s1.Intensities();
  float* in2 = s2.Intensities();
  int32_t j = 0;
  for (int32_t i = 0; i < n2; ++i) {
    const auto [lo, hi] = Window(byDa, t, s2.Masses()[i]);
    while (j < n1 && m1[j] < lo) ++j;
    // Each point of s1 is taken from the first point of s2 whose window holds it, and is used up
    // even if that intensity has already reached 0 or less.
    for (; j < n1 && m1[j] <= hi; ++j)
      if (in2[i] > 0) in2[i] -= in1[j];
  }
  // A profile keeps its mass axis, so exhausted points become 0, NaN included; a centroid spectrum
  // loses them.
  if (!s2.IsCentroid()) {
    for (int32_t i = 0; i < n2; ++i)
      if (!(in2[i] > 0)) in2[i] = 0;
    return n2;
  }
  return Compact(s2, [&](int32_t i) { return in2[i] > 0; });
}

int32_t CSpectrumOps::NotSpectra(bool byDa, double t, const CMassSpectrum& s1, CMassSpectrum& s2) {
  if (s1.IsCentroid() != s2.IsCentroid()) return 0;
  // Only the masses matter here; a full copy would duplicate and destroy every client handle of s1 for nothing.
  CMassSpectrum copy;
  if (!CopyPoints(s1, copy)) return 0;
  // With kFloatMax everywhere, a single match brings an intensity of s2 down to 0 or below, and
  // the subtraction then removes the point, or sets it to 0 in a profile.
  std::fill(copy.Intensities(), copy.Intensities() + copy.GetCount(), kFloatMax);
  return SubtractSpectra(byDa, t, copy, s2);
}

// Copies masses, intensities and the centroid flag, but no optional arrays or callbacks. An empty
// source gives an empty target and true.
bool CSpectrumOps::CopyPoints(const CMassSpectrum& from, CMassSpectrum& to) {
  const int32_t n = from.GetCount();
  if (!to.Allocate(n)) return false;
  to.SetIsCentroid(from.IsCentroid());
  if (n < 1) return true;
  std::copy(from.Masses(), from.Masses() + n, to.Masses());
  std::copy(from.Intensities(), from.Intensities() + n, to.Intensities());
  to.SetCount(n);
  return true;
}

// Maps the range from c to the maximum onto 0 to x. With x = 100, a minimum of -5 and a maximum of
// 45 the factor is 2: -5 becomes 0, 0 becomes 10 and 45 becomes 100. A positive minimum is not
// subtracted. Without a positive maximum nothing changes, and the call still succeeds.
bool CSpectrumOps::NormalizeSpectrum(float x, CMassSpectrum& s) {
  if (!(x > 0) || !HasArrays(s)) return false;
  const CSpectrumStatistics stats(s);
  const double max = stats.MaximumIntensity();
  if (!(max > 0)) return true;
  const double c = stats.MinimumIntensity() > 0 ? 0.0 : stats.MinimumIntensity();
  const double k = x / (max - c);
  float* in = s.Intensities();
  for (int32_t i = 0; i < s.GetCount(); ++i) in[i] = ClampIntensity(k * (in[i] - c));
  return true;
}

bool CSpectrumOps::ScaleSpectrum(float factor, CMassSpectrum& s) {
  if (factor < 0 || !HasArrays(s)) return false;
  float* in = s.Intensities();
  // The product is formed in double so that an overflow can be limited instead of turning into
  // infinity.
  for (int32_t i = 0; i < s.GetCount(); ++i) in[i] = ClampIntensity(static_cast<double>(in[i]) * factor);
  return true;
}

bool CSpectrumOps::MassWeight(CMassSpectrum& s) {
  if (!HasArrays(s)) return false;
  float* in = s.Intensities();
  for (int32_t i = 0; i < s.GetCount(); ++i) {
    const double w = in[i] * s.Masses()[i];
    in[i] = w >= kFloatMax ? kFloatMax : static_cast<float>(w);
  }
  return true;
}

bool CSpectrumOps::SortSpectrum(int type, CMassSpectrum& s) {
  const int32_t n = s.GetCount();
  if (n < 1) return true;
  if (!HasArrays(s)) return false;
  const zt::SortArray masses{sizeof(double), s.Masses()}, intensities{sizeof(float), s.Intensities()};
  // The optional arrays travel with their points; absent ones are null and skipped.
  const zt::SortArray colors{sizeof(uint8_t), s.Colors()}, flags{sizeof(int16_t), s.Flags()},
      attached{sizeof(CMassSpectrum::DataHandle), s.AttachedData()};
  switch (static_cast<SpectrumSort>(type)) {
    case SpectrumSort::AscendingMass:
    case SpectrumSort::DescendingMass:
      // The key array comes first in the list. The direction is read from the raw type, 0 here and
      // 2 below, so those enumerators must keep their values. Any other type sorts nothing and
      // still returns true.
      zt::ztSortArrays(zt::SortDouble, type == 0, n, {masses, intensities, colors, flags, attached});
      break;
    case SpectrumSort::AscendingIntensity:
    case SpectrumSort::DescendingIntensity:
      zt::ztSortArrays(zt::SortFloat, type == 2, n, {intensities, masses, colors, flags, attached});
      break;
  }
  return true;
}

// Sorts by falling intensity, cuts the tail and restores mass order. A profile returns 0 and stays
// as it is; if n covers all points, no sorting takes place.
int32_t CSpectrumOps::KeepLargestPeaks(int32_t n, CMassSpectrum& s) {
  if (n <= 0 || s.GetCount() < 1 || !s.IsCentroid()) return 0;
  if (n >= s.GetCount()) return s.GetCount();
  SortSpectrum(static_cast<int>(SpectrumSort::DescendingIntensity), s);
  for (int32_t i = n; i < s.GetCount(); ++i) s.DestroyHandle(i);  // the client would leak them otherwise
  s.SetCount(n);
  SortSpectrum(static_cast<int>(SpectrumSort::AscendingMass), s);
  return n;
}

void CSpectrumOps::LogToLinear(CMassSpectrum& s) {
  double* m = s.Masses();
  for (int32_t i = 0; i < s.GetCount(); ++i) m[i] = std::exp(m[i]);
}

void CSpectrumOps::LinearToLog(CMassSpectrum& s) {
  double* m = s.Masses();
  // Masses without a logarithm become 0, and LogToLinear turns those into 1, so the round trip
  // does not restore them.
  for (int32_t i = 0; i < s.GetCount(); ++i) m[i] = m[i] > 0 ? std::log(m[i]) : 0;
}

// Subtracting from a fixed mass reverses the order, hence the sort. With mass 500, the points 100,
// 480 and 520 become 400, 20 and -20, and after sorting and trimming 20 and 400 remain.
bool CSpectrumOps::ConvertToLoss(double mass, CMassSpectrum& s) {
  if (!HasArrays(s)) return false;
  if (s.GetCount() < 1) return true;
  double* m = s.Masses();
  for (int32_t i = 0; i < s.GetCount(); ++i) m[i] = mass - m[i];
  const bool ok = SortSpectrum(static_cast<int>(SpectrumSort::AscendingMass), s);
  if (ok) RemoveLeadingNonPositive(s);
  return ok;
}

bool CSpectrumOps::OffsetMasses(double offset, double low, double high, CMassSpectrum& s) {
  if (!HasArrays(s)) return false;
  if (s.GetCount() < 1) return true;
  double* m = s.Masses();
  for (int32_t i = 0; i < s.GetCount(); ++i)
    if (m[i] >= low && m[i] <= high) m[i] += offset;
  // Shifted points can pass those outside the range, so the order is rebuilt. It also puts masses
  // pushed to 0 or below at the front, where the trimming looks for them.
  const bool ok = SortSpectrum(static_cast<int>(SpectrumSort::AscendingMass), s);
  if (ok && offset < 0) RemoveLeadingNonPositive(s);
  return ok;
}

bool CSpectrumOps::ScaleMasses(double factor, double low, double high, CMassSpectrum& s) {
  // A positive factor cannot change the sign of a mass, so no trimming follows the sort here.
  if (!(factor > 0) || !HasArrays(s)) return false;
  if (s.GetCount() < 1) return true;
  double* m = s.Masses();
  for (int32_t i = 0; i < s.GetCount(); ++i)
    if (m[i] >= low && m[i] <= high) m[i] *= factor;
  SortSpectrum(static_cast<int>(SpectrumSort::AscendingMass), s);
  return true;
}

// Needs ascending masses, because it stops at the first positive one and keeps everything from
// there on.
void CSpectrumOps::RemoveLeadingNonPositive(CMassSpectrum& s) {
  const double* m = s.Masses();
  int32_t first = 0;
  while (first < s.GetCount() && !(m[first] > 0)) ++first;
  if (first > 0) Compact(s, [&](int32_t i) { return i >= first; });
}

// Slides a mass window over the points and drops the weakest whenever more than n are in it. A
// dropped point does not come back when the window moves on. Invalid limits, or n covering all
// points, return the count unchanged; n = 0 removes everything.
int32_t CSpectrumOps::ReduceByWindow(bool massWeight, int32_t n, int32_t width, CMassSpectrum& s) {
  const int32_t count = s.GetCount();
  if (count < 1) return 0;
  if (n < 0 || width < 1 || n >= count) return count;
  const double* m = s.Masses();
  const float* in = s.Intensities();
  std::vector<float> key(in, in + count);
  if (massWeight) {
    std::vector<double> w(static_cast<size_t>(count));
    double maxW = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i) {
      // Weighting by the root of the mass changes the ranking: intensity 3 at mass 400 gives 60
      // and beats intensity 5 at mass 100 with 50.
      const double wi = w[static_cast<size_t>(i)] = std::sqrt(m[i]) * in[i];
      if (!std::isnan(wi) && (first || wi > maxW)) maxW = wi, first = false;
    }
    // Scales the largest weight to kFloatMax so that the keys fit a float while keeping their
    // order.
    const double k = maxW > 0 ? kFloatMax / maxW : 1.0;
    for (int32_t i = 0; i < count; ++i)
      key[static_cast<size_t>(i)] = static_cast<float>(w[static_cast<size_t>(i)] * k + 0.5);
  }
  // A point without a comparable key (NaN intensity, or a negative mass when weighting) ranks lowest: it is the
  // first to go, and the window's ordering stays well defined.
  for (float& k : key)
    if (std::isnan(k)) k = -std::numeric_limits<float>::infinity();
  // The kept points of the current window, smallest key (then lowest index) first.
  std::set<std::pair<float, int32_t>> window;
  std::vector<char> kept(static_cast<size_t>(count), 1);
  int32_t end = 0, start = 0;
  while (end < count && m[end] < m[0] + width) window.insert({key[static_cast<size_t>(end)], end}), ++end;
  for (;;) {
    while (static_cast<int32_t>(window.size()) > n) {
      kept[static_cast<size_t>(window.begin()->second)] = 0;
      window.erase(window.begin());
    }
    if (end >= count) break;
    window.insert({key[static_cast<size_t>(end)], end});
    const double added = m[end++];
    // Points that fall out of range leave before the trimming at the top of the loop, so they no
    // longer compete. With width 100 and a new point at 250, masses up to and including 150 go.
    for (; start < end && m[start] <= added - width; ++start)
      if (kept[static_cast<size_t>(start)]) window.erase({key[static_cast<size_t>(start)], start});
  }
  return Compact(s, [&](int32_t i) { return kept[static_cast<size_t>(i)] != 0; });
}

// Builds the averages from intensity-weighted power sums of the mass. Equal intensities at 100 and
// 300 give mn = 200, mw = 250, mz = 280 and pd = 1.25; a repeat of 50 then gives dpn = 4 and dpw =
// 5.
bool CSpectrumOps::ComputePolymerAverages(const CMassSpectrum& s, bool subtractAdduct, double adduct, double repeat,
                                          PolymerAverages& out) {
  out = PolymerAverages{};
  if (s.GetCount() < 1) return false;
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (int32_t i = 0; i < s.GetCount(); ++i) {
    const double m = s.Masses()[i] - (subtractAdduct ? adduct : 0);
    const double v = s.Intensities()[i];
    // Masses that are no longer positive after the adduct is subtracted take no part in any sum.
    if (m < kEpsilon) continue;
    s0 += v;
    s1 += m * v;
    s2 += m * m * v;
    s3 += m * m * m * v;
  }
  out.mn = s0 > kEpsilon ? s1 / s0 : 0;
  out.mw = s1 > kEpsilon ? s2 / s1 : 0;
  out.mz = s2 > kEpsilon ? s3 / s2 : 0;
  out.pd = out.mn > kEpsilon ? out.mw / out.mn : 0;
  // A repeat mass below 1 leaves the three dp values as PolymerAverages{} sets them.
  if (repeat >= 1) {
    out.dpn = out.mn / repeat;
    out.dpw = out.mw / repeat;
    out.dpz = out.mz / repeat;
  }
  return true;
}

bool CSpectrumOps::KeepAboveThreshold(bool percent, double value, CMassSpectrum& s) {
  if (s.GetCount() < 1) return false;
  // As a percentage the value refers to the highest intensity: 5 with a maximum of 2000 gives 100.
  // The comparison is strict, so a point exactly at the threshold is removed.
  const double threshold = percent ? CSpectrumStatistics(s).MaximumIntensity() * value * 0.01 : value;
  const float* in = s.Intensities();
  Compact(s, [&](int32_t i) { return in[i] > threshold; });
  return true;
}

int32_t CSpectrumOps::RemoveNearZero(CMassSpectrum& s) {
  const float* in = s.Intensities();
  // Zero, negative and NaN intensities all fail this comparison and are removed too.
  return Compact(s, [&](int32_t i) { return in[i] > 1.1920929e-7f; });
}
