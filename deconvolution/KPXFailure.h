#pragma once

#include <cstdint>

namespace kpx {

// Thrown by the routines behind the exports; each export returns `code` at its boundary.
struct KPXFailure {
  int32_t code;
};

}  // namespace kpx
