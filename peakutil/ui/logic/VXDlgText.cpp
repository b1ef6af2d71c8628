/*
 * Turns numbers into edit text and edit text back into numbers through one pair of C runtime
 * conversions, so that a value can be sent through the same round trip a user's edit would make.
 */
#include "peakutil/ui/logic/VXDlgText.h"

#include "platform/core/Crt.h"

#include <cmath>

namespace vxdlg {

std::string Fixed(double value, int decimals) { return StringPrintf("%.*f", decimals < 0 ? 0 : decimals, value); }

double RoundShown(double value, int decimals) { return CrtAtof(Fixed(value, decimals).c_str()); }

double ReadDouble(const std::string& text) { return CrtAtof(text.c_str()); }

int ReadInt(const std::string& text) { return CrtAtoi(text.c_str()); }

int64_t IntPart5(double value) {
  const double scaled = std::trunc(value * 100000.0);
  // NaN would fail both comparisons below and reach the cast, whose result is undefined for it.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 9.2e18) return INT64_MAX;
  if (scaled <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(scaled);
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace vxdlg
