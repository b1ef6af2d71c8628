/*
 * Moves one segment's settings between this struct and a peak table list with a single positional
 * call each way. Neighbouring arguments often share a type, so two swapped fields would still
 * compile; a change of order must be made in both calls and in the list's methods together.
 */
#include "peakutil/ui/logic/VXSegmentValues.h"

#include "peakutil/VXPeakTableList.h"

namespace vxdlg {

BOOL SegmentValues::Read(const VXPeakTableList& list, int32_t index) {
  return list.GetDetectionSetting(index, start, end, relThreshold, absThreshold, filterType, filterWidth, filterInc,
                                  minPeakArea, pctPeakArea, minPeakWidth, maxPeakWidth, autoPeakWidth, noiseThreshold,
                                  integrationMethod, pctCentroid, maxCharge, maxIsotope, relMinIntensity,
                                  relMaxIntensity);
}

BOOL SegmentValues::Write(VXPeakTableList& list, int32_t index) const {
  return list.SetDetectionSetting(index, start, end, relThreshold, absThreshold, filterType, filterWidth, filterInc,
                                  minPeakArea, pctPeakArea, minPeakWidth, maxPeakWidth, autoPeakWidth, noiseThreshold,
                                  integrationMethod, pctCentroid, maxCharge, maxIsotope, relMinIntensity,
                                  relMaxIntensity);
}

}  // namespace vxdlg
