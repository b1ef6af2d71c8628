// Where a right-button box drawn in a plot graph goes, without windows: which of the view's open tools take it and
// what each does with it, and the spectrum-number arithmetic of the chromatogram's second X unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::views {

// What one step of a pick does. NoPeak stands for the "no peaks found" message of a tool that needed a peak.
enum class PickAction : uint8_t {
  NoPeak,
  // chromatogram view
  ChroSigToNoisePeak,
  ChroSigToNoiseBaseline,
  ChroBaselinePoint,
  ChroAddSubtractRange,
  ChroUserLabelPeak,
  ChroPeakDetectRange,  // the base-peak threshold (when its field is active) and the X range
  UVOffsetPeak,
  ChroCentroidRange,
  SpecViewAddSubtractRange,
  CombineSpectra,
  // spectrum view
  PSDAddPeak,  // may end the pick (no calibration engine)
  ManualCalibrationAddPeak,
  ResolutionPeak,
  ZeroChargeRange,
  SpecSigToNoisePeak,
  SpecSigToNoiseBaseline,
  SpecBaselinePoint,
  MultiChargeMass,
  SpecUserLabelPeak,
  SheetNoiseThreshold,
  SheetRelativeThreshold,
  ReferencePeak,
  ElemCompMass,
  PeakModelingRange,
  DeconvolutionTarget,
  DeconvolutionRange,
  DeconvolutionNoPick,  // "Select Peak" without a peak: the message, then its pick flag cleared
  SpecCentroidRange,
  TruncateRange,
  ExtractAbsorbanceRange,
  ExtractIonRange,
  ExtractDirect,
};

// The signal-to-noise dialog's field that takes picks.
enum class SigToNoiseField : uint8_t { None, Peak, Baseline };

// The chromatogram view's tools as a pick sees them, in the order they are asked.
struct ChroPickTools {
  bool sigToNoise = false;
  SigToNoiseField sigToNoiseField = SigToNoiseField::None;
  bool baselineOffset = false, baselineWaiting = false;
  bool addSubtract = false;
  bool userLabels = false, userLabelEntry = false;
  bool peakDetect = false;
  bool uvOffset = false;
  bool centroid = false;
  // Without a tool of its own the box goes to the document's spectrum view, if there is one.
  bool specView = false, specAddSubtract = false;
};

// The spectrum view's tools (and the two outside it that take its picks), in the order they are asked.
struct SpecPickTools {
  bool psdSheet = false, manualCalibration = false;
  bool resolution = false;
  bool zeroCharge = false;
  bool sigToNoise = false;
  SigToNoiseField sigToNoiseField = SigToNoiseField::None;
  bool baselineOffset = false, baselineWaiting = false;
  bool multiCharge = false;
  bool userLabels = false, userLabelEntry = false;
  bool peakDetect = false;
  int sheetPage = 0;               // the peak-detection sheet's active page
  bool noiseFieldFocused = false;  // its detection-range page last focused the noise threshold
  bool peakLabel = false, peakLabelWaiting = false;
  bool elemComp = false;
  bool peakModeling = false;
  // The main window's deconvolution dialog and its range choice.
  enum class DeconvRange : uint8_t { Other, SelectPeak, SelectedRange };
  bool deconvolution = false;
  DeconvRange deconvRange = DeconvRange::Other;
  bool centroid = false;
  bool truncate = false;
  // The document's chromatogram view: its extraction dialogs, the tools that keep it from extracting directly,
  // and the kind of the picked trace.
  bool chroView = false;
  bool extractAbsorbance = false, extractIon = false;
  bool chroSigToNoise = false, chroBaselineOffset = false, chroAddSubtract = false;
  bool absorbanceTrace = false;  // a wavelength spectrum
  bool msTrace = false;          // a mass spectrum
};

// The steps a chromatogram pick runs, in order; empty when the box goes nowhere.
std::vector<PickAction> RouteChroPick(const ChroPickTools& tools, bool peak);
// The steps a spectrum pick runs, in order. The PSD sheet and the manual calibration dialog both take the same pick;
// every other tool ends it.
std::vector<PickAction> RouteSpecPick(const SpecPickTools& tools, bool peak);

// The spectrum indices a chromatogram box covers on a spectrum-number axis (numbers count from 1): each edge's
// number minus 1, truncated and clamped to 0..count - 1. False for no spectra or a box wholly left of spectrum 1.
bool SpectrumIndexRange(double x1, double x2, long count, long& first, long& last);
// The point of a trace drawn against spectrum numbers nearest to a number, clamped to 0..points - 1; -1 without
// points.
long PointIndexOfNumber(double number, long points);
// The spectrum a double click at a spectrum number loads: the nearest number, as an index (may be negative).
long SpectrumIndexAtNumber(double number);
// The text an add/subtract list takes for a range of indices: "first+1:last+1".
std::string SpectrumRangeText(long first, long last);

}  // namespace korvane::views
