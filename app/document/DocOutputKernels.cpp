/*
 * Computes names, dialog texts and numbers from plain arguments and keeps no state between calls.
 * Charge deconvolution runs in two steps: ChargeRange turns a neutral mass into charge bounds, and
 * DeconvolutedIntensity sums interpolated intensities over them. A charge series goes the other
 * way, with AssignSeriesCharges numbering the selected peaks before ComputeChargeSeriesMass turns
 * them into neutral masses. Bracket is the shared search behind interpolation and the absorbance
 * mean. Inputs described as sorted are not checked, so callers must sort them first.
 */
#include "app/document/DocOutputKernels.h"

#include "data/analysis/AnalysisFiles.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace dockernels {

namespace {

// This is the largest 32-bit signed integer and is exact as a double, so a charge held at or below
// it converts to int without overflow.
constexpr double kMaxCharge = 2147483647.0;

// Index i with x[i] <= v < x[i + 1] (ascending) or x[i] >= v > x[i + 1] (descending), clamped to 0..n-2; n >= 2.
size_t Bracket(std::span<const double> x, double v) {
  const bool ascending = x.front() < x.back();
  auto past = ascending ? std::upper_bound(x.begin(), x.end(), v)
                        : std::upper_bound(x.begin(), x.end(), v, std::greater<double>());
  const size_t after = static_cast<size_t>(past - x.begin());
  const size_t i = after == 0 ? 0 : after - 1;
  // For x of 1, 2, 4, a v of 2 gives index 1. A v of 4 would give 2, which is cut to 1 so that
  // callers can read x[i + 1].
  return std::min(i, x.size() - 2);
}

}  // namespace

std::string CentroidCopyName(const std::string& path) {
  const std::string folder = FolderPart(path);
  const std::string name = FileNamePart(path);
  // The dot is searched in the file name alone, so a folder called runs.old does not count as an
  // extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return folder + name + "-CT";
  return folder + name.substr(0, dot) + "-CT" + name.substr(dot);
}

// A result of 0 must be handled before it is used as a divisor.
unsigned long ProgressInterval(unsigned long n) { return static_cast<unsigned long>(static_cast<float>(n) * 0.1f); }

long CentroidPoints(VXPeakTableList& list, std::vector<double>& x, std::vector<double>& y, size_t n) {
  n = std::min({n, x.size(), y.size()});
  double highest = n ? y[0] : 0.0;
  for (size_t i = 1; i < n; ++i)
    if (y[i] > highest) highest = y[i];
  list.FindPeaks(x.data(), y.data(), static_cast<uint32_t>(n), highest, 1.0, -1);
  VXPeakTable* table = list.GetPeakTableFromList(-1);
  if (!table) return -1;
  table->SortPeakTable(0);
  const long peaks = table->GetNumPeaks();
  // The vectors grow when there are more peaks than slots but never shrink, so only the returned
  // count tells how many leading entries are valid.
  if (x.size() < static_cast<size_t>(peaks)) x.resize(peaks);
  if (y.size() < static_cast<size_t>(peaks)) y.resize(peaks);
  for (long p = 0; p < peaks; ++p) {
    const VXPeakTableElement* e = table->GetPeak(p);
    x[p] = e->centroidX;
    y[p] = e->area;
  }
  return peaks;
}

std::string ConfigurationExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

ConfigurationDialog ConfigurationDialogFor(unsigned kinds) {
  struct Kind {
    unsigned bit;
    const char* extension;
    const char* filter;
  };
  static const Kind kKinds[] = {
      {1, "msm", "MsMethod Configuration File(*.msm)|*.msm||"},
      {2, "bic", "Instrument Configuration File(*.bic)|*.bic||"},
      {4, "lcm", "LC Configuration File(*.lcm)|*.lcm||"},
  };
  ConfigurationDialog dialog;
  std::vector<std::string> filters;
  for (const Kind& k : kKinds) {
    if (!(kinds & k.bit)) continue;
    // The first matching row sets the default extension and name, so row order is a priority: bits
    // 2 and 4 together offer bic first and list both filters.
    if (dialog.extension.empty()) {
      dialog.extension = k.extension;
      dialog.fileName = std::string("*.") + k.extension;
    }
    std::string filter = k.filter;
    // Each row's filter must end in two bars, since exactly two characters are cut here before
    // joining.
    filters.push_back(filter.substr(0, filter.size() - 2));
  }
  for (size_t i = 0; i < filters.size(); ++i) dialog.filter += (i ? "|" : "") + filters[i];
  if (!filters.empty()) dialog.filter += "|";
  return dialog;
}

std::string MsMethodErrorCause(int code) {
  switch (code) {
    case 1:
      return "Memory Allocation Failure";
    case 5:
      return "File I/O Error";
    case 7:
      return "File Open Failure";
    default:
      return std::string();
  }
}

double AbsorbanceRangeValue(std::span<const double> x, std::span<const double> y, double start, double end) {
  const size_t n = std::min(x.size(), y.size());
  if (n == 0 || std::isnan(start) || std::isnan(end)) return 0.0;
  x = x.first(n);
  size_t at = 0;
  if (n >= 2) {
    at = Bracket(x, start);
    // Take wavelengths 200, 210, 220 with start 204 and end 215: 200 is nearer than 210, so the
    // sum begins there, below start, and stops before 220. The mean covers the first two points.
    if (std::fabs(x[at + 1] - start) < std::fabs(x[at] - start)) ++at;
  }
  // Towards higher wavelengths: upward in index for ascending data, downward for descending.
  const bool descending = n >= 2 && !(x.front() < x.back());
  double sum = 0.0;
  long count = 0;
  for (size_t i = at; i < n && x[i] <= end; descending ? --i : ++i) {
    sum += y[i];
    ++count;
    if (descending && i == 0) break;
  }
  if (count > 1) return sum / static_cast<double>(count);
  return count == 1 ? sum : 0.0;
}

std::array<ChargeGroup, 6> GroupPeaksByCharge(std::span<const TransformPeak> sortedPeaks) {
  std::array<ChargeGroup, 6> groups;
  for (const TransformPeak& p : sortedPeaks) {
    // Stopping here relies on ascending centroids. The limit applies to the centroid before
    // multiplication, so a peak at 20000 with charge 3 is kept and stored as 60000.
    if (p.centroid >= 35000.0) break;
    if (p.charge < 0 || p.charge > 5) continue;
    ChargeGroup& g = groups[p.charge];
    g.mass.push_back(p.charge == 0 ? p.centroid : p.charge * p.centroid);
    g.intensity.push_back(static_cast<float>(p.area));
  }
  return groups;
}

double InterpolateY(double x, std::span<const double> px, std::span<const double> py) {
  const size_t n = std::min(px.size(), py.size());
  if (n < 2) return 0.0;
  px = px.first(n);
  const double lo = std::min(px.front(), px.back());
  const double hi = std::max(px.front(), px.back());
  // Written as a negation so that a NaN x, which fails both comparisons, also returns 0.
  if (!(x >= lo && x <= hi)) return 0.0;
  const size_t i = Bracket(px, x);
  const double dx = px[i + 1] - px[i];
  if (dx == 0.0) return 0.0;
  // With points (10, 0) and (20, 5), x = 14 gives 2. In descending data both x differences are
  // negative and their signs cancel.
  return py[i] + (py[i + 1] - py[i]) * (x - px[i]) / dx;
}

ChargeBounds ChargeRange(double mass, double inLow, double inHigh, double adduct) {
  auto bound = [](double v) {
    v = std::trunc(v);
    if (!(v >= 1.0)) return 1.0;  // 0, negative and NaN
    return std::min(v, kMaxCharge);
  };
  // For mass 10000, range 500 to 2000 and adduct 1, the quotients 5.003 and 20.04 become 4 and 20,
  // so the sum visits charges 4 to 19.
  return ChargeBounds{bound(mass / (inHigh - adduct) - 0.5), bound(mass / (inLow - adduct) + 0.5)};
}

double DeconvolutedIntensity(double mass, const ChargeBounds& bounds, double adduct, std::span<const double> px,
                             std::span<const double> py, double lowestX) {
  double sum = 0.0;
  for (double z = bounds.low; z < bounds.high; z += 1.0) {
    const double x = mass / z + adduct;
    if (x < lowestX) break;  // x only falls with z: every later term is 0
    sum += InterpolateY(x, px, py);
  }
  return sum;
}

int SeriesCharge(double lower, double higher, double adduct) {
  if (lower == higher) return 0;
  // Peaks at 1001 and 1112.11 with adduct 1 give 1000 / 111.11 = 9.0, plus 0.3, cut to 9. The 0.3
  // lifts a quotient of 8.75 to 9 but leaves 8.6 at 8.
  const double z = std::trunc((lower - adduct) / (higher - lower) + 0.3);
  if (!(z >= 1.0) || z > kMaxCharge) return 0;
  return static_cast<int>(z);
}

bool AssignSeriesCharges(std::vector<SelectedPeak>& records, double adduct) {
  if (records.size() < 2) return false;
  size_t p = 0;
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i].intensity > records[p].intensity) p = i;
  const size_t e = p + 1 < records.size() ? p + 1 : p;
  if (e == 0) return false;
  const int z = SeriesCharge(records[e - 1].mass, records[e].mass, adduct);
  if (z < 1) return false;
  std::vector<SelectedPeak> kept;
  for (size_t i = 0; i < records.size(); ++i) {
    // If the second of four records is the most intense, e is 2; with z = 9 the charges are 11,
    // 10, 9, 8. The indexes are converted to double first because an unsigned e - i would wrap
    // once i passes e.
    const double charge = static_cast<double>(z) + (static_cast<double>(e) - static_cast<double>(i));
    if (charge < 1.0 || charge > kMaxCharge) continue;
    SelectedPeak r = records[i];
    r.charge = static_cast<int>(charge);
    kept.push_back(r);
  }
  records.swap(kept);
  return true;
}

bool ComputeChargeSeriesMass(std::span<const SelectedPeak> records, double adduct, double& mean, double& stdDev,
                             double& weighted, double& weightedDev) {
  const size_t n = records.size();
  if (n < 2) return false;
  double sum = 0.0, weightedSum = 0.0, intensities = 0.0;
  for (const SelectedPeak& r : records) {
    const double m = (r.mass - adduct) * r.charge;
    sum += m;
    weightedSum += m * r.intensity;
    intensities += r.intensity;
  }
  // Checked before any output is written, so a refusal leaves all four results unchanged.
  if (intensities == 0.0 || !std::isfinite(intensities)) return false;
  mean = sum / static_cast<double>(n);
  weighted = weightedSum / intensities;
  double squares = 0.0, weightedSquares = 0.0;
  for (const SelectedPeak& r : records) {
    const double m = (r.mass - adduct) * r.charge;
    squares += (m - mean) * (m - mean);
    // The squares are not multiplied by intensity; only the centre they are measured from is
    // weighted.
    weightedSquares += (m - weighted) * (m - weighted);
  }
  stdDev = std::sqrt(squares / static_cast<double>(n - 1));
  weightedDev = std::sqrt(weightedSquares / static_cast<double>(n - 1));
  return true;
}

JointAxis BuildJointAxis(std::span<const double> x1, std::span<const double> y1, double firstLow, double firstHigh,
                         std::span<const double> x2, double secondLow, double secondHigh) {
  JointAxis axis;
  const size_t n1 = std::min(x1.size(), y1.size());
  if (secondLow < firstLow)
    axis.below = static_cast<size_t>(std::lower_bound(x2.begin(), x2.end(), firstLow) - x2.begin());
  // Points of the second trace equal to either limit are not counted, so they do not repeat the
  // first trace's end points. For a first range of 100 to 200, second points 90, 100, 150, 200,
  // 210 contribute only 90 and 210.
  if (secondHigh > firstHigh)
    axis.above = static_cast<size_t>(x2.end() - std::upper_bound(x2.begin(), x2.end(), firstHigh));
  axis.x.reserve(axis.below + n1 + axis.above);
  axis.x.insert(axis.x.end(), x2.begin(), x2.begin() + axis.below);
  axis.x.insert(axis.x.end(), x1.begin(), x1.begin() + n1);
  axis.x.insert(axis.x.end(), x2.end() - axis.above, x2.end());
  axis.y.assign(axis.below + n1 + axis.above, 0.0f);
  std::transform(y1.begin(), y1.begin() + n1, axis.y.begin() + axis.below,
                 [](double v) { return static_cast<float>(v); });
  return axis;
}

}  // namespace dockernels
