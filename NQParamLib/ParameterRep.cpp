/*
 * Keeps a parameter's fields in step with the type its value got in Init. The value, default and
 * limit setters check or convert the caller's input against that type before storing it, and
 * GetParameterField hands a field back as a dereferenced copy. Init has to come first, since the
 * later calls take their target type from value.vt.
 */
#include "NQParamLib/ParameterRep.h"

#include "NQParamLib/INQParameterSet.h"
#include "NQParamLib/ParamVariant.h"

#include <utility>

ParameterRep::ParameterRep() {
  for (VARIANT* f : Fields()) VariantInit(f);
}

ParameterRep::~ParameterRep() {
  for (VARIANT* f : Fields()) VariantClear(f);
}

HRESULT ParameterRep::CopyFrom(const ParameterRep& other) {
  ParameterRep copy;
  const auto to = copy.Fields();
  const auto from = other.Fields();
  for (size_t i = 0; i < to.size(); ++i) {
    HRESULT hr = VariantCopy(to[i], from[i]);
    if (FAILED(hr)) return hr;
  }
  // Copying into a local first lets a failed VariantCopy leave this object alone; after the swap
  // the local's destructor frees the old values.
  Swap(copy);
  return S_OK;
}

void ParameterRep::Swap(ParameterRep& other) {
  const auto mine = Fields(), theirs = other.Fields();
  // Exchanging the raw structs moves ownership of strings and arrays without copying them, so
  // there is no failure to report.
  for (size_t i = 0; i < mine.size(); ++i) std::swap(*mine[i], *theirs[i]);
}

HRESULT ParameterRep::Init(const VARIANT* v) {
  HRESULT hr = CopyInto(&value, v);
  if (SUCCEEDED(hr)) hr = VariantCopy(&deflt, &value);
  return hr;
}

HRESULT ParameterRep::PutValue(const VARIANT* newVal) {
  if (!newVal) return E_POINTER;
  // The whole type word is compared here, array and by-reference flags included, so value.vt stays
  // the conversion target.
  if (newVal->vt == value.vt) return CopyInto(&value, newVal);
  return ConvertInto(&value, newVal, value.vt);
}

HRESULT ParameterRep::PutDefault(const VARIANT* newVal) {
  if (!newVal) return E_POINTER;
  const VARTYPE t = BaseType(value.vt);
  // Only base types are compared: for a VT_I4 value a VT_ARRAY|VT_I4 default is stored as an
  // array, while a VT_R8 one is converted to VT_I4.
  if (BaseType(newVal->vt) != t) return ConvertInto(&deflt, newVal, t);
  return CopyInto(&deflt, newVal);
}

HRESULT ParameterRep::PutInfo(const VARIANT* newVal) {
  if (!newVal) return E_POINTER;
  return CopyInto(&info, newVal);
}

namespace {

// A bound keeps VT_NULL or a value already of the parameter's type; anything else is converted to that type.
HRESULT PutBound(VARIANT* bound, const VARIANT* v, VARTYPE t) {
  if (v->vt == t || v->vt == VT_NULL) return CopyInto(bound, v);
  return ConvertInto(bound, v, t);
}

bool ArrayBounds(const VARIANT& v, LONG* lower, LONG* upper) {
  if (!(v.vt & VT_ARRAY) || !v.parray || SafeArrayGetDim(v.parray) != 1 || !ArrayMatchesClaim(v)) return false;
  return SUCCEEDED(SafeArrayGetLBound(v.parray, 1, lower)) && SUCCEEDED(SafeArrayGetUBound(v.parray, 1, upper));
}

}  // namespace

HRESULT ParameterRep::PutLimits(const VARIANT* pMin, const VARIANT* pMax, const VARIANT* pStringList,
                                const VARIANT* pValueList) {
  const VARTYPE t = BaseType(value.vt);
  // Omitted bounds (an automation caller's missing arguments) leave the call to the enumeration lists.
  if (pMin && pMax && pMin->vt != VT_EMPTY && pMax->vt != VT_EMPTY && !IsOmitted(pMin) && !IsOmitted(pMax)) {
    HRESULT hr = PutBound(&min, pMin, t);
    if (FAILED(hr)) return hr;
    return PutBound(&max, pMax, t);
  }
  if (!pStringList || !pValueList || pStringList->vt == VT_EMPTY || pValueList->vt == VT_EMPTY) return E_INVALIDARG;
  if (IsOmitted(pStringList) || IsOmitted(pValueList)) return S_OK;
  if (BaseType(pStringList->vt) != VT_BSTR || BaseType(pValueList->vt) != t) return E_INVALIDARG;
  // The lists are copied and checked in temporaries, so a refused pair leaves the stored lists
  // unchanged.
  ScopedVariant strings, values;
  HRESULT hr = VariantCopyInd(&strings.v, pStringList);
  if (SUCCEEDED(hr)) hr = VariantCopyInd(&values.v, pValueList);
  if (FAILED(hr)) return hr;
  LONG sl = 0, su = 0, vl = 0, vu = 0;
  // The bounds must agree exactly, not just the lengths: 0..2 with 1..3 is refused though both
  // hold three elements.
  if (!ArrayBounds(strings.v, &sl, &su) || !ArrayBounds(values.v, &vl, &vu) || sl != vl || su != vu)
    return E_INVALIDARG;
  if (FAILED(MoveInto(&stringList, &strings.v))) return E_OUTPUT_NOT_INITIALIZED;
  if (FAILED(MoveInto(&valueList, &values.v))) return E_OUTPUT_NOT_INITIALIZED;
  return S_OK;
}

HRESULT ParameterRep::RestoreDefault() {
  if (deflt.vt == VT_EMPTY) return S_PARAMETER_FIELD_EMPTY;
  return ConvertInto(&value, &deflt, value.vt);
}

HRESULT GetParameterField(const VARIANT& field, VARIANT* out) {
  if (!out) return E_POINTER;
  if (field.vt == VT_EMPTY) return S_PARAMETER_FIELD_EMPTY;
  if (FAILED(VariantClear(out))) return E_OUTPUT_NOT_INITIALIZED;
  return VariantCopyInd(out, &field);
}
