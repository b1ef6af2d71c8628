#pragma once

#include <array>
#include <cstdint>

namespace kpx {

// Standard normal deviates: the Park-Miller minimal-standard generator with the Bays-Durham shuffle, and the
// polar Box-Muller method. Each call of the library owns its own generator, so concurrent calls do not interfere.
class KPXGaussianRandom {
 public:
  explicit KPXGaussianRandom(int32_t seed);
  double uniform();
  double next();

 private:
  int32_t state_;
  int32_t last_ = 0;
  std::array<int32_t, 32> table_{};
  bool haveSpare_ = false;
  double spare_ = 0;
};

}  // namespace kpx
