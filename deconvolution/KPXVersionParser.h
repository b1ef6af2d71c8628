#pragma once

#include <cstdint>
#include <string_view>

namespace kpx {

// Reads major, minor and build from a product version text: three successive runs of decimal digits, anything
// else skipped before each run, missing numbers 0 ("5" gives 5, 0, 0). A run is read as at most 11 digits,
// further digits starting the next number; a value beyond the 32-bit range saturates.
class KPXVersionParser {
 public:
  struct Version {
    int32_t major;
    int32_t minor;
    int32_t build;
  };
  static Version parse(std::string_view text);
};

}  // namespace kpx
