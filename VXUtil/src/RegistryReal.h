// A real number stored as text (a lower-case e only).
#pragma once

#include "VXUtil/src/RegistryString.h"

class RegistryReal : public RegistryString {
 public:
  static constexpr const char* validCharSet = "+-0123456789e.";

  RegistryReal() = default;
  explicit RegistryReal(const char* name) : RegistryString(name) {}
  RegistryReal(const char* name, RegistryKey& key) : RegistryString(name, key) {}

  BOOLTYPE Get(double* value);
  BOOLTYPE Get(float* value);
  // digits significant digits in the C runtime's shortest form.
  BOOLTYPE Set(const double& value, int digits);
  BOOLTYPE Set(const float& value, int digits);
  void Dump(DiagDumpContext& dc) override;
};
