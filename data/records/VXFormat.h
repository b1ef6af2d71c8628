// printf into a std::string with C-locale numbers, whatever locale the thread runs under (report texts and
// messages are read by people and tests alike, so a decimal comma must never slip in).
#pragma once

#include <string>

std::string VXFormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
