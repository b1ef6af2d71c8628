// Texts of the graph picks.
#pragma once

namespace korvane::views {

inline constexpr char kNoPeaksInRange[] = "No peaks found in selected range.\nTry adjusting peak detection parameters.";
inline constexpr char kNoCalibrationInfo[] =
    "No calibration information is available for the selected spectrum: the spectrum is either a result spectrum "
    "or a composite that you have accessed from Processing History. Before selecting a peak for matching, "
    "regenerate the composite or select a segment spectrum.";
inline constexpr char kCombinationFailed[] = "Spectrum Combination Failed!";

}  // namespace korvane::views
