// NQAutoCalibrate: internal recalibration of a peak list against reference masses. Matches peaks to the
// references, fits a calibration (or a polynomial mass correction) to the pairs, drops the worst pair until every
// one lies within the outlier tolerance, and returns a new calibration and a new, recalibrated peak list. The
// source list and calibration are never changed. Stateless.
#pragma once

#include "NQSpl/INQSplAnalysis.h"
#include "platform/com/Dispatch.h"

#include <vector>

class CNQAutoCalibrate : public korvane::com::DispatchObject<CNQAutoCalibrate, INQAutoCalibrate> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT AutoCalibrate(INQParameterSet* pParams, INQCalibration* pSrcCal, INQPeakList* pSrcPeakList,
                        INQCalibration** pResultCal, INQPeakList** pResultPeakList) override;
  HRESULT ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) override;
  HRESULT AutoCalibrateGeneric(INQParameterSet* pParams, INQPeakList* pSrcPeakList,
                               INQPeakList** pResultPeakList) override;
};

namespace nqspl {

// Weighted fit y ~ c0 + c1 x + c2 x^2 with 3 terms for four or more points, 2 for three, 1 for fewer; each point's
// standard deviation is 1 / sqrt(weight). Whenever a singular value below 1e-5 of the largest is zeroed, one term
// is dropped and the fit repeated (none left: E_FAIL). E_INVALIDARG for lists of different or zero length.
HRESULT FitWeightedPolynomial(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& weights, std::vector<double>* coeffs);

// sum_k c_k x^k in double, from x widened, stored back as float.
void EvaluatePolynomial(const std::vector<double>& coeffs, float* value);

}  // namespace nqspl
