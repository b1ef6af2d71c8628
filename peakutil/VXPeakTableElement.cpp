/*
 * Holds one detected peak as plain values and derives figures from them. The constructor goes
 * through SetElement, which goes through SetPeakValues, so one chain of assignments fills a new
 * peak and a reused one alike. Resolution and signal to noise are worked out from data the caller
 * supplies and are handed back, not stored in the peak. The filter test combines flag bits with
 * optional numeric limits.
 */
#include "peakutil/VXPeakTableElement.h"

#include <cmath>

VXPeakTableElement::VXPeakTableElement(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY,
                                       uint32_t leftIndex, double rightX, double rightY, uint32_t rightIndex,
                                       double centroidX, double area, double centroidLeftX, double centroidLeftY,
                                       double centroidRightX, double centroidRightY, int32_t charge,
                                       double signalToNoise, double confidence, double resolution,
                                       double isotopeClusterArea) {
  SetElement(apexX, apexY, apexIndex, leftX, leftY, leftIndex, rightX, rightY, rightIndex, centroidX, area,
             centroidLeftX, centroidLeftY, centroidRightX, centroidRightY, charge, signalToNoise, confidence,
             resolution, isotopeClusterArea);
}

// Exact comparison of the fields, flags and label included, with no tolerance on the doubles. A
// peak that holds a NaN is therefore unequal even to itself.
BOOL VXPeakTableElement::operator==(const VXPeakTableElement& o) const {
  return apexX == o.apexX && apexY == o.apexY && apexIndex == o.apexIndex && centroidX == o.centroidX &&
         area == o.area && centroidLeftX == o.centroidLeftX && centroidLeftY == o.centroidLeftY &&
         centroidRightX == o.centroidRightX && centroidRightY == o.centroidRightY && leftX == o.leftX &&
         leftY == o.leftY && leftIndex == o.leftIndex && rightX == o.rightX && rightY == o.rightY &&
         rightIndex == o.rightIndex && charge == o.charge && flags == o.flags && label == o.label &&
         signalToNoise == o.signalToNoise && confidence == o.confidence && resolution == o.resolution &&
         isotopeClusterArea == o.isotopeClusterArea;
}

void VXPeakTableElement::SetElement(double apexX_, double apexY_, uint32_t apexIndex_, double leftX_, double leftY_,
                                    uint32_t leftIndex_, double rightX_, double rightY_, uint32_t rightIndex_,
                                    double centroidX_, double area_, double centroidLeftX_, double centroidLeftY_,
                                    double centroidRightX_, double centroidRightY_, int32_t charge_,
                                    double signalToNoise_, double confidence_, double resolution_,
                                    double isotopeClusterArea_) {
  // Has to come before the four assignments below, because SetPeakValues zeroes those same
  // members.
  SetPeakValues(apexX_, apexY_, apexIndex_, leftX_, leftY_, leftIndex_, rightX_, rightY_, rightIndex_, centroidX_,
                area_, centroidLeftX_, centroidLeftY_, centroidRightX_, centroidRightY_, charge_);
  signalToNoise = signalToNoise_;
  confidence = confidence_;
  resolution = resolution_;
  isotopeClusterArea = isotopeClusterArea_;
}

void VXPeakTableElement::SetPeakValues(double apexX_, double apexY_, uint32_t apexIndex_, double leftX_, double leftY_,
                                       uint32_t leftIndex_, double rightX_, double rightY_, uint32_t rightIndex_,
                                       double centroidX_, double area_, double centroidLeftX_, double centroidLeftY_,
                                       double centroidRightX_, double centroidRightY_, int32_t charge_) {
  apexX = apexX_;
  apexY = apexY_;
  apexIndex = apexIndex_;
  leftX = leftX_;
  leftY = leftY_;
  leftIndex = leftIndex_;
  rightX = rightX_;
  rightY = rightY_;
  rightIndex = rightIndex_;
  centroidX = centroidX_;
  area = area_;
  centroidLeftX = centroidLeftX_;
  centroidLeftY = centroidLeftY_;
  centroidRightX = centroidRightX_;
  centroidRightY = centroidRightY_;
  charge = charge_;
  // Figures computed for the previous values would be stale for the new ones. flags and label are
  // not touched, so a reused peak keeps both.
  signalToNoise = confidence = resolution = isotopeClusterArea = 0.0;
}

const serial::ArchiveClass VXPeakTableElement::kArchiveClass{
    "VXPeakTableElement", serial::kNoSchema, [] { return static_cast<serial::ArchiveObject*>(new VXPeakTableElement); }};

void VXPeakTableElement::Serialize(serial::Archive& ar) {
  // The order of this table is the stored format. Moving an entry would change the meaning of
  // archives already written.
  double* fields[] = {&apexX,          &apexY,          &centroidX, &area,  &centroidLeftX, &centroidLeftY,
                      &centroidRightX, &centroidRightY, &leftX,     &leftY, &rightX,        &rightY};
  double values[12];
  for (size_t i = 0; i < 12; ++i) {
    // Loading the current value first lets the same F64 call serve both storing and loading.
    values[i] = *fields[i];
    ar.F64(values[i]);
  }
  // Fields are written only after all twelve reads have succeeded, so a truncated archive leaves
  // the peak as it was.
  if (ar.IsLoading() && ar.ok())
    for (size_t i = 0; i < 12; ++i) *fields[i] = values[i];
}

// Walks outward from the apex on each side to the first sample at or below the level, interpolates
// both crossings and divides the centroid by the distance between them. x and y must hold at least
// rightIndex + 1 values.
void VXPeakTableElement::DoResCalcOnPeak(const double* x, const double* y, double percent, int32_t& result) const {
  result = -1;
  // Every point read lies inside the peak's own bounds, so a peak at either end of the trace is safe.
  if (x == nullptr || y == nullptr || leftIndex > apexIndex || apexIndex > rightIndex) return;
  // Equals percent of the apex height: an apexY of 200 and a percent of 50 give 100.
  const double level = apexY - apexY * (1.0 - percent * 0.01);
  // Signed, because with leftIndex 0 a failed walk ends at -1. The negated comparison also steps
  // over NaN samples.
  int64_t j = apexIndex;
  while (j >= static_cast<int64_t>(leftIndex) && !(y[j] <= level)) --j;
  if (j < static_cast<int64_t>(leftIndex)) return;
  int64_t i = apexIndex;
  while (i <= static_cast<int64_t>(rightIndex) && !(y[i] <= level)) ++i;
  if (i > static_cast<int64_t>(rightIndex)) return;
  // Cuts the line through samples a and b at the level. For x 10 and 11 with y 40 and 120, level
  // 100 gives 10.75. If a neighbour is out of bounds, the x values agree or the line is flat, the
  // sample's own x is used.
  auto crossing = [&](int64_t a, int64_t b, int64_t at) {
    if (a < static_cast<int64_t>(leftIndex) || b > static_cast<int64_t>(rightIndex) || x[a] == x[b]) return x[at];
    const double s = (y[a] - y[b]) / (x[a] - x[b]);
    return s != 0.0 ? (level - (y[a] - x[a] * s)) / s : x[at];
  };
  const double xL = crossing(j, j + 1, j);
  const double xR = crossing(i - 1, i, i);
  const double width = xR - xL;
  if (!(width > 0.0)) return;  // no width to divide by
  const double r = centroidX / width;
  // Casting a double beyond the int32_t range is undefined. NaN fails this test too, so the result
  // stays -1.
  if (!(std::fabs(r) < 2147483648.0)) return;
  result = static_cast<int32_t>(r);
}

double VXPeakTableElement::DoSigToNoiseOnPeak(double baseline, double noise) const {
  // Zero noise yields the plain height above the baseline instead of a division by zero.
  return noise == 0.0 ? apexY - baseline : (apexY - baseline) / noise;
}

// The bits in f choose the tests, and each chosen test must pass. With no bits set, any peak
// matches.
BOOL VXPeakTableElement::DoesPeakMatchCriteria(uint32_t f, const tagVXPeakFilterStruct* filter) const {
  if (f & VX_FILTER_ALL) return TRUE;
  if (((f & VX_FILTER_MONOISOTOPIC) && !(flags & VX_PEAK_MONOISOTOPIC)) ||
      ((f & VX_FILTER_MOST_INTENSE) && !(flags & VX_PEAK_MOST_INTENSE)) ||
      ((f & VX_FILTER_USER_LABEL) && !(flags & VX_PEAK_USER_LABEL)))
    return FALSE;
  if (f & (VX_FILTER_CHARGE | VX_FILTER_MIN_AREA | VX_FILTER_MIN_INTENSITY)) {
    // Numeric limits cannot be judged without the structure, so a null filter means no match.
    // Requests for flag bits alone do not need it.
    if (filter == nullptr) return FALSE;
    // Limits are inclusive: an apexY equal to minIntensity passes.
    if ((f & VX_FILTER_MIN_INTENSITY) && apexY < filter->minIntensity) return FALSE;
    if ((f & VX_FILTER_CHARGE) && charge != filter->charge) return FALSE;
    if ((f & VX_FILTER_MIN_AREA) && area < filter->minArea) return FALSE;
  }
  return TRUE;
}
