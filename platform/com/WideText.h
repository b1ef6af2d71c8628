// cp1252 <-> UTF-16 for BSTR text (through platform/core). Characters cp1252 cannot show become '?', as the platform's
// WideCharToMultiByte does with its default character.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/WinTypes.h"

namespace korvane::com {

std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
// Plain ASCII helpers for names and numbers in code (not user text).
std::u16string AsciiToWide(std::string_view ascii);
// Length of a zero-terminated UTF-16 string (null counts as empty).
size_t WideLength(const WCHAR* s);

}  // namespace korvane::com
