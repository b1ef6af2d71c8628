/*
 * Opens a registry key when its handle is first needed and walks its subkeys or values by index.
 * Enumeration and child keys both obtain the handle through GetHandle, so opening a child can open
 * its whole chain of parents. The GetStart methods set the index to 0 and the GetNext methods
 * continue from it; both end in Enumerate.
 */
#include "VXUtil/src/RegistryKey.h"

#include <vector>

RegistryKey::RegistryKey(const char* name, ULONG access, BOOLTYPE useDefaultPath)
    : RegistryEntry(name, useDefaultPath), access_(access) {}

RegistryKey::RegistryKey(HKEY hive, const char* name, ULONG access, BOOLTYPE useDefaultPath)
    : RegistryEntry(hive, name, useDefaultPath), access_(access) {}

RegistryKey::RegistryKey(const char* name, RegistryKey& parent, ULONG access)
    : RegistryEntry(name, parent), access_(access) {}

RegistryKey::~RegistryKey() { Close(); }

BOOLTYPE RegistryKey::Open() {
  // Releasing the old handle first avoids leaking it, and leaves the key closed if the new open
  // fails.
  Close();
  HKEY opened = nullptr;
  LONG result;
  // A child with a name is opened relative to its parent's handle. With an empty name it takes the
  // other branch, where the full path equals the parent's and gives this object a handle of its
  // own.
  if (parentKey_ && !localName_.empty()) {
    HKEY parent = parentKey_->GetHandle();
    if (!parent) return FALSE;
    result = RegOpenKeyExA(parent, localName_.c_str(), 0, access_, &opened);
  } else {
    result = RegOpenKeyExA(baseHive_, GetFullPath().c_str(), 0, access_, &opened);
  }
  if (result != ERROR_SUCCESS) return FALSE;
  handle_ = opened;
  return TRUE;
}

BOOLTYPE RegistryKey::Close() {
  if (!handle_) return TRUE;
  const LONG result = RegCloseKey(handle_);
  // Cleared even if closing failed, so the same handle is not closed again.
  handle_ = nullptr;
  return result == ERROR_SUCCESS ? TRUE : FALSE;
}

HKEY RegistryKey::GetHandle() {
  // A failed open is not remembered, so the next call tries again.
  if (!handle_) Open();
  return handle_;
}

LONG RegistryKey::Enumerate(bool values, unsigned int* index, char* name, unsigned int size) {
  HKEY key = GetHandle();
  DWORD length = size;
  const DWORD at = index ? *index : 0;
  LONG result;
  if (!key)
    result = ERROR_INVALID_HANDLE;
  else if (values)
    result = RegEnumValueA(key, at, name, &length, nullptr, nullptr, nullptr, nullptr);
  else
    result = RegEnumKeyExA(key, at, name, &length, nullptr, nullptr, nullptr, nullptr);
  // With three subkeys the index reads 1, 2 and 3 after the successful calls, then 0 with the end
  // result. A loop must stop on the result, because another GetNext call would start over.
  if (index) *index = result == ERROR_SUCCESS ? at + 1 : 0;
  return result;
}

LONG RegistryKey::Enumerate(bool values, unsigned int* index, std::string* name) {
  // The extra character is for the terminating zero; a name longer than the limit makes the call
  // fail.
  std::vector<char> buffer(static_cast<size_t>(regEntryNameDefaultMaxLength) + 1, '\0');
  const LONG result = Enumerate(values, index, buffer.data(), static_cast<unsigned int>(buffer.size()));
  if (name) *name = result == ERROR_SUCCESS ? std::string(buffer.data()) : std::string();
  return result;
}

LONG RegistryKey::GetStartSubkey(unsigned int* index, char* name, unsigned int size) {
  if (index) *index = 0;
  return Enumerate(false, index, name, size);
}
LONG RegistryKey::GetNextSubkey(unsigned int* index, char* name, unsigned int size) {
  return Enumerate(false, index, name, size);
}
LONG RegistryKey::GetStartValue(unsigned int* index, char* name, unsigned int size) {
  if (index) *index = 0;
  return Enumerate(true, index, name, size);
}
LONG RegistryKey::GetNextValue(unsigned int* index, char* name, unsigned int size) {
  return Enumerate(true, index, name, size);
}
LONG RegistryKey::GetStartSubkey(unsigned int* index, std::string* name) {
  if (index) *index = 0;
  return Enumerate(false, index, name);
}
LONG RegistryKey::GetNextSubkey(unsigned int* index, std::string* name) { return Enumerate(false, index, name); }
LONG RegistryKey::GetStartValue(unsigned int* index, std::string* name) {
  if (index) *index = 0;
  return Enumerate(true, index, name);
}
LONG RegistryKey::GetNextValue(unsigned int* index, std::string* name) { return Enumerate(true, index, name); }
