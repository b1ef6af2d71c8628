// A compound file as the converters write it, for tests of what a calibration store does with files whose
// calibration stream holds no entries.
#pragma once

#include "data/analysis/VXAnalysisStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace convertedfixture {

// The acquisition constants every converted file carries in its log.
inline constexpr double kConstants[2] = {2.6e-4, 0.25};

// Writes a one-spectrum file at `file`. With `storeConstants` the constants are also its first calibration entry;
// without, its calibration stream stays empty, as in copies of a source that had none to give.
inline void WriteConverted(const std::string& file, bool storeConstants) {
  VXAnalysisStorage w;
  EXPECT_TRUE(w.OpenSpecFile(file.c_str(), 0, "4.2", 1));
  const double x[2] = {100.0, 200.0}, y[2] = {5.0, 6.5};
  EXPECT_TRUE(w.SaveSpecData(x, y, 2, 0, 1, 0, 0, nullptr, 0));
  EXPECT_TRUE(w.SaveSpecAnalysisHeader(1, 100.0, 200.0, "copy"));
  EXPECT_TRUE(w.SaveLogData(kConstants[0], kConstants[1]));
  EXPECT_TRUE(w.SaveSpecSectionHeader());
  if (storeConstants) {
    EXPECT_TRUE(w.SaveNewCalibConst(kConstants));
  }
  std::vector<unsigned char> chromatogram(520, 0);  // a chromatogram header without points, so the file opens
  EXPECT_TRUE(w.SaveRawChroData(chromatogram.data(), static_cast<unsigned>(chromatogram.size())));
}

}  // namespace convertedfixture
