// The document's spectrum peak-label and peak-filter settings shared by every spectrum trace, persisted with its
// spectrum settings.
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <cstdint>

class AppProfile;

class CGlobalPeakSettings {
 public:
  // Starts with the values Read gives an empty source, so nothing is undefined before the first Read.
  CGlobalPeakSettings() = default;
  CGlobalPeakSettings(const CGlobalPeakSettings&) = default;
  CGlobalPeakSettings& operator=(const CGlobalPeakSettings&) = default;
  virtual ~CGlobalPeakSettings() = default;

  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  void Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map);

  int32_t labelCharge = 0;
  int32_t peakLabelsOn = 1;
  int32_t labelArea = 0;
  int32_t labelUser = 0;
  int32_t decimals = 1;
  int32_t labelOffsetMode = 0;  // 0 the mass, 1 mass plus massOffset, 2 difference to the next labelled peak
  double massOffset = 0.0;
  int32_t topType = 1;  // 0 apex x, 1 centroid mass
  int32_t linkPeakSettings = 1;
  double bpIntensityPercent = 0.0;
  double bpAreaPercent = 2.0;
  uint32_t labelFilterFlags = 1;
  double labelThresholdPercent = 0.0;
  int32_t labelChargeState = 0;
};
