// Reading a class's settings from a parameter set, and checking them: each bad or missing one is recorded in the
// caller's invalid-parameter set with the reason (an information HRESULT), the default and the limits.
#pragma once

#include "NQParamLib/GetDoubleParam.h"
#include "NQParamLib/INQParameterSet.h"

#include <span>

// Getters: E_POINTER for a null argument; a missing parameter (E_PARAMETER_NOT_FOUND) or a failed conversion
// (OLE Automation rules) is returned and leaves *out as it was. GetDoubleParam is NQParamLib's.
HRESULT GetBoolParam(INQParameterSet* set, BSTR* name, bool* out);  // true only for VARIANT_TRUE
HRESULT GetLongParam(INQParameterSet* set, BSTR* name, LONG* out);
HRESULT GetULongParam(INQParameterSet* set, BSTR* name, ULONG* out);
HRESULT GetStringParam(INQParameterSet* set, BSTR* name, BSTR* out);  // the caller frees the string

// Validators: S_OK when the value converts and lies within the inclusive bounds given (a null bound is no
// bound); otherwise the entry is recorded and the result is E_PARAMETER_NOT_FOUND (missing) or
// E_INVALID_PARAMETER_VALUE. Another read failure is returned unrecorded; a failed recording changes nothing.
HRESULT ValidateLongParam(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, LONG def, const LONG* min,
                          const LONG* max);
HRESULT ValidateFloatParam(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, float def, const float* min,
                           const float* max);
HRESULT ValidateDoubleParam(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, double def, const double* min,
                            const double* max);
// The value must equal one of the allowed values (an empty list allows none); names[i] names values[i].
HRESULT ValidateLongParamInList(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, LONG def,
                                std::span<const LONG> values, std::span<const char* const> names);
HRESULT ValidateShortParamInList(INQParameterSet* set, INQParameterSet* invalid, BSTR* name, SHORT def,
                                 std::span<const SHORT> values, std::span<const char* const> names);

// Recorders: insert the entry (a name the invalid set already holds keeps its first entry and the insert's
// failure is returned), then its info as VT_I4, its default when given, then its limits.
HRESULT AddInvalidParam(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def, VARIANT* min,
                        VARIANT* max);
HRESULT AddInvalidParamLongList(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def,
                                std::span<const LONG> values, std::span<const char* const> names);
HRESULT AddInvalidParamShortList(INQParameterSet* invalid, BSTR* name, VARIANT* value, HRESULT info, VARIANT* def,
                                 std::span<const SHORT> values, std::span<const char* const> names);
