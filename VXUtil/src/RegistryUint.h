// A 32-bit word value (type 4). The stored type is not checked on reading.
#pragma once

#include "VXUtil/src/RegistryValue.h"

class RegistryUint : public RegistryValue {
 public:
  RegistryUint() = default;
  explicit RegistryUint(const char* name) : RegistryValue(name) {}
  RegistryUint(const char* name, RegistryKey& key) : RegistryValue(name, key) {}

  BOOLTYPE Get(unsigned int* value);
  BOOLTYPE Set(const unsigned int& value);
  void Dump(DiagDumpContext& dc) override;

 private:
  DWORD valueType_ = REG_DWORD;
};
