// Reading and writing one holder field through the settings-line helpers, so every holder converts, defaults and
// cleans its values alike.
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <cstdint>
#include <string>
#include <string_view>

class AppProfile;

namespace korvane::processing {

// Where a holder writes: the profile (when the flag is set and an application is given) and/or a settings list.
struct SettingsSink {
  AppProfile* app;
  const char* section;
  int writeToProfile;
  VXStringList* list;

  void Int(const char* key, int32_t value) const;
  // 10 significant digits in the `_gcvt` form ("0.1000000015" for a 32-bit 0.1).
  void Double(const char* key, double value) const;
  // Six decimals ("%lf").
  void Fixed(const char* key, double value) const;
  // Tabs and line ends become blanks: they would split a settings line or a tab-separated record.
  void Text(const char* key, std::string_view value) const;
  // A record whose fields the caller joined with tabs (and cleaned): only line ends become blanks.
  void Record(const char* key, std::string_view value) const;
};

// Where a holder reads from: the key map (PERSIST_FROM_TEXT), else the profile (PERSIST_FROM_PROFILE), else only
// defaults.
struct SettingsSource {
  AppProfile* app;
  const char* section;
  unsigned flags;
  const VXStringMap& map;

  int32_t Int(const char* key, int32_t defaultValue) const;
  std::string Text(const char* key, const char* defaultValue) const;
  // The text converted as atof does; a value that is not finite reads as the default's value.
  double Double(const char* key, const char* defaultValue) const;
  // The same for 32-bit fields: a value beyond the float range reads as the default's value too.
  float Float(const char* key, const char* defaultValue) const;
  // How many entries this source could hold for the section at most: a stored count beyond it cannot be backed by
  // entries, so readers of indexed entries stop there instead of looking up billions of absent keys.
  int64_t EntryBound() const;
};

// `text` with tab, CR and LF replaced by blanks.
std::string SettingText(std::string_view text);
// atof of `text` when that is finite, else `fallback`.
double FiniteAtof(const std::string& text, double fallback);
// "<section>\<name>".
std::string SubSection(const char* section, const char* name);

}  // namespace korvane::processing
