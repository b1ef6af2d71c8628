/*
 * Converts text between wide and code-page form, and real numbers to and from text. ConvertToMBCS
 * and ConvertToUnicode first ask the platform call how much room the result needs, then convert
 * with that count. The wide RealToString formats in narrow text and finishes through
 * ConvertToUnicode, while the wide StringToReal narrows into a local buffer. Destination sizes are
 * not passed in, so the caller must provide enough room.
 */
#include "VXUtil/src/GenericText.h"

#include <cstring>
#include <string>

#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "VXUtil/src/DiagGuard.h"

namespace {
constexpr const char* kSourceFile = "GenTxt";
constexpr const char* kCompileTime = __DATE__ " " __TIME__;

size_t WideLength(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}
}  // namespace

void GenericText::CopyFirstCharString(char* dst, const char* src) {
  // The ANSI code page is single-byte: every character is one byte.
  dst[0] = src[0];
  // For "A" the terminator goes to index 1; for empty text it goes to index 0, so one byte is
  // enough there.
  dst[src[0] ? 1 : 0] = '\0';
}

void GenericText::CopyFirstCharString(WCHAR* dst, const WCHAR* src) {
  dst[0] = src[0];
  dst[src[0] ? 1 : 0] = 0;
}

BOOLTYPE GenericText::ConvertToMBCS(const WCHAR* src, char* dst, unsigned int codePage) {
  // Length -1 counts the terminator too: "abc" needs 4 and empty text needs 1, so 0 can only mean
  // failure.
  const int needed = WideCharToMultiByte(codePage, 0, src, -1, nullptr, 0, nullptr, nullptr);
  if (needed == 0) {
    DiagGuard::ReportAssertion(CLASS_INDEX, kSourceFile, __LINE__, kCompileTime, "FALSE");
    return FALSE;
  }
  const int written = WideCharToMultiByte(codePage, 0, src, -1, dst, needed, nullptr, nullptr);
  if (written == 0) {
    DiagGuard::ReportAssertion(CLASS_INDEX, kSourceFile, __LINE__, kCompileTime, "FALSE");
    return FALSE;
  }
  // A differing count is reported but the result stays TRUE, because the conversion itself
  // succeeded.
  if (written != needed)
    DiagGuard::ReportAssertion(CLASS_INDEX, kSourceFile, __LINE__, kCompileTime, "convertStatus == numBytesConvert");
  return TRUE;
}

BOOLTYPE GenericText::ConvertToUnicode(const char* src, WCHAR* dst, unsigned int codePage) {
  const int needed = MultiByteToWideChar(codePage, 0, src, -1, nullptr, 0);
  if (needed == 0) {
    DiagGuard::ReportAssertion(CLASS_INDEX, kSourceFile, __LINE__, kCompileTime, "FALSE");
    return FALSE;
  }
  const int written = MultiByteToWideChar(codePage, 0, src, -1, dst, needed);
  if (written == 0) {
    DiagGuard::ReportAssertion(CLASS_INDEX, kSourceFile, __LINE__, kCompileTime, "FALSE");
    return FALSE;
  }
  if (written != needed)
    DiagGuard::ReportAssertion(CLASS_INDEX, kSourceFile, __LINE__, kCompileTime,
                               "convertStatus == (INT) numCharConvert");
  return TRUE;
}

double GenericText::StringToReal(const char* text) { return text ? CrtAtof(text) : 0.0; }

double GenericText::StringToReal(const WCHAR* text) {
  if (!text) return 0.0;
  char buffer[96] = {};
  // The explicit length leaves out the terminator; the zeroed buffer and the limit of 95 keep the
  // last byte as one.
  const int written = WideCharToMultiByte(0, 0, text, static_cast<int>(WideLength(text)), buffer, 95, nullptr, nullptr);
  // Empty text also writes 0 bytes, so only non-empty text counts as a failed conversion.
  if (written <= 0 && WideLength(text) > 0) return 0.0;
  return CrtAtof(buffer);
}

void GenericText::RealToString(const double& value, char* text, int digits) {
  const std::string formatted = GcvtString(value, digits);
  std::memcpy(text, formatted.c_str(), formatted.size() + 1);
}

void GenericText::RealToString(const double& value, WCHAR* text, int digits) {
  char buffer[112] = {};
  std::string formatted = GcvtString(value, digits);
  // Cut to 111 characters so that the copy and its terminator fit the 112 bytes.
  if (formatted.size() >= sizeof buffer) formatted.resize(sizeof buffer - 1);
  std::memcpy(buffer, formatted.c_str(), formatted.size() + 1);
  ConvertToUnicode(buffer, text, 0);
}
