// ZTMSPeakDetect: the toolkit peak detector with its settings and the results of its last detection.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/spectrum/CMSPeakDetect.h"

// Everything goes through the single detector member: the setters configure it, the spectrum
// methods run it, and the peak-information objects read its records through Detector().
class ZTMSPeakDetect : public zt::ZTObject<ZTMSPeakDetect, IZTMSPeakDetect> {
 public:
  // Rejected widths are not stored; the calls still succeed, as callers expect of settings.
  HRESULT SetDaPeakWidth(DOUBLE da) override {
    // The first argument selects the kind of width: 0 for Da, 1 for ppm, 2 for a width in Da given
    // together with a mass. Only the last kind passes a mass; the others pass 0.
    return Set([&] { m_detector.SetPeakWidth(0, da, 0); });
  }
  HRESULT SetppmPeakWidth(DOUBLE ppm) override {
    return Set([&] { m_detector.SetPeakWidth(1, ppm, 0); });
  }
  HRESULT SetTOFPeakWidth(DOUBLE da, DOUBLE mz) override {
    return Set([&] { m_detector.SetPeakWidth(2, da, mz); });
  }
  HRESULT SetBaselineWidth(DOUBLE w) override {
    return Set([&] { m_detector.SetBaselineWidth(w); });
  }
  HRESULT SetPeakCentroidFraction(DOUBLE f) override {
    return Set([&] { m_detector.SetPeakCentroidFraction(f); });
  }
  HRESULT SetAttenuation(DOUBLE a) override {
    return Set([&] { m_detector.SetAttenuation(a); });
  }
  HRESULT SetMinimumSignalToNoise(DOUBLE s) override {
    return Set([&] { m_detector.SetMinimumSignalToNoise(s); });
  }
  HRESULT SetCentroidHeightIntensity() override {
    return Set([&] { m_detector.SetCentroidHeightIntensity(); });
  }
  HRESULT SetCentroidAreaIntensity() override {
    return Set([&] { m_detector.SetCentroidAreaIntensity(); });
  }
  HRESULT Detect(IZTMassSpectrum* piZTMS) override;
  HRESULT GetCentroidSpectrum(IZTMassSpectrum* piZTMS) override;
  HRESULT GetBaselineSpectrum(IZTMassSpectrum* piZTMS) override;
  HRESULT get_PeakInformation(IZTMSPeakInformation** ppVal) override;
  // The number is passed on unchecked by this class, and the caller gets S_OK whatever the
  // detector makes of it.
  HRESULT put_BaselineOption(LONG v) override {
    return Set([&] { m_detector.SetBaselineOption(v); });
  }
  HRESULT put_CentroidOption(LONG v) override {
    return Set([&] { m_detector.SetCentroidOption(v); });
  }

  // Returns a reference to the live detector, not a snapshot; the collection and its items call it
  // again at each access.
  const CMSPeakDetect& Detector() const { return m_detector; }

 private:
  // Discards whatever the setter did and returns S_OK, which is how a rejected value goes
  // unreported.
  template <class F>
  static HRESULT Set(F f) {
    f();
    return S_OK;
  }
  // Defined in the .cpp, which works because its callers are there too.
  template <class Run>
  HRESULT OnSpectrum(IZTMassSpectrum* piZTMS, Run run);

  CMSPeakDetect m_detector;
};
