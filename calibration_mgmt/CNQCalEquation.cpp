#include "calibration_mgmt/CNQCalEquation.h"

#include "calibration_mgmt/CalResults.h"
#include "calibration_mgmt/SvdLeastSquares.h"

#include <cmath>
#include <limits>

namespace nqcal {

namespace {
constexpr double kFltMin = 1.1754943508222875e-38;
constexpr double kFltMax = 3.4028234663852886e+38;

// A scale that later divisions and roots can use.
inline bool PositiveFinite(double x) { return x > 0.0 && x < std::numeric_limits<double>::infinity(); }
}  // namespace

int GetCoefficientCount(LONG id) {
  switch (id) {
    case 10: return 3;
    case 11: return 4;
    case 12: return 4;
    case 13: return 5;
    default: return 0;
  }
}

HRESULT CheckPositiveFloat(double x) { return (x > kFltMin && x < kFltMax) ? kS_OK : kE_INVALIDARG; }
HRESULT CheckFloat(double x) { return (x > -kFltMax && x < kFltMax) ? kS_OK : kE_INVALIDARG; }

std::unique_ptr<CNQCalEquation> CreateCalEquation(LONG id) {
  std::unique_ptr<CNQCalEquation> eq;
  switch (id) {
    case 10: eq = std::make_unique<CNQCalEquation10>(); break;
    case 11: eq = std::make_unique<CNQCalEquation11>(); break;
    case 12: eq = std::make_unique<CNQCalEquation12>(); break;
    case 13: eq = std::make_unique<CNQCalEquation13>(); break;
    default: return nullptr;
  }
  eq->SetCoefficientCount(GetCoefficientCount(id));
  return eq;
}

// ---- base -------------------------------------------------------------------------------------------------

HRESULT CNQCalEquation::SetCoeffValues(const double* defaults, const double* current) {
  if (!defaults) return kE_POINTER;
  if (!DefaultsAcceptable(defaults)) return kE_INVALIDARG;
  for (int k = 0; k < m_count; ++k) m_d[k] = defaults[k];
  const HRESULT accept = current ? CurrentAcceptable(current) : kS_FALSE;
  if (FAILED(accept)) return accept;  // the new defaults stay; the current coefficients are kept
  const double* source = accept == kS_OK ? current : m_d;
  for (int k = 0; k < m_count; ++k) m_c[k] = source[k];
  RecomputeRoots();
  return kS_OK;
}

HRESULT CNQCalEquation::RevertToDefault() {
  for (int k = 0; k < m_count; ++k) m_c[k] = m_d[k];
  RecomputeRoots();
  return kS_OK;
}

void CNQCalEquation::RecomputeRoots() { m_r1 = std::sqrt(m_c[1]); }

HRESULT CNQCalEquation::ExternalCalValues(const double* extDefault, const double* extCurrent) {
  if (!extDefault || !extCurrent) return kE_POINTER;
  HRESULT hr = ExternalCheckInput(extDefault);
  if (FAILED(hr)) return hr;
  hr = ExternalCheckInput(extCurrent);
  if (FAILED(hr)) return hr;
  double next[kMaxCoefficients];
  for (int k = 0; k < m_count; ++k) next[k] = Shifted(k) ? m_d[k] - extDefault[k] + extCurrent[k] : m_c[k];
  hr = ExternalCheckResult(next);
  if (FAILED(hr)) return hr;
  for (int k = 0; k < m_count; ++k) m_c[k] = next[k];
  RecomputeRoots();
  return kS_OK;
}

HRESULT CNQCalEquation::CountDistinctPoints(const std::vector<double>& theo, const std::vector<double>& obs,
                                            double /*tol*/, INT* result) const {
  // Every point that differs from the first in both coordinates pairs with it. Otherwise each point shares theo
  // (group A) or obs (group B) with the first, and only an A point with another obs pairs with a B point.
  *result = 1;
  const size_t n = std::min(theo.size(), obs.size());
  bool otherObsInA = false, anyB = false;
  for (size_t j = 1; j < n; ++j) {
    const bool sameTheo = theo[j] == theo[0], sameObs = obs[j] == obs[0];
    if (!sameTheo && !sameObs) {
      *result = 2;
      return kS_OK;
    }
    if (sameTheo && !sameObs) otherObsInA = true;
    if (!sameTheo) anyB = true;
  }
  if (otherObsInA && anyB) *result = 2;
  return kS_OK;
}

HRESULT CNQCalEquation::GetLineRank(const std::vector<double>& x, const std::vector<double>& y, double tol,
                                    INT* rank) const {
  const int n = static_cast<int>(y.size());
  if (n < 1 || x.size() < y.size()) return kE_INVALIDARG;
  SvdMatrix a(1, n, 1, 2), v(1, 2, 1, 2);
  SvdVector w(1, 2);
  for (int i = 1; i <= n; ++i) {
    a(i, 1) = 1.0;
    a(i, 2) = x[static_cast<size_t>(i - 1)];
  }
  const HRESULT hr = SvdDecompose(a, n, 2, w, v);
  if (FAILED(hr)) return hr;
  const double wmax = std::max(w[1], w[2]);
  int zeros = 0;
  for (int j = 1; j <= 2; ++j)
    if (w[j] < tol * wmax || w[j] == 0.0) ++zeros;
  *rank = zeros ? 1 : 2;
  return kS_OK;
}

HRESULT CNQCalEquation::RunFit(Fit fit, int ma, double tol, const std::vector<double>& t,
                               const std::vector<double>& theo, const std::vector<double>& w, double* a) const {
  const int n = static_cast<int>(t.size());
  SvdVector x(1, n), y(1, n), sig(1, n), z(1, n), coeffs(1, ma), sv(1, ma);
  SvdMatrix u(1, n, 1, ma), v(1, ma, 1, ma);
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    const double m = theo[k];
    x[i] = ma == 2 ? Shape(m) : std::sqrt(m);
    z[i] = ScaleFactor(m);
    y[i] = t[k];
    sig[i] = 1.0 / std::sqrt(w[k]);
  }
  HRESULT hr;
  switch (fit) {
    case Fit::Poly: hr = SvdFitPoly(x, y, sig, n, &coeffs, ma, &u, &v, &sv, tol); break;
    case Fit::PolyStrict: hr = SvdFitPolyStrict(x, y, sig, n, &coeffs, ma, &u, &v, &sv, tol); break;
    default: hr = SvdFitScaledStrict(x, z, y, sig, n, &coeffs, ma, &u, &v, &sv, tol); break;
  }
  if (FAILED(hr)) return hr;
  for (int j = 1; j <= ma; ++j) a[j] = coeffs[j];
  return kS_OK;
}

HRESULT CNQCalEquation::TakeTwoPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (FAILED(CheckPositiveFloat(c1))) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  RecomputeRoots();
  return kS_OK;
}

HRESULT CNQCalEquation::OnePointFit(const std::vector<double>& t, const std::vector<double>& theo,
                                    const std::vector<double>& w) {
  double A = 0.0, B = 0.0;
  for (size_t i = 0; i < t.size(); ++i) {
    const double g = Shape(theo[i]);
    A += w[i] * g * (t[i] - m_c[0]);
    B += w[i] * g * g;
  }
  if (!(B >= 0.001)) return kE_FAIL;
  const double k = A / B;
  const double c1 = 1.0 / (k * k);
  if (!PositiveFinite(c1)) return kE_INVALIDARG;  // A = 0 would make an unusable infinite scale
  m_c[1] = c1;
  m_r1 = std::sqrt(c1);
  return kS_OK;
}

HRESULT CNQCalEquation::InternalCal(const std::vector<double>& obs, const std::vector<double>& theo,
                                    const std::vector<double>& w) {
  const size_t n = obs.size();
  if (theo.size() != n || w.size() != n) return kE_INVALIDARG;
  // Observed times from the current calibration; a point whose observed mass has no time takes no part.
  std::vector<double> t(n, m_c[0]), weight(w);
  for (size_t i = 0; i < n; ++i) {
    if (FAILED(MassToTime(obs[i], &t[i]))) {
      t[i] = m_c[0];
      weight[i] = 0.0;
    }
  }
  INT distinct = 1;
  CountDistinctPoints(theo, obs, 0.0, &distinct);
  double a[4] = {};
  HRESULT hr = kE_FAIL;
  if (n >= 2 && distinct == 2) {
    if (n >= 4) {
      hr = RunFit(ManyPointFit(), 3, 2e-6, t, theo, weight, a);
      if (SUCCEEDED(hr)) hr = TakeManyPointFit(a);
      if (SUCCEEDED(hr)) return hr;
    }
    hr = RunFit(TwoPointFit(), 2, TwoPointTol(), t, theo, weight, a);
    if (SUCCEEDED(hr)) hr = TakeTwoPointFit(a);
    if (SUCCEEDED(hr)) return hr;
  }
  return OnePointFit(t, theo, weight);
}

bool CNQCalEquation::SmallerRoot(double c2, double q, double* y) {
  const double d = 1.0 - 4.0 * c2 * q;
  if (!(d >= 0.0)) return false;
  // (1 - sqrt(d)) / (2 c2) rewritten without the cancellation.
  *y = 2.0 * q / (1.0 + std::sqrt(d));
  return std::isfinite(*y);
}

// ---- equation 10: t = c0 + (s/r1)(1 - c2 s) -----------------------------------------------------------------

bool CNQCalEquation10::DefaultsAcceptable(const double* d) const {
  return SUCCEEDED(CheckPositiveFloat(d[1])) && SUCCEEDED(CheckFloat(d[2]));
}
HRESULT CNQCalEquation10::CurrentAcceptable(const double* c) const {
  return SUCCEEDED(CheckPositiveFloat(c[1])) && SUCCEEDED(CheckFloat(c[2])) ? kS_OK : kE_INVALIDARG;
}
HRESULT CNQCalEquation10::ExternalCheckInput(const double* ext) const { return CurrentAcceptable(ext); }
HRESULT CNQCalEquation10::ExternalCheckResult(const double* c) const { return CurrentAcceptable(c); }

HRESULT CNQCalEquation10::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return kE_FAIL;
  const double s = std::sqrt(m);
  *t = m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s);
  return kS_OK;
}

HRESULT CNQCalEquation10::TimeToMass(double t, double* m) const {
  const double q = (t - m_c[0]) * m_r1;
  double y;
  if (!(q >= 0.0) || !SmallerRoot(m_c[2], q, &y)) return kE_FAIL;
  *m = y * y;
  return kS_OK;
}

double CNQCalEquation10::Shape(double m) const {
  const double s = std::sqrt(m);
  return s * (1.0 - m_c[2] * s);
}

HRESULT CNQCalEquation10::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  const double c2 = -a[3] / a[2];
  if (FAILED(CheckPositiveFloat(c1)) || FAILED(CheckFloat(c2))) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = c2;
  RecomputeRoots();
  return kS_OK;
}

// ---- equation 11: t = c0 + (s/r1)(1 - c2 s)(1 - c3 m) ---------------------------------------------------------

bool CNQCalEquation11::DefaultsAcceptable(const double* d) const { return d[1] > 0.0; }
HRESULT CNQCalEquation11::CurrentAcceptable(const double* c) const { return c[1] > 0.0 ? kS_OK : kS_FALSE; }
HRESULT CNQCalEquation11::ExternalCheckInput(const double* ext) const { return ext[1] > 0.0 ? kS_OK : kE_INVALIDARG; }
HRESULT CNQCalEquation11::ExternalCheckResult(const double* c) const {
  // A scale that is not positive and finite would be stored and break every later conversion.
  return PositiveFinite(c[1]) ? kS_OK : kE_INVALIDARG;
}

HRESULT CNQCalEquation11::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return kE_FAIL;
  const double s = std::sqrt(m);
  *t = m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s) * (1.0 - m_c[3] * m);
  return kS_OK;
}

HRESULT CNQCalEquation11::TimeToMass(double t, double* m) const {
  const double x = (t - m_c[0]) * m_r1;
  if (!(x >= 0.0)) return kE_FAIL;
  const double c2 = m_c[2], c3 = m_c[3];
  const double y0 = x * (1.0 + c2 * x) * (1.0 + c3 * x * x);
  const double f = m_c[0] + (y0 / m_r1) * (1.0 - c2 * y0) * (1.0 - c3 * y0 * y0) - t;
  const double fp = (1.0 - 2.0 * c2 * y0 - 3.0 * c3 * y0 * y0 + 4.0 * c2 * c3 * y0 * y0 * y0) / m_r1;
  const double y1 = y0 - f / fp;
  *m = y1 * y1;
  return kS_OK;
}

double CNQCalEquation11::Shape(double m) const {
  const double s = std::sqrt(m);
  return s * (1.0 - m_c[2] * s) * (1.0 - m_c[3] * m);
}
double CNQCalEquation11::ScaleFactor(double m) const { return 1.0 - m_c[3] * m; }

HRESULT CNQCalEquation11::TakeTwoPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (!PositiveFinite(c1)) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  RecomputeRoots();
  return kS_OK;
}

HRESULT CNQCalEquation11::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (!PositiveFinite(c1)) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = -a[3] / a[2];
  RecomputeRoots();
  return kS_OK;
}

// ---- equation 12: t = c0 + (s/r1)(1 - c2 s/r3), m = c3 y^2 --------------------------------------------------

bool CNQCalEquation12::DefaultsAcceptable(const double* d) const { return d[1] > 0.0; }
HRESULT CNQCalEquation12::CurrentAcceptable(const double* c) const { return c[1] > 0.0 ? kS_OK : kS_FALSE; }
HRESULT CNQCalEquation12::ExternalCheckInput(const double* ext) const { return ext[1] > 0.0 ? kS_OK : kE_INVALIDARG; }
HRESULT CNQCalEquation12::ExternalCheckResult(const double*) const { return kS_OK; }

void CNQCalEquation12::RecomputeRoots() {
  m_r1 = std::sqrt(m_c[1]);
  m_r3 = std::sqrt(m_c[3]);
}

HRESULT CNQCalEquation12::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return kE_FAIL;
  const double s = std::sqrt(m);
  *t = m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s / m_r3);
  return kS_OK;
}

HRESULT CNQCalEquation12::TimeToY(double t, double* y) const {
  if (m_c[3] == 0.0) return kE_FAIL;
  // The sign of r1 follows a negative fitted slope, so (t - c0) r1 < 0 is the negative root in every case.
  const double q = (t - m_c[0]) * m_r1 / m_r3;
  if (!(q >= 0.0) || !SmallerRoot(m_c[2], q, y)) return kE_FAIL;
  return kS_OK;
}

HRESULT CNQCalEquation12::TimeToMass(double t, double* m) const {
  double y;
  const HRESULT hr = TimeToY(t, &y);
  if (FAILED(hr)) return hr;
  *m = m_c[3] * y * y;
  return kS_OK;
}

double CNQCalEquation12::Shape(double m) const {
  const double s = std::sqrt(m);
  return s * (1.0 - m_c[2] * s / m_r3);
}

HRESULT CNQCalEquation12::TakeTwoPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (FAILED(CheckPositiveFloat(c1))) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_r1 = 1.0 / a[2];  // keeps the sign of the fitted slope
  return kS_OK;
}

HRESULT CNQCalEquation12::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  const double c2 = -a[3] * m_r3 / a[2];
  if (FAILED(CheckPositiveFloat(c1)) || FAILED(CheckFloat(c2))) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = c2;
  m_r1 = 1.0 / a[2];
  return kS_OK;
}

// ---- equation 13: equation 12 with a correction that vanishes at the precursor mass c3 ---------------------

bool CNQCalEquation13::DefaultsAcceptable(const double* d) const {
  return SUCCEEDED(CheckPositiveFloat(d[1])) && SUCCEEDED(CheckFloat(d[2]));
}
HRESULT CNQCalEquation13::CurrentAcceptable(const double* c) const {
  return SUCCEEDED(CheckPositiveFloat(c[1])) && SUCCEEDED(CheckFloat(c[2])) ? kS_OK : kE_INVALIDARG;
}
HRESULT CNQCalEquation13::ExternalCheckInput(const double* ext) const { return CurrentAcceptable(ext); }
HRESULT CNQCalEquation13::ExternalCheckResult(const double* c) const { return CurrentAcceptable(c); }

double CNQCalEquation13::Correction(double m) const {
  const double u = 1.0 - m / m_c[3];
  const double e = m_c[4] * u * u * u;
  return 1.0 - e / 2.0 + 0.375 * e * e;
}

HRESULT CNQCalEquation13::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return kE_FAIL;
  const double s = std::sqrt(m);
  *t = m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s / m_r3) * Correction(m);
  return kS_OK;
}

HRESULT CNQCalEquation13::TimeToMass(double t, double* m) const {
  double y;
  const HRESULT hr = TimeToY(t, &y);
  if (FAILED(hr)) return hr;
  const double u = 1.0 - y * y;
  *m = m_c[3] * y * y * (1.0 + m_c[4] * u * u * u);
  return kS_OK;
}

double CNQCalEquation13::Shape(double m) const { return CNQCalEquation12::Shape(m) * Correction(m); }
double CNQCalEquation13::ScaleFactor(double m) const { return Correction(m); }

HRESULT CNQCalEquation13::TakeTwoPointFit(const double* a) { return CNQCalEquation::TakeTwoPointFit(a); }

HRESULT CNQCalEquation13::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  const double c2 = -a[3] * m_r3 / a[2];
  if (FAILED(CheckPositiveFloat(c1)) || FAILED(CheckFloat(c2))) return kE_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = c2;
  RecomputeRoots();
  return kS_OK;
}

HRESULT CNQCalEquation13::OnePointFit(const std::vector<double>& t, const std::vector<double>& theo,
                                      const std::vector<double>& w) {
  double A = 0.0, W = 0.0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!(theo[i] > 0.0)) continue;
    A += w[i] * Shape(theo[i]) / (t[i] - m_c[0]);
    W += w[i];
  }
  if (W == 0.0) return kE_FAIL;
  const double q = A / W;
  if (!(q > 0.0)) return kE_FAIL;
  const double c1 = q * q;
  if (FAILED(CheckPositiveFloat(c1))) return kE_INVALIDARG;
  m_c[1] = c1;
  m_r1 = q;
  return kS_OK;
}

}  // namespace nqcal
