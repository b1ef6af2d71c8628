#include "app/views/logic/PeakLabels.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvane::views {

std::string ChroPeakLabelText(const ChroLabelItems& items, bool xAxisTime, const ChroLabelValues& v) {
  const int count = items.specNum + items.time + items.height + items.area + items.basePeak + items.well;
  const bool multi = count >= 2;
  const bool bracketItems = items.height || items.area || items.basePeak || items.well;
  const int prec = items.decimals;
  const bool user = items.user && v.userLabel != nullptr;
  std::string text;
  auto specNum = [&] {
    if (items.specNum) text += StringPrintf("#%d", v.specNum);
  };
  auto time = [&] {
    if (items.time) text += StringPrintf("T%.*f", prec, v.time);
  };
  bool bracketed = false;
  if (!multi) {
    specNum();
    time();
    if (user) {
      if (!text.empty()) text += ' ';
      text += *v.userLabel;
      if (bracketItems) {
        text += '(';
        bracketed = true;
      }
    }
  } else {
    if (xAxisTime)
      time();
    else
      specNum();
    if (user) text += ' ' + *v.userLabel;
    text += '(';
    if (xAxisTime)
      specNum();
    else
      time();
  }
  auto item = [&](const std::string& part) {
    if (multi && !text.empty() && text.back() != '(') text += ',';
    text += part;
  };
  if (items.height) item(StringPrintf("H%.*f", prec, v.height));
  if (items.area) item(StringPrintf("A%.*f", prec, v.area));
  if (items.basePeak && v.basePeakMass >= 0.0) item(StringPrintf("BPM%.*f", prec, v.basePeakMass));
  if (items.well) item(v.well);
  if (multi || bracketed) text += ')';
  return text;
}

double SpecLabelValue(const SpecLabelOptions& options, double x, bool hasNext, double nextX) {
  if (options.offsetMode == 1) return x + options.massOffset;
  if (options.offsetMode == 2 && hasNext && nextX != 0.0) return nextX - x;
  return x;
}

std::string SpecPeakLabelText(const SpecLabelOptions& options, double value, const std::string* userLabel, int charge,
                              double area) {
  std::string text = userLabel ? *userLabel : StringPrintf("%.*f", options.decimals, value);
  if (!options.charge && !options.area) return text;
  std::string suffix = "(";
  if (options.charge && charge != 0) suffix += StringPrintf("z%d", charge);
  if (options.area) {
    if (suffix.size() > 1) suffix += ',';
    suffix += StringPrintf("A%.*f", options.decimals, area);
  }
  suffix += ')';
  if (suffix.size() > 2) text += suffix;
  return text;
}

size_t NearestPointIndex(std::span<const double> x, double value) {
  const size_t n = x.size();
  if (n <= 1) return 0;
  const bool ascending = x.front() <= x.back();
  // The first index whose x lies at or beyond `value` in the array's direction.
  const auto first = ascending ? std::lower_bound(x.begin(), x.end(), value)
                               : std::lower_bound(x.begin(), x.end(), value, std::greater<double>());
  const size_t hi = static_cast<size_t>(first - x.begin());
  if (hi == 0) return 0;
  if (hi >= n) return n - 1;
  const size_t lo = hi - 1;
  return std::abs(x[hi] - value) < std::abs(value - x[lo]) ? hi : lo;
}

ProfileLabelPlace PlaceProfileLabel(std::span<const double> x, std::span<const double> y, double apexX, double apexY,
                                    double leftX, double rightX) {
  ProfileLabelPlace place;
  const size_t n = std::min(x.size(), y.size());
  if (n == 0) {
    place.y = apexY;
    return place;
  }
  x = x.first(n);
  const size_t at = NearestPointIndex(x, apexX);
  if (leftX == rightX) {
    place.y = apexY;
  } else {
    // Walk each way from the apex point while x stays inside the bounds, whichever way x runs.
    auto inside = [&](size_t i) { return x[i] > leftX && x[i] < rightX; };
    double best = y[at];
    for (size_t i = at + 1; i < n && inside(i); ++i) best = std::max(best, y[i]);
    for (size_t i = at; i > 0 && inside(i - 1); --i) best = std::max(best, y[i - 1]);
    place.y = best;
  }
  place.leftY = y[NearestPointIndex(x, leftX)];
  place.rightY = y[NearestPointIndex(x, rightX)];
  return place;
}

}  // namespace korvane::views
