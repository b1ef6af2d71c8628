// The kernels and naming rules behind the document's data-file outputs and spectrum transforms, as plain functions
// so they are tested and timed without a document.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

class VXPeakTableList;

namespace dockernels {

// ---- data-file outputs ----

// The centroided copy's proposed name: the path's drive, folder and base name, "-CT" and its extension
// (run12.dat gives run12-CT.dat).
std::string CentroidCopyName(const std::string& path);
// How often a whole-file walk steps the progress bar: every n x 0.1 spectra (single precision, truncated);
// 0 (every spectrum) below 10.
unsigned long ProgressInterval(unsigned long n);
// Centroids one spectrum with the detection settings of `list`: peaks found over the first n points (the highest
// intensity, its first occurrence, as the base), then the last table sorted by mass; x and y are replaced by one
// (centroid mass, area) point per peak. The number of points left, or -1 when the list gave no table (x and y
// then hold nothing usable and the caller writes no points).
long CentroidPoints(VXPeakTableList& list, std::vector<double>& x, std::vector<double>& y, size_t n);

// The extension an exported configuration is chosen by: the text after the path's last "." (the whole path
// without one).
std::string ConfigurationExtension(const std::string& path);
// The save dialog of the configuration export, from the configuration bits a file carries (1 MS method,
// 2 instrument configuration, 4 LC method).
struct ConfigurationDialog {
  std::string extension;  // of the first kind present; empty for none
  std::string fileName;   // "*." + extension
  std::string filter;     // each present kind's filter without its closing "||", joined by "|", then "|"
};
ConfigurationDialog ConfigurationDialogFor(unsigned kinds);
// The cause text of a thrown MS-method writer code (empty for codes other than 1, 5 and 7).
std::string MsMethodErrorCause(int code);

// ---- extracted absorbance ----

// The mean absorbance of one spectrum over [start, end]: the point nearest to `start` is located by bisection
// (wavelengths ascending when x[0] < x[n-1], else descending; a tie keeps the lower index), then y is summed from
// it towards higher wavelengths while x is not above `end`. 0 when nothing was summed or there are no points.
double AbsorbanceRangeValue(std::span<const double> x, std::span<const double> y, double start, double end);

// ---- spectrum transforms ----

// A peak as the transforms read it.
struct TransformPeak {
  double centroid = 0.0;
  double area = 0.0;
  int charge = 0;
};
// The deisotoping groups of peaks sorted by mass: group z (0 to 5) holds (z x centroid, area) for z > 0 and the
// centroid for z = 0; the walk ends at the first peak at or above 35000.0, and charges outside 0..5 are left out.
struct ChargeGroup {
  std::vector<double> mass;
  std::vector<float> intensity;
};
std::array<ChargeGroup, 6> GroupPeaksByCharge(std::span<const TransformPeak> sortedPeaks);

// The straight-line value of (px, py) at x, px ascending or descending: 0 outside the two end values, with fewer
// than two points, or between two equal x.
double InterpolateY(double x, std::span<const double> px, std::span<const double> py);

// The charges at which a neutral mass M shows inside an input m/z range [inLow, inHigh] with adduct a:
// [low, high) with low = trunc(M / (inHigh - a) - 0.5) and high = trunc(M / (inLow - a) + 0.5), each 1 where it
// is 0, clamped to 1..2^31 - 1 (computed in double, so no bound overflows). Callers refuse inLow <= a.
struct ChargeBounds {
  double low = 1.0;
  double high = 1.0;
};
ChargeBounds ChargeRange(double mass, double inLow, double inHigh, double adduct);
// The zero-charge intensity at M: the sum over the charges of ChargeRange of InterpolateY(M / z + a); the walk
// ends once M / z + a falls below the source's lowest x, where every further term is 0.
double DeconvolutedIntensity(double mass, const ChargeBounds& bounds, double adduct, std::span<const double> px,
                             std::span<const double> py, double lowestX);

// A selected peak of a charge series.
struct SelectedPeak {
  double mass = 0.0;
  double intensity = 0.0;
  int charge = 0;
  double low = 0.0;
  double high = 0.0;
  int flag = 0;
};
// The charge of the peak at the higher of two neighbours of a series: trunc((mL - a) / (mH - mL) + 0.3).
// None (0) when the masses are equal, the result is not finite or below 1, or beyond 2^31 - 1.
int SeriesCharge(double lower, double higher, double adduct);
// The charge assignment from the most intense record of records sorted by mass: e is the record after it (itself
// when it is the last); e gets SeriesCharge(mass(e - 1), mass(e)), the records above it one less each step, those
// below one more. Records whose charge would fall below 1 are dropped. False (records untouched) when there is
// no charge, fewer than two records, or e - 1 is out of range.
bool AssignSeriesCharges(std::vector<SelectedPeak>& sortedRecords, double adduct);
// Mean and standard deviation (n - 1) of the neutral masses (mass - a) x charge, the intensity-weighted mass and
// the spread about it. False with fewer than two records or an intensity sum that is 0 or not finite.
bool ComputeChargeSeriesMass(std::span<const SelectedPeak> records, double adduct, double& mean, double& stdDev,
                             double& weighted, double& weightedDev);

// The joint x axis of dual-trace arithmetic: the second trace's points below the first's range (when it starts
// lower), the first trace's points, then the second's points above the first's range. `below` and `above` are
// those counts of the second trace, found by bisection in its ascending x.
struct JointAxis {
  size_t below = 0;
  size_t above = 0;
  std::vector<double> x;
  std::vector<float> y;  // the first trace's y at its points, 0 at the second's
};
JointAxis BuildJointAxis(std::span<const double> x1, std::span<const double> y1, double firstLow, double firstHigh,
                         std::span<const double> x2, double secondLow, double secondHigh);

}  // namespace dockernels
