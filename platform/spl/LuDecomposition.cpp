/*
 * Factors a square matrix in place and solves linear systems with the factors, one template
 * serving the double and float overloads of each step. Solving needs the pivot vector exactly as
 * the factorisation left it, because it replays the row exchanges on the right-hand side during
 * forward substitution.
 */
#include "platform/spl/LuDecomposition.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace spl {

namespace {

template <class T>
bool decompose(IndexMatrix<T>& a, long n, IndexVector<long>& pivot, T& parity) {
  IndexVector<double> scale(1, n);
  parity = 1;
  for (long i = 1; i <= n; ++i) {
    double big = 0;
    for (long j = 1; j <= n; ++j) big = std::max(big, std::fabs(static_cast<double>(a(i, j))));
    if (big == 0) return false;
    scale[i] = 1.0 / big;
  }
  for (long j = 1; j <= n; ++j) {
    // Rows above the diagonal go first, since the sums from row j down read a(k, j) for k < j in
    // finished form.
    for (long i = 1; i < j; ++i) {
      double sum = a(i, j);
      for (long k = 1; k < i; ++k) sum -= static_cast<double>(a(i, k)) * a(k, j);
      a(i, j) = static_cast<T>(sum);
    }
    double big = 0;
    long imax = j;
    for (long i = j; i <= n; ++i) {
      double sum = a(i, j);
      for (long k = 1; k < j; ++k) sum -= static_cast<double>(a(i, k)) * a(k, j);
      a(i, j) = static_cast<T>(sum);
      // ">=": among equal candidates the later row wins.
      const double dum = scale[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (imax != j) {
      for (long k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
      parity = -parity;
      // The old row j now sits at imax and brings its scale along; the new row j enters no later
      // pivot search.
      scale[imax] = scale[j];
    }
    pivot[j] = imax;
    if (a(j, j) == 0) a(j, j) = static_cast<T>(1.0e-20f);
    if (j < n) {
      const double inv = 1.0 / static_cast<double>(a(j, j));
      for (long i = j + 1; i <= n; ++i) a(i, j) = static_cast<T>(a(i, j) * inv);
    }
  }
  return true;
}

template <class T>
void backSubstitute(const IndexMatrix<T>& a, long n, const IndexVector<long>& pivot, IndexVector<T>& b) {
  long ii = 0;
  for (long i = 1; i <= n; ++i) {
    const long p = pivot[i];
    // b[i] moves into the slot that is read here: for b = (1, 2) and pivot[1] = 2, row 1 works on
    // 2 and b[2] becomes 1.
    double sum = b[p];
    b[p] = b[i];
    // ii is the first row with a non-zero sum; if that is row 3, rows 1 and 2 have skipped their
    // products with zeros.
    if (ii != 0)
      for (long j = ii; j < i; ++j) sum -= static_cast<double>(a(i, j)) * b[j];
    else if (sum != 0)
      ii = i;
    b[i] = static_cast<T>(sum);
  }
  for (long i = n; i >= 1; --i) {
    double sum = b[i];
    for (long j = i + 1; j <= n; ++j) sum -= static_cast<double>(a(i, j)) * b[j];
    b[i] = static_cast<T>(sum / a(i, i));
  }
}

}  // namespace

bool luDecompose(IndexMatrix<double>& a, long n, IndexVector<long>& pivot, double& parity) {
  return decompose(a, n, pivot, parity);
}
bool luDecompose(IndexMatrix<float>& a, long n, IndexVector<long>& pivot, float& parity) {
  return decompose(a, n, pivot, parity);
}
void luBackSubstitute(const IndexMatrix<double>& a, long n, const IndexVector<long>& pivot, IndexVector<double>& b) {
  backSubstitute(a, n, pivot, b);
}
void luBackSubstitute(const IndexMatrix<float>& a, long n, const IndexVector<long>& pivot, IndexVector<float>& b) {
  backSubstitute(a, n, pivot, b);
}

}  // namespace spl
