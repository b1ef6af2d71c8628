#include "app/views/logic/PickRouting.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Crt.h"

namespace korvane::views {

namespace {

// A step that needs a peak: the step, or the message without one.
PickAction WithPeak(bool peak, PickAction action) { return peak ? action : PickAction::NoPeak; }

}  // namespace

std::vector<PickAction> RouteChroPick(const ChroPickTools& t, bool peak) {
  using A = PickAction;
  // The first open tool takes the pick, even when it does nothing with it now.
  if (t.sigToNoise) {
    if (t.sigToNoiseField == SigToNoiseField::Peak) return {WithPeak(peak, A::ChroSigToNoisePeak)};
    if (t.sigToNoiseField == SigToNoiseField::Baseline) return {A::ChroSigToNoiseBaseline};
    return {};
  }
  if (t.baselineOffset) return t.baselineWaiting ? std::vector<A>{A::ChroBaselinePoint} : std::vector<A>{};
  if (t.addSubtract) return {A::ChroAddSubtractRange};
  if (t.userLabels) return t.userLabelEntry ? std::vector<A>{WithPeak(peak, A::ChroUserLabelPeak)} : std::vector<A>{};
  if (t.peakDetect) return {A::ChroPeakDetectRange};
  if (t.uvOffset) return {WithPeak(peak, A::UVOffsetPeak)};
  if (t.centroid) return {A::ChroCentroidRange};
  if (!t.specView) return {};
  return {t.specAddSubtract ? A::SpecViewAddSubtractRange : A::CombineSpectra};
}

std::vector<PickAction> RouteSpecPick(const SpecPickTools& t, bool peak) {
  using A = PickAction;
  using D = SpecPickTools::DeconvRange;
  if (t.psdSheet || t.manualCalibration) {
    std::vector<A> steps;
    if (t.psdSheet) steps.push_back(WithPeak(peak, A::PSDAddPeak));
    if (t.manualCalibration) steps.push_back(WithPeak(peak, A::ManualCalibrationAddPeak));
    return steps;
  }
  if (t.resolution) return {WithPeak(peak, A::ResolutionPeak)};
  if (t.zeroCharge) return {A::ZeroChargeRange};
  if (t.sigToNoise) {
    if (t.sigToNoiseField == SigToNoiseField::Peak) return {WithPeak(peak, A::SpecSigToNoisePeak)};
    if (t.sigToNoiseField == SigToNoiseField::Baseline) return {A::SpecSigToNoiseBaseline};
    return {};
  }
  if (t.baselineOffset) return t.baselineWaiting ? std::vector<A>{A::SpecBaselinePoint} : std::vector<A>{};
  if (t.multiCharge) return {WithPeak(peak, A::MultiChargeMass)};
  if (t.userLabels) return t.userLabelEntry ? std::vector<A>{WithPeak(peak, A::SpecUserLabelPeak)} : std::vector<A>{};
  if (t.peakDetect) {
    return {t.sheetPage == 2 && t.noiseFieldFocused ? A::SheetNoiseThreshold : A::SheetRelativeThreshold};
  }
  if (t.peakLabel) return t.peakLabelWaiting ? std::vector<A>{WithPeak(peak, A::ReferencePeak)} : std::vector<A>{};
  if (t.elemComp) return {WithPeak(peak, A::ElemCompMass)};
  if (t.peakModeling) return {A::PeakModelingRange};
  if (t.deconvolution) {
    if (t.deconvRange == D::SelectPeak) return {peak ? A::DeconvolutionTarget : A::DeconvolutionNoPick};
    if (t.deconvRange == D::SelectedRange) return {A::DeconvolutionRange};
    return {};
  }
  if (t.centroid) return {A::SpecCentroidRange};
  if (t.truncate) return {A::TruncateRange};
  if (!t.chroView) return {};
  if (t.extractAbsorbance || t.extractIon) {
    if (!peak) return {A::NoPeak};
    if (t.absorbanceTrace && t.extractAbsorbance) return {A::ExtractAbsorbanceRange};
    if (t.msTrace && t.extractIon) return {A::ExtractIonRange};
    return {};
  }
  if (t.chroSigToNoise || t.chroBaselineOffset || t.chroAddSubtract) return {};
  return {A::ExtractDirect};
}

bool SpectrumIndexRange(double x1, double x2, long count, long& first, long& last) {
  if (count <= 0 || !std::isfinite(x1) || !std::isfinite(x2)) return false;
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 1.0) return false;
  const auto index = [count](double number) {
    const double i = std::trunc(number - 1.0);
    return i <= 0 ? 0L : i >= double(count - 1) ? count - 1 : long(i);
  };
  first = index(x1);
  last = index(x2);
  return true;
}

long PointIndexOfNumber(double number, long points) {
  if (points <= 0) return -1;
  const double i = std::floor(number - 0.5);
  if (!(i > 0)) return 0;  // NaN too
  return i >= double(points - 1) ? points - 1 : long(i);
}

long SpectrumIndexAtNumber(double number) { return long(number + 0.5 - 1.0); }

std::string SpectrumRangeText(long first, long last) { return StringPrintf("%ld:%ld", first + 1, last + 1); }

}  // namespace korvane::views
