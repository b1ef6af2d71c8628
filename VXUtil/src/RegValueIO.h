// Reading and writing single 32-bit word and text values of an open registry key, for the library's own
// records (service and share tables, one-call access).
#pragma once

#include <string>

#include "platform/core/Registry.h"

class RegValueIO {
 public:
  // Little-endian, as the platform stores a 32-bit word.
  static void PackDword(DWORD value, BYTE (&bytes)[4]);
  static DWORD UnpackDword(const BYTE (&bytes)[4]);
  static LONG SetDword(HKEY key, const char* name, DWORD value);
  // 0 when the value is missing or not a word.
  static DWORD GetDword(HKEY key, const char* name);
  static LONG SetText(HKEY key, const char* name, const std::string& value);
  // Empty when the value is missing; the whole text however long.
  static std::string GetText(HKEY key, const char* name);
};
