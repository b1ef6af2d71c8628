/*
 * Converts between real numbers and registry text, with the float forms passing through the double
 * forms and storage left to RegistryString and its length limit.
 */
#include "VXUtil/src/RegistryReal.h"

#include <cstring>

#include "VXUtil/src/DiagDumpContext.h"
#include "VXUtil/src/GenericText.h"

BOOLTYPE RegistryReal::Get(double* value) {
  const char* text = nullptr;
  if (!GetByPtr(&text)) return FALSE;
  // "1e5" passes, while "1E5" gives FALSE and leaves value untouched.
  if (std::strspn(text, validCharSet) != std::strlen(text)) return FALSE;
  if (value) *value = GenericText::StringToReal(text);
  return TRUE;
}

BOOLTYPE RegistryReal::Get(float* value) {
  double real = 0.0;
  if (!Get(&real)) return FALSE;
  if (value) *value = static_cast<float>(real);
  return TRUE;
}

BOOLTYPE RegistryReal::Set(const double& value, int digits) {
  char text[112];
  GenericText::RealToString(value, text, digits);
  return RegistryString::Set(text);
}

BOOLTYPE RegistryReal::Set(const float& value, int digits) { return Set(static_cast<double>(value), digits); }

void RegistryReal::Dump(DiagDumpContext& dc) {
  RegistryEntry::Dump(dc);
  double value = 0.0;
  // A value that cannot be read is dumped as 0, just like a stored zero.
  if (!Get(&value)) value = 0.0;
  dc << " = \n  " << value;
}
