// Texts the views' commands, picks and tools share.
#pragma once

namespace korvane::views {

inline constexpr char kNoPeaksInRange[] = "No peaks found in selected range.\nTry adjusting peak detection parameters.";
inline constexpr char kNoCalibrationInfo[] =
    "No calibration information is available for the selected spectrum: the spectrum is either a result spectrum "
    "or a composite that you have accessed from Processing History. Before selecting a peak for matching, "
    "regenerate the composite or select a segment spectrum.";
inline constexpr char kCombinationFailed[] = "Spectrum Combination Failed!";
inline constexpr char kDeconvolutionFailed[] = "De-convolution Failed!";
inline constexpr char kNoActiveTrace[] = "Must have an active trace to perform calculation";
inline constexpr char kNoActiveChroTrace[] = "You must select an active chromatogram trace";
inline constexpr char kCloseManualCalibration[] =
    "You must close the manual calibration dialog box before using this function.";
// A manual S/N whose baseline range holds too little to measure (printf: "spectrum"/"chromatogram", peak, ends).
inline constexpr char kSignalToNoiseNoBaseline[] =
    "S/N ratio at %s peak %.5f failed: no baseline could be measured between %.5f and %.5f";

}  // namespace korvane::views
