/*
 * Reads through the interface, converts in a local VARIANT, and turns any success code into S_OK;
 * failures leave out untouched.
 */
#include "NQParamLib/GetDoubleParam.h"

HRESULT GetDoubleParam(INQParameterSet* set, BSTR* name, double* out) {
  if (!set || !name || !out) return E_POINTER;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = set->get_Value(name, &value);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, VT_R8);
  if (SUCCEEDED(hr)) {
    *out = value.dblVal;
    hr = S_OK;
  }
  VariantClear(&value);
  return hr;
}
