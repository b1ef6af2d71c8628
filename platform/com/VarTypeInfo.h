// Facts about VARTYPE codes shared by the VARIANT and SAFEARRAY code: validity and element sizes.
#pragma once

#include "platform/com/OleAuto.h"

namespace korvane::com {

// True when vt (with its flags) is a type a VARIANT may hold.
bool IsValidVariantType(VARTYPE vt);
// Bytes of one value of the base type vt (0 for types without a fixed size: EMPTY, NULL, RECORD).
size_t VarTypeSize(VARTYPE vt);
// True for the base types whose values own resources (BSTR, interfaces, VARIANT, RECORD).
bool VarTypeNeedsCleanup(VARTYPE vt);
// True when the elements of psa are of the claimed base type, so they can be read as such: the element size
// matches, the type the array records (if any) is the claimed one, and an array that records none is not claimed
// to hold values that own resources.
bool ArrayHoldsType(SAFEARRAY* psa, VARTYPE claimed);

// Clears dest and moves fresh into it; when dest cannot be cleared, fresh is cleared instead and the error returned.
HRESULT ReplaceVariant(VARIANT* dest, VARIANT* fresh);

}  // namespace korvane::com
