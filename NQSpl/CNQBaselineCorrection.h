// NQBaselineCorrection: removes a slowly varying baseline in place. The baseline is a long running median of the
// signal at half rate, brought back to full rate. Works on a SAFEARRAY or on a raw-data object. Stateless.
#pragma once

#include "NQSpl/INQSplAnalysis.h"
#include "platform/com/Dispatch.h"

#include <cstdint>

class CNQBaselineCorrection : public korvane::com::DispatchObject<CNQBaselineCorrection, INQBaselineCorrection> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT CorrectBaselineSA(INQParameterSet* pParams, VARIANT* pY) override;
  HRESULT CorrectBaseline(INQParameterSet* pParams, INQRawData* pY) override;
  HRESULT Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) override;
};

namespace nqspl {

// The median-baseline worker: E_POINTER for null data, E_INVALIDARG for a width of 0 or less, E_OUTOFMEMORY;
// widths below 5 act as 5 and fewer than width points are left alone. The median mask is 25 * width, at most
// 2000, on the half-rate signal. Data are changed only on success. The 16-bit subtraction saturates.
class CMedianBaselineWorker {
 public:
  virtual ~CMedianBaselineWorker() = default;
  HRESULT CorrectDouble(double* x, long n, long width);
  HRESULT CorrectFloat(float* x, long n, long width);
  HRESULT CorrectShort(int16_t* x, long n, long width);
};

// The median mask used for a peak width (after raising it to 5).
long MedianBaselineMask(long width);

}  // namespace nqspl
