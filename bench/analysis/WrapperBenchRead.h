// Reading spectra 0 to count - 1 through the facade into arrays of the largest spectrum's size, as the
// document's walk over a file does.
#pragma once

#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"

#include <vector>

inline void ReadEverySpectrum(VXAnalysisWrapper& w, long count, std::vector<double>& x, std::vector<double>& y) {
  for (long i = 0; i < count; ++i) {
    w.SetCurSpectrum(WRAPPER_MS_DATA, i);
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    w.GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &n, engine, nullptr);
    delete engine;
  }
}
