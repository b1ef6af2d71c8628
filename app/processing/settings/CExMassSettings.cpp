/*
 * Moves five From/To rows and two mode integers between the holder and its settings through
 * SettingsSink and SettingsSource. The row keys are one-based, and Write and Read must build the
 * same names or the rows fall back to defaults.
 */
#include "app/processing/settings/CExMassSettings.h"

#include "app/processing/settings/HolderIo.h"
#include "platform/core/Crt.h"

#include <cstring>

using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;

void CExMassSettings::Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const {
  const SettingsSink out{app, section, writeToProfile, list};
  for (int row = 0; row < kRows; ++row) {
    // from[0] goes under "ExMassFrom1"; a 0.1f in to[0] is written as "0.1000000015", which Float
    // narrows back to the same 0.1f.
    out.Double(("ExMassFrom" + std::to_string(row + 1)).c_str(), from[row]);
    out.Double(("ExMassTo" + std::to_string(row + 1)).c_str(), to[row]);
  }
  out.Int("ExMassType", type);
  out.Int("ExMassExtractionType", extractionType);
}

void CExMassSettings::Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map) {
  const SettingsSource in{app, section, flags, map};
  const size_t length = section ? std::strlen(section) : 0;
  // The length test keeps the pointer from stepping before the start of a short section; a null
  // section counts as length 0.
  const bool uv = length >= 2 && std::strcmp(section + length - 2, "UV") == 0;
  for (int row = 0; row < kRows; ++row) {
    from[row] = in.Float(("ExMassFrom" + std::to_string(row + 1)).c_str(), "0.0");
    to[row] = in.Float(("ExMassTo" + std::to_string(row + 1)).c_str(), uv ? "1.0" : "0.1");
  }
  type = in.Int("ExMassType", 0);
  extractionType = in.Int("ExMassExtractionType", 0);
}
