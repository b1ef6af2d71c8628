/*
 * Builds settings lines and reads them back. The two writers append a line to a list, store the
 * value in the profile, or do both, and the readers choose a source from the flag word: text or
 * map first, then profile, then the caller's default. Writers and text readers build the key
 * through FullKey, so a change of its format affects both directions. The text searches report
 * success by BOOL and leave the output alone when the key is missing, which lets the
 * GetParamSetting functions preload it with the default.
 */
#include "peakutil/VXPersistUtils.h"

#include "platform/core/Crt.h"
#include "platform/core/Profile.h"

#include <charconv>
#include <cstring>
#include <system_error>

// A null section or key counts as empty, but the backslash is still added: "Peaks" and "Width"
// give Peaks\Width, and a null section gives \Width.
std::string VXPersistUtils::FullKey(const char* section, const char* key) {
  std::string full = section ? section : "";
  full += '\\';
  full += key ? key : "";
  return full;
}

namespace {
// printf's digits in the C locale whatever LC_NUMERIC says, so a stored "0.5" never becomes "0,5".
std::string FormatC(double value, std::chars_format form) {
  char buffer[512];  // the fixed form of the largest double needs 317 characters
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, form, 6);
  // std::to_chars writes no terminating zero, so the length comes from r.ptr; on an error the
  // result is an empty string.
  return std::string(buffer, r.ec == std::errc() ? r.ptr : buffer);
}
}  // namespace

std::string VXPersistUtils::FormatFixed(double value) { return FormatC(value, std::chars_format::fixed); }

std::string VXPersistUtils::FormatExponent(double value) { return FormatC(value, std::chars_format::scientific); }

void VXPersistUtils::WriteParamSetting(AppProfile* app, const char* section, const char* key, int32_t value,
                                       VXStringList* list, int writeToProfile) {
  // The list and the profile are independent targets: a null list skips the first, a zero
  // writeToProfile or a null app the second.
  if (list) list->push_back(FullKey(section, key) + "=" + std::to_string(value) + "\r\n");
  if (writeToProfile && app) app->WriteProfileInt(section, key, value);
}

void VXPersistUtils::WriteParamSetting(AppProfile* app, const char* section, const char* key, const char* value,
                                       VXStringList* list, int writeToProfile) {
  // The value goes in unescaped, so a CR or LF inside it would end it early when the text is read
  // back.
  if (list) list->push_back(FullKey(section, key) + "=" + (value ? value : "") + "\r\n");
  if (writeToProfile && app) app->WriteProfileString(section, key, value ? value : "");
}

BOOL VXPersistUtils::GetEntry(const char* text, const char* fullKey, std::string& value) {
  if (text == nullptr || fullKey == nullptr) return FALSE;
  const std::string pattern = std::string(fullKey) + "=";
  const char* pos = text;
  while ((pos = std::strstr(pos, pattern.c_str())) != nullptr) {
    // Accept a hit only at the start of a line. Searching for a\b= in "xa\b=1", CR LF, "a\b=2"
    // rejects the first hit because x precedes it, then returns "2".
    if (pos == text || pos[-1] == '\r' || pos[-1] == '\n') {
      const char* start = pos + pattern.size();
      const char* end = start + std::strcspn(start, "\r\n");
      value.assign(start, end);
      return TRUE;
    }
    // Step past the rejected hit, or strstr would find the same place again and the loop would not
    // end.
    ++pos;
  }
  return FALSE;
}

VXStringMap VXPersistUtils::IndexEntries(const char* text) {
  VXStringMap index;
  if (text == nullptr) return index;
  // A line starts the text or follows CR or LF; its key runs to the first '='. The first line of a key wins.
  for (const char* line = text; *line != '\0';) {
    const char* end = line + std::strcspn(line, "\r\n");
    const void* eq = std::memchr(line, '=', static_cast<size_t>(end - line));
    if (eq != nullptr) {
      const char* sep = static_cast<const char*>(eq);
      // The split is at the first '=' only, so "k=a=b" is stored as key k with value "a=b".
      index.try_emplace(std::string(line, sep), sep + 1, end);
    }
    if (*end == '\0') break;
    // For CR LF this lands on the LF, which reads as an empty line without '=' and is skipped, so
    // all three line endings work.
    line = end + 1;
  }
  return index;
}

BOOL VXPersistUtils::GetEntry(const char* text, const char* fullKey, int& value) {
  std::string s;
  if (!GetEntry(text, fullKey, s)) return FALSE;
  value = CrtAtoi(s.c_str());
  return TRUE;
}

BOOL VXPersistUtils::GetEntry(const char* text, const char* fullKey, unsigned& value) {
  int v = 0;
  if (!GetEntry(text, fullKey, v)) return FALSE;
  // The number passes through int, so a parsed -1 arrives as 4294967295.
  value = static_cast<unsigned>(v);
  return TRUE;
}

BOOL VXPersistUtils::GetEntry(const char* text, const char* fullKey, double& value) {
  std::string s;
  if (!GetEntry(text, fullKey, s)) return FALSE;
  value = CrtAtof(s.c_str());
  return TRUE;
}

unsigned VXPersistUtils::GetParamSetting(AppProfile* app, const char* section, const char* key, int defaultValue,
                                         const char* text, unsigned flags) {
  // The text flag takes precedence even when both are set: a key missing from the text yields the
  // default, not the profile's value.
  if (flags & PERSIST_FROM_TEXT) {
    int v = defaultValue;
    GetEntry(text, FullKey(section, key).c_str(), v);
    return static_cast<unsigned>(v);
  }
  if ((flags & PERSIST_FROM_PROFILE) && app) return app->GetProfileInt(section, key, defaultValue);
  return static_cast<unsigned>(defaultValue);
}

unsigned VXPersistUtils::GetParamSetting(AppProfile* app, const char* section, const char* key, int defaultValue,
                                         const VXStringMap& map, unsigned flags) {
  if (flags & PERSIST_FROM_TEXT) {
    const auto it = map.find(FullKey(section, key));
    return static_cast<unsigned>(it != map.end() ? CrtAtol(it->second.c_str()) : defaultValue);
  }
  if ((flags & PERSIST_FROM_PROFILE) && app) return app->GetProfileInt(section, key, defaultValue);
  return static_cast<unsigned>(defaultValue);
}

std::string VXPersistUtils::GetParamSetting(AppProfile* app, const char* section, const char* key,
                                            const char* defaultValue, const char* text, unsigned flags) {
  std::string result = defaultValue ? defaultValue : "";
  if (flags & PERSIST_FROM_TEXT)
    GetEntry(text, FullKey(section, key).c_str(), result);
  else if ((flags & PERSIST_FROM_PROFILE) && app)
    result = app->GetProfileString(section, key, defaultValue ? defaultValue : "");
  return result;
}

std::string VXPersistUtils::GetParamSetting(AppProfile* app, const char* section, const char* key,
                                            const char* defaultValue, const VXStringMap& map, unsigned flags) {
  std::string result = defaultValue ? defaultValue : "";
  if (flags & PERSIST_FROM_TEXT) {
    const auto it = map.find(FullKey(section, key));
    if (it != map.end()) result = it->second;
  } else if ((flags & PERSIST_FROM_PROFILE) && app) {
    result = app->GetProfileString(section, key, defaultValue ? defaultValue : "");
  }
  return result;
}

// Appends to the list without clearing it. Runs of delimiters count as one and produce no empty
// items: ",a,,b" split at "," adds "a" and "b". With null or empty delimiters, a non-empty text is
// added whole.
void VXPersistUtils::ParseStringToList(const std::string& text, VXStringList& list, const char* delimiters) {
  const std::string delims = delimiters ? delimiters : "";
  size_t pos = text.find_first_not_of(delims);
  while (pos != std::string::npos) {
    const size_t end = text.find_first_of(delims, pos);
    list.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? end : text.find_first_not_of(delims, end);
  }
}

void VXPersistUtils::FormStringFromList(std::string& text, const VXStringList& list) {
  text.clear();
  for (const std::string& line : list) {
    text += line;
    text += "\r\n";
  }
}
