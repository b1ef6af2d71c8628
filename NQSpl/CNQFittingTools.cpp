/*
 * Fits polynomials in one or two variables, and general linear models, by singular value
 * decomposition, and returns coefficients with their covariance matrix. Both polynomial methods
 * pack their arguments into a PolyRequest; PolynomialFit checks and opens the arrays,
 * RunPolynomialFit checks the standard deviations and picks a core, and the core solves and
 * reports chi-square. MatrixFit has a path of its own and reads its inputs element by element as
 * doubles. Caller data are addressed from 0, while the work matrices and vectors are indexed from
 * 1, so offsets of one recur throughout.
 */
#include "NQSpl/CNQFittingTools.h"

#include "NQSpl/SplNumeric.h"
#include "platform/com/CVariantArray.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace nqspl {

namespace {

// The tolerance handed to the solvers as their last argument. For float it is 1e-5f widened to
// double and xy has no effect; for double the two-variable fit uses the larger value.
template <class T>
constexpr double FitTolerance(bool xy) {
  if constexpr (std::is_same_v<T, float>)
    return static_cast<double>(1e-5f);
  else
    return xy ? 1e-12 : 1e-13;
}

template <class T>
HRESULT Covariance(const spl::IndexMatrix<T>& v, long ncoef, const spl::IndexVector<T>& w, spl::IndexMatrix<T>& cov) {
  return SVDCovariance(v, ncoef, w, cov);
}

}  // namespace

// Fits ncoef coefficients to n points and writes them to coeffs[0] onward. cov must already be
// allocated with both index ranges 1 to ncoef, as RunPolynomialFit does.
template <class T>
HRESULT PolynomialFitCore(long ncoef, const T* x, const T* y, const T* sig, long n, T* coeffs, spl::IndexMatrix<T>& cov,
                          T* chiSq) {
  // More coefficients than points would leave the fit undetermined, so it fails before anything is
  // allocated.
  if (ncoef > n) return E_FAIL;
  VectorHandle<T> a, w;
  MatrixHandle<T> u, v;
  if (FAILED(AllocVector(a, 1, ncoef)) || FAILED(AllocVector(w, 1, ncoef)) || FAILED(AllocMatrix(u, 1, n, 1, ncoef)) ||
      FAILED(AllocMatrix(v, 1, ncoef, 1, ncoef)))
    return E_OUTOFMEMORY;
  // The points are read where they lie; the index-range entry point would need copies of them.
  HRESULT hr = ToHResult(spl::SvdFitPolynomial(x, y, sig, n, *a, ncoef, *u, *v, *w, *chiSq, FitTolerance<T>(false)));
  if (FAILED(hr)) return hr;
  std::copy(a->data(), a->data() + ncoef, coeffs);
  // The coefficients are already written at this point, so a failed covariance fails the fit even
  // though coeffs has changed.
  return Covariance(*v, ncoef, *w, cov);
}

// Builds the scaled design matrix itself, solves it, then sums chi-square in a second pass over
// the points. Order 2 has 3 * 4 / 2 = 6 terms in the sequence 1, x, y, x^2, xy, y^2, which is also
// the sequence of coeffs.
template <class T>
HRESULT XYPolynomialFitCore(long order, const T* x, const T* y, const T* z, const T* sig, long n, T* coeffs,
                            spl::IndexMatrix<T>& cov, T* chiSq) {
  const long ncoef = (order + 1) * (order + 2) / 2;
  if (ncoef > n) return E_FAIL;
  VectorHandle<T> b, a, w;
  VectorHandle<double> terms;
  MatrixHandle<T> u, v;
  if (FAILED(AllocVector(b, 1, n)) || FAILED(AllocVector(a, 1, ncoef)) || FAILED(AllocVector(w, 1, ncoef)) ||
      FAILED(AllocVector(terms, 1, ncoef)) || FAILED(AllocMatrix(u, 1, n, 1, ncoef)) ||
      FAILED(AllocMatrix(v, 1, ncoef, 1, ncoef)))
    return E_OUTOFMEMORY;
  // Fills terms for point i by rising total degree d and, within a degree, by rising power of y.
  // The powers are computed in double even for float data. std::pow gives 1 for 0 to the power 0,
  // so the constant term also holds at the origin.
  auto fillTerms = [&](long i) {
    long t = 1;
    for (long d = 0; d <= order; ++d)
      for (long k = 0; k <= d; ++k)
        (*terms)[t++] = std::pow(static_cast<double>(x[i]), static_cast<double>(d - k)) *
                        std::pow(static_cast<double>(y[i]), static_cast<double>(k));
  };
  for (long i = 0; i < n; ++i) {
    fillTerms(i);
    // sig acts as a standard deviation: the row and the right-hand side are both divided by it, so
    // a residual at sig 2 adds a quarter of what it adds at sig 1. The caller must have excluded
    // zero.
    const double inv = 1.0 / static_cast<double>(sig[i]);
    T* row = u->row(i + 1);
    for (long j = 0; j < ncoef; ++j) row[j] = static_cast<T>((*terms)[j + 1] * inv);
    (*b)[i + 1] = static_cast<T>(static_cast<double>(z[i]) * inv);
  }
  HRESULT hr = ToHResult(spl::SvdSolve(*u, n, ncoef, *w, *v, *b, *a, FitTolerance<T>(true)));
  if (FAILED(hr)) return hr;
  // terms holds one point at a time, so it is filled again here. The sum uses the coefficients as
  // stored in T, so chi-square includes their rounding.
  double chi = 0.0;
  for (long i = 0; i < n; ++i) {
    fillTerms(i);
    double fit = 0.0;
    for (long j = 1; j <= ncoef; ++j) fit += static_cast<double>((*a)[j]) * (*terms)[j];
    const double r = (static_cast<double>(z[i]) - fit) / static_cast<double>(sig[i]);
    chi += r * r;
  }
  *chiSq = static_cast<T>(chi);
  std::copy(a->data(), a->data() + ncoef, coeffs);
  return Covariance(*v, ncoef, *w, cov);
}

// The cores are defined in this file, so a further element type would need its own instantiation
// here.
template HRESULT PolynomialFitCore<double>(long, const double*, const double*, const double*, long, double*,
                                           spl::IndexMatrix<double>&, double*);
template HRESULT PolynomialFitCore<float>(long, const float*, const float*, const float*, long, float*,
                                          spl::IndexMatrix<float>&, float*);
template HRESULT XYPolynomialFitCore<double>(long, const double*, const double*, const double*, const double*, long,
                                             double*, spl::IndexMatrix<double>&, double*);
template HRESULT XYPolynomialFitCore<float>(long, const float*, const float*, const float*, const float*, long, float*,
                                            spl::IndexMatrix<float>&, float*);

}  // namespace nqspl

namespace {

using namespace nqspl;

// The polynomial fits share everything but their inputs and their worker. data holds x, y (and z) then the
// weights; names are the preparatory steps' names in the same order.
struct PolyRequest {
  // Highest power of x, or highest total degree in the two-variable form; a negative order is
  // refused.
  LONG order;
  std::vector<VARIANT*> inputs;  // data arrays, then the weights last
  std::vector<const char*> names;
  VARIANT* coeffs;
  VARIANT* covars;
  double* chiSq;
  // True when the inputs are x, y, z and the weights, so that data[2] is z; when false, data[2] is
  // the weights. It also decides the number of coefficients.
  bool xy;
};

// Runs the fit in the arrays' own element type T. The coefficients go straight into the caller's
// array, while the covariance is built in a work matrix and copied out only once the fit has
// succeeded.
template <class T>
HRESULT RunPolynomialFit(const PolyRequest& req, const std::vector<void*>& data, void* coeffData, long n, long ncoef,
                         CVariantArray& covars) {
  const T* sig = static_cast<const T*>(data.back());
  // The weights serve as divisors, so zero, infinity and NaN are refused; NaN passes the first
  // test and is caught by isfinite. Negative values are accepted, and in the two-variable core the
  // sign cancels in the squares.
  for (long i = 0; i < n; ++i)
    if (!(sig[i] != T(0)) || !std::isfinite(sig[i])) return E_INVALIDARG;
  MatrixHandle<T> cov;
  if (FAILED(AllocMatrix(cov, 1, ncoef, 1, ncoef))) return E_OUTOFMEMORY;
  T chi = 0;
  const T* x = static_cast<const T*>(data[0]);
  const T* y = static_cast<const T*>(data[1]);
  T* coeffs = static_cast<T*>(coeffData);
  const HRESULT hr =
      req.xy ? XYPolynomialFitCore<T>(req.order, x, y, static_cast<const T*>(data[2]), sig, n, coeffs, *cov, &chi)
             : PolynomialFitCore<T>(ncoef, x, y, sig, n, coeffs, *cov, &chi);
  if (FAILED(hr)) return hr;
  *req.chiSq = static_cast<double>(chi);
  void* out = nullptr;
  if (HRESULT hr2 = covars.AccessData(&out); FAILED(hr2)) return hr2;
  // Symmetric, so the storage order of the two dimensions does not matter.
  T* c = static_cast<T*>(out);
  for (long i = 1; i <= ncoef; ++i)
    for (long j = 1; j <= ncoef; ++j) c[(i - 1) * ncoef + (j - 1)] = (*cov)(i, j);
  return S_OK;
}

// Checks the request, prepares the arrays and dispatches on the element type. Both outputs are
// cleared before the input types are read, so an output must not share a VARIANT with an input.
HRESULT PolynomialFit(const PolyRequest& req) {
  for (VARIANT* v : req.inputs)
    if (!v) return E_POINTER;
  if (!req.coeffs || !req.covars || !req.chiSq) return E_POINTER;
  HRESULT hr = VariantClear(req.coeffs);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = VariantClear(req.covars))) return hr;

  const size_t dataCount = req.inputs.size() - 1;
  // full keeps the array and by-reference flags, so the data arrays must agree in these too, while
  // the weights need only the same element type.
  const VARTYPE full = req.inputs[0]->vt;
  const VARTYPE vt = full & VT_TYPEMASK;
  for (size_t k = 1; k < dataCount; ++k)
    if (req.inputs[k]->vt != full) return E_INVALIDARG;
  if ((vt != VT_R8 && vt != VT_R4) || req.order < 0 || (req.inputs.back()->vt & VT_TYPEMASK) != vt) return E_INVALIDARG;

  // The data pointers used by the fit come from these objects, so they are kept until the function
  // returns.
  std::vector<std::unique_ptr<CVariantArray>> arrays;
  LONG lb = 0, ub = 0;
  for (size_t k = 0; k < req.inputs.size(); ++k) {
    arrays.push_back(std::make_unique<CVariantArray>(req.inputs[k]));
    LONG lo = 0, hi = 0;
    // An input without an array has no bounds: refused as an argument of the wrong kind.
    if (FAILED(arrays[k]->GetLBound(1, &lo)) || FAILED(arrays[k]->GetUBound(1, &hi))) return E_INVALIDARG;
    // The first input sets the bounds for the rest. The bounds must agree and not just the
    // lengths: 0 to 9 together with 1 to 10 is refused.
    if (k == 0) {
      lb = lo;
      ub = hi;
    } else if (lo != lb || hi != ub) {
      return E_INVALIDARG;
    }
  }
  // long long keeps these sums from overflowing: for the largest LONG order, (order + 1) * (order
  // + 2) is about 2^62.
  const long long n = static_cast<long long>(ub) - lb + 1;
  const long long order = req.order;
  const long long ncoef = req.xy ? (order + 1) * (order + 2) / 2 : order + 1;
  if (ncoef > n) return E_FAIL;

  CVariantArray coeffs(req.coeffs), covars(req.covars);
  struct Step {
    const char* name;
    HRESULT hr;
  };
  // Each preparatory step is run and recorded before an error is returned, so the choice among
  // several failures is made in one place below.
  std::vector<Step> steps;
  steps.push_back({"coeffs", coeffs.CreateVector(vt, 0, static_cast<ULONG>(ncoef))});
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(ncoef), 0}, {static_cast<ULONG>(ncoef), 0}};
  steps.push_back({"covars", covars.Create(vt, 2, bounds)});
  void* coeffData = nullptr;
  steps.push_back({"AccessCoeffs", coeffs.AccessData(&coeffData)});
  std::vector<void*> data(req.inputs.size(), nullptr);
  for (size_t k = 0; k < req.inputs.size(); ++k) {
    HRESULT access = arrays[k]->CheckElementType();
    if (SUCCEEDED(access)) access = arrays[k]->AccessData(&data[k]);
    steps.push_back({req.names[k], access});
  }
  // The first failure by name is returned, not the first in time, so renaming a step can change
  // the error a caller sees. strcmp puts capitals first: AccessCoeffs, coeffs, covars, weights, x,
  // y, z. If x and weights both fail, the code for weights is returned.
  std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const Step& step : steps)
    if (FAILED(step.hr)) return step.hr;

  return vt == VT_R8
             ? RunPolynomialFit<double>(req, data, coeffData, static_cast<long>(n), static_cast<long>(ncoef), covars)
             : RunPolynomialFit<float>(req, data, coeffData, static_cast<long>(n), static_cast<long>(ncoef), covars);
}

// Reads element (i, j) of a numeric array, or element i of a vector, as a double. Plain numeric storage is read
// directly; other scalar types go through the OLE Automation conversion.
class NumericReader {
 public:
  // Only a reference is kept, so the array must outlive the reader. Open has to succeed before
  // Read is called.
  explicit NumericReader(CVariantArray& array) : array_(array) {}

  // Settles the element type and, for plain types, the data pointer. Variants, records and
  // interface pointers are refused; remaining types, such as dates or strings, pass here and are
  // converted one element at a time in Read.
  HRESULT Open() {
    vt_ = array_.GetVarType() & VT_TYPEMASK;
    switch (vt_) {
      case VT_VARIANT:
      case VT_RECORD:
      case VT_UNKNOWN:
      case VT_DISPATCH:
      case VT_EMPTY:
      case VT_NULL:
        return E_INVALIDARG;
      default:
        break;
    }
    if (IsPlain(vt_)) {
      if (FAILED(array_.CheckElementType())) return E_INVALIDARG;
      return array_.AccessData(&data_);
    }
    return S_OK;
  }

  // offset: the element's position in storage; indices: the same element by index, for the conversion path.
  HRESULT Read(size_t offset, LONG* indices, double* out) {
    // Plain types use offset and ignore indices; the conversion path does the opposite.
    switch (vt_) {
      case VT_R8:
        *out = static_cast<const double*>(data_)[offset];
        return S_OK;
      case VT_R4:
        *out = static_cast<const float*>(data_)[offset];
        return S_OK;
      case VT_I1:
        *out = static_cast<const signed char*>(data_)[offset];
        return S_OK;
      case VT_UI1:
        *out = static_cast<const unsigned char*>(data_)[offset];
        return S_OK;
      case VT_I2:
        *out = static_cast<const SHORT*>(data_)[offset];
        return S_OK;
      case VT_UI2:
        *out = static_cast<const USHORT*>(data_)[offset];
        return S_OK;
      case VT_I4:
      case VT_INT:
        *out = static_cast<const LONG*>(data_)[offset];
        return S_OK;
      case VT_UI4:
      case VT_UINT:
        *out = static_cast<const ULONG*>(data_)[offset];
        return S_OK;
      // Magnitudes above 2^53 may be rounded, since a double cannot hold every 64-bit integer.
      case VT_I8:
        *out = static_cast<double>(static_cast<const LONGLONG*>(data_)[offset]);
        return S_OK;
      case VT_UI8:
        *out = static_cast<double>(static_cast<const ULONGLONG*>(data_)[offset]);
        return S_OK;
      default:
        break;
    }
    // An element that cannot be converted, such as text that is not a number, returns its error,
    // which ends MatrixFit. A true VT_BOOL arrives as -1.
    korvane::com::Variant element, converted;
    HRESULT hr = array_.GetElementVariant(indices, &element);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = VariantChangeType(&converted, &element, 0, VT_R8))) return hr;
    *out = converted.dblVal;
    return S_OK;
  }

 private:
  // Must list the same types as the direct cases in Read. A type handled there but absent here
  // would be read through a null data_; one present only here would still go through the
  // conversion.
  static bool IsPlain(VARTYPE vt) {
    switch (vt) {
      case VT_R8:
      case VT_R4:
      case VT_I1:
      case VT_UI1:
      case VT_I2:
      case VT_UI2:
      case VT_I4:
      case VT_INT:
      case VT_UI4:
      case VT_UINT:
      case VT_I8:
      case VT_UI8:
        return true;
      default:
        return false;
    }
  }

  CVariantArray& array_;
  VARTYPE vt_ = VT_EMPTY;
  // Stays null for types that take the conversion path.
  void* data_ = nullptr;
};

}  // namespace

const korvane::com::DispatchTable& CNQFittingTools::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQFittingTools>;
  static const korvane::com::DispatchTable table{
      D::Method("FitPolynomial", 1, &INQFittingTools::FitPolynomial).Retval(),
      D::Method("FitXYPolynomial", 2, &INQFittingTools::FitXYPolynomial).Retval(),
      D::Method("MatrixFit", 3, &INQFittingTools::MatrixFit),
  };
  return table;
}

HRESULT CNQFittingTools::FitPolynomial(LONG order, VARIANT* vX, VARIANT* vY, VARIANT* vWeights, VARIANT* vCoeffs,
                                       VARIANT* vCovars, double* chiSq) {
  // The names match the inputs one for one, since PolynomialFit pairs them by index. The weights
  // must come last, because it treats the last input as the weights.
  return PolynomialFit({order, {vX, vY, vWeights}, {"x", "y", "weights"}, vCoeffs, vCovars, chiSq, false});
}

HRESULT CNQFittingTools::FitXYPolynomial(LONG order, VARIANT* vX, VARIANT* vY, VARIANT* vZ, VARIANT* vWeights,
                                         VARIANT* vCoeffs, VARIANT* vCovars, double* chiSq) {
  return PolynomialFit({order, {vX, vY, vZ, vWeights}, {"x", "y", "z", "weights"}, vCoeffs, vCovars, chiSq, true});
}

// Solves matrix * x = vector in the least-squares sense, with one row per observation and one
// column per unknown. No standard deviations are applied, so the rows count equally.
HRESULT CNQFittingTools::MatrixFit(VARIANT* StandardResponseMatrix, VARIANT* ObservedValuesVector, VARIANT* FitResults,
                                   VARIANT* FitCovars) {
  if (!StandardResponseMatrix || !ObservedValuesVector || !FitResults || !FitCovars) return E_POINTER;
  CVariantArray matrix(StandardResponseMatrix), vector(ObservedValuesVector);
  unsigned dims = 0;
  HRESULT hr = matrix.GetDim(&dims);
  if (FAILED(hr)) return hr;
  if (dims != 2) return E_INVALIDARG;
  if (FAILED(hr = vector.GetDim(&dims))) return hr;
  if (dims != 1) return E_INVALIDARG;
  LONG m = 0, k = 0, count = 0;
  if (FAILED(hr = matrix.GetCount(1, &m))) return hr;
  if (FAILED(hr = matrix.GetCount(2, &k))) return hr;
  // There must be at least as many observations as unknowns; equal counts are accepted.
  if (m < k) return E_INVALIDARG;
  if (FAILED(hr = vector.GetCount(1, &count))) return hr;
  if (count != m) return E_INVALIDARG;
  LONG lb1 = 0, lb2 = 0, lbv = 0;
  if (FAILED(hr = matrix.GetLBound(1, &lb1)) || FAILED(hr = matrix.GetLBound(2, &lb2)) ||
      FAILED(hr = vector.GetLBound(1, &lbv)))
    return hr;

  // The outputs are created before the input elements are read, so a later failure can leave
  // arrays that hold no fit; callers must go by the returned code.
  CVariantArray results(FitResults), covars(FitCovars);
  if (FAILED(hr = results.CreateVector(VT_R8, 0, static_cast<ULONG>(k)))) return hr;
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(k), 0}, {static_cast<ULONG>(k), 0}};
  if (FAILED(hr = covars.Create(VT_R8, 2, bounds))) return hr;
  // Without columns there is nothing to solve, and the caller receives the empty arrays just
  // created.
  if (k == 0) return S_OK;

  MatrixHandle<double> u, v, c;
  VectorHandle<double> w, b, x;
  if (FAILED(AllocMatrix(u, 1, m, 1, k)) || FAILED(AllocMatrix(v, 1, k, 1, k)) || FAILED(AllocMatrix(c, 1, k, 1, k)) ||
      FAILED(AllocVector(w, 1, k)) || FAILED(AllocVector(b, 1, m)) || FAILED(AllocVector(x, 1, k)))
    return E_OUTOFMEMORY;

  NumericReader readMatrix(matrix), readVector(vector);
  if (FAILED(hr = readMatrix.Open()) || FAILED(hr = readVector.Open())) return hr;
  for (LONG i = 1; i <= m; ++i) {
    for (LONG j = 1; j <= k; ++j) {
      // Both addresses name the same element. With lower bounds of 1 and m = 3, i = 2 and j = 2
      // give indices {2, 2} and offset 1 + 1 * 3 = 4, because a SAFEARRAY stores its first
      // dimension contiguously.
      LONG indices[2] = {lb1 + i - 1, lb2 + j - 1};
      const size_t offset = static_cast<size_t>(i - 1) + static_cast<size_t>(j - 1) * static_cast<size_t>(m);
      if (FAILED(hr = readMatrix.Read(offset, indices, &(*u)(i, j)))) return hr;
    }
    LONG index = lbv + i - 1;
    if (FAILED(hr = readVector.Read(static_cast<size_t>(i - 1), &index, &(*b)[i]))) return hr;
  }
  // The tolerance is fixed at 1e-5 although the work is in double, far larger than the values
  // FitTolerance gives the double polynomial fits.
  if (FAILED(hr = ToHResult(spl::SvdSolve(*u, m, k, *w, *v, *b, *x, 1e-5)))) return hr;
  if (FAILED(hr = SVDCovariance(*v, k, *w, *c))) return hr;

  void *resultData = nullptr, *covarData = nullptr;
  // The output data are filled only after the solve and the covariance have both succeeded.
  if (FAILED(hr = results.AccessData(&resultData)) || FAILED(hr = covars.AccessData(&covarData))) return hr;
  double* r = static_cast<double*>(resultData);
  double* cv = static_cast<double*>(covarData);
  for (LONG j = 1; j <= k; ++j) r[j - 1] = (*x)[j];
  for (LONG i = 1; i <= k; ++i)
    for (LONG j = 1; j <= k; ++j) cv[(i - 1) * k + (j - 1)] = (*c)(i, j);
  return S_OK;
}
