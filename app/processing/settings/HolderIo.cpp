/*
 * Converts single settings between typed fields and the text or integers that VXPersistUtils
 * stores. SettingsSink formats and cleans a value before passing it on with its target.
 * SettingsSource fetches text, converts it and replaces results that are not finite or do not fit.
 * Both structs only borrow their pointers and the map, so these must outlive them.
 */
#include "app/processing/settings/HolderIo.h"

#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/core/Registry.h"

#include <cfloat>
#include <cmath>

namespace korvane::processing {

std::string SettingText(std::string_view text) {
  std::string clean(text);
  for (char& c : clean)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return clean;
}

// Text without a number converts to 0, which is finite, so "abc" gives 0 and not the fallback.
double FiniteAtof(const std::string& text, double fallback) {
  const double v = CrtAtof(text.c_str());
  return std::isfinite(v) ? v : fallback;
}

std::string SubSection(const char* section, const char* name) {
  // Building a std::string from a null pointer is undefined, so a null part becomes the literal
  // "(null)".
  std::string sub = section ? section : "(null)";
  sub += '\\';
  sub += name ? name : "(null)";
  return sub;
}

void SettingsSink::Int(const char* key, int32_t value) const {
  VXPersistUtils::WriteParamSetting(app, section, key, value, list, writeToProfile);
}

void SettingsSink::Double(const char* key, double value) const {
  VXPersistUtils::WriteParamSetting(app, section, key, GcvtString(value, 10).c_str(), list, writeToProfile);
}

void SettingsSink::Fixed(const char* key, double value) const {
  VXPersistUtils::WriteParamSetting(app, section, key, VXPersistUtils::FormatFixed(value).c_str(), list,
                                    writeToProfile);
}

void SettingsSink::Text(const char* key, std::string_view value) const {
  VXPersistUtils::WriteParamSetting(app, section, key, SettingText(value).c_str(), list, writeToProfile);
}

void SettingsSink::Record(const char* key, std::string_view value) const {
  // Tabs stay because they separate the record's fields; sending a record through Text would merge
  // them.
  std::string clean(value);
  for (char& c : clean)
    if (c == '\r' || c == '\n') c = ' ';
  VXPersistUtils::WriteParamSetting(app, section, key, clean.c_str(), list, writeToProfile);
}

int32_t SettingsSource::Int(const char* key, int32_t defaultValue) const {
  return static_cast<int32_t>(VXPersistUtils::GetParamSetting(app, section, key, defaultValue, map, flags));
}

std::string SettingsSource::Text(const char* key, const char* defaultValue) const {
  return VXPersistUtils::GetParamSetting(app, section, key, defaultValue, map, flags);
}

double SettingsSource::Double(const char* key, const char* defaultValue) const {
  // The default is read only when the stored text is no finite number.
  const double v = CrtAtof(Text(key, defaultValue).c_str());
  return std::isfinite(v) ? v : CrtAtof(defaultValue);
}

float SettingsSource::Float(const char* key, const char* defaultValue) const {
  const double v = Double(key, defaultValue);
  // The range is tested before narrowing, since casting a double beyond FLT_MAX is undefined. The
  // default is cast untested and must itself fit a float.
  return static_cast<float>(std::fabs(v) <= FLT_MAX ? v : CrtAtof(defaultValue));
}

int64_t SettingsSource::EntryBound() const {
  // The map's size counts entries of any key, so this is an upper bound and not the number of
  // indexed entries.
  if (flags & PERSIST_FROM_TEXT) return static_cast<int64_t>(map.size());
  if (!(flags & PERSIST_FROM_PROFILE) || app == nullptr) return 0;
  HKEY root = app->GetAppRegistryKey();
  if (root == nullptr) return 0;
  HKEY key = nullptr;
  DWORD values = 0;
  // If the section's key cannot be opened, the count stays 0. The query counts values directly
  // under that key, not those in its subkeys.
  if (RegOpenKeyExA(root, section, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
  }
  // The root handle is owned here once obtained, so it is closed whether or not the section
  // opened.
  RegCloseKey(root);
  return values;
}

}  // namespace korvane::processing
