#include "platform/spl/Svd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace spl {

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
template <class T>
void RotateColumns(IndexMatrix<T>& m, long rows, long p, long q, double c, double s) {
  for (long r = 1; r <= rows; ++r) {
    const double xp = m(r, p), xq = m(r, q);
    m(r, p) = static_cast<T>(xp * c + xq * s);
    m(r, q) = static_cast<T>(xq * c - xp * s);
  }
}

// Householder reduction of a (m x n) to upper bidiagonal form: diagonal in w, superdiagonal in e (e[1] = 0).
// The reflectors stay in a; returns the norm used by the negligibility tests.
template <class T>
double Bidiagonalise(IndexMatrix<T>& a, long m, long n, IndexVector<T>& w, IndexVector<double>& e) {
  double anorm = 0.0, g = 0.0, scale = 0.0;
  for (long i = 1; i <= n; ++i) {
    const long next = i + 1;
    e[i] = scale * g;  // superdiagonal left by the previous row reflector
    g = scale = 0.0;
    if (i <= m) {
      // Column reflector zeroing a(i+1..m, i).
      for (long k = i; k <= m; ++k) scale += std::fabs(static_cast<double>(a(k, i)));
      if (scale != 0.0) {
        double norm2 = 0.0;
        for (long k = i; k <= m; ++k) {
          const double x = a(k, i) / scale;
          a(k, i) = static_cast<T>(x);
          norm2 += x * x;
        }
        const double f = a(i, i);
        g = -WithSignOf(std::sqrt(norm2), f);
        const double h = f * g - norm2;
        a(i, i) = static_cast<T>(f - g);
        for (long j = next; j <= n; ++j) {
          double dot = 0.0;
          for (long k = i; k <= m; ++k) dot += static_cast<double>(a(k, i)) * a(k, j);
          const double factor = dot / h;
          for (long k = i; k <= m; ++k) a(k, j) = static_cast<T>(a(k, j) + factor * a(k, i));
        }
        for (long k = i; k <= m; ++k) a(k, i) = static_cast<T>(a(k, i) * scale);
      }
    }
    w[i] = static_cast<T>(scale * g);
    g = scale = 0.0;
    if (i <= m && i != n) {
      // Row reflector zeroing a(i, i+2..n).
      for (long k = next; k <= n; ++k) scale += std::fabs(static_cast<double>(a(i, k)));
      if (scale != 0.0) {
        double norm2 = 0.0;
        for (long k = next; k <= n; ++k) {
          const double x = a(i, k) / scale;
          a(i, k) = static_cast<T>(x);
          norm2 += x * x;
        }
        const double f = a(i, next);
        g = -WithSignOf(std::sqrt(norm2), f);
        const double h = f * g - norm2;
        a(i, next) = static_cast<T>(f - g);
        for (long k = next; k <= n; ++k) e[k] = a(i, k) / h;
        for (long j = next; j <= m; ++j) {
          double dot = 0.0;
          for (long k = next; k <= n; ++k) dot += static_cast<double>(a(j, k)) * a(i, k);
          for (long k = next; k <= n; ++k) a(j, k) = static_cast<T>(a(j, k) + dot * e[k]);
        }
        for (long k = next; k <= n; ++k) a(i, k) = static_cast<T>(a(i, k) * scale);
      }
    }
    anorm = std::max(anorm, std::fabs(static_cast<double>(w[i])) + std::fabs(e[i]));
  }
  return anorm;
}

// Forms V from the row reflectors kept in a (the e values are the scaled reflector norms g of each row).
template <class T>
void AccumulateRight(const IndexMatrix<T>& a, long n, const IndexVector<double>& e, IndexMatrix<T>& v) {
  double g = 0.0;
  long next = n + 1;
  for (long i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0.0) {  // only rows that had a reflector, so i <= m here
        for (long j = next; j <= n; ++j)
          v(j, i) = static_cast<T>((a(i, j) / static_cast<double>(a(i, next))) / g);  // two divisions: no underflow
        for (long j = next; j <= n; ++j) {
          double dot = 0.0;
          for (long k = next; k <= n; ++k) dot += static_cast<double>(a(i, k)) * v(k, j);
          for (long k = next; k <= n; ++k) v(k, j) = static_cast<T>(v(k, j) + dot * v(k, i));
        }
      }
      for (long j = next; j <= n; ++j) v(i, j) = v(j, i) = T(0);
    }
    v(i, i) = T(1);
    g = e[i];
    next = i;
  }
}

// Turns the column reflectors kept in a into U, in place.
template <class T>
void AccumulateLeft(IndexMatrix<T>& a, long m, long n, const IndexVector<T>& w) {
  for (long i = std::min(m, n); i >= 1; --i) {
    const long next = i + 1;
    double g = w[i];
    for (long j = next; j <= n; ++j) a(i, j) = T(0);
    if (g != 0.0) {
      g = 1.0 / g;
      for (long j = next; j <= n; ++j) {
        double dot = 0.0;
        for (long k = next; k <= m; ++k) dot += static_cast<double>(a(k, i)) * a(k, j);
        const double factor = (dot / a(i, i)) * g;
        for (long k = i; k <= m; ++k) a(k, j) = static_cast<T>(a(k, j) + factor * a(k, i));
      }
      for (long j = i; j <= m; ++j) a(j, i) = static_cast<T>(a(j, i) * g);
    } else {
      for (long j = i; j <= m; ++j) a(j, i) = T(0);
    }
    a(i, i) = static_cast<T>(a(i, i) + 1.0);
  }
}

inline bool Negligible(double x, double anorm) { return std::fabs(x) + anorm == anorm; }

}  // namespace

template <class T>
SvdStatus SvdDecompose(IndexMatrix<T>& a, long m, long n, IndexVector<T>& w, IndexMatrix<T>& v) {
  if (n < 1) return SvdStatus::Ok;
  if (m < 0) m = 0;
  IndexVector<double>* ePtr = nullptr;
  try {
    ePtr = new IndexVector<double>(1, n);
  } catch (const std::bad_alloc&) {
    return SvdStatus::OutOfMemory;
  }
  std::unique_ptr<IndexVector<double>> owner(ePtr);
  IndexVector<double>& e = *ePtr;
  const double anorm = Bidiagonalise(a, m, n, w, e);
  AccumulateRight(a, n, e, v);
  AccumulateLeft(a, m, n, w);

  // Diagonalise the bidiagonal from the bottom up, one singular value at a time.
  constexpr int kMaxSweeps = 29;
  for (long k = n; k >= 1; --k) {
    for (int sweep = 1;; ++sweep) {
      // Find the top l of the unreduced block ending at k; e[1] is always 0, so the search stops there.
      long l = k;
      bool cancel = true;
      for (; l >= 1; --l) {
        if (l == 1 || Negligible(e[l], anorm)) {  // l == 1 keeps w[0] unread even when NaN spoils the tests
          cancel = false;
          break;
        }
        if (Negligible(w[l - 1], anorm)) break;
      }
      if (cancel) {
        // w[l-1] is negligible: rotate e[l] away against the rows below.
        const long above = l - 1;
        double c = 0.0, s = 1.0;
        for (long i = l; i <= k; ++i) {
          const double f = s * e[i];
          e[i] = c * e[i];
          if (Negligible(f, anorm)) break;
          const double g = w[i];
          const double h = Hypotenuse(f, g);
          w[i] = static_cast<T>(h);
          c = g / h;
          s = -f / h;
          RotateColumns(a, m, above, i, c, s);
        }
      }
      const double z = w[k];
      if (l == k) {  // converged
        if (z < 0.0) {
          w[k] = static_cast<T>(-z);
          for (long j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (sweep > kMaxSweeps) return SvdStatus::NoConvergence;

      // Wilkinson shift from the trailing 2x2 block, then one implicit QR sweep from l to k.
      double x = w[l];
      const long below = k - 1;
      double y = w[below];
      double g = e[below];
      double h = e[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = Hypotenuse(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (long j = l; j <= below; ++j) {
        const long i = j + 1;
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
        w[j] = static_cast<T>(r);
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
      w[k] = static_cast<T>(x);
    }
  }
  return SvdStatus::Ok;
}

template <class T>
SvdStatus SvdBackSubstitute(const IndexMatrix<T>& u, const IndexVector<T>& w, const IndexMatrix<T>& v, long m, long n,
                            const IndexVector<T>& b, IndexVector<T>& x) {
  if (n < 1) return SvdStatus::Ok;
  IndexVector<double>* tmpPtr = nullptr;
  try {
    tmpPtr = new IndexVector<double>(1, n);
  } catch (const std::bad_alloc&) {
    return SvdStatus::OutOfMemory;
  }
  std::unique_ptr<IndexVector<double>> owner(tmpPtr);
  IndexVector<double>& tmp = *tmpPtr;
  for (long j = 1; j <= n; ++j) {
    double s = 0.0;
    if (w[j] != T(0)) {
      for (long i = 1; i <= m; ++i) s += static_cast<double>(u(i, j)) * b[i];
      s /= w[j];
    }
    tmp[j] = s;
  }
  for (long j = 1; j <= n; ++j) {
    double s = 0.0;
    for (long k = 1; k <= n; ++k) s += v(j, k) * tmp[k];
    x[j] = static_cast<T>(s);
  }
  return SvdStatus::Ok;
}

template SvdStatus SvdDecompose<double>(IndexMatrix<double>&, long, long, IndexVector<double>&, IndexMatrix<double>&);
template SvdStatus SvdDecompose<float>(IndexMatrix<float>&, long, long, IndexVector<float>&, IndexMatrix<float>&);
template SvdStatus SvdBackSubstitute<double>(const IndexMatrix<double>&, const IndexVector<double>&,
                                             const IndexMatrix<double>&, long, long, const IndexVector<double>&,
                                             IndexVector<double>&);
template SvdStatus SvdBackSubstitute<float>(const IndexMatrix<float>&, const IndexVector<float>&,
                                            const IndexMatrix<float>&, long, long, const IndexVector<float>&,
                                            IndexVector<float>&);

}  // namespace spl
