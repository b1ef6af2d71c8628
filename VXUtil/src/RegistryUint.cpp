#include "VXUtil/src/RegistryUint.h"

#include "VXUtil/src/DiagDumpContext.h"

BOOLTYPE RegistryUint::Get(unsigned int* value) {
  BYTE bytes[4] = {};
  DWORD type = 0;
  DWORD size = sizeof bytes;
  if (Query(&type, bytes, &size) != ERROR_SUCCESS) return FALSE;
  if (value) *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned int>(bytes[3]) << 24);
  return TRUE;
}

BOOLTYPE RegistryUint::Set(const unsigned int& value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return Store(valueType_, bytes, sizeof bytes) == ERROR_SUCCESS ? TRUE : FALSE;
}

void RegistryUint::Dump(DiagDumpContext& dc) {
  RegistryEntry::Dump(dc);
  unsigned int value = 0;
  if (!Get(&value)) value = 0;
  dc << " = \n  " << value;
}
