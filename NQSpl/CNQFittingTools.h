// NQFittingTools: weighted polynomial fits y(x) and z(x, y) and an unweighted fit of an observed vector by the
// columns of a response matrix, all by singular value decomposition, each with the covariance of its
// coefficients. Stateless.
#pragma once

#include "NQSpl/INQSplAnalysis.h"
#include "platform/com/Dispatch.h"
#include "platform/spl/IndexRange.h"

class CNQFittingTools : public korvane::com::DispatchObject<CNQFittingTools, INQFittingTools> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT FitPolynomial(LONG order, VARIANT* vX, VARIANT* vY, VARIANT* vWeights, VARIANT* vCoeffs, VARIANT* vCovars,
                        double* chiSq) override;
  HRESULT FitXYPolynomial(LONG order, VARIANT* vX, VARIANT* vY, VARIANT* vZ, VARIANT* vWeights, VARIANT* vCoeffs,
                          VARIANT* vCovars, double* chiSq) override;
  HRESULT MatrixFit(VARIANT* StandardResponseMatrix, VARIANT* ObservedValuesVector, VARIANT* FitResults,
                    VARIANT* FitCovars) override;
};

namespace nqspl {

// The fits over plain arrays of n points (index 0 first); coeffs receives ncoef values, cov(1..ncoef, 1..ncoef)
// the covariance. E_FAIL when ncoef > n or the decomposition does not converge, E_OUTOFMEMORY.
template <class T>
HRESULT PolynomialFitCore(long ncoef, const T* x, const T* y, const T* sig, long n, T* coeffs, spl::IndexMatrix<T>& cov,
                          T* chiSq);
// Terms 1; x, y; x^2, xy, y^2; ... up to total degree order.
template <class T>
HRESULT XYPolynomialFitCore(long order, const T* x, const T* y, const T* z, const T* sig, long n, T* coeffs,
                            spl::IndexMatrix<T>& cov, T* chiSq);

}  // namespace nqspl
