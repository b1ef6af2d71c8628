// The statistics and mass-range members of ZTMassSpectrum, computed over the points in use.
#include "toolkit/server/ZTMassSpectrum.h"
#include "toolkit/spectrum/CSpectrumStatistics.h"

namespace {

// Tests the output pointer before running the calculation, so a null pointer costs no pass over
// the points. The getters below pass their calculation as a lambda and store no result, so each
// read reflects the points as they are at that moment.
template <class T, class Get>
HRESULT Stat(T* out, Get get) {
  if (!out) return E_POINTER;
  *out = get();
  return S_OK;
}

}  // namespace

HRESULT ZTMassSpectrum::get_BasePeakMass(DOUBLE* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics(m_spectrum).BasePeakMass(); });
}

// Uses the same statistic as get_MaximumIntensity, so the two agree on the same points.
HRESULT ZTMassSpectrum::get_BasePeakIntensity(FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics(m_spectrum).MaximumIntensity(); });
}

HRESULT ZTMassSpectrum::get_TotalIntensity(DOUBLE* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics(m_spectrum).TotalIntensity(); });
}

HRESULT ZTMassSpectrum::get_MaximumIntensity(FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics(m_spectrum).MaximumIntensity(); });
}

HRESULT ZTMassSpectrum::get_MinimumIntensity(FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics(m_spectrum).MinimumIntensity(); });
}

HRESULT ZTMassSpectrum::get_MaxIntensityInMassRange(DOUBLE lowMass, DOUBLE highMass, FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics::MaxIntensityInMassRange(m_spectrum, lowMass, highMass); });
}

HRESULT ZTMassSpectrum::get_MinIntensityInMassRange(DOUBLE lowMass, DOUBLE highMass, FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics::MinIntensityInMassRange(m_spectrum, lowMass, highMass); });
}

// The point limits are handed on as given; no range check happens at this level.
HRESULT ZTMassSpectrum::get_MaxIntensityInPointRange(LONG lowPt, LONG highPt, FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics::MaxIntensityInPointRange(m_spectrum, lowPt, highPt); });
}

HRESULT ZTMassSpectrum::get_MinIntensityInPointRange(LONG lowPt, LONG highPt, FLOAT* pVal) {
  return Stat(pVal, [&] { return CSpectrumStatistics::MinIntensityInPointRange(m_spectrum, lowPt, highPt); });
}

// Searches with Mass as both the lower and the upper limit, then returns one end of the index
// range found. Only VARIANT_TRUE (-1) selects lo; other values, 1 included, select hi. When the
// search fails, *pIndex stays at -1.
HRESULT ZTMassSpectrum::ClosestPointIndexToMass(DOUBLE Mass, VARIANT_BOOL bIndexLess, LONG* pIndex) {
  if (!pIndex) return E_POINTER;
  *pIndex = -1;
  int32_t lo, hi;
  if (!CSpectrumStatistics::FindMassRange(m_spectrum, Mass, Mass, lo, hi)) return E_INVALIDARG;
  *pIndex = zt::IsTrue(bIndexLess) ? lo : hi;
  return S_OK;
}
