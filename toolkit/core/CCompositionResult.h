// One formula found by the elemental-composition search; errors are measured minus calculated.
#pragma once

#include <string>

struct CCompositionResult {
  double calculatedMass = 0.0;
  float dbe = 0.0f;
  double absoluteError = 0.0;
  double mDaError = 0.0;
  double ppmError = 0.0;
  std::string formula;
};
