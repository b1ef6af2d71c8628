#include "peakutil/ui/logic/VXDlgText.h"

#include "platform/core/Crt.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace vxdlg {

std::string CFormat(const char* format, ...) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(cLocale);
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    out.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(again);
  uselocale(previous);
  return out;
}

std::string Fixed(double value, int decimals) { return CFormat("%.*f", decimals < 0 ? 0 : decimals, value); }

double RoundShown(double value, int decimals) { return CrtAtof(Fixed(value, decimals).c_str()); }

double ReadDouble(const std::string& text) { return CrtAtof(text.c_str()); }

int ReadInt(const std::string& text) { return CrtAtoi(text.c_str()); }

int64_t IntPart5(double value) {
  const double scaled = std::trunc(value * 100000.0);
  if (std::isnan(scaled)) return 0;
  if (scaled >= 9.2e18) return INT64_MAX;
  if (scaled <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(scaled);
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace vxdlg
