/*
 * Carries object creation, text and arrays across the COM boundary. Text going in is owned by its
 * wrapper for one call, text coming out is freed once narrowed, and a built array belongs to
 * whoever asked for it.
 */
#include "toolkit_client/ZTClientSupport.h"

#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/com/WideText.h"

namespace ztclient {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CoCreateInstance(clsid, nullptr, 7, iid, ppv);
}

InText::InText(const char* text, bool emptyForNull) {
  if (!text && !emptyForNull) return;
  // Converted on the heap: a long text must not exhaust a worker thread's stack.
  std::u16string wide = korvane::com::AnsiToWide(text ? text : "");
  // The length is passed explicitly, so an empty string still gives a real BSTR, not a null one.
  m_b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

InText::~InText() { SysFreeString(m_b); }

std::string TakeText(BSTR b) {
  if (!b) return std::string();
  std::string s = korvane::com::WideToAnsi(std::u16string_view(b, SysStringLen(b)));
  SysFreeString(b);
  return s;
}

}  // namespace ztclient

SAFEARRAY* CSafeArrayBuilder::Build(VARTYPE vt, const void* source, LONG count) {
  size_t size = 0;
  switch (vt) {
    case VT_R8:
      size = 8;
      break;
    case VT_R4:
    case VT_I4:
      size = 4;
      break;
    case VT_I2:
      size = 2;
      break;
    case VT_UI1:
      size = 1;
      break;
    default:
      return nullptr;
  }
  // Tested before the cast to ULONG, where a count of -1 would become a huge size.
  if (count <= 0 || !source) return nullptr;
  SAFEARRAY* psa = SafeArrayCreateVector(vt, 1, static_cast<ULONG>(count));
  if (!psa) return nullptr;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) {
    SafeArrayDestroy(psa);
    return nullptr;
  }
  // Three VT_R8 values copy 8 * 3 = 24 bytes.
  std::memcpy(data, source, size * static_cast<size_t>(count));
  SafeArrayUnaccessData(psa);
  return psa;
}
