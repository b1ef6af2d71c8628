// NQSplineFit: resamples a curve at new abscissae, by a natural cubic spline or by straight lines. Stateless.
#pragma once

#include "NQSpl/INQSpl.h"
#include "platform/com/Dispatch.h"

class CNQSplineFit : public korvane::com::DispatchObject<CNQSplineFit, INQSplineFit> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT Interpolate(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY) override;
  HRESULT LinearInterpolate(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY) override;

 private:
  HRESULT Resample(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY, bool cubic);
};

namespace nqspl {

// The kernels, over plain arrays. The search for each new abscissa t moves forward only, from interval 1:
// values at t beyond x[n-1] (and all after them) stay 0; t below the current interval is extrapolated with it.
// With fewer than two samples nothing is written. x must be strictly increasing.
template <class T>
void SplineInterpolate(const T* x, const T* y, long n, const T* t, T* out, long m);
template <class T>
void LinearInterpolate(const T* x, const T* y, long n, const T* t, T* out, long m);

}  // namespace nqspl
