// A compound acquisition recorded for a benchmark: `spectra` mass spectra on the masses `x`, the intensities of
// spectrum k filled by fill(k, y); one segment, 100 ms apart. Returns the file's path.
#pragma once

#include "bench/analysis/BenchFolder.h"
#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/records/CAcquParameter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

template <class Fill>
std::string RecordAcquisition(const std::string& name, int spectra, const std::vector<float>& x, Fill fill) {
  // The recorder prints a line per write; the benchmark measures the reading, not the terminal.
  std::fflush(stdout);
  const int saved = dup(1);
  std::freopen("/dev/null", "w", stdout);
  CAcquParameter acq;
  acq.qryAcquisitionPerFile() = 1;
  std::string version = "4.2", folder = BenchFolder(), base = name, fileName;
  VXAnalysisStorage w;
  w.CreateAnalysis(version, folder, base, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr));
  std::vector<float> masses = x;
  std::vector<uint32_t> y(x.size());
  for (int k = 0; k < spectra; ++k) {
    fill(k, y);
    SPECHEADER h;
    h.numPoints = static_cast<uint32_t>(x.size());
    h.firstX = x.front();
    h.lastX = x.back();
    h.acqTimeMs = static_cast<uint32_t>(k * 100);
    h.calConsts = {2.5e-4, 0.125};
    SetFieldText(h.segmentName, "Seg-1");
    DATAPOINT d{masses.data(), y.data()};
    w.WriteSpec(&h, &d);
  }
  w.TerminateAnalysis(1);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return folder + "/" + fileName;
}
