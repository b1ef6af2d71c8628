// Discrete-wavelet tools of the peak library: Daubechies steps, noise estimators, baseline removal and
// wavelet-shrinkage filters. No state: every call allocates its own working memory.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <vector>

class VXWaveletAnalysis {
 public:
  virtual ~VXWaveletAnalysis() = default;

  // One level with the 2, 4, 6, 12 or 20 Daubechies coefficients; direction >= 0 forward, < 0 inverse. FALSE,
  // the data unchanged, for any other count.
  static BOOL DaubTransform(int coefficients, double* data, uint32_t n, int direction, int shift);
  static BOOL DaubTransform(int coefficients, float* data, uint32_t n, int direction, int shift);
  static void UserTransform(const double* c, unsigned count, double* data, uint32_t n, int direction, int shift);
  static void UserTransform(const double* c, unsigned count, float* data, uint32_t n, int direction, int shift);
  // The coefficient table for one of those counts, or null.
  static const double* Coefficients(int count);

  static double CalcNoiseLevel(const double* data, uint32_t n);
  static double CalcWhiteNoiseLevel(const double* data, uint32_t n);
  static double CalcWhiteNoiseLevel(const float* data, uint32_t n);
  static int32_t CalcWhiteNoiseLevels(const double* data, uint32_t n, std::vector<double>& levels);
  static void SmoothBaseline(double* data, uint32_t n, double width);
  static void SubtractNoise(double* data, uint32_t n, double factor);
  static BOOL NotchFilter(double* data, uint32_t n, uint32_t low, uint32_t high);
  static void SubtractColoredNoise(double* data, uint32_t n, double factor);

  // The smallest power of two not below n.
  static uint32_t ExtendedLength(uint32_t n);
};
