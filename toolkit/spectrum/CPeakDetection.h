// Peak detection in profile spectra by intensity concentration: in a window of one peak width around every
// point the second moment of the intensity over the point indices is small inside a peak and large on a flat
// baseline. Points whose spread falls below an attenuated local mean start a peak; a local baseline and noise
// give each peak its height, area and signal to noise.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/spectrum/CParabolaData.h"

struct PeakRecord {
  double centroid = 0, startMass = 0, endMass = 0;
  float startIntensity = 0, endIntensity = 0;  // prepared intensities (input plus offset)
  float width = 0, height = 0, area = 0, signalToNoise = 0, confidence = 0;
};

class CPeakDetection {
 public:
  enum WidthMode : int32_t { WidthDa = 0, WidthPpm = 1, WidthTof = 2 };

  virtual ~CPeakDetection() = default;

  // Stores the mode first; false (width kept) for a width not above 0 or, in TOF mode, an m/z not above 0.
  bool SetPeakWidth(int32_t mode, double width, double mz);
  void SetBaselineWidth(double width) { m_baselineWidth = width < 1 ? 1 : width; }
  void SetPeakCentroidFraction(double fraction) { m_fraction = fraction < 0 ? 0 : fraction; }
  void SetAttenuation(double attenuation) { m_attenuation = 1 - 0.001 * (attenuation < 0 ? 0 : attenuation); }
  void SetMinimumSignalToNoise(double minSN) { m_minSN = minSN; }
  void SetCentroidHeightIntensity() { m_areaIntensities = false; }
  void SetCentroidAreaIntensity() { m_areaIntensities = true; }
  void SetCentroidOption(int32_t option) { m_centroidOption = option; }
  void SetBaselineOption(int32_t option) { m_baselineOption = option; }

  // False for a centroid input, fewer than 4 points, negative, descending or non-finite values, a bad width mode.
  bool Detect(const CMassSpectrum& spectrum);
  bool GetCentroidSpectrum(CMassSpectrum& out) const;
  bool GetBaselineSpectrum(CMassSpectrum& out) const;

  const std::vector<PeakRecord>& Records() const { return m_records; }
  static float Confidence(float signalToNoise);

 private:
  struct Segment {
    int32_t first, peakWidth, baselineWidth;
  };
  struct Picked {
    int32_t start, end;
    bool joinsPrevious;
    float signalToNoise;
  };

  bool DetectPeaks(const CMassSpectrum& spectrum);
  void ClearResults();
  bool BuildSegments();
  void ComputeSpread();
  void ComputeThreshold();
  void PickPeaks();
  void EstimateBaseline();
  void BuildRecords();

  double m_attenuation = 0.995, m_minSN = 0, m_fraction = 0.5, m_baselineWidth = 100;
  bool m_areaIntensities = false;
  int32_t m_mode = WidthDa;
  double m_width = 1.0, m_refMz = 0;
  int32_t m_baselineOption = 0, m_centroidOption = 0;

  CMassSpectrum m_work;
  int32_t m_n = 0;
  float m_offset = 0;
  // Working buffers only grow, so repeated detections of similar size reuse them.
  std::vector<double> m_spread, m_threshold, m_prefix;
  std::vector<char> m_candidate;
  CParabolaData m_parabola;
  std::vector<float> m_baseline;
  std::vector<int32_t> m_peakWidthAt, m_baselineWidthAt;
  std::vector<Segment> m_segments;
  std::vector<Picked> m_picked;
  std::vector<PeakRecord> m_records;
  bool m_detected = false;
};
