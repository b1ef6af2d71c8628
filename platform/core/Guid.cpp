/*
 * Converts GUIDs to and from their text form and makes random ones. Parsing checks the length and
 * dashes first, then reads each field at its fixed offset through ReadHex, so the digit reader
 * needs no bounds checks. Both directions use the same field order, so text written here parses
 * back to the same GUID.
 */
#include "platform/core/Guid.h"

#include <cstdio>
#include <sys/random.h>

std::string StringFromGUID(const GUID& g) {
  // The text takes 38 characters and a NUL.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false if any is not hex.
bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t* value) {
  // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31. The
  // caller guarantees that pos + digits lies within the text.
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int h = HexValue(text[pos + i]);
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  *value = v;
  return true;
}

}  // namespace

BOOL GUIDFromString(std::string_view text, GUID* guid) {
  if (!guid) return FALSE;
  // Braces are dropped only as a pair around the full length; a single one fails the length check
  // next.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return FALSE;
  // Filled locally, so the caller's GUID stays unchanged when a later digit turns out bad.
  GUID g;
  uint32_t v;
  if (!ReadHex(text, 0, 8, &v)) return FALSE;
  g.Data1 = v;
  if (!ReadHex(text, 9, 4, &v)) return FALSE;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 14, 4, &v)) return FALSE;
  g.Data3 = static_cast<uint16_t>(v);
  // Offsets of the two-digit bytes; the step from 21 to 24 skips the dash at 23.
  static constexpr size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kByteAt[i], 2, &v)) return FALSE;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  *guid = g;
  return TRUE;
}

GUID NewGuid() {
  // The kernel's source rather than a seeded engine, so forked processes never repeat each other's GUIDs.
  uint8_t bytes[16];
  // getrandom may fail when interrupted or return fewer bytes, so it is called until all 16 are
  // there.
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  GUID g;
  g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(((bytes[6] & 0x0F) << 8 | bytes[7]) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  // Keeps the low six bits and forces the top two to binary 10, so 0xFF becomes 0xBF and 0x00
  // becomes 0x80.
  g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}
