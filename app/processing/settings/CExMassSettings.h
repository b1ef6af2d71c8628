// The five mass (or wavelength) ranges of the extracted ion and extracted absorbance chromatograms.
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <cstdint>

class AppProfile;

class CExMassSettings {
 public:
  static constexpr int kRows = 5;

  CExMassSettings() = default;
  CExMassSettings(const CExMassSettings&) = default;
  CExMassSettings& operator=(const CExMassSettings&) = default;
  virtual ~CExMassSettings() = default;

  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  // The To values default to 1.0 when the section's last two characters are "UV" (wavelength windows), else 0.1.
  void Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map);

  float from[kRows] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float to[kRows] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  int32_t type = 0;            // 0 centre and window, 1 range, 2 neutral loss
  int32_t extractionType = 0;  // 0 accumulative, 1 individual
};
