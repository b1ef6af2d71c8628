// The document's chromatogram and spectrum settings records: the fields the document's own operations read, at
// their defaults. Keys, persistence and the remaining fields are added with the settings blocks.
#pragma once

#include "app/processing/settings/CGlobalPeakSettings.h"
#include "app/processing/settings/CMassResolutionList.h"
#include "app/processing/settings/CSPLPeakSettings.h"

#include <cstdint>
#include <string>

// Settings of the toolkit peak detector.
class CToolkitPeakSettings {
 public:
  virtual ~CToolkitPeakSettings() = default;
  double ZTPeakCentroidPct = 50.0;
  double ZTPeakSNThreshold = 4.0;
  CMassResolutionList resolutions;
  // No key keeps these two; nothing changes them after construction.
  double baselineWidth = 50.0;
  double attenuation = 5.0;
};

// Kept under the section "ChroView".
struct ChroViewSettings {
  int TraceReplaceMode = 0;
  double UVTraceOffset = 0.0;
  float KPXBaselineDegree = 0.1f;
  float KPXBaselineFlex = 0.5f;
  int32_t KPXBaselinePeakWidth = 32;
  std::string PeakLabelUserFile;
};

// Kept under the section "SpecView".
struct SpecViewSettings {
  int TraceReplaceMode = 0;
  BOOL AutoRecalOn = FALSE;
  CGlobalPeakSettings GlobalPeaks;
  CSPLPeakSettings SPLPeaks;
  CToolkitPeakSettings ToolkitPeaks;
  float KPXBaselineDegree = 0.1f;
  float KPXBaselineFlex = 0.5f;
  int32_t KPXBaselinePeakWidth = 32;
  std::string PeakLabelUserFile;
};
