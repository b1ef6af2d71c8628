#include "graph/AxisLabelRules.h"

#include <cctype>
#include <cmath>

#include "platform/core/Crt.h"

namespace {

constexpr long kSearchLimit = 1000000;  // candidate steps tried before the rule's own last resort

bool Whole(double v) { return std::isfinite(v) && v == std::trunc(v); }

}  // namespace

int32_t CalcTickStep(double min, double max, int32_t n, double* step, int32_t* even) {
  double s = 0.0;
  int32_t count = 0;
  bool found = false;
  if (n < 1) n = 1;
  if (std::isfinite(min) && std::isfinite(max) && std::abs(max) < 1e15 && std::abs(min) < 1e15) {
    const bool tens = std::fmod(std::trunc(max), 10.0) == 0.0;
    if (min == 0.0 && tens) {
      for (double candidate = 10.0; candidate <= std::abs(max) + 10.0; candidate += 10.0) {
        const double labels = max / candidate;
        if (Whole(labels) && labels <= n) {
          s = candidate;
          count = int32_t(labels);
          found = true;
          break;
        }
      }
    } else if (min == 0.0) {
      for (int32_t m = n; m >= 1; --m) {
        if (Whole(max / m) && max / m >= 1.0) {
          s = max / m;
          count = m;
          found = true;
          break;
        }
      }
    } else if (max - min <= 10.0) {
      s = n >= 10 ? 1.0 : double(n);
      found = true;
    } else if (tens) {
      s = 10.0;
      found = true;
    } else {
      const long lowTop = long(std::min(std::trunc(min), double(kSearchLimit)));
      for (long i = 1; i <= lowTop && !found; ++i) {
        if (Whole(max / i) && Whole(min / i) && (max - min) / i <= n) {
          s = double(i);
          found = true;
        }
      }
      const long highTop = long(std::min(std::trunc(max), double(kSearchLimit)));
      for (long i = 1; i <= highTop && !found; ++i) {
        if (Whole(max / i) && max / i <= n) {
          s = double(i);
          found = true;
        }
      }
      if (!found) {
        s = max;
        found = true;
      }
    }
  }
  if (!found || !(s > 0.0) || !std::isfinite(s)) {  // one interval over the range
    s = max - min;
    count = 1;
  }
  if (step) *step = s;
  if (even) *even = std::isfinite(s) && std::fmod(std::trunc(s), 2.0) == 0.0 ? 1 : 0;
  return count;
}

std::string RightAxisTopLabel(double top) {
  if (0.001 <= top && top * 0.001 <= 9.0) return StringPrintf(Whole(top) ? "%.f" : "%3.1f", top);
  std::string text = ExponentString(top, 1);  // three exponent digits, as the runtime writes them
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (top > double(9.9e9f)) return text;
  const size_t e = text.find('E');
  if (e == std::string::npos || e + 2 >= text.size()) return text;  // NaN, infinities
  return text.substr(0, e + 2) + text.back();
}
