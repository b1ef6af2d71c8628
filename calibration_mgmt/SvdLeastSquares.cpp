#include "calibration_mgmt/SvdLeastSquares.h"

#include "platform/com/HResult.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace nqcal {

SvdMatrix::SvdMatrix(int r0, int r1, int k0, int k1)
    : m_r0(r0),
      m_k0(k0),
      m_cols(static_cast<size_t>(k1 - k0 + 1)),
      m_data(static_cast<size_t>(r1 - r0 + 1) * m_cols, 0.0) {}

HRESULT AllocMatrix(int r0, int r1, int k0, int k1, std::unique_ptr<SvdMatrix>& out) {
  out.reset();
  if (r1 < r0 || k1 < k0) return E_OUTOFMEMORY;
  try {
    out = std::make_unique<SvdMatrix>(r0, r1, k0, k1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void FreeMatrix(std::unique_ptr<SvdMatrix>& matrix) { matrix.reset(); }

double Hypotenuse(double a, double b) {
  const double fa = std::fabs(a), fb = std::fabs(b);
  if (fa > fb) {
    const double r = fb / fa;
    return fa * std::sqrt(1.0 + r * r);
  }
  if (fb == 0.0) return 0.0;
  const double r = fa / fb;
  return fb * std::sqrt(1.0 + r * r);
}

namespace {

inline double WithSignOf(double magnitude, double sign) {
  return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Applies the plane rotation (c, s) to columns p and q of rows 1..rows of m.
void RotateColumns(SvdMatrix& m, int rows, int p, int q, double c, double s) {
  for (int r = 1; r <= rows; ++r) {
    const double xp = m(r, p), xq = m(r, q);
    m(r, p) = xp * c + xq * s;
    m(r, q) = xq * c - xp * s;
  }
}

// Householder reduction of a (m x n) to upper bidiagonal form: diagonal in w, superdiagonal in e (e[1] = 0).
// The reflectors stay in a; returns the norm used by the negligibility tests.
double Bidiagonalise(SvdMatrix& a, int m, int n, SvdVector& w, SvdVector& e) {
  double anorm = 0.0, g = 0.0, scale = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int next = i + 1;
    e[i] = scale * g;  // superdiagonal left by the previous row reflector
    g = scale = 0.0;
    if (i <= m) {
      // Column reflector zeroing a(i+1..m, i).
      for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale != 0.0) {
        double norm2 = 0.0;
        for (int k = i; k <= m; ++k) {
          a(k, i) /= scale;
          norm2 += a(k, i) * a(k, i);
        }
        const double f = a(i, i);
        g = -WithSignOf(std::sqrt(norm2), f);
        const double h = f * g - norm2;
        a(i, i) = f - g;
        for (int j = next; j <= n; ++j) {
          double dot = 0.0;
          for (int k = i; k <= m; ++k) dot += a(k, i) * a(k, j);
          const double factor = dot / h;
          for (int k = i; k <= m; ++k) a(k, j) += factor * a(k, i);
        }
        for (int k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = scale = 0.0;
    if (i <= m && i != n) {
      // Row reflector zeroing a(i, i+2..n).
      for (int k = next; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        double norm2 = 0.0;
        for (int k = next; k <= n; ++k) {
          a(i, k) /= scale;
          norm2 += a(i, k) * a(i, k);
        }
        const double f = a(i, next);
        g = -WithSignOf(std::sqrt(norm2), f);
        const double h = f * g - norm2;
        a(i, next) = f - g;
        for (int k = next; k <= n; ++k) e[k] = a(i, k) / h;
        for (int j = next; j <= m; ++j) {
          double dot = 0.0;
          for (int k = next; k <= n; ++k) dot += a(j, k) * a(i, k);
          for (int k = next; k <= n; ++k) a(j, k) += dot * e[k];
        }
        for (int k = next; k <= n; ++k) a(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
  }
  return anorm;
}

// Forms V from the row reflectors kept in a (the e values are the scaled reflector norms g of each row).
void AccumulateRight(const SvdMatrix& a, int n, const SvdVector& e, SvdMatrix& v) {
  double g = 0.0;
  int next = n + 1;
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0.0) {
        for (int j = next; j <= n; ++j) v(j, i) = (a(i, j) / a(i, next)) / g;  // two divisions avoid underflow
        for (int j = next; j <= n; ++j) {
          double dot = 0.0;
          for (int k = next; k <= n; ++k) dot += a(i, k) * v(k, j);
          for (int k = next; k <= n; ++k) v(k, j) += dot * v(k, i);
        }
      }
      for (int j = next; j <= n; ++j) v(i, j) = v(j, i) = 0.0;
    }
    v(i, i) = 1.0;
    g = e[i];
    next = i;
  }
}

// Turns the column reflectors kept in a into U, in place.
void AccumulateLeft(SvdMatrix& a, int m, int n, const SvdVector& w) {
  for (int i = std::min(m, n); i >= 1; --i) {
    const int next = i + 1;
    double g = w[i];
    for (int j = next; j <= n; ++j) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = next; j <= n; ++j) {
        double dot = 0.0;
        for (int k = next; k <= m; ++k) dot += a(k, i) * a(k, j);
        const double factor = (dot / a(i, i)) * g;
        for (int k = i; k <= m; ++k) a(k, j) += factor * a(k, i);
      }
      for (int j = i; j <= m; ++j) a(j, i) *= g;
    } else {
      for (int j = i; j <= m; ++j) a(j, i) = 0.0;
    }
    a(i, i) += 1.0;
  }
}

inline bool Negligible(double x, double anorm) { return std::fabs(x) + anorm == anorm; }

}  // namespace

HRESULT SvdDecompose(SvdMatrix& a, int m, int n, SvdVector& w, SvdMatrix& v) {
  std::unique_ptr<SvdVector> ePtr;
  try {
    ePtr = std::make_unique<SvdVector>(1, n);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  SvdVector& e = *ePtr;
  const double anorm = Bidiagonalise(a, m, n, w, e);
  AccumulateRight(a, n, e, v);
  AccumulateLeft(a, m, n, w);

  // Diagonalise the bidiagonal from the bottom up, one singular value at a time.
  constexpr int kMaxSweeps = 29;
  for (int k = n; k >= 1; --k) {
    for (int sweep = 1;; ++sweep) {
      // Find the top l of the unreduced block ending at k; e[1] is always 0, so the search stops.
      int l = k;
      bool cancel = true;
      for (; l >= 1; --l) {
        if (Negligible(e[l], anorm)) {
          cancel = false;
          break;
        }
        if (Negligible(w[l - 1], anorm)) break;
      }
      if (cancel) {
        // w[l-1] is negligible: rotate e[l] away against the rows below.
        const int above = l - 1;
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * e[i];
          e[i] = c * e[i];
          if (Negligible(f, anorm)) break;
          const double g = w[i];
          const double h = Hypotenuse(f, g);
          w[i] = h;
          c = g / h;
          s = -f / h;
          RotateColumns(a, m, above, i, c, s);
        }
      }
      const double z = w[k];
      if (l == k) {  // converged
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (sweep > kMaxSweeps) return E_FAIL;

      // Wilkinson shift from the trailing 2x2 block, then one implicit QR sweep from l to k.
      double x = w[l];
      const int below = k - 1;
      double y = w[below];
      double g = e[below];
      double h = e[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = Hypotenuse(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (int j = l; j <= below; ++j) {
        const int i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        double r = Hypotenuse(f, h);
        e[j] = r;
        c = f / r;
        s = h / r;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        RotateColumns(v, n, j, i, c, s);
        r = Hypotenuse(f, h);
        w[j] = r;
        if (r != 0.0) {
          c = f / r;
          s = h / r;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        RotateColumns(a, m, j, i, c, s);
      }
      e[l] = 0.0;
      e[k] = f;
      w[k] = x;
    }
  }
  return S_OK;
}

HRESULT SvdBackSubstitute(const SvdMatrix& u, const SvdVector& w, const SvdMatrix& v, int m, int n, const SvdVector& b,
                          SvdVector& x) {
  std::unique_ptr<SvdVector> tmpPtr;
  try {
    tmpPtr = std::make_unique<SvdVector>(1, n);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  SvdVector& tmp = *tmpPtr;
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    if (w[j] != 0.0) {
      for (int i = 1; i <= m; ++i) s += u(i, j) * b[i];
      s /= w[j];
    }
    tmp[j] = s;
  }
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += v(j, k) * tmp[k];
    x[j] = s;
  }
  return S_OK;
}

void ScaledPowerBasis(double x, double z, SvdVector& afunc, int ma) {
  afunc[1] = 1.0;
  for (int j = 2; j <= ma; ++j) afunc[j] = afunc[j - 1] * x;
  for (int j = 2; j <= ma; ++j) afunc[j] *= z;
}

namespace {

enum class SmallValue { Zero, Fail };

template <typename Basis>
HRESULT SvdFit(const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma, SvdMatrix* u, SvdMatrix* v,
               SvdVector* w, double tol, SmallValue small, Basis&& basis) {
  if (!a || !u || !v || !w) return E_POINTER;
  std::unique_ptr<SvdVector> bPtr, afuncPtr;
  try {
    bPtr = std::make_unique<SvdVector>(1, n);
    afuncPtr = std::make_unique<SvdVector>(1, ma);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  SvdVector& b = *bPtr;
  SvdVector& afunc = *afuncPtr;
  for (int i = 1; i <= n; ++i) {
    basis(i, afunc);
    const double inv = 1.0 / sig[i];
    for (int j = 1; j <= ma; ++j) (*u)(i, j) = afunc[j] * inv;
    b[i] = y[i] * inv;
  }
  HRESULT hr = SvdDecompose(*u, n, ma, *w, *v);
  if (FAILED(hr)) return hr;
  double wmax = 0.0;
  for (int j = 1; j <= ma; ++j) wmax = std::max(wmax, (*w)[j]);
  const double threshold = tol * wmax;
  for (int j = 1; j <= ma; ++j) {
    if ((*w)[j] < threshold) {
      if (small == SmallValue::Fail) return E_FAIL;
      (*w)[j] = 0.0;
    }
  }
  SvdVector result(1, ma);
  hr = SvdBackSubstitute(*u, *w, *v, n, ma, b, result);
  if (FAILED(hr)) return hr;
  for (int j = 1; j <= ma; ++j) (*a)[j] = result[j];
  return S_OK;
}

void PowerBasis(double x, SvdVector& afunc, int ma) {
  afunc[1] = 1.0;
  for (int j = 2; j <= ma; ++j) afunc[j] = afunc[j - 1] * x;
}

}  // namespace

HRESULT SvdFitPoly(const SvdVector& x, const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma,
                   SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol) {
  return SvdFit(y, sig, n, a, ma, u, v, w, tol, SmallValue::Zero,
                [&](int i, SvdVector& afunc) { PowerBasis(x[i], afunc, ma); });
}

HRESULT SvdFitPolyStrict(const SvdVector& x, const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma,
                         SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol) {
  return SvdFit(y, sig, n, a, ma, u, v, w, tol, SmallValue::Fail,
                [&](int i, SvdVector& afunc) { PowerBasis(x[i], afunc, ma); });
}

HRESULT SvdFitScaledStrict(const SvdVector& x, const SvdVector& z, const SvdVector& y, const SvdVector& sig, int n,
                           SvdVector* a, int ma, SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol) {
  return SvdFit(y, sig, n, a, ma, u, v, w, tol, SmallValue::Fail,
                [&](int i, SvdVector& afunc) { ScaledPowerBasis(x[i], z[i], afunc, ma); });
}

}  // namespace nqcal
