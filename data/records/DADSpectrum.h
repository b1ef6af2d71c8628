// One diode-array spectrum as the acquisition passes it: twenty-five leading 4-byte fields (acquisition range
// start at 8 and end at 12, time at 28, start wavelength at 36, wavelength step at 40), the value count at 100
// and the values from 104, here held in a container sized by the count.
#pragma once

#include <cstdint>
#include <vector>

struct _tagDADSpectrum {
  uint32_t leading[25] = {};
  uint32_t count = 0;
  std::vector<uint32_t> values;  // count absorbance values, bit for bit
};
