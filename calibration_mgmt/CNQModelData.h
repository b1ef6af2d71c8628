// One region of an instrument's flight path: where it starts and ends and the potentials at its two ends, with the
// derived length, potential difference and field ratios the models compute with.
#pragma once

#include <cstdint>

class CNQModelData {
 public:
  CNQModelData() = default;
  CNQModelData(double first, double second, double third, double fourth) { Set(first, second, third, fourth); }
  // Assignment takes the four given values only: the number is reset and the derived values recomputed.
  CNQModelData(const CNQModelData& other) { Set(other.first, other.second, other.third, other.fourth); }
  CNQModelData& operator=(const CNQModelData& other) {
    Set(other.first, other.second, other.third, other.fourth);
    return *this;
  }

  void Set(double first, double second, double third, double fourth);

  double first = 0.0, second = 0.0, third = 0.0, fourth = 0.0;
  double span = 0.0;   // second - first
  double gap = 0.0;    // |third - fourth|
  double ratio = 0.0;  // third / gap when gap > 0.001
  double slope = 0.0;  // gap / span when gap >= 0.001 and span > 0
  int32_t number = 0;
};
