#include "calibration_mgmt/CNQCalEquation.h"

#include "platform/com/HResult.h"
#include "calibration_mgmt/SvdLeastSquares.h"
#include "platform/com/CVariantArray.h"

#include <cstring>

#include <cmath>
#include <limits>

namespace nqcal {

namespace {
constexpr double kFltMin = 1.1754943508222875e-38;
constexpr double kFltMax = 3.4028234663852886e+38;

// A scale that later divisions and roots can use.
inline bool PositiveFinite(double x) { return x > 0.0 && x < std::numeric_limits<double>::infinity(); }

// Hands a conversion's result out only when it is a number: a NaN or infinite mass or time is a failed
// conversion, never a success.
inline HRESULT Converted(double value, double* out) {
  if (!std::isfinite(value)) return E_FAIL;
  *out = value;
  return S_OK;
}
}  // namespace

int GetCoefficientCount(LONG id) {
  switch (id) {
    case 10:
      return 3;
    case 11:
      return 4;
    case 12:
      return 4;
    case 13:
      return 5;
    default:
      return 0;
  }
}

HRESULT CheckPositiveFloat(double x) { return (x > kFltMin && x < kFltMax) ? S_OK : E_INVALIDARG; }
HRESULT CheckFloat(double x) { return (x > -kFltMax && x < kFltMax) ? S_OK : E_INVALIDARG; }

std::unique_ptr<CNQCalEquation> CreateCalEquation(LONG id) {
  std::unique_ptr<CNQCalEquation> eq;
  switch (id) {
    case 10:
      eq = std::make_unique<CNQCalEquation10>();
      break;
    case 11:
      eq = std::make_unique<CNQCalEquation11>();
      break;
    case 12:
      eq = std::make_unique<CNQCalEquation12>();
      break;
    case 13:
      eq = std::make_unique<CNQCalEquation13>();
      break;
    default:
      return nullptr;
  }
  eq->SetCoefficientCount(GetCoefficientCount(id));
  return eq;
}

// ---- arrays at the COM boundary ----------------------------------------------------------------------------

namespace {

// Reads a one-dimensional VT_R8 or VT_R4 array of at least `minCount` elements (exactly, when `exact`) into out.
HRESULT ReadDoubles(VARIANT* in, LONG minCount, bool exact, double* out, std::vector<double>* appendTo) {
  CVariantArray array(in);
  const VARTYPE element = array.GetVarType() & 0xFFF;
  if (element != VT_R8 && element != VT_R4) return E_INVALIDARG;
  unsigned dims = 0;
  if (FAILED(array.GetDim(&dims)) || dims > 1) return E_INVALIDARG;
  if (FAILED(array.CheckElementType())) return E_INVALIDARG;  // the data is read by the claimed element size
  LONG count = 0;
  HRESULT hr = array.GetCount(1, &count);
  if (FAILED(hr)) return hr;
  if (exact ? count != minCount : count < minCount) return E_INVALIDARG;
  void* data = nullptr;
  hr = array.AccessData(&data);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < minCount; ++i) {
    const double value = element == VT_R8 ? static_cast<const double*>(data)[i] : static_cast<const float*>(data)[i];
    if (out) out[i] = value;
    if (appendTo) appendTo->push_back(value);
  }
  return S_OK;
}

}  // namespace

HRESULT CNQCalEquation::PackCoeffs(int count, const double* values, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantClear(out);
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(count < 0 ? 0 : count));
  if (!sa) return E_OUTOFMEMORY;
  void* data = nullptr;
  const HRESULT hr = SafeArrayAccessData(sa, &data);
  if (FAILED(hr)) {
    SafeArrayDestroy(sa);
    return hr;
  }
  if (count > 0) std::memcpy(data, values, sizeof(double) * static_cast<size_t>(count));
  SafeArrayUnaccessData(sa);
  out->vt = VT_ARRAY | VT_R8;
  out->parray = sa;
  return S_OK;
}

HRESULT CNQCalEquation::UnpackCoeffs(int count, VARIANT* in) {
  if (!in) return E_POINTER;
  double values[kMaxCoefficients] = {};
  if (count < 0 || count > kMaxCoefficients) return E_INVALIDARG;
  const HRESULT hr = ReadDoubles(in, count, false, values, nullptr);
  if (FAILED(hr)) return hr;
  std::memcpy(m_unpack, values, sizeof m_unpack);  // written only once the array was read whole
  return S_OK;
}

HRESULT CNQCalEquation::GetCoeffs(VARIANT* defaultOut, VARIANT* currentOut) const {
  const HRESULT hr = PackCoeffs(m_count, m_d, defaultOut);
  if (FAILED(hr)) return hr;
  return PackCoeffs(m_count, m_c, currentOut);
}

HRESULT CNQCalEquation::SetCoeffs(VARIANT* defaultIn, VARIANT* currentIn) {
  std::memset(m_unpack, 0, sizeof m_unpack);
  HRESULT hr = UnpackCoeffs(m_count, defaultIn);
  if (FAILED(hr)) return hr;
  double defaults[kMaxCoefficients];
  std::memcpy(defaults, m_unpack, sizeof defaults);
  std::memset(m_unpack, 0, sizeof m_unpack);
  const bool haveCurrent = currentIn && SUCCEEDED(UnpackCoeffs(m_count, currentIn));
  return SetCoeffValues(defaults, haveCurrent ? m_unpack : nullptr);
}

HRESULT CNQCalEquation::ExternalCal(VARIANT* extDefault, VARIANT* extCurrent) {
  std::memset(m_unpack, 0, sizeof m_unpack);
  HRESULT hr = UnpackCoeffs(m_count, extDefault);
  if (FAILED(hr)) return hr;
  double ext[kMaxCoefficients];
  std::memcpy(ext, m_unpack, sizeof ext);
  hr = ExternalCheckInput(ext);
  if (FAILED(hr)) return hr;
  std::memset(m_unpack, 0, sizeof m_unpack);
  hr = UnpackCoeffs(m_count, extCurrent);
  if (FAILED(hr)) return hr;
  return ExternalCalValues(ext, m_unpack);
}

HRESULT CArrayVectorHelper::GetSASize(VARIANT* v, LONG* n) {
  *n = 0;
  if (!v) return E_POINTER;
  CVariantArray array(v);
  unsigned dims = 0;
  if (FAILED(array.GetDim(&dims)) || dims > 1) return E_INVALIDARG;
  return array.GetCount(1, n);
}

HRESULT CArrayVectorHelper::UnpackVector(LONG n, std::vector<double>* out, VARIANT* v) {
  if (!v) return E_POINTER;
  return ReadDoubles(v, n, true, nullptr, out);
}

HRESULT CArrayVectorHelper::PackArray(LONG n, const double* values, VARIANT* out) {
  return CNQCalEquation::PackCoeffs(n, values, out);
}

HRESULT CArrayVectorHelper::PackVector(LONG n, const std::vector<double>& values, VARIANT* out) {
  if (n != static_cast<LONG>(values.size())) return E_INVALIDARG;
  return PackArray(n, values.data(), out);
}

// ---- base -------------------------------------------------------------------------------------------------

HRESULT CNQCalEquation::SetCoeffValues(const double* defaults, const double* current) {
  if (!defaults) return E_POINTER;
  if (!DefaultsAcceptable(defaults)) return E_INVALIDARG;
  for (int k = 0; k < m_count; ++k) m_d[k] = defaults[k];
  const HRESULT accept = current ? CurrentAcceptable(current) : S_FALSE;
  if (FAILED(accept)) return accept;  // the new defaults stay; the current coefficients are kept
  const double* source = accept == S_OK ? current : m_d;
  for (int k = 0; k < m_count; ++k) m_c[k] = source[k];
  RecomputeRoots();
  return S_OK;
}

HRESULT CNQCalEquation::RevertToDefault() {
  for (int k = 0; k < m_count; ++k) m_c[k] = m_d[k];
  RecomputeRoots();
  return S_OK;
}

void CNQCalEquation::RecomputeRoots() { m_r1 = std::sqrt(m_c[1]); }

HRESULT CNQCalEquation::ExternalCalValues(const double* extDefault, const double* extCurrent) {
  if (!extDefault || !extCurrent) return E_POINTER;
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
  return S_OK;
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
      return S_OK;
    }
    if (sameTheo && !sameObs) otherObsInA = true;
    if (!sameTheo) anyB = true;
  }
  if (otherObsInA && anyB) *result = 2;
  return S_OK;
}

HRESULT CNQCalEquation::GetLineRank(const std::vector<double>& x, const std::vector<double>& y, double tol,
                                    INT* rank) const {
  const int n = static_cast<int>(y.size());
  if (n < 1 || x.size() < y.size()) return E_INVALIDARG;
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
  return S_OK;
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
    case Fit::Poly:
      hr = SvdFitPoly(x, y, sig, n, &coeffs, ma, &u, &v, &sv, tol);
      break;
    case Fit::PolyStrict:
      hr = SvdFitPolyStrict(x, y, sig, n, &coeffs, ma, &u, &v, &sv, tol);
      break;
    default:
      hr = SvdFitScaledStrict(x, z, y, sig, n, &coeffs, ma, &u, &v, &sv, tol);
      break;
  }
  if (FAILED(hr)) return hr;
  for (int j = 1; j <= ma; ++j) a[j] = coeffs[j];
  return S_OK;
}

HRESULT CNQCalEquation::TakeTwoPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (FAILED(CheckPositiveFloat(c1))) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  RecomputeRoots();
  return S_OK;
}

HRESULT CNQCalEquation::OnePointFit(const std::vector<double>& t, const std::vector<double>& theo,
                                    const std::vector<double>& w) {
  double A = 0.0, B = 0.0;
  for (size_t i = 0; i < t.size(); ++i) {
    const double g = Shape(theo[i]);
    A += w[i] * g * (t[i] - m_c[0]);
    B += w[i] * g * g;
  }
  if (!(B >= 0.001)) return E_FAIL;
  const double k = A / B;
  const double c1 = 1.0 / (k * k);
  if (!PositiveFinite(c1)) return E_INVALIDARG;  // A = 0 would make an unusable infinite scale
  m_c[1] = c1;
  m_r1 = std::sqrt(c1);
  return S_OK;
}

HRESULT CNQCalEquation::InternalCal(const std::vector<double>& obs, const std::vector<double>& theo,
                                    const std::vector<double>& w) {
  const size_t n = obs.size();
  if (theo.size() != n || w.size() != n) return E_INVALIDARG;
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
  HRESULT hr = E_FAIL;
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
  // (1 - sqrt(d)) / (2 c2) rewritten without the cancellation. A time before the offset (q < 0) gives the
  // negative root, whose square is still a mass: spectra that start before c0 convert whole.
  *y = 2.0 * q / (1.0 + std::sqrt(d));
  return std::isfinite(*y);
}

// ---- equation 10: t = c0 + (s/r1)(1 - c2 s) -----------------------------------------------------------------

bool CNQCalEquation10::DefaultsAcceptable(const double* d) const {
  return SUCCEEDED(CheckPositiveFloat(d[1])) && SUCCEEDED(CheckFloat(d[2]));
}
HRESULT CNQCalEquation10::CurrentAcceptable(const double* c) const {
  return SUCCEEDED(CheckPositiveFloat(c[1])) && SUCCEEDED(CheckFloat(c[2])) ? S_OK : E_INVALIDARG;
}
HRESULT CNQCalEquation10::ExternalCheckInput(const double* ext) const { return CurrentAcceptable(ext); }
HRESULT CNQCalEquation10::ExternalCheckResult(const double* c) const { return CurrentAcceptable(c); }

HRESULT CNQCalEquation10::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return E_FAIL;
  const double s = std::sqrt(m);
  return Converted(m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s), t);
}

HRESULT CNQCalEquation10::TimeToMass(double t, double* m) const {
  const double q = (t - m_c[0]) * m_r1;
  double y;
  if (!SmallerRoot(m_c[2], q, &y)) return E_FAIL;
  return Converted(y * y, m);
}

double CNQCalEquation10::Shape(double m) const {
  const double s = std::sqrt(m);
  return s * (1.0 - m_c[2] * s);
}

HRESULT CNQCalEquation10::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  const double c2 = -a[3] / a[2];
  if (FAILED(CheckPositiveFloat(c1)) || FAILED(CheckFloat(c2))) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = c2;
  RecomputeRoots();
  return S_OK;
}

// ---- equation 11: t = c0 + (s/r1)(1 - c2 s)(1 - c3 m) ---------------------------------------------------------

// An infinite scale counts as unusable just like one that is not positive: stored, it would fail every conversion.
bool CNQCalEquation11::DefaultsAcceptable(const double* d) const { return PositiveFinite(d[1]); }
HRESULT CNQCalEquation11::CurrentAcceptable(const double* c) const { return PositiveFinite(c[1]) ? S_OK : S_FALSE; }
HRESULT CNQCalEquation11::ExternalCheckInput(const double* ext) const { return ext[1] > 0.0 ? S_OK : E_INVALIDARG; }
HRESULT CNQCalEquation11::ExternalCheckResult(const double* c) const {
  // A scale that is not positive and finite would be stored and break every later conversion.
  return PositiveFinite(c[1]) ? S_OK : E_INVALIDARG;
}

HRESULT CNQCalEquation11::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return E_FAIL;
  const double s = std::sqrt(m);
  return Converted(m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s) * (1.0 - m_c[3] * m), t);
}

HRESULT CNQCalEquation11::TimeToMass(double t, double* m) const {
  const double x = (t - m_c[0]) * m_r1;
  if (!(x >= 0.0)) return E_FAIL;
  const double c2 = m_c[2], c3 = m_c[3];
  const double y0 = x * (1.0 + c2 * x) * (1.0 + c3 * x * x);
  const double f = m_c[0] + (y0 / m_r1) * (1.0 - c2 * y0) * (1.0 - c3 * y0 * y0) - t;
  const double fp = (1.0 - 2.0 * c2 * y0 - 3.0 * c3 * y0 * y0 + 4.0 * c2 * c3 * y0 * y0 * y0) / m_r1;
  // A flat step (f' = 0) or an unusable scale gives no mass: the result is checked, not trusted.
  const double y1 = y0 - f / fp;
  return Converted(y1 * y1, m);
}

double CNQCalEquation11::Shape(double m) const {
  const double s = std::sqrt(m);
  return s * (1.0 - m_c[2] * s) * (1.0 - m_c[3] * m);
}
double CNQCalEquation11::ScaleFactor(double m) const { return 1.0 - m_c[3] * m; }

HRESULT CNQCalEquation11::TakeTwoPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (!PositiveFinite(c1)) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  RecomputeRoots();
  return S_OK;
}

HRESULT CNQCalEquation11::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (!PositiveFinite(c1)) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = -a[3] / a[2];
  RecomputeRoots();
  return S_OK;
}

// ---- equation 12: t = c0 + (s/r1)(1 - c2 s/r3), m = c3 y^2 --------------------------------------------------

bool CNQCalEquation12::DefaultsAcceptable(const double* d) const { return PositiveFinite(d[1]); }
HRESULT CNQCalEquation12::CurrentAcceptable(const double* c) const { return PositiveFinite(c[1]) ? S_OK : S_FALSE; }
HRESULT CNQCalEquation12::ExternalCheckInput(const double* ext) const { return ext[1] > 0.0 ? S_OK : E_INVALIDARG; }
HRESULT CNQCalEquation12::ExternalCheckResult(const double* c) const {
  return PositiveFinite(c[1]) ? S_OK : E_INVALIDARG;
}

void CNQCalEquation12::RecomputeRoots() {
  m_r1 = std::sqrt(m_c[1]);
  m_r3 = std::sqrt(m_c[3]);
}

HRESULT CNQCalEquation12::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return E_FAIL;
  const double s = std::sqrt(m);
  // c3 <= 0 (no usable r3) yields no time rather than a NaN or infinity.
  return Converted(m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s / m_r3), t);
}

HRESULT CNQCalEquation12::TimeToY(double t, double* y) const {
  if (m_c[3] == 0.0) return E_FAIL;
  // r1 keeps the sign of a negative fitted slope, which mirrors the time axis about c0.
  const double q = (t - m_c[0]) * m_r1 / m_r3;
  if (!SmallerRoot(m_c[2], q, y)) return E_FAIL;
  return S_OK;
}

HRESULT CNQCalEquation12::TimeToMass(double t, double* m) const {
  double y;
  const HRESULT hr = TimeToY(t, &y);
  if (FAILED(hr)) return hr;
  return Converted(m_c[3] * y * y, m);
}

double CNQCalEquation12::Shape(double m) const {
  const double s = std::sqrt(m);
  return s * (1.0 - m_c[2] * s / m_r3);
}

HRESULT CNQCalEquation12::TakeTwoPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  if (FAILED(CheckPositiveFloat(c1))) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_r1 = 1.0 / a[2];  // keeps the sign of the fitted slope
  return S_OK;
}

HRESULT CNQCalEquation12::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  const double c2 = -a[3] * m_r3 / a[2];
  if (FAILED(CheckPositiveFloat(c1)) || FAILED(CheckFloat(c2))) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = c2;
  m_r1 = 1.0 / a[2];
  return S_OK;
}

// ---- equation 13: equation 12 with a correction that vanishes at the precursor mass c3 ---------------------

bool CNQCalEquation13::DefaultsAcceptable(const double* d) const {
  return SUCCEEDED(CheckPositiveFloat(d[1])) && SUCCEEDED(CheckFloat(d[2]));
}
HRESULT CNQCalEquation13::CurrentAcceptable(const double* c) const {
  return SUCCEEDED(CheckPositiveFloat(c[1])) && SUCCEEDED(CheckFloat(c[2])) ? S_OK : E_INVALIDARG;
}
HRESULT CNQCalEquation13::ExternalCheckInput(const double* ext) const { return CurrentAcceptable(ext); }
HRESULT CNQCalEquation13::ExternalCheckResult(const double* c) const { return CurrentAcceptable(c); }

double CNQCalEquation13::Correction(double m) const {
  const double u = 1.0 - m / m_c[3];
  const double e = m_c[4] * u * u * u;
  return 1.0 - e / 2.0 + 0.375 * e * e;
}

HRESULT CNQCalEquation13::MassToTime(double m, double* t) const {
  if (!(m >= 0.0 && m_c[1] > 0.0)) return E_FAIL;
  const double s = std::sqrt(m);
  return Converted(m_c[0] + (s / m_r1) * (1.0 - m_c[2] * s / m_r3) * Correction(m), t);
}

HRESULT CNQCalEquation13::TimeToMass(double t, double* m) const {
  double y;
  const HRESULT hr = TimeToY(t, &y);
  if (FAILED(hr)) return hr;
  const double u = 1.0 - y * y;
  return Converted(m_c[3] * y * y * (1.0 + m_c[4] * u * u * u), m);
}

double CNQCalEquation13::Shape(double m) const { return CNQCalEquation12::Shape(m) * Correction(m); }
double CNQCalEquation13::ScaleFactor(double m) const { return Correction(m); }

HRESULT CNQCalEquation13::TakeTwoPointFit(const double* a) { return CNQCalEquation::TakeTwoPointFit(a); }

HRESULT CNQCalEquation13::TakeManyPointFit(const double* a) {
  const double c1 = 1.0 / (a[2] * a[2]);
  const double c2 = -a[3] * m_r3 / a[2];
  if (FAILED(CheckPositiveFloat(c1)) || FAILED(CheckFloat(c2))) return E_INVALIDARG;
  m_c[0] = a[1];
  m_c[1] = c1;
  m_c[2] = c2;
  RecomputeRoots();
  return S_OK;
}

HRESULT CNQCalEquation13::OnePointFit(const std::vector<double>& t, const std::vector<double>& theo,
                                      const std::vector<double>& w) {
  double A = 0.0, W = 0.0;
  for (size_t i = 0; i < t.size(); ++i) {
    // A point without weight adds nothing, and one at the offset itself has no slope (0 * g/0 would be NaN).
    if (!(theo[i] > 0.0) || w[i] == 0.0 || t[i] == m_c[0]) continue;
    A += w[i] * Shape(theo[i]) / (t[i] - m_c[0]);
    W += w[i];
  }
  if (W == 0.0) return E_FAIL;
  const double q = A / W;
  if (!(q > 0.0)) return E_FAIL;
  const double c1 = q * q;
  if (FAILED(CheckPositiveFloat(c1))) return E_INVALIDARG;
  m_c[1] = c1;
  m_r1 = q;
  return S_OK;
}

}  // namespace nqcal
