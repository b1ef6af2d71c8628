#include "toolkit_client/CZTMSPeakDetect.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMSPeakInformation.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

CZTMSPeakDetect::CZTMSPeakDetect() : m_p(ztclient::Create<IZTMSPeakDetect>(CLSID_ZTMSPeakDetect)) {}

CZTMSPeakDetect::~CZTMSPeakDetect() {
  if (m_p) m_p->Release();
}

CZTMSPeakDetect::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

template <class Call>
bool CZTMSPeakDetect::Ok(Call call) {
  return m_p && SUCCEEDED(call(m_p));
}

bool CZTMSPeakDetect::SetDaPeakWidth(double da) {
  return Ok([&](auto p) { return p->SetDaPeakWidth(da); });
}
bool CZTMSPeakDetect::SetppmPeakWidth(double ppm) {
  return Ok([&](auto p) { return p->SetppmPeakWidth(ppm); });
}
bool CZTMSPeakDetect::SetTOFPeakWidth(double da, double mz) {
  return Ok([&](auto p) { return p->SetTOFPeakWidth(da, mz); });
}
bool CZTMSPeakDetect::SetBaselineWidth(double da) {
  return Ok([&](auto p) { return p->SetBaselineWidth(da); });
}
bool CZTMSPeakDetect::SetPeakCentroidFraction(double fraction) {
  return Ok([&](auto p) { return p->SetPeakCentroidFraction(fraction); });
}
bool CZTMSPeakDetect::SetAttenuation(double attenuation) {
  return Ok([&](auto p) { return p->SetAttenuation(attenuation); });
}
bool CZTMSPeakDetect::SetMinimumSignalToNoise(double ratio) {
  return Ok([&](auto p) { return p->SetMinimumSignalToNoise(ratio); });
}
bool CZTMSPeakDetect::SetCentroidHeightIntensity() {
  return Ok([](auto p) { return p->SetCentroidHeightIntensity(); });
}
bool CZTMSPeakDetect::SetCentroidAreaIntensity() {
  return Ok([](auto p) { return p->SetCentroidAreaIntensity(); });
}

bool CZTMSPeakDetect::WithSpectrum(const CZTMassSpectrum& ms, HRESULT (IZTMSPeakDetect::*op)(IZTMassSpectrum*)) {
  return Ok([&](IZTMSPeakDetect* p) {
    return ztclient::WithSpectra(
        [&](IDispatch* d) {
          return ztclient::WithSpectrumInterface(d, [&](IZTMassSpectrum* s) { return (p->*op)(s); });
        },
        ms);
  });
}

bool CZTMSPeakDetect::Detect(const CZTMassSpectrum& ms) { return WithSpectrum(ms, &IZTMSPeakDetect::Detect); }
bool CZTMSPeakDetect::GetCentroidSpectrum(CZTMassSpectrum& ms) {
  return WithSpectrum(ms, &IZTMSPeakDetect::GetCentroidSpectrum);
}
bool CZTMSPeakDetect::GetBaselineSpectrum(CZTMassSpectrum& ms) {
  return WithSpectrum(ms, &IZTMSPeakDetect::GetBaselineSpectrum);
}

bool CZTMSPeakDetect::GetPeakInformation(CZTMSPeakInformation& info) {
  IZTMSPeakInformation* p = nullptr;
  if (!m_p || FAILED(m_p->get_PeakInformation(&p))) return false;
  info = p;
  if (!p) return false;
  p->Release();
  return true;
}
