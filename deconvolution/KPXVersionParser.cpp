/*
 * Scans the text once from left to right; the three numbers share one position, so each search
 * starts where the previous one stopped. "v2.11" gives 2, 11, 0.
 */
#include "deconvolution/KPXVersionParser.h"

#include <climits>
#include <string>

namespace kpx {

KPXVersionParser::Version KPXVersionParser::parse(std::string_view text) {
  // Three more zeros, so three numbers can always be found.
  const std::string padded = std::string(text) + " 0 0 0";
  int32_t numbers[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (int32_t& number : numbers) {
    while (pos < padded.size() && (padded[pos] < '0' || padded[pos] > '9')) ++pos;
    // Eleven digits fit easily in 64 bits, so the value cannot overflow before it is capped.
    int64_t value = 0;
    for (int digits = 0; digits < 11 && pos < padded.size() && padded[pos] >= '0' && padded[pos] <= '9';
         ++digits, ++pos)
      value = value * 10 + (padded[pos] - '0');
    number = value > INT_MAX ? INT_MAX : static_cast<int32_t>(value);
  }
  return {numbers[0], numbers[1], numbers[2]};
}

}  // namespace kpx
