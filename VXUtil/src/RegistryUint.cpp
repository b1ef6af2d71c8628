/*
 * Stores a 32-bit number as four bytes through the base class's Query and Store, with RegValueIO
 * converting between number and bytes.
 */
#include "VXUtil/src/RegistryUint.h"

#include "VXUtil/src/DiagDumpContext.h"
#include "VXUtil/src/RegValueIO.h"

BOOLTYPE RegistryUint::Get(unsigned int* value) {
  // Zeroed first, so a stored value shorter than four bytes still unpacks to defined content.
  BYTE bytes[4] = {};
  DWORD type = 0;
  DWORD size = sizeof bytes;
  if (Query(&type, bytes, &size) != ERROR_SUCCESS) return FALSE;
  if (value) *value = RegValueIO::UnpackDword(bytes);
  return TRUE;
}

BOOLTYPE RegistryUint::Set(const unsigned int& value) {
  BYTE bytes[4];
  RegValueIO::PackDword(value, bytes);
  return Store(valueType_, bytes, sizeof bytes) == ERROR_SUCCESS ? TRUE : FALSE;
}

void RegistryUint::Dump(DiagDumpContext& dc) {
  RegistryEntry::Dump(dc);
  unsigned int value = 0;
  if (!Get(&value)) value = 0;
  dc << " = \n  " << value;
}
