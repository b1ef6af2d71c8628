// The language's built-in Collection, as an IDispatch: Add(Item, [Key], [Before], [After]) (named arguments too),
// Item (the default member) by 1-based position or by key (keys compare without case), Count, Remove, and For Each
// through _NewEnum (DISPID_NEWENUM, an IEnumVARIANT over the items as they were when the loop began).
// Failures are exception records carrying the language's error number (5, 9, 13, 457, 449, 450).
#pragma once

#include "platform/com/OleAuto.h"

namespace korvane::vba {

HRESULT CreateCollection(IDispatch** out);
// Whether an object is one of these collections (TypeName, TypeOf ... Is Collection).
bool IsCollection(IDispatch* object);

}  // namespace korvane::vba
