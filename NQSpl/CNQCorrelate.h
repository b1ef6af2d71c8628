// NQCorrelate: auto- and cross-correlation of sampled signals, and a sparse cross-correlation of two point lists
// whose x differences are binned into lags. Stateless.
#pragma once

#include "NQSpl/INQSplAnalysis.h"
#include "platform/com/Dispatch.h"

#include <cstdint>

class CNQCorrelate : public korvane::com::DispatchObject<CNQCorrelate, INQCorrelate> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT AutoCorrelate(VARIANT* source, LONG numLags, LONG normalization, VARIANT* result) override;
  HRESULT CrossCorrelate(VARIANT* sourceA, VARIANT* sourceB, LONG minLag, LONG maxLag, VARIANT* result) override;
  HRESULT SparseCrossCorrelate(VARIANT* x1, VARIANT* y1, VARIANT* x2, VARIANT* y2, double xBinSize, LONG minLag,
                               LONG maxLag, VARIANT* result) override;
};

namespace nqspl {

// acc[0 .. lags-1] += y1[i] * y2[j] for every pair whose bin distance d = (x1[i] - x2[j]) / binSize (in double)
// lies in [minLag, minLag + lags - 1]; the element is (d - minLag) truncated toward zero. Sums in T.
template <class T>
void SparseCrossCorrelate(const T* x1, const T* y1, long n1, const T* x2, const T* y2, long n2, double binSize,
                          int64_t minLag, int64_t lags, T* acc);

}  // namespace nqspl
