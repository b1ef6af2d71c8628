/*
 * Formats the caret position, length and line-number indicators as plain decimal text.
 */
#include "data/calculators/ui/logic/PFragmSeqText.h"

#include "platform/core/Crt.h"

namespace pfragmseq {

std::string PositionText(long long position) { return StringPrintf("%lld", position + 1); }

std::string LengthText(size_t characters) { return StringPrintf("%zu", characters); }

std::string LineNumbersText(const std::vector<size_t>& lineLengths, size_t firstVisible) {
  std::string text;
  unsigned long long first = 1;
  for (size_t i = 0; i < lineLengths.size(); ++i) {
    // Hidden lines still advance the count: lengths {10, 10, 5} with `firstVisible` 1 give
    // "11\n21\n".
    if (i >= firstVisible) text += StringPrintf("%llu\n", first);
    first += lineLengths[i];
  }
  return text;
}

}  // namespace pfragmseq
