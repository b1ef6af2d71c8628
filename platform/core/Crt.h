// The C-runtime behaviours that stored texts depend on, in the C locale whatever the user's locale is.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The `_gcvt` form: `digits` significant digits, trailing zeros dropped, the decimal point always kept
// ("2.", "5000.", "0.6999999881" for the float 0.7); exponent form ("1.5e+20", "1.e-07") when the exponent is
// below -4 or not below `digits`, with C99's two-digit exponent. NaN and infinities print as "nan", "inf", "-inf".
std::string GcvtString(double value, int digits = 10);
char* _gcvt(double value, int digits, char* buffer);

// "%e" as the runtime prints it: at least three exponent digits ("1.000000e+000", "2.5e-300" stays as is).
// `precision` digits after the point; NaN and infinities print as "nan", "inf", "-inf".
std::string ExponentString(double value, int precision = 6);

// printf's "%.*G" of one number, character for character ('E' exponent of at least two digits, "INF", "NAN"),
// without the cost of printf.
std::string PrintfG(double value, int precision);
// printf's "%.*f" (the program's numbers use the C locale), without printf.
std::string PrintfFixed(double value, int precision);

// printf into a string of any length, always in the C locale (the decimal mark is '.' whatever the user's
// locale says). Safe from any thread.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringPrintfV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The same appended to `out`, for texts built row by row.
void StringAppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void StringAppendV(std::string& out, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// Text-mode conversions: on write every '\n' becomes "\r\n" (so "\r\n" becomes "\r\r\n", as the runtime does);
// on read every "\r\n" becomes "\n" and a Ctrl-Z (0x1A) ends the text.
std::string TextModeWrite(std::string_view text);
std::string TextModeRead(std::string_view bytes);
// fopen with the runtime's text mode: without 'b' (or with 't') in the mode, the stream translates line ends
// as above both ways, so fprintf/fputs/fgets work as on the original platform. With 'b' it is a plain fopen.
// Modes "r", "w", "a", "r+", "w+", "a+" with optional "b"/"t". Returns nullptr with errno set on failure.
FILE* CrtFopen(const char* path, const char* mode);

// atoi/atol/atof as the runtime gives them: leading white space, an optional sign, the longest valid prefix;
// 0 for non-numbers. Integers are 32-bit and clamp to INT32_MIN/INT32_MAX on overflow. atof reads decimal
// forms only ("1.5E3" is 1500, "0x10" is 0, "inf"/"nan" are 0) and gives +-HUGE_VAL on overflow.
int32_t CrtAtoi(const char* text);
int32_t CrtAtol(const char* text);
double CrtAtof(const char* text);
// The one reader of numbers in stored texts: the C locale's form whatever the user's locale says. Each rule is
// one a stored text needs; the defaults read as strtod does, less hexadecimal forms.
struct CNumberRules {
  bool skipSpace = true;  // leading C white space (' ', '\t' to '\r')
  bool plusSign = true;   // a leading '+' (a '-' is always taken)
  bool infNan = true;     // "inf", "infinity", "nan", "nan(...)" in any case
  bool hex = false;       // "0x" forms ("0x1.8p3"), as scanf's "%lf" reads them
  bool whole = false;     // the number must end where the text ends
  bool inRange = false;   // a value out of the type's range is no number
};
// Reads a number at the start of [first, last). A value out of range reads as strtod gives it (unless
// `inRange`): an infinity of the right sign when too large, a zero of the right sign when too small. Returns the
// end of the number, or nullptr (value unchanged) when no number starts there or the rules refuse it.
const char* ParseCNumber(const char* first, const char* last, double& value, const CNumberRules& rules = {});
const char* ParseCNumber(const char* first, const char* last, float& value, const CNumberRules& rules = {});
inline const char* ParseCNumber(std::string_view text, double& value, const CNumberRules& rules = {}) {
  return ParseCNumber(text.data(), text.data() + text.size(), value, rules);
}
inline const char* ParseCNumber(std::string_view text, float& value, const CNumberRules& rules = {}) {
  return ParseCNumber(text.data(), text.data() + text.size(), value, rules);
}

// _itoa/_ltoa: radix 2-36, lower-case digits; negative values with a '-' only in radix 10.
std::string CrtLtoa(int32_t value, int radix);

// The existing entry of `folder` whose name equals `name` ignoring cp1252 case: the exact name wins, otherwise
// the first match in sorted order. Returns the full path (folder + '/' + actual name), or nothing.
std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name);
// Resolves every component of a path case-insensitively (an existing exact path is returned as is). Components
// that do not exist are kept as written. '\\' separators are accepted.
std::string ResolvePathNoCase(const std::string& path);
// The same, telling whether the path found names an existing entry.
std::string ResolvePathNoCase(const std::string& path, bool& exists);

// "MM/DD/YY" and "HH:MM:SS" of the local time; the buffers need 9 characters.
char* _strdate(char* buffer);
char* _strtime(char* buffer);

inline constexpr int _MAX_PATH = 260;
inline constexpr int _MAX_DRIVE = 3;
inline constexpr int _MAX_DIR = 256;
inline constexpr int _MAX_FNAME = 256;
inline constexpr int _MAX_EXT = 256;
// A path's parts: drive (a letter and ':'), folder up to and including the last '\\' or '/', file name, and
// extension from the last '.' of the file name on (with the dot). Any output may be null. Parts longer than
// their buffers (sizes above) are cut.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Adds ':' after the drive, a '\\' after a folder lacking a separator, and a '.' before an extension lacking one.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
