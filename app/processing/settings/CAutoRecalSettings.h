// The spectrum view's automatic recalibration against up to ten reference masses.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXPersistUtils.h"

#include <cstdint>
#include <string>
#include <vector>

class AppProfile;

class CAutoRecalSettings {
 public:
  static constexpr int kMaxRefMasses = 10;

  CAutoRecalSettings() = default;
  CAutoRecalSettings(const CAutoRecalSettings&) = default;
  CAutoRecalSettings& operator=(const CAutoRecalSettings&) = default;
  virtual ~CAutoRecalSettings() = default;

  // The reference masses go to the sub-section "<section>\AutoRecalRefMasses", at most kMaxRefMasses of them.
  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  void Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map);
  // False (nothing added) once kMaxRefMasses are held.
  bool AddRefMass(const CRefMassInfo& reference);

  std::string refFile;
  int32_t massWindowType = 0;  // 0 Dalton, 1 ppm
  int32_t intenThresType = 0;  // 0 absolute, 1 relative
  int32_t weightType = 0;      // 0 none, 1 inverse width, 2 height
  int32_t minNumPeaks = 1;
  double intenThreshold = 5.0;
  double massWindow = 0.2;
  double rejectError = 0.5;
  std::vector<CRefMassInfo> refMasses;  // the number of reference masses is its size
};
