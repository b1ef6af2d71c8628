// The record that goes with the filter flags of peak queries.
#pragma once

#include <cstdint>

struct tagVXPeakFilterStruct {
  double minIntensity = 0.0;  // filter bit 0x40: lowest apex y
  int32_t charge = 0;         // filter bit 0x10: required charge
  double minArea = 0.0;       // filter bit 0x20: lowest area
};

// Filter flags; bits combine, and 0x01 accepts every peak.
inline constexpr uint32_t VX_FILTER_ALL = 0x01;
inline constexpr uint32_t VX_FILTER_MONOISOTOPIC = 0x02;
inline constexpr uint32_t VX_FILTER_MOST_INTENSE = 0x04;
inline constexpr uint32_t VX_FILTER_USER_LABEL = 0x08;
inline constexpr uint32_t VX_FILTER_CHARGE = 0x10;
inline constexpr uint32_t VX_FILTER_MIN_AREA = 0x20;
inline constexpr uint32_t VX_FILTER_MIN_INTENSITY = 0x40;
