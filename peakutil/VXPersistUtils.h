// Settings lines ("section\key=value" + CR LF) appended to a settings list and/or written to the application
// profile, and read back from a settings text, a key map or the profile.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

class AppProfile;

using VXStringList = std::vector<std::string>;
using VXStringMap = std::unordered_map<std::string, std::string>;

inline constexpr unsigned PERSIST_FROM_PROFILE = 0x100;
inline constexpr unsigned PERSIST_FROM_TEXT = 0x200;
inline constexpr unsigned PERSIST_TO_PROFILE = 0x10;  // asked by callers that write with a flag word

class VXPersistUtils {
 public:
  static void WriteParamSetting(AppProfile* app, const char* section, const char* key, int32_t value,
                                VXStringList* list, int writeToProfile);
  static void WriteParamSetting(AppProfile* app, const char* section, const char* key, const char* value,
                                VXStringList* list, int writeToProfile);
  static unsigned GetParamSetting(AppProfile* app, const char* section, const char* key, int defaultValue,
                                  const char* text, unsigned flags);
  static unsigned GetParamSetting(AppProfile* app, const char* section, const char* key, int defaultValue,
                                  const VXStringMap& map, unsigned flags);
  static std::string GetParamSetting(AppProfile* app, const char* section, const char* key, const char* defaultValue,
                                     const char* text, unsigned flags);
  static std::string GetParamSetting(AppProfile* app, const char* section, const char* key, const char* defaultValue,
                                     const VXStringMap& map, unsigned flags);

  // The value of the first line whose whole key is `fullKey`: the key must start the text or a line (after
  // CR, LF or CR LF), so keys that end alike never read each other.
  static BOOL GetEntry(const char* text, const char* fullKey, std::string& value);
  static BOOL GetEntry(const char* text, const char* fullKey, int& value);
  static BOOL GetEntry(const char* text, const char* fullKey, unsigned& value);
  static BOOL GetEntry(const char* text, const char* fullKey, double& value);

  // Every full key of a settings text with the value GetEntry would find for it, built in one pass, for
  // callers that look up many keys. Keys holding '=' are not indexed (GetEntry still finds them).
  static VXStringMap IndexEntries(const char* text);

  static void ParseStringToList(const std::string& text, VXStringList& list, const char* delimiters);
  static void FormStringFromList(std::string& text, const VXStringList& list);

  static std::string FullKey(const char* section, const char* key);
  // A double as settings texts store it: "%f", six decimals; "%e" for the exponent form. Always with a '.',
  // whatever the user's locale.
  static std::string FormatFixed(double value);
  static std::string FormatExponent(double value);
};
