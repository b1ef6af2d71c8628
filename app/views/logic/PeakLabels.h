// The plot views' peak labels without windows: the label texts of chromatogram and spectrum peaks and where a label
// sits on profile data.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace korvane::views {

// The chromatogram label items switched on, and their decimals.
struct ChroLabelItems {
  bool specNum = false;
  bool time = false;
  bool height = false;
  bool area = false;
  bool basePeak = false;
  bool well = false;
  bool user = false;
  int decimals = 1;
};

// What one chromatogram peak's label can show. A negative base-peak mass (no spectrum there) is left out; a null
// user label means the peak matched none.
struct ChroLabelValues {
  int specNum = 0;
  double time = 0.0;
  double height = 0.0;
  double area = 0.0;
  double basePeakMass = -1.0;
  std::string well;
  const std::string* userLabel = nullptr;
};

// One item alone reads "T12.35"; two or more put the unit's item (time or spectrum number) first and the rest in
// brackets: "T12.35(H1500.00)", "#742(T12.35,A3250.10)"; a user label follows the first item after a blank.
std::string ChroPeakLabelText(const ChroLabelItems& items, bool xAxisTime, const ChroLabelValues& values);

// The spectrum label options of the global peak settings.
struct SpecLabelOptions {
  bool charge = false;
  bool area = false;
  int decimals = 1;
  int offsetMode = 0;  // 0 the value, 1 plus massOffset, 2 the distance to the next labelled peak
  double massOffset = 0.0;
};

// The value a spectrum label shows for a peak at `x`, given the next labelled peak's value (when `hasNext`).
double SpecLabelValue(const SpecLabelOptions& options, double x, bool hasNext, double nextX);

// The label text: the user label when given, else the value; then "(z2,A10.0)" as the options ask, never a bare
// "()".
std::string SpecPeakLabelText(const SpecLabelOptions& options, double value, const std::string* userLabel, int charge,
                              double area);

// The index of the point of `x` (ascending or descending, not empty) nearest `value`; of two equally near
// neighbours the lower index.
size_t NearestPointIndex(std::span<const double> x, double value);

// Where a label sits on profile data: at the apex x, as high as the highest point between the bounds, with the
// bound lines ending on the data.
struct ProfileLabelPlace {
  double y = 0.0;
  double leftY = 0.0;
  double rightY = 0.0;
};
ProfileLabelPlace PlaceProfileLabel(std::span<const double> x, std::span<const double> y, double apexX, double apexY,
                                    double leftX, double rightX);

}  // namespace korvane::views
