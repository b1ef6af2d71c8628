// NQ2DTransform: one planar affine transform held as a 3x3 homogeneous matrix with its inverse; maps points both
// ways, loads and returns the coefficients and fits them to point pairs by least squares.
#pragma once

#include "NQSpl/INQSplAnalysis.h"
#include "platform/com/Dispatch.h"

#include <array>
#include <mutex>

class CNQ2DTransform : public korvane::com::DispatchObject<CNQ2DTransform, INQ2DTransform> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  CNQ2DTransform();

  HRESULT Reset() override;
  HRESULT SetTransformCoeffs(VARIANT* pCoeffs) override;
  HRESULT GetTransformCoeffs(VARIANT* pCoeffs) override;
  HRESULT ForwardTransform(double x, double y, double* transformedX, double* transformedY) override;
  HRESULT ReverseTransform(double x, double y, double* reversedX, double* reversedY) override;
  HRESULT FitTransform(VARIANT* pPreTransX, VARIANT* pPreTransY, VARIANT* pPostTransX, VARIANT* pPostTransY,
                       VARIANT* pErrors, double* rmsError) override;

 private:
  using Matrix3 = std::array<std::array<double, 3>, 3>;  // m[r-1][c-1] is element (r, c)

  // Recomputes the inverse of the forward matrix; on failure the inverse is unchanged. Called with the lock held.
  HRESULT UpdateInverse();
  HRESULT FitTransformCore(const double* preX, const double* preY, const double* postX, const double* postY,
                           double* errors, long n, double* rmsError);

  // Guards both matrices; re-entrant because Reset and ForwardTransform run while it is held.
  std::recursive_mutex m_csTransform;
  Matrix3 m_forward{};
  Matrix3 m_inverse{};
};

namespace nqspl {

// Inverts a 3x3 matrix by LU decomposition with scaled partial pivoting. E_FAIL, out unchanged, when a row is
// entirely zero or a pivot times its row scale falls below 1e-12 (singular to working precision).
HRESULT Invert3x3(const std::array<std::array<double, 3>, 3>& in, std::array<std::array<double, 3>, 3>& out);

}  // namespace nqspl
