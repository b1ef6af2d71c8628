// The indicators beside the protein sequence edit, as pure functions of what the edit reports.
#pragma once

#include <string>
#include <vector>

namespace pfragmseq {

// CUR and POS: the 0-based character position (line breaks counting one each) shown 1-based.
std::string PositionText(long long position);
// LEN: the number of characters, line breaks one each.
std::string LengthText(size_t characters);
// The first-residue number of each visible line, "%i\n" each: `lineLengths` are the wrapped lines' characters
// without their line breaks, `firstVisible` the index of the top line shown.
std::string LineNumbersText(const std::vector<size_t>& lineLengths, size_t firstVisible);

}  // namespace pfragmseq
