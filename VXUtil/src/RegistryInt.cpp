/*
 * Accepts stored text only if its characters can belong to a whole number, and writes numbers back
 * through RegistryString, so its length limit applies here too.
 */
#include "VXUtil/src/RegistryInt.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/Crt.h"
#include "VXUtil/src/DiagDumpContext.h"

BOOLTYPE RegistryInt::Get(int* value) {
  const char* text = nullptr;
  if (!GetByPtr(&text)) return FALSE;
  // Only the characters are checked, not their order: "12-3" passes and gives 12.
  if (std::strspn(text, validCharSet) != std::strlen(text)) return FALSE;
  if (value) *value = CrtAtoi(text);  // 32 bits, clamped at the ends of the range
  return TRUE;
}

BOOLTYPE RegistryInt::Set(const int& value) { return RegistryString::Set(std::to_string(value).c_str()); }

void RegistryInt::Dump(DiagDumpContext& dc) {
  RegistryEntry::Dump(dc);
  int value = 0;
  if (!Get(&value)) value = 0;
  dc << " = \n  " << value;
}
