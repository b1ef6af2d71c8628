// Data files for the output commands' tests: a flat electrospray acquisition with an MS method (".spc", ".cgm",
// ".msm" and a log), written by the data layer's recorder.
#pragma once

#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/CAcquParameter.h"
#include "data/records/VXMsMethod.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace outputfixture {

// One segment with one event and the fixture's three spectra; the path of the ".spc" made.
inline std::string WriteSpcWithMethod(const std::string& folder, const std::string& name) {
  auto method = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  auto segment = std::make_unique<VXMsSegment>(0.0f, 5.0f, 1);
  segment->AddEvent(std::make_unique<VXMsEvent>(1));
  method->AddSegment(std::move(segment));
  CAcquParameter acq;
  std::string version = "4.1", dir = folder, base = name, fileName;
  VXAnalysisData w;
  EXPECT_TRUE(w.CreateAnalysis(version, dir, base, &acq, fileName, method.get()));
  for (const flatfixture::AcqSpectrum& s : flatfixture::kAcquisition) {
    SPECHEADER h;
    h.numPoints = 4;
    h.totalIonCount = s.tic;
    h.basePeakIntensity = s.bpi;
    h.basePeakMass = s.bpm;
    h.flags = s.centroid ? SPECHEADER_CENTROID : 0;
    h.firstX = s.x[0];
    h.lastX = s.x[3];
    h.acqTimeMs = s.timeMs;
    for (int r = 0; r < 5; ++r) h.readings[r] = s.readings[r];
    h.calConsts = {1e-4, 0.0};
    h.eventWord = s.event;
    h.subBytes = {s.seg, s.evt};
    DATAPOINT p{s.x, s.y};
    EXPECT_TRUE(w.WriteSpec(&h, &p));
  }
  EXPECT_TRUE(w.TerminateAnalysis(0));
  return folder + "/" + name + "001.spc";
}

// The standard output of python3 running `script` on `file` (olefile reads compound files independently of our
// code); empty when python3 or the run fails.
inline std::string RunPython(const std::string& folder, const std::string& script, const std::string& file) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) return std::string();
  const std::string scriptPath = folder + "/probe.py", outPath = folder + "/probe.txt";
  std::ofstream(scriptPath) << script;
  const std::string command = std::string(python) + " '" + scriptPath + "' '" + file + "' > '" + outPath + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(outPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(scriptPath);
  std::filesystem::remove(outPath);
  EXPECT_EQ(status, 0) << text;
  return text;
}

}  // namespace outputfixture
