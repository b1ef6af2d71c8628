// Helpers of the holder tests: a written settings list as one text and as the key map readers take.
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <string>

namespace holdertest {

inline std::string Joined(const VXStringList& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

inline VXStringMap Indexed(const VXStringList& lines) { return VXPersistUtils::IndexEntries(Joined(lines).c_str()); }
inline VXStringMap Indexed(const std::string& text) { return VXPersistUtils::IndexEntries(text.c_str()); }

inline const VXStringMap kNoEntries;

}  // namespace holdertest
