// Conversions between multibyte (ANSI code page, cp1252) and wide text, and between text and real numbers.
// Wide text is 16-bit. Conversion failures are assertions reported through the calling thread's guard.
#pragma once

#include "platform/core/CObject.h"
#include "VXUtil/src/VXUtilDefs.h"

class GenericText : public fw::CObject {
 public:
  static constexpr int CLASS_INDEX = 4;
  static constexpr int MAX_MBCS_BYTES = 2;

  static void CopyFirstCharString(char* dst, const char* src);
  static void CopyFirstCharString(WCHAR* dst, const WCHAR* src);
  // dst must hold the bytes the whole text needs with its terminator. Code page 0: the ANSI code page.
  static BOOLTYPE ConvertToMBCS(const WCHAR* src, char* dst, unsigned int codePage);
  static BOOLTYPE ConvertToUnicode(const char* src, WCHAR* dst, unsigned int codePage);
  static double StringToReal(const char* text);
  // 0.0 when the text cannot be converted.
  static double StringToReal(const WCHAR* text);
  // digits significant digits, decimal when possible, otherwise with an exponent ("2.", "1.5e+20").
  static void RealToString(const double& value, char* text, int digits);
  static void RealToString(const double& value, WCHAR* text, int digits);
};
