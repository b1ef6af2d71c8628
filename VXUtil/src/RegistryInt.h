// A whole number stored as decimal text.
#pragma once

#include "VXUtil/src/RegistryString.h"

class RegistryInt : public RegistryString {
 public:
  static constexpr const char* validCharSet = "+-0123456789";

  RegistryInt() = default;
  explicit RegistryInt(const char* name) : RegistryString(name) {}
  RegistryInt(const char* name, RegistryKey& key) : RegistryString(name, key) {}

  // An empty text gives 0; a character outside validCharSet gives FALSE; otherwise the leading number.
  BOOLTYPE Get(int* value);
  BOOLTYPE Set(const int& value);
  void Dump(DiagDumpContext& dc) override;
};
