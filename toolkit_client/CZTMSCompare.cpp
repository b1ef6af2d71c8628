/*
 * Compares a query spectrum with a target and offers the resulting scores. One toolkit object
 * lives as long as the wrapper and keeps both the settings and the outcome. The constructor or
 * SetParameters sets the tolerance and intensity options, Compare adds the mass limits and colors
 * and runs the match, and the score getters then read from the same object. So call Compare before
 * the getters.
 */
#include "toolkit_client/CZTMSCompare.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

using ztclient::ToVariantBool;

CZTMSCompare::CZTMSCompare(bool toleranceInDa, double massTolerance, bool massWeightIntensities,
                           bool normalizeIntensities, bool ignoreTargetIntensities, bool colorMatchedPeaks)
    : m_p(ztclient::Create<IZTMSCompare>(CLSID_ZTMSCompare)) {
  // The result is not kept; a caller who must know whether the settings were accepted can call
  // SetParameters again and test what it returns.
  if (m_p)
    SetParameters(toleranceInDa, massTolerance, massWeightIntensities, normalizeIntensities, ignoreTargetIntensities,
                  colorMatchedPeaks);
}

CZTMSCompare::~CZTMSCompare() {
  if (m_p) m_p->Release();
}

bool CZTMSCompare::SetParameters(bool toleranceInDa, double massTolerance, bool massWeightIntensities,
                                 bool normalizeIntensities, bool ignoreTargetIntensities, bool colorMatchedPeaks) {
  // Stops at the first refused setting. Those before it stay in force: if NormalizeIntensities
  // fails, the tolerance and mass weighting are already changed.
  return m_p && SUCCEEDED(m_p->SetMassTolerance(ToVariantBool(toleranceInDa), massTolerance)) &&
         SUCCEEDED(m_p->put_MassWeightIntensities(ToVariantBool(massWeightIntensities))) &&
         SUCCEEDED(m_p->put_NormalizeIntensities(ToVariantBool(normalizeIntensities))) &&
         SUCCEEDED(m_p->put_IgnoreTargetIntensities(ToVariantBool(ignoreTargetIntensities))) &&
         SUCCEEDED(m_p->put_ColorMatchedPeaks(ToVariantBool(colorMatchedPeaks)));
}

bool CZTMSCompare::Compare(double lowMassLimit, double highMassLimit, char colorFound, char colorNotFound,
                           const CZTMassSpectrum& target, CZTMassSpectrum& query) {
  if (!m_p) return false;
  HRESULT hr = ztclient::WithSpectra(
      [&](IDispatch* t, IDispatch* q) {
        // Limits and colors are sent before each comparison, and the first failure skips it.
        HRESULT r = m_p->put_LowMassLimit(lowMassLimit);
        if (SUCCEEDED(r)) r = m_p->put_HighMassLimit(highMassLimit);
        if (SUCCEEDED(r)) r = m_p->SetColorIndices(static_cast<SHORT>(colorFound), static_cast<SHORT>(colorNotFound));
        return SUCCEEDED(r) ? m_p->Compare(q, t) : r;  // the query goes first
      },
      target, query);
  return SUCCEEDED(hr);
}

// The member pointer picks the score. 0 stands for a missing object or failed read as well as a
// real zero, so check the result of Compare first.
float CZTMSCompare::Score(HRESULT (IZTMSCompare::*get)(FLOAT*)) const {
  FLOAT v = 0.0f;
  return m_p && SUCCEEDED((m_p->*get)(&v)) ? v : 0.0f;
}

float CZTMSCompare::GetPurityScore() const { return Score(&IZTMSCompare::get_PurityScore); }
float CZTMSCompare::GetMixtureScore() const { return Score(&IZTMSCompare::get_MixtureScore); }
float CZTMSCompare::GetReverseScore() const { return Score(&IZTMSCompare::get_ReverseScore); }
float CZTMSCompare::GetMatchIntensity() const { return Score(&IZTMSCompare::get_MatchedIntensity); }
