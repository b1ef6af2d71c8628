/*
 * Turns numbers into text and back independently of the process locale, so a decimal point stays a
 * point. The parsers report failure by their result and leave the caller's value untouched.
 */
#include "data/calibration/CalText.h"

#include "platform/core/Crt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace vxcal {

namespace {
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

std::string Chars(double value, std::chars_format form, int precision) {
  char buffer[512];  // the fixed form of the largest double needs 317 digits before the point
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
  // A failed conversion gives an empty string.
  return std::string(buffer, r.ec == std::errc() ? r.ptr : buffer);
}
}  // namespace

std::string FormatG(double value, int digits) { return Chars(value, std::chars_format::general, digits); }

std::string FormatFixed(double value, int decimals) { return Chars(value, std::chars_format::fixed, decimals); }

bool ParseDouble(const char* text, double& value, const char** end) {
  if (text == nullptr) return false;
  CNumberRules rules;
  rules.hex = true;  // strtod's rules
  double v = 0.0;
  const char* stop = ParseCNumber(text, text + std::strlen(text), v, rules);
  if (!stop || !std::isfinite(v)) return false;
  value = v;
  if (end) *end = stop;
  return true;
}

bool ParseLong(const char* text, int32_t& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  // Parsing in 64 bits lets the range test below catch values that a 32-bit long cannot hold; text
  // after the digits is ignored, so "12abc" gives 12.
  const long long v = strtoll_l(text, &end, 10, CLocale());
  if (end == text || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t TruncateToLong(double value) {
  // The negated comparison also catches NaN, which becomes INT32_MIN; converting it or an
  // out-of-range double directly would be undefined.
  if (!(value > static_cast<double>(INT32_MIN))) return INT32_MIN;
  if (!(value < static_cast<double>(INT32_MAX))) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace vxcal
