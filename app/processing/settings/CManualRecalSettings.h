// The spectrum view's manual recalibration against a reference file.
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <cstdint>
#include <string>

class AppProfile;

// A plain value holder: copies are independent, and the public fields are not validated by any
// method here.
class CManualRecalSettings {
 public:
  CManualRecalSettings() = default;
  CManualRecalSettings(const CManualRecalSettings&) = default;
  CManualRecalSettings& operator=(const CManualRecalSettings&) = default;
  virtual ~CManualRecalSettings() = default;

  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  // Replaces all six fields; a key without a stored value resets its field to the default instead
  // of keeping the earlier value.
  void Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map);

  std::string refFile;
  int32_t massWindowType = 0;
  int32_t intenThresType = 0;
  int32_t weightType = 0;
  double intenThreshold = 5.0;
  double massWindow = 0.2;
};
