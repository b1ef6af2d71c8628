// The document's chromatogram and spectrum settings blocks: every field that persists under "ChroView" or
// "SpecView" and the records they embed. Keys, text forms and restore defaults are in DocSettingsBlocks.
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
#include "graph/NQPlotSetup.h"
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

// The PSD calibration sheet's values (its CPSDCalibDlgSettings record, held as plain values because that record's
// header clashes with the calculators' enumerations), under "SpecView\PSDCalibDlgSettings".
struct PSDCalibSettings {
  std::string PSDCalibRefFile;
  int32_t PSDCalibToleranceUnits = 0;  // 0 m/z, 1 ppm
  int32_t PSDCalibIntensityUnits = 1;  // 0 relative area, 1 relative intensity
  int32_t PSDCalibWeightFactor = 0;    // 0 none, 1 inverse width, 2 height
  double PSDCalibTolerance = 0.2;
  double PSDCalibIntensity = 5.0;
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
  NQPlotSetupFields PlotSetup;
  int32_t XAxisUnit = 1;  // 0 retention time, 1 spectrum number
  int TraceReplaceMode = 0;
  BOOL BasePeak = FALSE;
  BOOL PeakEnable = TRUE;
  BOOL PeakLblArea = FALSE;
  BOOL PeakIntensity = FALSE;
  BOOL PeakTime = FALSE;  // peak labels and combined-spectrum titles show retention times
  int32_t PeakDecimalPrec = 1;
  BOOL PeakSpecNum = TRUE;
  BOOL PeakVialNum = FALSE;
  BOOL LinkPeakSettings = TRUE;
  BOOL PeakLblUser = FALSE;
  double UVTraceOffset = 0.0;
  double GlobalPkDetectBPIntensity = 0.25;
  double GlobalPkDetectBPArea = 0.25;
  std::string PeakLabelUserFile;
  int32_t CombineSumMode = 0;
  double CombineMergeWindow = 0.1;
  int32_t SmoothFilterType = 0;
  int32_t SmoothFilterWidth = 5;
  int32_t NoiseReductionType = 0;
  float NoiseReductionStdev = 2.0f;
  float KPXCoeffFactor = 0.7f;
  CExMassSettings ExMassIon;  // "ChroView\ION"
  CExMassSettings ExMassUV;   // "ChroView\UV"
  // Processing commands.
  BaselineOffsetSettings BaselineOffset;
  VXPeakDetectDlgSetup PeakDlgState;
  float KPXBaselineDegree = 0.1f;
  float KPXBaselineFlex = 0.5f;
  int32_t KPXBaselinePeakWidth = 32;
};

// Kept under the section "SpecView".
struct SpecViewSettings {
  NQPlotSetupFields PlotSetup;
  int TraceReplaceMode = 0;
  CGlobalPeakSettings GlobalPeaks;
  std::string PeakLabelUserFile;
  int32_t SmoothFilterType = 0;
  int32_t SmoothFilterWidth = 5;
  int32_t NoiseReductionType = 0;
  float NoiseReductionStdev = 2.0f;
  float KPXCoeffFactor = 0.7f;
  double SmoothResolution = 5000.0;  // the resolution filter's resolution unless the list's is used
  // Processing commands.
  BaselineOffsetSettings BaselineOffset;
  std::string MultiChgDeconAdduct = "1.007276456";
  int32_t MultiChgDeconGenerate = 1;
  int32_t MultiChgDeconSelectType = 0;
  std::string SingleChargeAdduct = "H";
  int32_t SingleChargePolarity = 0;
  double ResCalcPctHeight = 50.0;
  CManualRecalSettings ManualRecal;
  PSDCalibSettings PSDCalib;
  BOOL AutoRecalOn = FALSE;
  CAutoRecalSettings AutoRecal;
  std::string MassRecalRefFile;
  int32_t MassRecalPeakType = 1;
  int32_t MassRecalcAutoSelect = 0;
  int32_t MassRecalThresType = 0;
  double MassRecalThreshold = 5.0;
  double MassRecalMassWindow = 1.0;
  VXPeakDetectDlgSetup PeakDlgState;
  std::string ZeroChgConAdduct = "1.007276456";
  float ZeroChgConOutCenter = 15000.0f;
  float ZeroChgConOutStep = 1.0f;
  float ZeroChgConOutWidth = 5000.0f;
  float IsotopeCalcThreshold = 1.0f;
  float IsotopeCalcResDalton = 0.1f;
  float IsotopeCalcResPPM = 5.0f;
  float IsotopeCalcResPower = 5000.0f;
  int32_t IsotopeCalcFormula = 0;
  int32_t IsotopeCalcResUnit = 2;
  int32_t IsotopeCalcCharge = 1;
  int32_t IsotopeCalcPolarity = 0;
  int32_t IsotopeCalcResType = 0;
  int32_t IsotopeCalcAdduct = 0;
  BOOL IsotopeCalcPeptidePlusH20 = FALSE;
  std::string DeisoAdduct = "H";                              // DeIsotopeAdduct
  std::string DeisoRepeatFormula = "C4938H7758N1358O147S42";  // DeIsotopeRepeatFormula
  double DualSpecOpTolerancePPM = 10.0;
  double DualSpecOpToleranceDa = 0.1;
  int32_t DualSpecOpToleranceType = 1;
  int32_t DualSpecOpDestTraceType = 0;
  CIonFragmCalcDlgSettings IonFragmCalc;
  int32_t ElementTargetAccType = 1;
  int32_t ElementTargetResType = 1;
  float ElementTargetResDa = 0.05f;
  float ElementTargetResPPM = 250.0f;
  float ElementTargetAccDa = 0.05f;
  float ElementTargetAccPPM = 10.0f;
  CElemCompSettings ElemComp;
  CPeakModelParams PeakModel;
  float KPXBaselineDegree = 0.1f;
  float KPXBaselineFlex = 0.5f;
  int32_t KPXBaselinePeakWidth = 32;
  CSPLPeakSettings SPLPeaks;
  CToolkitPeakSettings ToolkitPeaks;
  CProteinFragmCalcDlgSettings ProteinFragmCalc;
  double TargetResolvingPower = 0.0;  // the elemental targets' resolving power
  // The same peak-detection settings for all traces of the view; follows the plot setup's GlobalSettingsFlag.
  BOOL GlobalSettingsFlag = TRUE;
  // The spectrum peak filter: flags 1 none, 2 monoisotopic, 16 charge state (not saved).
  int32_t PeakFilterType = 1;
  int32_t PeakFilterChargeState = 1;
  // Its lowest intensity in percent of the trace's largest (flag 0x40; not saved).
  double PeakFilterThresholdPercent = 0.0;
};
