// The 19 values of one detection segment, in the order the peak table list reads and writes them.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>

class VXPeakTableList;

namespace vxdlg {

struct SegmentValues {
  double start = 0.0;
  double end = 0.0;
  double relThreshold = 1.0;
  double absThreshold = 0.0;
  int filterType = 0;
  int filterWidth = 3;
  int filterInc = 1;
  double minPeakArea = 0.0;
  double pctPeakArea = 1.0;
  int minPeakWidth = 3;
  int maxPeakWidth = 10000;
  int autoPeakWidth = 1;
  double noiseThreshold = 0.0;
  int integrationMethod = 1;
  double pctCentroid = 50.0;
  int maxCharge = 6;
  int maxIsotope = 40;
  double relMinIntensity = 0.05;
  double relMaxIntensity = 0.99;

  BOOL Read(const VXPeakTableList& list, int32_t index);
  BOOL Write(VXPeakTableList& list, int32_t index) const;
};

}  // namespace vxdlg
