// The modal two-value prompts of the calibration library that the processing commands run, kept apart from the
// document's headers (their type names would clash).
#pragma once

#include <optional>
#include <utility>

class QWidget;

namespace korvane::views {

// Noise Reduction: the standard deviation to subtract, or none on Cancel.
std::optional<double> AskNoiseReduction(QWidget* parent);
// Notch Filter (also the peak reduction's two values): minimum and maximum feature size, or none on Cancel.
std::optional<std::pair<long, long>> AskNotchFilter(QWidget* parent);

}  // namespace korvane::views
