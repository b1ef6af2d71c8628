// Numeric helpers shared by the peak kernels, the traces and the views: Gaussian window means, smoothing,
// statistics, line fits, baseline and noise, binning, index searches, integration and centroiding.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>

class VXKorvaneUtils {
 public:
  static constexpr int kGaussRows = 201;  // prebuilt rows 0..200, odd widths 1..401 of which 1..201 are used
  static constexpr int kMaxFilterWidth = 2001;

  // The prebuilt table is immutable and built once per process; the window of other widths is cached per
  // thread, so window means and smoothing may run on several threads at once.
  static void BuildGaussTable();
  static void DeleteGaussTable();  // drops the calling thread's cached window
  // Row i holds 2i + 1 weights exp(-(j/i)^2), j = -i..i; RowSum its sum.
  static const double* GaussRow(int i);
  static double GaussRowSum(int i);

  static double NormGaussMean(const double* y, int n);
  static double NormGaussMean(const uint32_t* y, int n);
  static double Mean(const double* y, int n);
  static double Mean(const uint32_t* y, int n);

  static BOOL SmoothData(double* in, double* out, uint32_t n, int protectZeros, int kind, int width);
  static BOOL ResolutionSmoothData(double* x, double* y, int32_t n, double resolution, double cutOff);
  static BOOL StandardDev(const double* v, uint32_t n, double& mean, double& variance, double& deviation);
  static BOOL RMSNoise(const double* v, uint32_t n, double& mean, double& rms);
  static void LinearFit(double* x, double* y, uint32_t n, double* slope, double* intercept, double* interceptError,
                        double* slopeError);
  static void QuadraticFit(double* x, double* y, uint32_t n, double* a0, double* a1, double* a2);
  static BOOL FitLine(double x1, double y1, double x2, double y2, double& slope, double& intercept);
  static BOOL ComputeBaseline(const double* x, const double* y, uint32_t n, double x1, double x2, int32_t k,
                              double& baseline, double& noise);
  static BOOL BinData(const double* x, const double* y, double* binX, double* binY, uint32_t n, double width);
  static double GetSpecLinearFactor(double* x, uint32_t n, double binSize);
  static BOOL dCompare(double a, double b, int32_t places);

  static int32_t FindNearestIndex(const double* x, uint32_t n, double value);
  static int32_t FindNearestIndex(const float* x, uint32_t n, double value);
  // guess >= n means no guess.
  static int32_t HuntIndex(const double* x, uint32_t n, uint32_t guess, double value);
  static int32_t HuntIndex(const float* x, uint32_t n, uint32_t guess, double value);
  // HuntIndex without a guess, then the nearer of the bracketing pair, clamped to 0..n-1 (-1 when n is 0).
  static int32_t HuntNearestIndex(const double* x, uint32_t n, double value);

  static double IntegrateSummedRegion(const double* x, const double* y, int32_t start, int32_t end, int method);
  static double IntegrateSummedRegion(const float* x, const uint32_t* y, int32_t start, int32_t end, int method);
  static double IntegrateTrapezoidRegion(const double* x, const double* y, uint32_t start, uint32_t end, double a,
                                         double b);
  static double IntegrateTrapezoidRegion(const float* x, const uint32_t* y, uint32_t start, uint32_t end, double a,
                                         double b);
  static BOOL CentroidRegion(const double* x, const double* y, uint32_t n, double percent, uint32_t left,
                             uint32_t right, uint32_t apex, double& leftX, double& leftY, double& rightX,
                             double& rightY, double& centroid);
  static BOOL CentroidRegion(const float* x, const uint32_t* y, uint32_t n, double percent, uint32_t left,
                             uint32_t right, uint32_t apex, double& leftX, double& leftY, double& rightX,
                             double& rightY, double& centroid);

  // Frees the array and allocates n doubles when n > 0; TRUE when an array is allocated afterwards.
  static bool ReAllocArray(double*& array, int32_t n);
};
