/*
 * Copies, converts, compares and prints the VARIANTs that a parameter is made of. Copies and
 * conversions are built in a temporary, checked, and then moved into place, so a failed one leaves
 * the destination as it was. A VARIANT's type word and its array descriptor can disagree, so array
 * contents are read only after ArrayMatchesClaim has compared them. The text functions turn
 * failures into readable text, as their output is meant for trace lines.
 */
#include "NQParamLib/ParamVariant.h"

#include "NQParamLib/NQParamTrace.h"
#include "NQParamLib/RTLogTrace.h"
#include "platform/com/VarTypeInfo.h"
#include "platform/com/WideText.h"

#include <cstring>
#include <limits>
#include <vector>

ScopedBstr::ScopedBstr(std::u16string_view s)
    : b(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()))) {}

// Moves ownership by copying the bits. The source is then reset with VariantInit, not
// VariantClear, which would free the string or array that dest now owns. If clearing dest fails,
// src still owns its value.
HRESULT MoveInto(VARIANT* dest, VARIANT* src) {
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  *dest = *src;
  VariantInit(src);
  return S_OK;
}

// What is stored must be safe to read later: an array that is not what its type word claims is refused.
HRESULT CopyInto(VARIANT* dest, const VARIANT* src) {
  // Working in a temporary also lets src be dest itself, or a reference into it: the copy is
  // complete before dest is cleared.
  ScopedVariant tmp;
  HRESULT hr = VariantCopyInd(&tmp.v, src);
  if (SUCCEEDED(hr)) hr = CheckArrayValue(&tmp.v);
  return FAILED(hr) ? hr : MoveInto(dest, &tmp.v);
}

HRESULT ConvertInto(VARIANT* dest, const VARIANT* src, VARTYPE vt) {
  ScopedVariant tmp;
  // VT_EMPTY asks for no value at all: src is not looked at, tmp stays empty, and the move leaves
  // dest empty.
  HRESULT hr = vt == VT_EMPTY ? S_OK : VariantChangeType(&tmp.v, src, 0, vt);
  if (SUCCEEDED(hr)) hr = CheckArrayValue(&tmp.v);
  return FAILED(hr) ? hr : MoveInto(dest, &tmp.v);
}

bool VariantsEqual(const VARIANT* a, const VARIANT* b) {
  // The same object is equal to itself whatever its type, including types that the switch below
  // does not compare.
  if (a == b) return true;
  // No conversion is tried, so a VT_I2 of 5 and a VT_I4 of 5 are different.
  if (a->vt != b->vt) return false;
  switch (a->vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    // VT_BOOL shares its 16 bits with iVal, as VT_ERROR shares its 32 bits with lVal below.
    case VT_I2:
    case VT_BOOL:
      return a->iVal == b->iVal;
    case VT_I4:
    case VT_ERROR:
      return a->lVal == b->lVal;
    // Compares identity of the interface pointers, not the contents of the objects.
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return a->punkVal == b->punkVal;
    case VT_R4:
      return a->fltVal == b->fltVal;
    case VT_R8:
      return a->dblVal == b->dblVal;
    case VT_BSTR: {
      // Byte lengths make the comparison cover embedded nulls and odd-length strings. A null BSTR
      // has length 0, so it equals an empty one, and memcmp is never given a null pointer.
      const UINT la = SysStringByteLen(a->bstrVal), lb = SysStringByteLen(b->bstrVal);
      return la == lb && (la == 0 || std::memcmp(a->bstrVal, b->bstrVal, la) == 0);
    }
    case VT_UI1:
      return a->bVal == b->bVal;
    // Other types, arrays among them, count as different even when their contents match.
    default:
      return false;
  }
}

// A null pointer and a null BSTR both give an empty view. The view borrows the characters, so it
// must not outlive the BSTR.
std::u16string_view NameView(const BSTR* name) {
  if (!name || !*name) return {};
  const char16_t* s = reinterpret_cast<const char16_t*>(*name);
  return std::u16string_view(s, korvane::com::WideLength(*name));
}

std::string NameAnsi(std::u16string_view name) { return korvane::com::WideToAnsi(name); }

// The prefixes follow a fixed order: VT_ARRAY | VT_BYREF | VT_I4 becomes "Array of Pointer to
// VT_I4".
std::string TypeText(const VARIANT& v) {
  std::string text;
  if (v.vt & VT_ARRAY) text += "Array of ";
  if (v.vt & VT_BYREF) text += "Pointer to ";
  switch (BaseType(v.vt)) {
    case VT_EMPTY:
      return text + "Empty";
    case VT_I2:
      return text + "VT_I2";
    case VT_I4:
      return text + "VT_I4";
    case VT_R4:
      return text + "VT_R4";
    case VT_R8:
      return text + "VT_R8";
    case VT_CY:
    case VT_ERROR:
      return text + "Unsupported Type";
    case VT_DATE:
      return text + "VT_DATE";
    case VT_BSTR:
      return text + "VT_BSTR";
    case VT_DISPATCH:
      return text + "VT_DISPATCH";
    case VT_BOOL:
      return text + "VT_BOOL";
    case VT_VARIANT:
      return text + "VT_VARIANT";
    case VT_UNKNOWN:
      return text + "VT_UNKNOWN";
    case VT_DECIMAL:
      return text + "VT_DECIMAL";
    case VT_I1:
      return text + "VT_I1";
    case VT_UI1:
      return text + "VT_UI1";
    case VT_UI2:
      return text + "VT_UI2";
    case VT_UI4:
      return text + "VT_UI4";
    case VT_I8:
      return text + "VT_I8";
    case VT_UI8:
      return text + "VT_UI8";
    case VT_INT:
      return text + "VT_INT";
    case VT_UINT:
      return text + "VT_UINT";
    default:
      return text + "Unknown Type";
  }
}

// Null means either that the value is no array or that its array pointer is null; callers that
// need an actual array have to test for it.
SAFEARRAY* ArrayOf(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) return nullptr;
  if (v.vt & VT_BYREF) return v.pparray ? *v.pparray : nullptr;
  return v.parray;
}

bool ArrayMatchesClaim(const VARIANT& v) {
  SAFEARRAY* psa = ArrayOf(v);
  if (!psa) return true;  // no array, nothing to misread
  return korvane::com::ArrayHoldsType(psa, BaseType(v.vt));
}

HRESULT CheckArrayValue(const VARIANT* v) { return v && !ArrayMatchesClaim(*v) ? E_INVALIDARG : S_OK; }

namespace {

// Traces the text and returns it, so one expression does both. The traced line number is the one
// in this function, so only the text tells the failures apart.
std::string Failure(const char* text) {
  NQ_TRACE_MSG(text);
  return text;
}

bool ToText(const VARIANT& v, std::string* text) {
  ScopedVariant s;
  if (FAILED(VariantChangeType(&s.v, &v, 0, VT_BSTR))) return false;
  *text = korvane::com::WideToAnsi(NameView(&s.v.bstrVal));
  return true;
}

// Element i of dimension 1; the other dimensions stay at their lower bounds.
HRESULT GetElement(SAFEARRAY* psa, LONG i, void* out) {
  const UINT dims = SafeArrayGetDim(psa);
  // At least one slot, so that index[0] exists even if the descriptor reports no dimensions.
  std::vector<LONG> index(dims ? dims : 1, 0);
  // Dimensions are numbered from 1, so slot d holds dimension d + 1. For bounds (0..4, 1..3),
  // element 2 is read at (2, 1).
  for (UINT d = 1; d < dims; ++d) SafeArrayGetLBound(psa, d + 1, &index[d]);
  index[0] = i;
  return SafeArrayGetElement(psa, index.data(), out);
}

// The text of element i of an array already known to hold elements of `type`, or its failure text; false when
// the element could not be read at all.
bool ElementText(SAFEARRAY* psa, VARTYPE type, LONG i, std::string* text) {
  // Interface pointers and 64-bit integers get a fixed label without being read. The listed types
  // go on to the read below, and anything else is refused.
  switch (type) {
    case VT_DISPATCH:
      *text = "IDispatch";
      return true;
    case VT_UNKNOWN:
      *text = "IUnknown";
      return true;
    case VT_I8:
      *text = "I8 Value";
      return true;
    case VT_UI8:
      *text = "UI8 Value";
      return true;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      break;
    default:
      *text = Failure("SafeArrayGetElement Failed");
      return false;
  }
  ScopedVariant element;
  HRESULT hr;
  if (type == VT_VARIANT) {
    hr = GetElement(psa, i, &element.v);
  } else if (type == VT_DECIMAL) {
    DECIMAL d{};
    hr = GetElement(psa, i, &d);
    if (SUCCEEDED(hr)) {
      // decVal overlays the whole VARIANT, type word included, so vt has to be set after this
      // assignment, not before.
      element.v.decVal = d;
      element.v.vt = VT_DECIMAL;
    }
  } else {
    hr = GetElement(psa, i, &element.v.llVal);  // at most 8 bytes: the array's element size was checked
    // The type is set only once the element has arrived; until then the temporary is VT_EMPTY and
    // has nothing to free. For a VT_BSTR, SafeArrayGetElement made a copy, which the temporary now
    // owns.
    if (SUCCEEDED(hr)) element.v.vt = type;
  }
  if (FAILED(hr)) {
    *text = Failure("SafeArrayGetElement Failed");
    return false;
  }
  // An element that was read but has no text form still counts as read, so the walk goes on; the
  // next one may convert.
  if (!ToText(element.v, text)) *text = Failure("VariantChangeType Failed");
  return true;
}

}  // namespace

// A scalar is copied with any reference resolved and then converted to text. An array gives a
// leading newline and one line per element: a VT_I4 array of 5 and 7 becomes "\n5\n7\n", and an
// empty one just "\n".
std::string ValueText(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) {
    ScopedVariant copy;
    if (FAILED(VariantCopyInd(&copy.v, &v))) return Failure("Variant Copy Failed");
    std::string text;
    if (!ToText(copy.v, &text)) return "Variant Change Type Failed";
    return text;
  }
  // ArrayMatchesClaim passes a null array, so null is tested here first, along with the bounds.
  SAFEARRAY* psa = ArrayOf(v);
  LONG lower = 0, upper = -1;
  if (!psa || FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper)))
    return Failure("SafeArrayGetBound(s) Failed");
  if (!ArrayMatchesClaim(v)) return "\n" + Failure("SafeArrayGetElement Failed") + "\n";
  // The text goes into one trace line, which is cut at the log's message size anyway; an element that cannot be
  // read ends the walk, as every later one would fail the same way.
  std::string text = "\n";
  // The counter is wider than LONG: with an upper bound of 2147483647, a LONG would overflow on
  // the last increment and the loop could not end.
  for (long long i = lower; i <= upper && text.size() < kRTLogMaxMessage; ++i) {
    std::string element;
    const bool ok = ElementText(psa, BaseType(v.vt), static_cast<LONG>(i), &element);
    text += element + "\n";
    if (!ok) break;
  }
  return text;
}

// Builds a zero-based array of VARIANTs from a one-dimensional typed array, the element form that
// script engines work with. The source is only read; the new array belongs to dest.
HRESULT ToVariantArray(const VARIANT* source, VARTYPE elementType, VARIANT* dest) {
  if (!source || !dest) return E_POINTER;
  switch (elementType) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_R8:
    case VT_BSTR:
      break;
    // Except for VT_BSTR, the accepted types are plain values that can be copied bytewise.
    // Interface pointers would need a reference added for each copy, so they cannot simply join
    // the list.
    default:
      return E_NOTIMPL;
  }
  // Serves as both the check against the descriptor and the stride of the copy loop, so the loop
  // steps exactly as the array is laid out.
  const size_t size = korvane::com::VarTypeSize(elementType);
  // Only an array value carries an array descriptor to read.
  if ((source->vt & (VT_ARRAY | VT_BYREF)) != VT_ARRAY || !source->parray) return E_INVALIDARG;
  SAFEARRAY* src = source->parray;
  // Elements are read straight from the array's data, so it must be a vector of exactly the claimed type.
  if (SafeArrayGetDim(src) != 1 || SafeArrayGetElemsize(src) != size || !ArrayMatchesClaim(*source))
    return E_INVALIDARG;
  LONG lower = 0, upper = -1;
  HRESULT hr = SafeArrayGetLBound(src, 1, &lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(src, 1, &upper);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  // Widened before subtracting, as the distance between two LONG bounds may not fit a LONG. Bounds
  // 1..3 give 3; an empty array with bounds 0..-1 gives 0 and is refused with E_FAIL.
  const long long n = static_cast<long long>(upper) - lower + 1;
  if (n < 1 || n > std::numeric_limits<LONG>::max()) {
    NQ_TRACE_HR(E_FAIL);
    return E_FAIL;
  }
  // Failures above leave dest as it was; those below leave it cleared. As this frees what dest
  // held, dest must not be the variant that owns the source array.
  VariantClear(dest);
  // The lower bound is 0 whatever the source had, so 1..3 becomes 0..2. New elements start as
  // VT_EMPTY, which lets SafeArrayDestroy clean up a partly filled array.
  SAFEARRAY* out = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(n));
  if (!out) return E_OUTOFMEMORY;
  const char* in = nullptr;
  VARIANT* elements = nullptr;
  hr = SafeArrayAccessData(src, reinterpret_cast<void**>(const_cast<char**>(&in)));
  if (SUCCEEDED(hr) && !in) {  // a descriptor that claims elements but carries no data
    SafeArrayUnaccessData(src);
    hr = E_INVALIDARG;
  }
  if (FAILED(hr)) {
    // The source is not locked on this path, so only the new array has to be given up.
    SafeArrayDestroy(out);
    NQ_TRACE_HR(hr);
    return hr;
  }
  SafeArrayAccessData(out, reinterpret_cast<void**>(&elements));
  for (long long i = 0; i < n && SUCCEEDED(hr); ++i) {
    VARIANT& e = elements[i];
    e.vt = elementType;
    if (elementType == VT_BSTR) {
      BSTR s = reinterpret_cast<const BSTR*>(in)[i];
      // Each string gets its own copy, so both arrays can be destroyed independently. The explicit
      // length keeps embedded nulls, and a null string stays null rather than counting as a failed
      // allocation.
      e.bstrVal = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      if (s && !e.bstrVal) hr = E_OUTOFMEMORY;
    } else {
      // The value members of the VARIANT's union start at the same address, so copying size bytes
      // to llVal fills the right one. For VT_I4, element 2 is the 4 bytes at offset 8.
      std::memcpy(&e.llVal, in + i * size, size);
    }
  }
  // Both arrays are unlocked before the result is looked at, since SafeArrayDestroy refuses an
  // array that is still locked.
  SafeArrayUnaccessData(out);
  SafeArrayUnaccessData(src);
  if (FAILED(hr)) {
    SafeArrayDestroy(out);
    NQ_TRACE_HR(hr);
    return hr;
  }
  // dest takes ownership only now that each element is filled, so a caller never receives a
  // half-built array.
  dest->vt = VT_ARRAY | VT_VARIANT;
  dest->parray = out;
  return S_OK;
}
