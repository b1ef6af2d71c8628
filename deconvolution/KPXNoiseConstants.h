#pragma once

namespace kpx {

// The two process-wide constants of the noise scale. KPX_NoiseScale changes them for every later call in the
// process; reads and writes are guarded so calls from several threads see a consistent pair.
class KPXNoiseConstants {
 public:
  struct Values {
    double additive;
    double multiplier;
  };

  static Values get();
  // False, leaving the constants unchanged, when either is negative or not a number: a negative pair can make
  // (level + o) / (1 + o) divide by zero or turn negative, and every later filter divides by it.
  static bool set(float additive, float multiplier);
};

}  // namespace kpx
