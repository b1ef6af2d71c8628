// A registry value, read and written through its parent key; a value without a parent key does nothing.
#pragma once

#include "VXUtil/src/RegistryKey.h"

class RegistryValue : public RegistryEntry {
 public:
  RegistryValue() = default;
  explicit RegistryValue(const char* name) : RegistryEntry(name, TRUE) {}
  RegistryValue(const char* name, RegistryKey& key) : RegistryEntry(name, key) {}

 protected:
  // Raw read: the platform's result; size in, bytes read out.
  LONG Query(DWORD* type, BYTE* data, DWORD* size);
  LONG Store(DWORD type, const BYTE* data, DWORD size);
};
