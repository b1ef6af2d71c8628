// Non-linear least squares: Levenberg-Marquardt steps whose normal equations are solved through a singular
// value decomposition, two Gaussian models, a common-width multi-Gaussian fit and the centroid refinement of a
// peak table. The minimiser's state between its calls is kept per thread, so fits may run on several threads.
#pragma once

#include "peakutil/VXNonLinFitParam.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <vector>

class VXPeakTable;

// A model: value at x and its na partial derivatives for the parameters a.
using VXModelFunction = void (*)(double x, double* a, double* y, double* dyda, int na);

class VXNonLinFit {
 public:
  virtual ~VXNonLinFit() = default;

  // a (m x n) is replaced by U, w receives the n singular values (non-negative, unsorted), v the right singular
  // vectors (n x n). FALSE when the decomposition does not converge.
  static BOOL Svdcmp(double** a, int m, int n, double* w, double** v);
  // x = V diag(1/w) U^T b; a singular value of exactly 0 contributes nothing.
  static void SvdBackSub(double** u, double* w, double** v, int m, int n, double* b, double* x);
  static void SVDVariance(double** v, int ma, double* w, double** cvm);
  static double dpythag(double a, double b);

  static void MrqCoeff(const double* x, const double* y, const double* sig, int ndata, double* a, const int* ia, int ma,
                       double** alpha, double* beta, double* chisq, VXModelFunction model);
  // One step: lambda < 0 starts a minimisation, lambda == 0 finishes it with the covariance in covar.
  static BOOL SvdMrqMin(const double* x, const double* y, const double* sig, int ndata, double* a, const int* ia,
                        int ma, double** covar, double** v, double* w, double* chisq, VXModelFunction model,
                        double* lambda);

  static void fgauss(double x, double* a, double* y, double* dyda, int na);
  // Amplitude and centre of each of K peaks, then the common width, baseline offset and slope: 2K + 3
  // parameters. Any other count gives 0 with zero derivatives.
  static bool IsCommonSigmaCount(int na);
  static void GaussFitCommonSigBaseSlope(double x, double* a, double* y, double* dyda, int na);

  // Fits the common-width model; a parameter count other than 2K + 3 is refused (0 iterations, nothing fitted).
  static uint32_t DeconvoluteSimilarGaussPeaks(const double* x, const double* y, uint32_t n,
                                               std::vector<VXNonLinFitParam>& params, double tolerance,
                                               uint32_t maxIterations);
  // Refines the centroid of every peak. n is the trace length: peaks whose bounds lie outside it are skipped.
  static void GaussFitPeakList(VXPeakTable* table, const double* x, const double* y, int n);
};
