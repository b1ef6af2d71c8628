// A text value (type 1) of at most regStringMaxLength bytes. The stored type is not checked on reading.
#pragma once

#include <vector>

#include "VXUtil/src/RegistryValue.h"

class RegistryString : public RegistryValue {
 public:
  RegistryString() = default;
  explicit RegistryString(const char* name) : RegistryValue(name) {}
  RegistryString(const char* name, RegistryKey& key) : RegistryValue(name, key) {}

  // TRUE with text pointing at the value buffer; FALSE with text null.
  BOOLTYPE GetByPtr(const char** text);
  // FALSE leaves text empty.
  BOOLTYPE Get(std::string* text);
  // Writes the first regStringMaxLength bytes of text and a terminating zero.
  BOOLTYPE Set(const char* text);
  void Dump(DiagDumpContext& dc) override;

 protected:
  DWORD valueType_ = REG_SZ;
  std::vector<char> buffer_;
};
