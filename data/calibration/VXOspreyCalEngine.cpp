/*
 * Converts between mass and flight time with two constants, the factor m_a and the offset m_t0,
 * and fits both to reference masses. The fit first turns the peaks back into times with the
 * present constants, so these must be the ones the peak masses were made with. Contexts are read
 * either as named entries or as a bare pair of numbers, and written as the pair. Fits store their
 * result after the last check, so a refused fit leaves the engine unchanged.
 */
#include "data/calibration/VXOspreyCalEngine.h"

#include "data/calibration/CalText.h"
#include "data/calibration/LineSums.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

unsigned long VXOspreyCalEngine::QueryParameter(const std::string& name, std::string& value) {
  if (name == "Cal_Slope")
    value = vxcal::FormatFixed(m_a, 15);
  else if (name == "Cal_Intercept")
    value = vxcal::FormatFixed(m_t0, 15);
  else if (name == "TimeDelta")
    value = "1.0";
  else
    return CALPARAM_UNKNOWN;
  return CALPARAM_DONE;
}

unsigned long VXOspreyCalEngine::SetParameter(const std::string& name, const std::string& value) {
  double* target = name == "Cal_Slope" ? &m_a : name == "Cal_Intercept" ? &m_t0 : nullptr;
  if (target == nullptr) return CALPARAM_UNKNOWN;
  return vxcal::ParseDouble(value.c_str(), *target) ? CALPARAM_DONE : CALPARAM_REFUSED;
}

int VXOspreyCalEngine::WriteCalContext(std::string& context) {
  // Replaces the text instead of adding to it. The 15 places are decimals, not digits:
  // 2.123456789012345e-7 is written as 0.000000212345679.
  context = vxcal::FormatFixed(m_a, 15) + "\t" + vxcal::FormatFixed(m_t0, 15) + "\n";
  return TRUE;
}

int VXOspreyCalEngine::ReadCalContext(const std::string& context) {
  double a = 0.0, t0 = 0.0;
  if (GetCalEntry(context, "CalAcqConstA", &a, 0)) {
    m_a = a;
    if (GetCalEntry(context, "CalAcqConstB", &t0, 0)) {
      m_t0 = t0;
      m_errorCode = CALERR_NONE;
      return TRUE;
    }
  }
  // The bare pair of numbers that WriteCalContext writes.
  const char* end = nullptr;
  // The first parse leaves `end` behind its number, and the second number is read from there.
  if (vxcal::ParseDouble(context.c_str(), a, &end)) {
    if (vxcal::ParseDouble(end, t0)) {
      m_a = a;
      m_t0 = t0;
      m_errorCode = CALERR_NONE;
      return TRUE;
    }
  }
  m_errorCode = CALERR_CONTEXT;
  return FALSE;
}

void VXOspreyCalEngine::CopyCalConsts(double* out) { GetCalConsts(out); }

int VXOspreyCalEngine::GetCalConsts(double* out) {
  out[0] = m_a;
  out[1] = m_t0;
  return TRUE;
}

int VXOspreyCalEngine::SetCalConsts(double* in) {
  m_a = in[0];
  m_t0 = in[1];
  return TRUE;
}

int VXOspreyCalEngine::InspectCompatability(VXAnalysisCalEngine* other) {
  if (other == nullptr) {
    m_errorCode = CALERR_NO_OTHER_ENGINE;
    return FALSE;
  }
  double theirs[2];
  // The count is tested first, because `theirs` has room for two constants only. The values must
  // be exactly equal.
  if (other->GetNumCalConsts() != 2 || !other->GetCalConsts(theirs) || theirs[0] != m_a || theirs[1] != m_t0) {
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  m_errorCode = CALERR_NONE;
  return TRUE;
}

double VXOspreyCalEngine::MassToTime(double mass) {
  // A factor of 0 means no calibration yet: the value passes through as a time, which lets a new
  // engine fit peaks given as times.
  if (m_a == 0.0) return mass;
  const double t = std::sqrt(mass / m_a) + m_t0;
  return std::isfinite(t) ? t : 0.0;
}

void VXOspreyCalEngine::MassesToTimes(const double* masses, size_t n, double* times) {
  size_t i = 0;
#if defined(__SSE2__)
  // Two at a time, each as MassToTime makes it: a time that is not finite (t - t is then NaN) becomes 0.
  if (m_a != 0.0) {
    const __m128d a = _mm_set1_pd(m_a), t0 = _mm_set1_pd(m_t0), zero = _mm_setzero_pd();
    for (; i + 2 <= n; i += 2) {
      const __m128d t = _mm_add_pd(_mm_sqrt_pd(_mm_div_pd(_mm_loadu_pd(masses + i), a)), t0);
      // The comparison gives a mask of ones or zeros per lane, so the AND keeps a finite time and
      // turns another into 0. An odd last mass is left to the loop below.
      _mm_storeu_pd(times + i, _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(t, t), zero), t));
    }
  }
#endif
  for (; i < n; ++i) times[i] = MassToTime(masses[i]);
}

double VXOspreyCalEngine::TimeToMass(double time) {
  const double d = time - m_t0;
  const double m = m_a * d * d;
  return std::isfinite(m) ? m : 0.0;
}

int VXOspreyCalEngine::ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks,
                                        const std::vector<double>& referenceMasses, int count, int weighting,
                                        int centroid) {
  if (count < 1 || static_cast<size_t>(count) > peaks.size() || static_cast<size_t>(count) > referenceMasses.size())
    return FALSE;
  // A weighted straight line of flight time against the root of the reference mass: t = t0 + sqrt(m) / sqrt(A).
  vxcal::LineSums sums;
  const double firstValue = peaks[0].GetXVal(centroid);
  bool varied = false;
  for (int i = 0; i < count; ++i) {
    const VXPeakTableElement& p = peaks[i];
    const double value = p.GetXVal(centroid);
    if (value != firstValue) varied = true;
    double w = 1.0;
    if (weighting == 1) {
      const double width = p.centroidRightX - p.centroidLeftX;
      if (width > 0) w = 1.0 / width;
    } else if (weighting == 2) {
      w = p.apexY;
    }
    sums.Add(w, MassToTime(value), std::sqrt(referenceMasses[i]));
  }
  const double d = sums.Determinant();
  const auto& [s, sy, syy, sx, sxy] = sums;
  double a = m_a, t0 = m_t0;
  if (count > 1 && d != 0 && varied) {
    // Slope of time against root mass. Times 10, 15.2 and 19.9 at roots 20, 30 and 40 with weight
    // 1 give (1452 * 3 - 45.1 * 90) / 600 = 0.495, so a is 4.0812 and t0 is 110 / 600 = 0.1833.
    const double k = (sxy * s - sx * sy) / d;
    if (!(k > 0) || !std::isfinite(k)) return FALSE;
    a = 1.0 / (k * k);
    t0 = (syy * sx - sxy * sy) / d;
  } else {
    if (!(m_a > 0)) return FALSE;
    // No slope can be had, so A stays and t0 is the weighted mean offset. With A = 0.25, two times
    // of 22 and roots 8 and 12 give (44 - 20 / 0.5) / 2 = 2.
    t0 = (sx - sy / std::sqrt(m_a)) / s;
  }
  if (!std::isfinite(a) || !std::isfinite(t0) || !(a > 0)) return FALSE;
  m_a = a;
  m_t0 = t0;
  return TRUE;
}
