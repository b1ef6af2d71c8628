/*
 * Copies SAFEARRAY contents into vectors so that callers hold no array lock. Both readers check
 * the type word, lock through OpenVector, copy inside Guarded and then unlock; Guarded turns a
 * failed allocation into an HRESULT, so the UnaccessData after it still runs.
 */
#include "NQSpl/SplArrays.h"

#include "NQSpl/SplAlloc.h"

#include <algorithm>

namespace nqspl {

bool HasOneDimension(const CVariantArray& array) {
  unsigned dims = 0;
  return SUCCEEDED(array.GetDim(&dims)) && dims <= 1;
}

HRESULT OpenVector(CVariantArray& array, LONG* count, void** data) {
  *data = nullptr;
  HRESULT hr = array.CheckElementType();
  if (FAILED(hr)) return hr;
  hr = array.GetCount(1, count);
  if (FAILED(hr)) return hr;
  return array.AccessData(data);
}

HRESULT ReadRealVector(CVariantArray& array, std::vector<double>& out) {
  if (!(array.GetVarType() & VT_ARRAY)) return E_FAIL;
  if (!IsRealType(ElementType(array))) return E_INVALIDARG;
  LONG count = 0;
  void* data = nullptr;
  HRESULT hr = OpenVector(array, &count, &data);
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    // A negative count is read as an empty vector.
    out.resize(static_cast<size_t>(std::max<LONG>(count, 0)));
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = ElementType(array) == VT_R8 ? static_cast<const double*>(data)[i] : static_cast<const float*>(data)[i];
    return S_OK;
  });
  array.UnaccessData();
  return hr;
}

HRESULT ReadIndexVector(VARIANT* value, LONG peakCount, std::vector<LONG>* out) {
  if ((value->vt & VT_TYPEMASK) != VT_I4 || !(value->vt & VT_ARRAY)) return E_INVALIDARG;
  CVariantArray array(value);
  LONG count = 0;
  void* data = nullptr;
  HRESULT hr = OpenVector(array, &count, &data);
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    const LONG* p = static_cast<const LONG*>(data);
    out->assign(p, p + std::max<LONG>(count, 0));
    return S_OK;
  });
  array.UnaccessData();
  // The range test runs on the copy, after the unlock: with peakCount 3 the indices 0 to 2 pass
  // and 3 is refused, though out then still holds them; with peakCount 0 only an empty array
  // passes.
  if (SUCCEEDED(hr) && std::any_of(out->begin(), out->end(), [&](LONG i) { return i < 0 || i >= peakCount; }))
    hr = E_INVALIDARG;
  return hr;
}

}  // namespace nqspl
