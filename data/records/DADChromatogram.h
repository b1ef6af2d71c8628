// One diode-array chromatogram point as the acquisition passes it per scan: a first field, the time, the TAC
// value, then five signal groups A to E.
#pragma once

#include <cstddef>
#include <cstdint>

struct DADSignalGroup {
  uint32_t wavelength;
  uint32_t bandwidth;
  uint32_t refWavelength;
  uint32_t refBandwidth;
  float absorbance;
};

struct _tagDADChromatogram {
  uint32_t first;            // 0
  uint32_t unused;           // 4 (never read)
  double time;               // 8, milliseconds
  double tac;                // 16
  DADSignalGroup groups[5];  // 24: A to E, 20 bytes each
};

static_assert(offsetof(_tagDADChromatogram, time) == 8);
static_assert(offsetof(_tagDADChromatogram, tac) == 16);
static_assert(offsetof(_tagDADChromatogram, groups) == 24);
static_assert(sizeof(DADSignalGroup) == 20);
