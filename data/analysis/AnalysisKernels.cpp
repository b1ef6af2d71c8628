#include "data/analysis/AnalysisKernels.h"

#include "peakutil/VXKorvaneUtils.h"

#include <cmath>
#include <cstdint>

long NearestIndex(const double* x, size_t n, double value) {
  if (n == 0) return -1;
  // The peak library's rule: bracketing pair by bisection in either direction, ties to the lower index.
  return VXKorvaneUtils::HuntNearestIndex(x, static_cast<uint32_t>(n), value);
}

double SumIntensityInRange(double low, double high, const double* x, const double* y, size_t n) {
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (size_t i = static_cast<size_t>(NearestIndex(x, n, low)); i < n && x[i] <= high; ++i) sum += y[i];
  return sum;
}

size_t AddSpectra(const double* x1, const double* y1, size_t n1, const double* x2, const double* y2, size_t n2,
                  double* xOut, double* yOut, double tolerance) {
  size_t i = 0, j = 0, k = 0;
  while (i < n1 && j < n2) {
    if (x1[i] == x2[j]) {
      xOut[k] = x1[i];
      yOut[k++] = y1[i++] + y2[j++];
    } else if (std::fabs(x1[i] - x2[j]) <= tolerance) {
      const double s = y1[i] + y2[j];
      xOut[k] = s != 0.0 ? (y1[i] * x1[i] + y2[j] * x2[j]) / s : (x1[i] + x2[j]) * 0.5;
      yOut[k++] = s;
      ++i;
      ++j;
    } else if (x1[i] < x2[j]) {
      xOut[k] = x1[i];
      yOut[k++] = y1[i++];
    } else {
      xOut[k] = x2[j];
      yOut[k++] = y2[j++];
    }
  }
  for (; i < n1; ++i, ++k) xOut[k] = x1[i], yOut[k] = y1[i];
  for (; j < n2; ++j, ++k) xOut[k] = x2[j], yOut[k] = y2[j];
  if (k < 2) return k;

  size_t m = 0;
  for (size_t p = 1; p < k; ++p) {
    if (xOut[m] == xOut[p]) {
      yOut[m] += yOut[p];
    } else if (std::fabs(xOut[m] - xOut[p]) <= tolerance) {
      if (yOut[m] > 0.0) {
        if (yOut[p] > 0.0) {
          const double s = yOut[m] + yOut[p];
          xOut[m] = (yOut[m] * xOut[m] + yOut[p] * xOut[p]) / s;
          yOut[m] = s;
        }
      } else if (yOut[p] > 0.0) {
        xOut[m] = xOut[p];
        yOut[m] = yOut[p];
      } else {
        xOut[m] = (xOut[m] + xOut[p]) * 0.5;
        yOut[m] += yOut[p];
      }
    } else {
      ++m;
      xOut[m] = xOut[p];
      yOut[m] = yOut[p];
    }
  }
  return m + 1;
}

size_t SubSpectra(const double* x1, const double* y1, size_t n1, const double* x2, const double* y2, size_t n2,
                  double* xOut, double* yOut, double tolerance) {
  size_t i = 0, j = 0, k = 0;
  while (i < n1 && j < n2) {
    if (std::fabs(x1[i] - x2[j]) <= tolerance) {
      const double y = y1[i] - y2[j];
      if (y <= 0.0) {
        xOut[k] = x2[j];
        yOut[k++] = kTinyValue;
      } else {
        xOut[k] = x1[i];
        yOut[k++] = y;
      }
      ++i;
      ++j;
    } else if (x1[i] >= x2[j]) {
      ++j;
    } else {
      xOut[k] = x1[i];
      yOut[k++] = y1[i++];
    }
  }
  if (j >= n2)
    for (; i < n1; ++i, ++k) xOut[k] = x1[i], yOut[k] = y1[i];
  return k;
}

size_t RepairRepeatedX(double* x, double* y, size_t n) {
  if (n <= 2) return n;
  size_t w = 0, r = 1;
  while (r < n - 1 && w < n - 1) {
    if (x[w] == x[r] && y[w] == y[r] && y[w] == 0.0) {
      if (w > 0 && x[w] - x[w - 1] == x[r + 1] - x[w])
        ++r;
      else
        x[r] = x[r + 1] - kTinyValue;
    }
    x[w + 1] = x[r];
    y[w + 1] = y[r];
    ++w;
    ++r;
  }
  // The last point is carried too, so a spectrum without repeats keeps its count.
  if (r == n - 1 && w < n - 1) {
    x[w + 1] = x[r];
    y[w + 1] = y[r];
    ++w;
  }
  return w + 1;
}

void CorrectSaturation(const double* t, double* y, size_t n, int deadTime, int binSize, double shots) {
  if (n < 2) return;
  const double dead = deadTime;
  bool ascending = true;
  for (size_t i = 1; i < n && ascending; ++i) ascending = t[i] >= t[i - 1];
  // With ascending times the points within the dead time form a run that only moves down as i does, so each
  // point sums only its own window, also when the bin size gives no estimate.
  size_t low = n - 1;
  for (size_t i = n - 1; i >= 1; --i) {
    size_t j0 = 0;
    if (binSize > 0 && deadTime >= 0) {
      const size_t reach = static_cast<size_t>(deadTime / binSize);
      j0 = i > reach ? i - reach : 0;
    }
    if (ascending) {
      if (low > i) low = i;
      while (low > 0 && t[i] - t[low - 1] <= dead) --low;
      if (low > j0) j0 = low;
    }
    double sum = 0.0;
    for (size_t j = j0; j < i; ++j)
      if (t[i] - t[j] <= dead) sum += y[j];
    double f = 1.0 - (sum + y[i] * 0.5) / shots;
    if (!(f >= 0.1)) f = 0.1;
    y[i] /= f;
  }
}
