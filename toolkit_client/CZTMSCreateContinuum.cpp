#include "toolkit_client/CZTMSCreateContinuum.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

using ztclient::ToVariantBool;

CZTMSCreateContinuum::CZTMSCreateContinuum() : m_p(ztclient::Create<IZTMSCreateContinuum>(CLSID_ZTMSCreateContinuum)) {}

CZTMSCreateContinuum::~CZTMSCreateContinuum() {
  if (m_p) m_p->Release();
}

bool CZTMSCreateContinuum::SetPointsPerGaussian(LONG points) {
  return m_p && SUCCEEDED(m_p->SetPointsPerGaussian(points));
}

bool CZTMSCreateContinuum::Create(bool resolutionInDa, double resolution, bool fwhh, bool removeZeroBaseline,
                                  const CZTMassSpectrum& centroids, CZTMassSpectrum& profile) {
  if (!m_p) return false;
  return SUCCEEDED(ztclient::WithSpectra(
      [&](IDispatch* in, IDispatch* out) {
        return m_p->Create(ToVariantBool(resolutionInDa), resolution, ToVariantBool(fwhh),
                           ToVariantBool(removeZeroBaseline), in, out);
      },
      centroids, profile));
}
