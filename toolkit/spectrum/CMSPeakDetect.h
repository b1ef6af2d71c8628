// CMSPeakDetect: the front through which the peak-detection object reaches its detector; settings and requests
// go straight through.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/spectrum/CPeakDetection.h"

// Wraps one CPeakDetection held by value, so settings and results belong to this object and end
// with it. The class adds no checks or state of its own.
class CMSPeakDetect {
 public:
  virtual ~CMSPeakDetect() = default;

  // The one setting that reports back: the detector's verdict is passed on and should be checked.
  bool SetPeakWidth(int32_t mode, double width, double mz) { return m_detector.SetPeakWidth(mode, width, mz); }
  void SetBaselineWidth(double width) { m_detector.SetBaselineWidth(width); }
  void SetPeakCentroidFraction(double fraction) { m_detector.SetPeakCentroidFraction(fraction); }
  void SetAttenuation(double attenuation) { m_detector.SetAttenuation(attenuation); }
  void SetMinimumSignalToNoise(double minSN) { m_detector.SetMinimumSignalToNoise(minSN); }
  void SetCentroidHeightIntensity() { m_detector.SetCentroidHeightIntensity(); }
  void SetCentroidAreaIntensity() { m_detector.SetCentroidAreaIntensity(); }
  void SetCentroidOption(int32_t option) { m_detector.SetCentroidOption(option); }
  void SetBaselineOption(int32_t option) { m_detector.SetBaselineOption(option); }

  bool Detect(const CMassSpectrum& spectrum) { return m_detector.Detect(spectrum); }
  // The getters take no input spectrum, so what they deliver rests on what the detector holds from
  // earlier calls.
  bool GetCentroidSpectrum(CMassSpectrum& out) const { return m_detector.GetCentroidSpectrum(out); }
  bool GetBaselineSpectrum(CMassSpectrum& out) const { return m_detector.GetBaselineSpectrum(out); }
  // Refers to the detector's own vector, so it must not outlive this object; copy the records to
  // keep them.
  const std::vector<PeakRecord>& Records() const { return m_detector.Records(); }

 private:
  CPeakDetection m_detector;
};
