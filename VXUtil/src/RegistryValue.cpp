/*
 * Passes reads and writes to the registry API under the parent key's handle, returning the
 * platform's code unchanged, or ERROR_INVALID_HANDLE when there is no handle.
 */
#include "VXUtil/src/RegistryValue.h"

LONG RegistryValue::Query(DWORD* type, BYTE* data, DWORD* size) {
  HKEY key = parentKey_ ? parentKey_->GetHandle() : nullptr;
  if (!key) return ERROR_INVALID_HANDLE;
  return RegQueryValueExA(key, localName_.c_str(), nullptr, type, data, size);
}

LONG RegistryValue::Store(DWORD type, const BYTE* data, DWORD size) {
  HKEY key = parentKey_ ? parentKey_->GetHandle() : nullptr;
  if (!key) return ERROR_INVALID_HANDLE;
  return RegSetValueExA(key, localName_.c_str(), 0, type, data, size);
}
