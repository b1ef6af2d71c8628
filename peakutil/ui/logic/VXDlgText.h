// Text the peak dialogs show and read back: printf forms in the C locale, whatever the user's locale.
#pragma once

#include "platform/core/Crt.h"

#include <cstdint>
#include <string>

namespace vxdlg {

// "%.*f" with `decimals` (negative counts as 0).
std::string Fixed(double value, int decimals);
// The value as shown with `decimals` and read back: what a value from the graph becomes in an edit.
double RoundShown(double value, int decimals);
// atof/atoi of an edit's text: non-numbers read 0.
double ReadDouble(const std::string& text);
int ReadInt(const std::string& text);
// The integer part of value x 100000, in 64 bits (32 bits overflow above 21,474.84); saturates at the ends.
int64_t IntPart5(double value);
// Equal to 5 decimals as the dialogs compare bounds with the acquisition or trace range.
inline bool SameTo5Decimals(double a, double b) { return IntPart5(a) == IntPart5(b); }
// The text with blanks trimmed is empty.
bool IsBlank(const std::string& text);

}  // namespace vxdlg
