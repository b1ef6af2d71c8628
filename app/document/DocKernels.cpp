/*
 * Does the arithmetic and file naming on data the caller owns: spectra are denoised or
 * differentiated in place, peak pairs are summed, and axes, texts and stitched arrays are built.
 * The public functions keep no state and do not call one another, so they need no order among
 * themselves. The only staged one is the noise shrinkage, where forward transform, noise estimate,
 * quantising and inverse transform must follow in that sequence.
 */
#include "app/document/DocKernels.h"

#include "data/analysis/AnalysisFiles.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXWaveletAnalysis.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>

namespace dockernels {

std::string FormatCalConsts(std::span<const double> constants) {
  std::string text;
  for (double c : constants) text += StringPrintf(" %.8g,", c);
  if (!text.empty()) text.pop_back();
  return text;
}

namespace {

constexpr size_t kBlock = 1024;
constexpr int kDaubechies = 12;

// sqrt((Q - S^2/N) / (N - 2)) over the values that `take` accepts; false when no more than two were taken.
template <class Take>
bool SpreadOfDetails(std::span<const double> y, size_t blocks, Take take, double& sigma) {
  double count = 0.0, sum = 0.0, squares = 0.0;
  for (size_t b = 0; b < blocks; ++b)
    for (size_t i = 2; i < kBlock; ++i) {
      const double v = y[b * kBlock + i];
      if (!take(v)) continue;
      count += 1.0;
      sum += v;
      squares += v * v;
    }
  if (count <= 2.0) return false;
  // Rounding can bring the difference slightly below zero for nearly constant values; the floor at
  // 0 keeps the root from giving NaN.
  sigma = std::sqrt(std::max(0.0, (squares - sum * sum / count) / (count - 2.0)));
  return true;
}

}  // namespace

void ShrinkSpectrumNoise(std::span<double> y) {
  const size_t n = y.size();
  // 1024 points give no block, 1025 give one and 2049 give two.
  size_t blocks = 0;
  while (blocks * kBlock + kBlock < n) ++blocks;
  for (size_t b = 0; b < blocks; ++b)
    for (uint32_t s = kBlock; s >= 4; s /= 2) VXWaveletAnalysis::DaubTransform(kDaubechies, &y[b * kBlock], s, 1, 0);

  double sigma = 1.0;
  double first = 0.0;
  if (SpreadOfDetails(
          y, blocks, [](double) { return true; }, first)) {
    sigma = first;
    double second = 0.0;
    // The second pass leaves out values at or beyond the first estimate, so strong signal does not
    // inflate the noise scale.
    if (SpreadOfDetails(
            y, blocks, [first](double v) { return std::fabs(v) < first; }, second))
      sigma = second;
  }

  // A zero scale (noise-free details) would make every step 0: the values are then left as they are.
  const double q = 0.6 * sigma;
  if (q > 0.0 && std::isfinite(q)) {
    for (double& v : y) {
      // With q = 0.6, v = 2.5 gives trunc(4.67) = 4, shrunk to 2 and stored as 1.2; v = 1.0 gives
      // 2 and becomes 0.
      double k = std::trunc(v / q + 0.5);
      if (k > 2.0)
        k -= 2.0;
      else if (k < -2.0)
        k += 2.0;
      else
        k = 0.0;
      v = k * q;
    }
  }

  // The inverse runs the sizes upward, undoing the forward steps last to first.
  for (size_t b = 0; b < blocks; ++b)
    for (uint32_t s = 4; s <= kBlock; s *= 2) VXWaveletAnalysis::DaubTransform(kDaubechies, &y[b * kBlock], s, -1, 0);
}

void Derivative(std::span<double> y) {
  const size_t n = y.size();
  if (n == 0) return;
  if (n == 1) {
    y[0] = 0.0;
    return;
  }
  std::vector<double> d(n, 0.0);
  for (size_t i = 1; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i - 1]) / 2.0;
  if (n == 2) {
    d[0] = d[1] = 0.0;  // no inner point to repeat
  } else {
    d[0] = d[1];
    d[n - 1] = d[n - 2];
  }
  // For 5, 3, 1, 4 the slopes are -2, -2, 0.5, 0.5, and the shift gives 0, 0, 2.5, 2.5. Slopes
  // that are already non-negative are not moved.
  const double lowest = std::min(0.0, *std::min_element(d.begin(), d.end()));
  for (size_t i = 0; i < n; ++i) y[i] = d[i] - lowest;
}

double SumPairAreas(VXPeakTable& table, double delta, double tolerance) {
  table.SortPeakTable(0);
  double sum = 0.0;
  const int32_t count = table.GetNumPeaks();
  for (int32_t i = 0; i < count; ++i) {
    const VXPeakTableElement* p = table.GetPeak(i);
    const double target = p->centroidX + delta;
    const VXPeakTableElement* q =
        table.GetPeakInRange(target - tolerance, target + tolerance, VX_FILTER_ALL, nullptr, 0);
    // Each peak looks for its own partner, so one peak can contribute to several pairs.
    if (q) sum += p->area + q->area;
  }
  return sum;
}

std::vector<double> DadAxis(unsigned long start, unsigned long step) {
  std::vector<double> x(kDadPoints);
  for (size_t i = 0; i < kDadPoints; ++i)
    x[i] = (static_cast<double>(start) + static_cast<double>(i) * static_cast<double>(step)) * 0.001;
  return x;
}

std::string CalibrationSideFile(const std::string& dataPath, unsigned storageType, long currentIndex) {
  const std::string name = FileNamePart(dataPath);
  if (name.empty() || name.front() == '.') return std::string();
  std::string path = CalibrationFilePath(dataPath);
  // Inserting before the last four characters relies on the ".cal" ending: index 0 turns run.cal
  // into run-1.cal.
  if (storageType == 8) path.insert(path.size() - 4, StringPrintf("-%ld", currentIndex + 1));
  return path;
}

size_t StitchSegment(std::span<const double> x, std::span<const double> y, double low, double high,
                     std::vector<double>& stitchedX, std::vector<double>& stitchedY) {
  const size_t before = stitchedX.size();
  const size_t n = std::min(x.size(), y.size());
  for (size_t j = 0; j < n; ++j) {
    if (x[j] <= low) continue;
    // Stopping here requires x in ascending order.
    if (x[j] >= high) break;
    stitchedX.push_back(x[j]);
    stitchedY.push_back(y[j]);
  }
  return stitchedX.size() - before;
}

}  // namespace dockernels
