#include "NQSpl/SplArrays.h"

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

}  // namespace nqspl
