/*
 * Holds an additive and a multiplying constant behind one mutex, so that get() returns two values
 * stored by the same set().
 */
#include "deconvolution/KPXNoiseConstants.h"

#include <cmath>
#include <mutex>

namespace kpx {

namespace {

std::mutex g_mutex;
float g_additive = 0.1f;
float g_multiplier = 2.5f;

}  // namespace

KPXNoiseConstants::Values KPXNoiseConstants::get() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return {g_additive, g_multiplier};
}

bool KPXNoiseConstants::set(float additive, float multiplier) {
  // The negated comparisons are also true for NaN, which is therefore refused.
  if (!(additive >= 0.0f) || !(multiplier >= 0.0f) || !std::isfinite(additive) || !std::isfinite(multiplier))
    return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_additive = additive;
  g_multiplier = multiplier;
  return true;
}

}  // namespace kpx
