// The numeric and naming kernels behind the calibration and processing commands, as plain functions over arrays
// so they are tested and timed without a document.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class VXPeakTable;

namespace dockernels {

// Constants as " %.8g," each with the final comma removed; empty for none.
std::string FormatCalConsts(std::span<const double> constants);

// The block-wise wavelet shrinkage that follows the noise subtraction of a spectrum: Daubechies-12 transforms of
// 1024-point blocks (a block only when a point follows it), a noise scale from their detail coefficients, every
// value quantised with step 0.6 x scale and shrunk by two steps toward 0, then the blocks transformed back.
void ShrinkSpectrumNoise(std::span<double> y);

// The first derivative over point indices (central differences, the ends repeated), shifted so that its minimum
// is at least 0. One point gives 0.
void Derivative(std::span<double> y);

// Over the peaks p of a table: area(p) + area(q) for the most intense peak q whose apex lies within
// centroid(p) + delta +- tolerance, summed. The table is sorted by apex first, so each partner search bisects.
double SumPairAreas(VXPeakTable& table, double delta, double tolerance);

// The 1024-point wavelength axis of diode-array spectra, as the data layer reads each spectrum:
// (start + i x step) x 0.001.
inline constexpr size_t kDadPoints = 1024;
std::vector<double> DadAxis(unsigned long start, unsigned long step);

// The calibration side file of a data file: the data layer's name (folder and file name up to its first "."),
// with "-<index + 1>" before ".cal" for TOF/TOF reader files (storage type 8). Empty when the file name has no
// base (it starts with "."), which the command reports as a parsing error.
std::string CalibrationSideFile(const std::string& dataPath, unsigned storageType, long currentIndex);

// One segment of a stitched spectrum: points with low < x < high are appended to the stitched arrays; points at
// or below low are passed over and the first point at or above high ends the segment. The number appended.
size_t StitchSegment(std::span<const double> x, std::span<const double> y, double low, double high,
                     std::vector<double>& stitchedX, std::vector<double>& stitchedY);

}  // namespace dockernels
