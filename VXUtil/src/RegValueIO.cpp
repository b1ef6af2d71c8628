/*
 * Converts 32-bit words to and from four bytes, and transfers single values through a key that the
 * caller has opened and still has to close.
 */
#include "VXUtil/src/RegValueIO.h"

#include <vector>

void RegValueIO::PackDword(DWORD value, BYTE (&bytes)[4]) {
  // The lowest byte goes first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD RegValueIO::UnpackDword(const BYTE (&bytes)[4]) {
  // The top byte is widened to unsigned first, because 0x80 or more shifted by 24 does not fit a
  // signed int.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

LONG RegValueIO::SetDword(HKEY key, const char* name, DWORD value) {
  BYTE bytes[4];
  PackDword(value, bytes);
  return RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes);
}

DWORD RegValueIO::GetDword(HKEY key, const char* name) {
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS || type != REG_DWORD) return 0;
  return UnpackDword(bytes);
}

LONG RegValueIO::SetText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

std::string RegValueIO::GetText(HKEY key, const char* name) {
  DWORD size = 0;
  if (!key || RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
  // The first query gave only the length; the extra zero byte ends text that was stored without
  // one.
  std::vector<char> text(size + 1, '\0');
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return {};
  return text.data();
}
