// Number text of calibration contexts, parameters and reference files: always the C locale, never a non-finite
// value.
#pragma once

#include <cstdint>
#include <string>

namespace vxcal {

// printf's "%.<digits>g" and "%.<decimals>f" in the C locale.
std::string FormatG(double value, int digits);
std::string FormatFixed(double value, int decimals);
// sscanf's "%lf": leading blanks, then the longest number prefix. False for no number or a non-finite one;
// `end`, when given, receives where the number ended.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);
// sscanf's "%ld" for a 32-bit long: false for no digits or a value outside the 32-bit range.
bool ParseLong(const char* text, int32_t& value);
// A double truncated towards zero into the 32-bit range.
int32_t TruncateToLong(double value);

}  // namespace vxcal
