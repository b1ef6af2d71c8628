// Index-range vectors and matrices of the server's numeric routines (addressed from lo, in this server from 1),
// made with the HRESULTs those routines report: S_OK, or E_OUTOFMEMORY with the handle null. Freeing nulls the
// handle. The storage is platform/spl's, shared with the decomposition.
#pragma once

#include "platform/com/HResult.h"
#include "platform/spl/IndexRange.h"

#include <memory>
#include <new>
#include <stdexcept>

namespace nqspl {

// Runs f, turning a failed allocation inside it into E_OUTOFMEMORY.
template <class F>
HRESULT Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
}

template <class T>
using VectorHandle = std::unique_ptr<spl::IndexVector<T>>;
template <class T>
using MatrixHandle = std::unique_ptr<spl::IndexMatrix<T>>;

template <class T>
HRESULT AllocVector(VectorHandle<T>& v, long lo, long hi) {
  v.reset();
  try {
    v = std::make_unique<spl::IndexVector<T>>(lo, hi);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {  // a range too large to be had at all
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

template <class T>
HRESULT AllocMatrix(MatrixHandle<T>& m, long rlo, long rhi, long clo, long chi) {
  m.reset();
  try {
    m = std::make_unique<spl::IndexMatrix<T>>(rlo, rhi, clo, chi);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

inline HRESULT AllocDoubleVector(VectorHandle<double>& v, long lo, long hi) { return AllocVector(v, lo, hi); }
inline HRESULT AllocFloatVector(VectorHandle<float>& v, long lo, long hi) { return AllocVector(v, lo, hi); }
inline HRESULT AllocIndexVector(VectorHandle<LONG>& v, long lo, long hi) { return AllocVector(v, lo, hi); }
inline HRESULT AllocDoubleMatrix(MatrixHandle<double>& m, long rlo, long rhi, long clo, long chi) {
  return AllocMatrix(m, rlo, rhi, clo, chi);
}
inline HRESULT AllocFloatMatrix(MatrixHandle<float>& m, long rlo, long rhi, long clo, long chi) {
  return AllocMatrix(m, rlo, rhi, clo, chi);
}

// The bounds are those the block was made with; they are not needed to free it.
inline HRESULT FreeDoubleVector(VectorHandle<double>& v, long = 0, long = 0) {
  v.reset();
  return S_OK;
}
inline HRESULT FreeFloatVector(VectorHandle<float>& v, long = 0, long = 0) {
  v.reset();
  return S_OK;
}
inline HRESULT FreeIndexVector(VectorHandle<LONG>& v, long = 0, long = 0) {
  v.reset();
  return S_OK;
}
inline HRESULT FreeDoubleMatrix(MatrixHandle<double>& m, long = 0, long = 0, long = 0, long = 0) {
  m.reset();
  return S_OK;
}
inline HRESULT FreeFloatMatrix(MatrixHandle<float>& m, long = 0, long = 0, long = 0, long = 0) {
  m.reset();
  return S_OK;
}

}  // namespace nqspl
