// The document's peak kernels as plain functions over arrays: the signal-to-noise scan and the peak and mass list
// texts of the clipboard copies.
#pragma once

#include "peakutil/VXPeakTableElement.h"
#include "peakutil/tagVXPeakFilterStruct.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

class CGlobalPeakSettings;
class VXPeakTable;

// The peaks of a derivative scan of (x, raw y) whose derivative swing exceeds 2 x threshold x the noise of the
// derivative: bounds on the smoothed y, apex, half-height centroid and area on the raw y, the area scaled by the bin
// size. A peak whose half-height crossing cannot be placed (two points at one x) gets the apex point as centroid and
// both centroid points, as one whose apex does not rise above half height. Fewer than 3 points give no peaks.
std::vector<VXPeakTableElement> FindSignalToNoisePeaks(std::span<const double> x, std::span<const double> y,
                                                       double binSize, double threshold);

// What decides the spectrum peak texts: the label filter of the global peak settings (minimum intensity in percent
// of the trace maximum, charge) and the position shown (apex x or centroid mass).
struct SpecPeakFilter {
  SpecPeakFilter(const CGlobalPeakSettings& settings, double traceMax);
  bool Passes(const VXPeakTableElement& peak) const;
  double Position(const VXPeakTableElement& peak) const { return byCentroid ? peak.centroidX : peak.apexX; }

  unsigned flags = 1;
  tagVXPeakFilterStruct filter;
  bool byCentroid = false;
  double traceMax = 0.0;  // the relative intensity's 100 %
};

// Called every tenth of the peaks (every peak when there are fewer than ten).
using PeakProgress = std::function<void()>;
// The step of a progress over `count` items: a tenth, at least 1.
int ProgressStepOf(int count);

// The tab-separated peak text of a spectrum's table (in table order): the header the detector type and position
// choose, then one row per peak whose apex x lies in [x1, x2] and that passes the filter, numbered from 1.
std::string SpecPeakListText(const VXPeakTable& table, const SpecPeakFilter& filter, int peakDetectType, double x1,
                             double x2, const PeakProgress& progress = {});
// The same for a chromatogram, with the x axis in time or in spectrum numbers; no filter.
std::string ChroPeakListText(const VXPeakTable& table, bool xAxisTime, double x1, double x2,
                             const PeakProgress& progress = {});
// One "%lf\n" line with the position of every peak that passes the filter, no header.
std::string MassListText(const VXPeakTable& table, const SpecPeakFilter& filter);
