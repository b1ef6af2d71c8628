/*
 * Reads named settings from a parameter set as fixed C types, and checks them against bounds or
 * lists of allowed values. The getters go through ReadAs and write their output only on success,
 * so a caller's preset default survives a failure. The validators go through ReadForCheck instead
 * and describe a missing or refused setting in a second set, invalid, by way of RecordEntry and
 * put_Limits. Traits ties each C type to its VARIANT tag and field, so the bounds check and the
 * list check are each written once.
 */
#include "NQSpl/SplParams.h"

#include "platform/com/CVariantArray.h"
#include "platform/com/Variant.h"
#include "platform/com/Bstr.h"

#include <cmath>
#include <cstring>

using korvane::com::Variant;

namespace {

// Reads the named value converted to vt into value; failures are returned with value empty.
HRESULT ReadAs(INQParameterSet* set, BSTR* name, VARTYPE vt, Variant& value) {
  if (!set || !name) return E_POINTER;
  HRESULT hr = set->get_Value(name, &value);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, vt);
  if (FAILED(hr)) VariantClear(&value);
  return hr;
}

// Left undefined, so a type without a specialisation below does not compile.
template <class T>
struct Traits;
template <>
struct Traits<LONG> {
  static constexpr VARTYPE vt = VT_I4;
  static LONG Of(const VARIANT& v) { return v.lVal; }
  static void Put(VARIANT& v, LONG x) { v.lVal = x; }
};
template <>
struct Traits<SHORT> {
  static constexpr VARTYPE vt = VT_I2;
  static SHORT Of(const VARIANT& v) { return v.iVal; }
  static void Put(VARIANT& v, SHORT x) { v.iVal = x; }
};
template <>
struct Traits<float> {
  static constexpr VARTYPE vt = VT_R4;
  static double Of(const VARIANT& v) { return v.fltVal; }  // compared in double precision
  static void Put(VARIANT& v, float x) { v.fltVal = x; }
};
template <>
struct Traits<double> {
  static constexpr VARTYPE vt = VT_R8;
  static double Of(const VARIANT& v) { return v.dblVal; }
  static void Put(VARIANT& v, double x) { v.dblVal = x; }
};

template <class T>
Variant Make(T x) {
  Variant v;
  v.vt = Traits<T>::vt;
  Traits<T>::Put(v, x);
  return v;
}

// Reads the value for a validator: S_OK with the converted value, E_INVALID_PARAMETER_VALUE with the value as
// far as it converted, E_PARAMETER_NOT_FOUND, or another read failure.
HRESULT ReadForCheck(INQParameterSet* set, BSTR* name, VARTYPE vt, Variant& value) {
  // Unlike ReadAs, this keeps a value that would not convert, because the validators record it as
  // the offending one; they have already checked set and name.
  HRESULT hr = set->get_Value(name, &value);
  if (hr == E_PARAMETER_NOT_FOUND || FAILED(hr)) return hr;
  return SUCCEEDED(VariantChangeType(&value, &value, 0, vt)) ? S_OK : E_INVALID_PARAMETER_VALUE;
}

// Both bounds are inclusive and a null one leaves its side open: with min 1 and max 10 a stored 10
// passes and 11 is recorded. A NaN fails whichever bound is given, but passes when neither is.
template <class T>
HRESULT ValidateBounds(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, T def, const T* min, const T* max) {
  if (!set || !invalid || !name || !*name) return E_POINTER;
  Variant minV, maxV, defV = Make(def);
  if (min) minV = Make(*min);
  if (max) maxV = Make(*max);
  VARIANT* minP = min ? &minV : nullptr;
  VARIANT* maxP = max ? &maxV : nullptr;
  Variant value;
  HRESULT hr = ReadForCheck(set, name, Traits<T>::vt, value);
  if (hr == E_PARAMETER_NOT_FOUND) {
    // For a missing setting the default stands in as the recorded value.
    AddInvalidParam(invalid, name, &defV, E_PARAMETER_NOT_FOUND, &defV, minP, maxP);
    return E_PARAMETER_NOT_FOUND;
  }
  if (FAILED(hr) && hr != E_INVALID_PARAMETER_VALUE) return hr;
  // Only a converted value is compared; otherwise Of would read a union field that the VARIANT
  // does not hold.
  if (hr == S_OK) {
    const auto x = Traits<T>::Of(value);
    const bool aboveMin = !min || x >= Traits<T>::Of(minV);
    const bool belowMax = !max || x <= Traits<T>::Of(maxV);
    if (aboveMin && belowMax) return S_OK;
  }
  AddInvalidParam(invalid, name, &value, E_INVALID_PARAMETER_VALUE, &defV, minP, maxP);
  return E_INVALID_PARAMETER_VALUE;
}

template <class T>
HRESULT AddInvalidList(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def,
                       std::span<const T> values, std::span<const char* const> names);

// Accepts exact matches only: with values 0, 2 and 4 a stored 2 passes and 3 is recorded, while an
// empty list refuses everything. names has to run parallel to values, since AddInvalidList records
// nothing when the lengths differ.
template <class T>
HRESULT ValidateList(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, T def, std::span<const T> values,
                     std::span<const char* const> names) {
  if (!set || !invalid || !name || !*name) return E_POINTER;
  Variant defV = Make(def);
  Variant value;
  HRESULT hr = ReadForCheck(set, name, Traits<T>::vt, value);
  if (hr == E_PARAMETER_NOT_FOUND) {
    AddInvalidList<T>(invalid, name, &defV, E_PARAMETER_NOT_FOUND, &defV, values, names);
    return E_PARAMETER_NOT_FOUND;
  }
  if (FAILED(hr) && hr != E_INVALID_PARAMETER_VALUE) return hr;
  if (hr == S_OK)
    for (T allowed : values)
      if (Traits<T>::Of(value) == allowed) return S_OK;
  AddInvalidList<T>(invalid, name, &value, E_INVALID_PARAMETER_VALUE, &defV, values, names);
  return E_INVALID_PARAMETER_VALUE;
}

// Inserts the entry with its info and default: the common first steps of every recorder.
HRESULT RecordEntry(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def) {
  // The insertion comes first because info and default are attached to the entry by name. If a
  // later step fails, the entry stays in the set without the rest.
  HRESULT hr = invalid->InsertParameter(name, value);
  if (FAILED(hr)) return hr;
  Variant infoV;
  infoV.vt = VT_I4;
  infoV.lVal = info;
  hr = invalid->put_Info(name, &infoV);
  if (FAILED(hr)) return hr;
  if (def) {
    hr = invalid->put_Default(name, def);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Records the value together with two arrays of equal length, in which element i of the strings
// names element i of the values.
template <class T>
HRESULT AddInvalidList(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def,
                       std::span<const T> values, std::span<const char* const> names) {
  if (!invalid || !value) return E_POINTER;
  if (values.size() != names.size()) return E_INVALIDARG;
  HRESULT hr = RecordEntry(invalid, name, value, info, def);
  if (FAILED(hr)) return hr;

  const ULONG count = static_cast<ULONG>(values.size());
  VARIANT valueList, stringList;
  VariantInit(&valueList);
  VariantInit(&stringList);
  CVariantArray valueArray(&valueList), stringArray(&stringList);
  // Auto-clear has the wrappers free the two arrays on every way out, early failures included.
  valueArray.SetAutoClear(true);
  stringArray.SetAutoClear(true);
  hr = valueArray.CreateVector(Traits<T>::vt, 0, count);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  hr = valueArray.AccessData(&data);
  if (FAILED(hr)) return hr;
  // A byte copy is enough because the elements have the same layout as T, LONG in VT_I4 and SHORT
  // in VT_I2; with no elements there is nothing to copy and data may be null.
  if (count) std::memcpy(data, values.data(), count * sizeof(T));
  // The lock ends before the array is handed on, as a locked SAFEARRAY cannot be destroyed.
  valueArray.UnaccessData();

  hr = stringArray.CreateVector(VT_BSTR, 0, count);
  if (FAILED(hr)) return hr;
  for (ULONG i = 0; i < count; ++i) {
    korvane::com::Bstr text(names[i] ? names[i] : "");  // 8-bit names, as the type library spells them
    LONG index = static_cast<LONG>(i);
    hr = stringArray.PutElement(&index, text.Get());  // the array keeps its own copy
    if (FAILED(hr)) return hr;
  }
  // The two nulls are the bounds, which a setting limited by a list does not have.
  return invalid->put_Limits(name, nullptr, nullptr, &stringList, &valueList);
}

}  // namespace

HRESULT GetBoolParam(INQParameterSet* set, BSTR* name, bool* out) {
  if (!out) return E_POINTER;
  Variant v;
  const HRESULT hr = ReadAs(set, name, VT_BOOL, v);
  if (SUCCEEDED(hr)) *out = v.boolVal == VARIANT_TRUE;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT GetLongParam(INQParameterSet* set, BSTR* name, LONG* out) {
  if (!out) return E_POINTER;
  Variant v;
  const HRESULT hr = ReadAs(set, name, VT_I4, v);
  if (SUCCEEDED(hr)) *out = v.lVal;
  return FAILED(hr) ? hr : S_OK;
}

// VT_UI4 leaves room for values that GetLongParam refuses, such as 3000000000.
HRESULT GetULongParam(INQParameterSet* set, BSTR* name, ULONG* out) {
  if (!out) return E_POINTER;
  Variant v;
  const HRESULT hr = ReadAs(set, name, VT_UI4, v);
  if (SUCCEEDED(hr)) *out = v.ulVal;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT GetStringParam(INQParameterSet* set, BSTR* name, BSTR* out) {
  if (!out) return E_POINTER;
  Variant v;
  const HRESULT hr = ReadAs(set, name, VT_BSTR, v);
  if (FAILED(hr)) return hr;
  *out = v.bstrVal;  // handed over, not freed with the local VARIANT
  v.vt = VT_EMPTY;
  return S_OK;
}

HRESULT ValidateLongParam(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, LONG def, const LONG* min,
                          const LONG* max) {
  return ValidateBounds<LONG>(set, invalid, name, def, min, max);
}

// The stored value is converted to float before the comparison, so a double 0.1 meets a bound of
// 0.1f exactly and passes.
HRESULT ValidateFloatParam(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, float def, const float* min,
                           const float* max) {
  return ValidateBounds<float>(set, invalid, name, def, min, max);
}

HRESULT ValidateDoubleParam(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, double def, const double* min,
                            const double* max) {
  return ValidateBounds<double>(set, invalid, name, def, min, max);
}

HRESULT ValidateLongParamInList(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, LONG def,
                                std::span<const LONG> values, std::span<const char* const> names) {
  return ValidateList<LONG>(set, invalid, name, def, values, names);
}

// A stored 70000 does not fit VT_I2, so it fails in the conversion and is recorded as refused.
HRESULT ValidateShortParamInList(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, SHORT def,
                                 std::span<const SHORT> values, std::span<const char* const> names) {
  return ValidateList<SHORT>(set, invalid, name, def, values, names);
}

HRESULT AddInvalidParam(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def, VARIANT* min,
                        VARIANT* max) {
  if (!invalid || !value) return E_POINTER;
  const HRESULT hr = RecordEntry(invalid, name, value, info, def);
  if (FAILED(hr)) return hr;
  // Empty VARIANTs take the places of the string and value lists, the counterpart to the null
  // bounds in AddInvalidList.
  Variant emptyStrings, emptyValues;
  return invalid->put_Limits(name, min, max, &emptyStrings, &emptyValues);
}

HRESULT AddInvalidParamLongList(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def,
                                std::span<const LONG> values, std::span<const char* const> names) {
  return AddInvalidList<LONG>(invalid, name, value, info, def, values, names);
}

HRESULT AddInvalidParamShortList(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def,
                                 std::span<const SHORT> values, std::span<const char* const> names) {
  return AddInvalidList<SHORT>(invalid, name, value, info, def, values, names);
}
