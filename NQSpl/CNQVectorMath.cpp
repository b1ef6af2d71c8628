/*
 * Checks VARIANT arrays of floats or doubles and hands their raw data to the element-wise kernels
 * in nqspl. Each operation requires one real element type across its arrays and equal, non-zero
 * counts, and does these checks before it opens the data. The threshold operations work in place
 * and the complex multiplication uses destination arrays supplied by the caller, while the two
 * coordinate conversions share Convert, which creates its outputs. No state is kept between calls.
 */
#include "NQSpl/CNQVectorMath.h"

#include "NQSpl/SplArrays.h"
#include "NQSpl/SplVectorOps.h"

#include <cfloat>
#include <cmath>

using nqspl::ElementType;
using nqspl::IsRealType;
using nqspl::OpenVector;

namespace {

// Element counts of every array, which must agree; the count failure of an array without one is returned.
HRESULT Counts(std::initializer_list<CVariantArray*> arrays, LONG* n) {
  // -1 marks that no count has been seen yet, so the first array sets the length and the later
  // ones are compared with it.
  LONG first = -1;
  for (CVariantArray* a : arrays) {
    LONG count = 0;
    const HRESULT hr = a->GetCount(1, &count);
    if (FAILED(hr)) return hr;
    if (first >= 0 && count != first) return E_INVALIDARG;
    first = count;
  }
  *n = first;
  // n is already written when an empty array is refused, so callers must go by the returned code.
  return first > 0 ? S_OK : E_INVALIDARG;  // the element operations need at least one element
}

// Negative zero compares equal to zero and is found as well; NaN is not.
template <class T>
bool HasZero(const T* x, LONG n) {
  for (LONG i = 0; i < n; ++i)
    if (x[i] == T(0)) return true;
  return false;
}

template <class T>
T* As(void* p) {
  return static_cast<T*>(p);
}

}  // namespace

const korvane::com::DispatchTable& CNQVectorMath::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQVectorMath>;
  static const korvane::com::DispatchTable table{
      D::Method("InverseThreshold", 1, &INQVectorMath::InverseThreshold),
      D::Method("InverseThresholdComplex", 2, &INQVectorMath::InverseThresholdComplex),
      D::Method("Multiply2Complex", 3, &INQVectorMath::Multiply2Complex),
      D::Method("CartesianToPolar", 4, &INQVectorMath::CartesianToPolar),
      D::Method("PolarToCartesian", 5, &INQVectorMath::PolarToCartesian),
  };
  return table;
}

// Changes the caller's array in place. A zero threshold is accepted only if no element is zero,
// and that scan comes before the kernel runs, so a refused array keeps its values.
HRESULT CNQVectorMath::InverseThreshold(VARIANT* pArray, double threshold) {
  if (!pArray) return E_POINTER;
  CVariantArray array(pArray);
  const VARTYPE vt = ElementType(array);
  if (!IsRealType(vt)) return E_INVALIDARG;
  LONG n = 0;
  HRESULT hr = Counts({&array}, &n);
  if (FAILED(hr)) return hr;
  if (!(threshold >= 0.0)) return E_INVALIDARG;  // negative or NaN
  void* data = nullptr;
  if (FAILED(hr = OpenVector(array, &n, &data))) return hr;
  if (vt == VT_R8) {
    if (threshold == 0.0 && HasZero(As<double>(data), n)) return E_INVALIDARG;
    nqspl::InverseThreshold(As<double>(data), static_cast<size_t>(n), threshold);
  } else {
    // Narrowed before the zero test because the kernel receives the float: a threshold of 1e-50 is
    // positive as a double but becomes 0 here, and must then meet the same condition as a real
    // zero.
    const float t = static_cast<float>(threshold);
    if (t == 0.0f && HasZero(As<float>(data), n)) return E_INVALIDARG;
    nqspl::InverseThreshold(As<float>(data), static_cast<size_t>(n), t);
  }
  return S_OK;
}

// Unlike the real version, this one does not refuse a threshold for being zero, negative or NaN,
// and needs no scan for zeros.
HRESULT CNQVectorMath::InverseThresholdComplex(VARIANT* real, VARIANT* imaginary, double threshold) {
  if (!real || !imaginary) return E_POINTER;
  CVariantArray re(real), im(imaginary);
  const VARTYPE vt = ElementType(re);
  if (!IsRealType(vt) || ElementType(im) != vt) return E_INVALIDARG;
  LONG n = 0;
  HRESULT hr = Counts({&re, &im}, &n);
  if (FAILED(hr)) return hr;
  void *pr = nullptr, *pi = nullptr;
  if (FAILED(hr = OpenVector(re, &n, &pr)) || FAILED(hr = OpenVector(im, &n, &pi))) return hr;
  // The threshold used is always positive: anything below the smallest normal number is raised to it.
  if (vt == VT_R8) {
    // The comparison is false for NaN, so NaN ends up as DBL_MIN just as 0 or -1 does.
    const double t = threshold >= DBL_MIN ? threshold : DBL_MIN;
    nqspl::InverseThresholdComplex(As<double>(pr), As<double>(pi), static_cast<size_t>(n), t);
  } else {
    // The test is made on the narrowed value, so 1e-50 turns into 0 and is then raised to FLT_MIN.
    const float t = static_cast<float>(threshold) >= FLT_MIN ? static_cast<float>(threshold) : FLT_MIN;
    nqspl::InverseThresholdComplex(As<float>(pr), As<float>(pi), static_cast<size_t>(n), t);
  }
  return S_OK;
}

// The destinations are not created or cleared here: they must already hold arrays with the element
// type and count of the sources.
HRESULT CNQVectorMath::Multiply2Complex(VARIANT* realSrc, VARIANT* imaginarySrc, VARIANT* realDest,
                                        VARIANT* imaginaryDest) {
  if (!realSrc || !imaginarySrc || !realDest || !imaginaryDest) return E_POINTER;
  CVariantArray sre(realSrc), sim(imaginarySrc), dre(realDest), dim(imaginaryDest);
  const VARTYPE vt = ElementType(sre);
  if (!IsRealType(vt) || ElementType(sim) != vt || ElementType(dre) != vt || ElementType(dim) != vt)
    return E_INVALIDARG;
  LONG n = 0;
  HRESULT hr = Counts({&sre, &sim, &dre, &dim}, &n);
  if (FAILED(hr)) return hr;
  void *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  // n is overwritten by each call, which is harmless because Counts has already shown that the
  // lengths agree.
  if (FAILED(hr = OpenVector(sre, &n, &a)) || FAILED(hr = OpenVector(sim, &n, &b)) ||
      FAILED(hr = OpenVector(dre, &n, &c)) || FAILED(hr = OpenVector(dim, &n, &d)))
    return hr;
  if (vt == VT_R8)
    nqspl::MultiplyComplex(As<double>(a), As<double>(b), As<double>(c), As<double>(d), static_cast<size_t>(n));
  else
    nqspl::MultiplyComplex(As<float>(a), As<float>(b), As<float>(c), As<float>(d), static_cast<size_t>(n));
  return S_OK;
}

HRESULT CNQVectorMath::CartesianToPolar(VARIANT* real, VARIANT* imaginary, VARIANT* magnitude, VARIANT* phase) {
  return Convert(real, imaginary, magnitude, phase, Conversion::ToPolar);
}

HRESULT CNQVectorMath::PolarToCartesian(VARIANT* magnitude, VARIANT* phase, VARIANT* real, VARIANT* imaginary) {
  return Convert(magnitude, phase, real, imaginary, Conversion::ToCartesian);
}

// The outputs are cleared before the inputs are read, so neither may be the same VARIANT as an
// input. After a later refusal, for example for unequal counts, both outputs are left empty.
HRESULT CNQVectorMath::Convert(VARIANT* first, VARIANT* second, VARIANT* out1, VARIANT* out2, Conversion conversion) {
  if (!first || !second || !out1 || !out2) return E_POINTER;
  HRESULT hr = VariantClear(out1);
  if (SUCCEEDED(hr)) hr = VariantClear(out2);
  if (FAILED(hr)) return hr;
  CVariantArray in1(first), in2(second), o1(out1), o2(out2);
  const VARTYPE vt = ElementType(in1);
  if (!IsRealType(vt) || ElementType(in2) != vt) return E_INVALIDARG;
  LONG n = 0;
  if (FAILED(hr = Counts({&in1, &in2}, &n))) return hr;
  void *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  if (FAILED(hr = OpenVector(in1, &n, &a)) || FAILED(hr = OpenVector(in2, &n, &b))) return hr;
  // Both vectors are created and opened before any element is computed. They are indexed from 0
  // whatever lower bound the inputs have.
  if (FAILED(hr = o1.CreateVector(vt, 0, static_cast<ULONG>(n))) ||
      FAILED(hr = o2.CreateVector(vt, 0, static_cast<ULONG>(n))) || FAILED(hr = o1.AccessData(&c)) ||
      FAILED(hr = o2.AccessData(&d))) {
    // Both are flagged whichever of the four steps failed, so the caller does not get one result
    // without the other.
    o1.SetAutoClear(true);  // a half-made result is not handed out
    o2.SetAutoClear(true);
    return hr;
  }
  const size_t count = static_cast<size_t>(n);
  // The argument order carries the meaning: a and b are real and imaginary for ToPolar but
  // magnitude and phase for ToCartesian, and c and d are the reverse.
  if (vt == VT_R8) {
    if (conversion == Conversion::ToPolar)
      nqspl::CartesianToPolar(As<double>(a), As<double>(b), As<double>(c), As<double>(d), count);
    else
      nqspl::PolarToCartesian(As<double>(a), As<double>(b), As<double>(c), As<double>(d), count);
  } else {
    if (conversion == Conversion::ToPolar)
      nqspl::CartesianToPolar(As<float>(a), As<float>(b), As<float>(c), As<float>(d), count);
    else
      nqspl::PolarToCartesian(As<float>(a), As<float>(b), As<float>(c), As<float>(d), count);
  }
  return S_OK;
}
