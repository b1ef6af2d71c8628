/*
 * Keeps an affine map and its inverse as a pair, so that mapping a point either way needs no
 * solving. The coefficients come from an array of nine doubles or from a least-squares fit; both
 * paths load m_forward and then derive m_inverse through Invert3x3. If that inversion fails, both
 * matrices go back to the identity. One lock covers the pair, and the fit measures its errors
 * through ForwardTransform while holding it.
 */
#include "NQSpl/CNQ2DTransform.h"

#include "NQSpl/SplNumeric.h"
#include "platform/com/CVariantArray.h"

#include <cmath>
#include <new>

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

void SetIdentity(Matrix3& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// Masks off the array and by-reference flags, so it tests the element type alone and does not show
// that the value is an array.
bool IsR8(const CVariantArray& a) { return (a.GetVarType() & VT_TYPEMASK) == VT_R8; }

}  // namespace

namespace nqspl {

HRESULT Invert3x3(const Matrix3& in, Matrix3& out) {
  try {
    // LUDecompose overwrites lu, so original keeps the input for the singularity test. Indices
    // here count from 1, hence the -1 on in and result.
    spl::IndexMatrix<double> original(1, 3, 1, 3), lu(1, 3, 1, 3);
    spl::IndexVector<long> pivot(1, 3);
    spl::IndexVector<double> column(1, 3);
    for (long r = 1; r <= 3; ++r)
      for (long c = 1; c <= 3; ++c) original(r, c) = lu(r, c) = in[r - 1][c - 1];
    HRESULT hr = LUDecompose(lu, 3, pivot, nullptr);
    if (FAILED(hr)) return hr;
    if (IsNumericallySingular(original, lu, 3, pivot)) return E_FAIL;
    Matrix3 result{};
    // Solving against column j of the identity gives column j of the inverse, left in place of the
    // right-hand side.
    for (long j = 1; j <= 3; ++j) {
      for (long i = 1; i <= 3; ++i) column[i] = i == j ? 1.0 : 0.0;
      LUBackSubstitute(lu, 3, pivot, column);
      for (long i = 1; i <= 3; ++i) result[i - 1][j - 1] = column[i];
    }
    out = result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace nqspl

const korvane::com::DispatchTable& CNQ2DTransform::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQ2DTransform>;
  // Built once, on first use. The numbers are the dispatch ids late-bound callers rely on, so they
  // must stay fixed.
  static const korvane::com::DispatchTable table{
      D::Method("Reset", 1, &INQ2DTransform::Reset),
      D::Method("SetTransformCoeffs", 2, &INQ2DTransform::SetTransformCoeffs),
      D::Method("GetTransformCoeffs", 3, &INQ2DTransform::GetTransformCoeffs).Retval(),
      D::Method("ForwardTransform", 4, &INQ2DTransform::ForwardTransform),
      D::Method("ReverseTransform", 5, &INQ2DTransform::ReverseTransform),
      D::Method("FitTransform", 6, &INQ2DTransform::FitTransform).Retval(),
  };
  return table;
}

CNQ2DTransform::CNQ2DTransform() {
  SetIdentity(m_forward);
  SetIdentity(m_inverse);
}

HRESULT CNQ2DTransform::Reset() {
  std::lock_guard lock(m_csTransform);
  SetIdentity(m_forward);
  SetIdentity(m_inverse);
  return S_OK;
}

HRESULT CNQ2DTransform::UpdateInverse() { return nqspl::Invert3x3(m_forward, m_inverse); }

HRESULT CNQ2DTransform::SetTransformCoeffs(VARIANT* pCoeffs) {
  std::lock_guard lock(m_csTransform);
  if (!pCoeffs) return E_POINTER;
  CVariantArray coeffs(pCoeffs);
  unsigned dims = 0;
  if (!IsR8(coeffs) || FAILED(coeffs.GetDim(&dims)) || dims != 1) return E_INVALIDARG;
  LONG count = 0;
  HRESULT hr = coeffs.GetCount(1, &count);
  if (FAILED(hr)) return hr;
  if (count != 9) return E_INVALIDARG;
  if (FAILED(coeffs.CheckElementType())) return E_INVALIDARG;
  void* data = nullptr;
  if (FAILED(hr = coeffs.AccessData(&data))) return hr;
  const double* values = static_cast<const double*>(data);
  // Row by row: values[5] lands in m_forward[1][2], the y offset.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m_forward[r][c] = values[r * 3 + c];
  // The identity in both matrices keeps them a matching pair; the transform held before the call
  // is not restored.
  if (FAILED(hr = UpdateInverse())) {
    Reset();  // the coefficients just loaded are discarded
    return hr;
  }
  return S_OK;
}

HRESULT CNQ2DTransform::GetTransformCoeffs(VARIANT* pCoeffs) {
  if (!pCoeffs) return E_POINTER;
  VariantClear(pCoeffs);
  CVariantArray coeffs(pCoeffs);
  HRESULT hr = coeffs.CreateVector(VT_R8, 0, 9);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  if (FAILED(hr = coeffs.AccessData(&data))) return hr;
  double* values = static_cast<double*>(data);
  // Taken once the array is ready and held for the copy, so all nine values belong to one
  // transform.
  std::lock_guard lock(m_csTransform);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) values[r * 3 + c] = m_forward[r][c];
  return S_OK;
}

HRESULT CNQ2DTransform::ForwardTransform(double x, double y, double* transformedX, double* transformedY) {
  if (!transformedX || !transformedY) return E_POINTER;
  std::lock_guard lock(m_csTransform);
  *transformedX = x * m_forward[0][0] + y * m_forward[0][1] + m_forward[0][2];
  *transformedY = x * m_forward[1][0] + y * m_forward[1][1] + m_forward[1][2];
  return S_OK;
}

// With a forward shift of (5, -2) the point (10, 10) maps to (15, 8), and the inverse offsets (-5,
// 2) bring it back.
HRESULT CNQ2DTransform::ReverseTransform(double x, double y, double* reversedX, double* reversedY) {
  if (!reversedX || !reversedY) return E_POINTER;
  std::lock_guard lock(m_csTransform);
  *reversedX = x * m_inverse[0][0] + y * m_inverse[0][1] + m_inverse[0][2];
  *reversedY = x * m_inverse[1][0] + y * m_inverse[1][1] + m_inverse[1][2];
  return S_OK;
}

HRESULT CNQ2DTransform::FitTransform(VARIANT* pPreTransX, VARIANT* pPreTransY, VARIANT* pPostTransX,
                                     VARIANT* pPostTransY, VARIANT* pErrors, double* rmsError) {
  if (!pPreTransX || !pPreTransY || !pPostTransX || !pPostTransY || !pErrors || !rmsError) return E_POINTER;
  // Cleared before the inputs are read, so pErrors must not be one of the four input variants.
  VariantClear(pErrors);
  CVariantArray inputs[4] = {CVariantArray(pPreTransX), CVariantArray(pPreTransY), CVariantArray(pPostTransX),
                             CVariantArray(pPostTransY)};
  for (const auto& input : inputs)
    if (!IsR8(input)) return E_INVALIDARG;
  LONG n = 0;
  HRESULT hr = inputs[0].GetCount(1, &n);
  if (FAILED(hr)) return hr;
  // Each output coordinate has three fitted coefficients and the rms divides by n - 3, so 4 points
  // are the least accepted; the divisor is then 1.
  if (n < 4) return E_INVALIDARG;
  for (int k = 1; k < 4; ++k) {
    LONG count = 0;
    if (FAILED(hr = inputs[k].GetCount(1, &count))) return hr;
    if (count != n) return E_INVALIDARG;
  }
  // The type word must tell the truth before the storage is read as doubles.
  for (const auto& input : inputs)
    if (FAILED(input.CheckElementType())) return E_INVALIDARG;
  CVariantArray errors(pErrors);
  if (FAILED(hr = errors.CreateVector(VT_R8, 0, static_cast<ULONG>(n)))) return hr;
  void* data[5] = {};
  for (int k = 0; k < 4; ++k)
    if (FAILED(hr = inputs[k].AccessData(&data[k]))) return hr;
  if (FAILED(hr = errors.AccessData(&data[4]))) return hr;
  return FitTransformCore(static_cast<const double*>(data[0]), static_cast<const double*>(data[1]),
                          static_cast<const double*>(data[2]), static_cast<const double*>(data[3]),
                          static_cast<double*>(data[4]), n, rmsError);
}

HRESULT CNQ2DTransform::FitTransformCore(const double* preX, const double* preY, const double* postX,
                                         const double* postY, double* errors, long n, double* rmsError) {
  // Normal equations N S = R of the design rows (preX, preY, 1) against the targets (postX, postY, 1),
  // summed over the points in their order.
  Matrix3 normal{}, rhs{};
  // The constant 1 in both a and b makes the third column of rhs equal that of normal. The third
  // column of S is therefore (0, 0, 1) apart from rounding, the bottom row of an affine matrix.
  for (long i = 0; i < n; ++i) {
    const double a[3] = {preX[i], preY[i], 1.0};
    const double b[3] = {postX[i], postY[i], 1.0};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        normal[r][c] += a[r] * a[c];
        rhs[r][c] += a[r] * b[c];
      }
  }
  Matrix3 normalInverse{};
  HRESULT hr = nqspl::Invert3x3(normal, normalInverse);
  if (FAILED(hr)) return hr;  // all-zero or collinear points: the transform stays as it was
  Matrix3 s{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) s[r][c] += normalInverse[r][k] * rhs[k][c];

  std::lock_guard lock(m_csTransform);
  // Transposed: column c of S holds the coefficients for target c, and ForwardTransform reads them
  // from row c.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m_forward[r][c] = s[c][r];
  // The points can pass the first inversion and still give a matrix without an inverse, for
  // example when all targets coincide. Unlike the failure above, this one resets the transform.
  if (FAILED(hr = UpdateInverse())) {
    Reset();
    return hr;
  }
  // Still under the lock, so the errors belong to the fit just stored. Each is a distance: offsets
  // of 3 and 4 give 5.
  double sum = 0.0;
  for (long i = 0; i < n; ++i) {
    double tx = 0, ty = 0;
    ForwardTransform(preX[i], preY[i], &tx, &ty);
    const double d2 = (postX[i] - tx) * (postX[i] - tx) + (postY[i] - ty) * (postY[i] - ty);
    sum += d2;
    errors[i] = std::sqrt(d2);
  }
  *rmsError = std::sqrt(sum / static_cast<double>(n - 3));
  return S_OK;
}
