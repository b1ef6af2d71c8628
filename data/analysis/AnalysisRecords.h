// The records the acquisition hands to the analysis writers and the spectrum selections of combination.
#pragma once

#include <array>
#include <cstdint>

// A pair of spectrum indices, both included.
struct RangeInt {
  int first = 0;
  int last = 0;
};

// One acquired spectrum's description as the acquisition passes it to WriteSpec.
struct SPECHEADER {
  uint32_t numPoints = 0;
  uint32_t totalIonCount = 0;
  uint32_t basePeakIntensity = 0;
  float basePeakMass = 0.0f;
  uint32_t flags = 0;  // bit 31: centroided
  float firstX = 0.0f;
  float lastX = 0.0f;
  uint32_t acqTimeMs = 0;
  std::array<float, 5> readings{};  // UV, air, analyzer, spray tip potential, nozzle
  std::array<double, 2> calConsts{};
  uint32_t eventWord = 0;
  std::array<uint8_t, 2> subBytes{};  // sub-header bytes 25 and 26, taken when the first is not 0
  std::array<char, 24> segmentName{};
  double sampleType = 0.0;
  double injectVolume = 0.0;
  uint32_t calibLevel = 0;
  double diluteFactor = 0.0;
  double sampleAmount = 0.0;
  double istdAmount = 0.0;
  std::array<char, 20> sampleId{};
  std::array<char, 50> expMethod{};
  std::array<char, 50> procMethod{};
  std::array<char, 10> vialNumber{};
  std::array<char, 10> rackNumber{};
  std::array<uint8_t, 192> acquisition{};
};

inline constexpr uint32_t SPECHEADER_CENTROID = 0x80000000u;

// The n x values (masses of the acquisition calibration) and n counts of one acquired spectrum.
struct DATAPOINT {
  const float* x = nullptr;
  const uint32_t* y = nullptr;
};
