// The document's chromatogram and spectrum settings records: their sub-records and the fields the document's own
// operations read, at their defaults. Keys and persistence come with the settings blocks.
#pragma once

#include "app/processing/settings/CAutoRecalSettings.h"
#include "app/processing/settings/CElemCompSettings.h"
#include "app/processing/settings/CExMassSettings.h"
#include "app/processing/settings/CGlobalPeakSettings.h"
#include "app/processing/settings/CManualRecalSettings.h"
#include "app/processing/settings/CMassResolutionList.h"
#include "app/processing/settings/CPeakModelParams.h"
#include "app/processing/settings/CSPLPeakSettings.h"
#include "data/calculators/IonFragmCalcDlgSettings.h"
#include "data/calculators/ProteinFragmCalcDlgSettings.h"
#include "peakutil/ui/logic/VXPeakDetectDlgSetup.h"
#include "platform/core/WinTypes.h"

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

// The straight background line of the baseline-offset commands (one block per view).
struct BaselineOffsetSettings {
  double BkSubLBaselineX = 0.0;
  double BkSubLBaselineY = 0.0;
  double BkSubRBaselineX = 0.0;
  double BkSubRBaselineY = 0.0;
  int BkSubRangeOnly = 0;  // subtract only between the two x values
  int BaselineMethod = 1;  // 0 manual (two points), 1 automatic
};

// Kept under the section "ChroView".
struct ChroViewSettings {
  CExMassSettings ExMassIon;  // "ChroView\ION"
  CExMassSettings ExMassUV;   // "ChroView\UV"
  VXPeakDetectDlgSetup PeakDlgState;
  int TraceReplaceMode = 0;
  double UVTraceOffset = 0.0;
  float KPXBaselineDegree = 0.1f;
  float KPXBaselineFlex = 0.5f;
  int32_t KPXBaselinePeakWidth = 32;
  std::string PeakLabelUserFile;
  // Processing commands.
  BaselineOffsetSettings BaselineOffset;
  BOOL PeakTime = FALSE;  // peak labels and combined-spectrum titles show retention times
  // Smoothing and noise filtering (the ChroSetup automation object reads and writes them in place).
  int32_t SmoothFilterType = 0;  // 0 Gaussian
  int32_t SmoothFilterWidth = 5;
  float KPXCoeffFactor = 1.0f;
  float NoiseReductionStdev = 2.0f;
  // The views' processing tools.
  int NoiseReductionType = 0;
  BOOL LinkPeakSettings = TRUE;
  int PeakDecimalPrec = 1;
  int CombineSumMode = 0;
  double CombineMergeWindow = 0.1;
};

// Kept under the section "SpecView".
struct SpecViewSettings {
  int TraceReplaceMode = 0;
  BOOL AutoRecalOn = FALSE;
  CGlobalPeakSettings GlobalPeaks;
  CIonFragmCalcDlgSettings IonFragmCalc;
  CElemCompSettings ElemComp;
  CManualRecalSettings ManualRecal;
  CAutoRecalSettings AutoRecal;
  VXPeakDetectDlgSetup PeakDlgState;
  std::string DeisoAdduct;
  std::string DeisoRepeatFormula;
  std::string SingleChargeAdduct;
  CPeakModelParams PeakModel;
  float KPXBaselineDegree = 0.1f;
  float KPXBaselineFlex = 0.5f;
  int32_t KPXBaselinePeakWidth = 32;
  CToolkitPeakSettings ToolkitPeaks;
  CSPLPeakSettings SPLPeaks;
  CProteinFragmCalcDlgSettings ProteinFragmCalc;
  double TargetResolvingPower = 0.0;
  std::string PeakLabelUserFile;
  // Processing commands.
  BaselineOffsetSettings BaselineOffset;
  double SmoothResolution = 5000.0;  // the resolution filter's resolution unless the list's is used
  BOOL GlobalSettingsFlag = TRUE;    // the same peak-detection settings for all traces of the view
  // Smoothing, noise filtering and resolution calculation (the SpecSetup automation object reads and writes them).
  int32_t SmoothFilterType = 0;  // 0 Gaussian
  int32_t SmoothFilterWidth = 5;
  float KPXCoeffFactor = 1.0f;
  float NoiseReductionStdev = 2.0f;
  double ResCalcPctHeight = 50.0;
  // The spectrum peak filter: flags 1 none, 2 monoisotopic, 16 charge state (not saved).
  int32_t PeakFilterType = 1;
  int32_t PeakFilterChargeState = 1;
  // The view's processing tools.
  int NoiseReductionType = 0;
  float ZeroChgConOutCenter = 15000.0f;
  float ZeroChgConOutStep = 1.0f;
  float ZeroChgConOutWidth = 5000.0f;
  std::string ZeroChgConAdduct = "1.007276456";
  int SingleChargePolarity = 0;
  double DualSpecOpTolerancePPM = 10.0;
  double DualSpecOpToleranceDa = 0.1;
  int DualSpecOpToleranceType = 1;
  int DualSpecOpDestTraceType = 0;
};
