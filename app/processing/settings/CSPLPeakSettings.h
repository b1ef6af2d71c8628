// The document's spectrum peak-detection settings for the COM detector and the peak-flagging step, persisted with
// its spectrum settings.
#pragma once

#include "app/processing/settings/CMassResolutionList.h"
#include "peakutil/VXPersistUtils.h"

#include <cstdint>
#include <string>

class AppProfile;

class CSPLPeakSettings {
 public:
  CSPLPeakSettings() = default;
  CSPLPeakSettings(const CSPLPeakSettings&) = default;
  CSPLPeakSettings& operator=(const CSPLPeakSettings&) = default;
  virtual ~CSPLPeakSettings() = default;

  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  // `storageType` (the data file's storage type) chooses the default maximum charge state.
  void Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map, int storageType);
  // 5 for storage types 2, 3 and 4; 1 for 5, 6 and 8; else 0.
  static int32_t DefaultMaxChargeState(int storageType);

  double centroidPercent = 50.0;
  double snThreshold = 4.0;
  double noiseWindowWidth = 0.0;
  int32_t integrateMethod = 0;  // 0 valley to baseline, 1 valley to valley
  CMassResolutionList resolutionPoints;
  int32_t maxChargeState = 0;
  double isotopeTolerance = 0.1;
  std::string deisoAdduct = "H";
  std::string deisoFormula = "C6H5NO";
  int32_t calcSNFromClusterArea = 1;
  double snAfterRecalcThreshold = 10.0;
};
