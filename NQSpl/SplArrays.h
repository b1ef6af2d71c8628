// Reading the array arguments of the server's methods: one-dimensional SAFEARRAYs in VARIANTs whose element type
// the VARIANT's type word claims. An array is read by that type only once the array has been found to hold it.
#pragma once

#include "platform/com/CVariantArray.h"

#include <vector>

namespace nqspl {

// The claimed element type (flags removed).
inline VARTYPE ElementType(const CVariantArray& array) { return array.GetVarType() & VT_TYPEMASK; }
inline bool IsRealType(VARTYPE vt) { return vt == VT_R8 || vt == VT_R4; }
// True when the array has at most one dimension; an unreadable dimension count counts as too many.
bool HasOneDimension(const CVariantArray& array);

// Checks that the array holds its claimed element type (E_INVALIDARG otherwise, E_FAIL without an array) and
// opens it for access; count receives the element count of dimension 1.
HRESULT OpenVector(CVariantArray& array, LONG* count, void** data);

// The values of a VT_R8 or VT_R4 vector as doubles: E_INVALIDARG for another element type, E_FAIL without an
// array, E_OUTOFMEMORY when the copy cannot be had.
HRESULT ReadRealVector(CVariantArray& array, std::vector<double>& out);

// An index array that a peak list handed out (VT_I4 elements, each within 0 .. peakCount - 1, else E_INVALIDARG).
HRESULT ReadIndexVector(VARIANT* value, LONG peakCount, std::vector<LONG>* out);

}  // namespace nqspl
