// One detected peak: apex, bounds, centroid, area, charge, flags and label, plus four values the callers fill.
#pragma once

#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/core/WinTypes.h"
#include "platform/serial/Archive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Peak flag bits.
inline constexpr uint32_t VX_PEAK_NEW = 0x100;
inline constexpr uint32_t VX_PEAK_MONOISOTOPIC = 0x200;
inline constexpr uint32_t VX_PEAK_MOST_INTENSE = 0x400;
inline constexpr uint32_t VX_PEAK_USER_LABEL = 0x800;
inline constexpr uint32_t VX_PEAK_IN_CLUSTER = 0x1000000;

class VXPeakTableElement : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;  // no schema of its own

  explicit VXPeakTableElement(double apexX = 0, double apexY = 0, uint32_t apexIndex = 0, double leftX = 0,
                              double leftY = 0, uint32_t leftIndex = 0, double rightX = 0, double rightY = 0,
                              uint32_t rightIndex = 0, double centroidX = 0, double area = 0, double centroidLeftX = 0,
                              double centroidLeftY = 0, double centroidRightX = 0, double centroidRightY = 0,
                              int32_t charge = 0, double signalToNoise = 0, double confidence = 0,
                              double resolution = 0, double isotopeClusterArea = 0);
  VXPeakTableElement(const VXPeakTableElement&) = default;
  VXPeakTableElement& operator=(const VXPeakTableElement&) = default;
  ~VXPeakTableElement() override = default;

  BOOL operator==(const VXPeakTableElement& other) const;

  void SetElement(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY, uint32_t leftIndex,
                  double rightX, double rightY, uint32_t rightIndex, double centroidX, double area,
                  double centroidLeftX, double centroidLeftY, double centroidRightX, double centroidRightY,
                  int32_t charge, double signalToNoise, double confidence, double resolution,
                  double isotopeClusterArea);
  // The first 16 values; the four further doubles are cleared.
  void SetPeakValues(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY, uint32_t leftIndex,
                     double rightX, double rightY, uint32_t rightIndex, double centroidX, double area,
                     double centroidLeftX, double centroidLeftY, double centroidRightX, double centroidRightY,
                     int32_t charge);

  double GetXVal(int useCentroid) const { return useCentroid ? centroidX : apexX; }

  // The stored form: 12 doubles (apex, centroid, area, centroid crossings, bounds), no count, tag or version.
  // Indices, charge, flags, label and the four further values are not stored.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  // Resolution at percent of the apex height, measured on the flanks inside the peak's bounds; -1 when the
  // flanks do not fall to that level or the measured width is not positive.
  void DoResCalcOnPeak(const double* x, const double* y, double percent, int32_t& resolution) const;
  double DoSigToNoiseOnPeak(double baseline, double noise) const;
  BOOL DoesPeakMatchCriteria(uint32_t filterFlags, const tagVXPeakFilterStruct* filter) const;

  double apexX;
  double apexY;
  uint32_t apexIndex;
  double centroidX;
  double area;
  double centroidLeftX;
  double centroidLeftY;
  double centroidRightX;
  double centroidRightY;
  double leftX;
  double leftY;
  uint32_t leftIndex;
  double rightX;
  double rightY;
  uint32_t rightIndex;
  int32_t charge;
  uint32_t flags = VX_PEAK_NEW;
  std::string label;
  double signalToNoise;
  double confidence;
  double resolution;
  double isotopeClusterArea;
};
