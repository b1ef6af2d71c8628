/*
 * Creates laser and stepper settings objects with zeroed values, owned by the caller.
 */
#include "data/records/CLaserConfig.h"

std::unique_ptr<fw::CObject> CGenericStepperComponents::CreateObject() {
  return std::make_unique<CGenericStepperComponents>();
}

std::unique_ptr<fw::CObject> CLaserConfig::CreateObject() { return std::make_unique<CLaserConfig>(); }
