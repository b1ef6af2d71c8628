// ZTMSCompare: scores a query spectrum against a target spectrum with the comparison settings held here.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/spectrum/CMSCompare.h"

// Settings live in two places: tolerance, weighting, normalizing and target handling are written
// directly into the engine, while the colour settings and mass limits are kept here and handed
// over by Compare. The accessors all go through the small private helpers, which do the null
// checks and VARIANT_BOOL conversion.
class ZTMSCompare : public zt::ZTObject<ZTMSCompare, IZTMSCompare> {
 public:
  HRESULT SetMassTolerance(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) override;
  HRESULT GetMassTolerance(VARIANT_BOOL* pbToleranceInDa, DOUBLE* pTolerance) override;
  HRESULT get_MassWeightIntensities(VARIANT_BOOL* pVal) override { return GetFlag(m_engine.massWeight, pVal); }
  HRESULT put_MassWeightIntensities(VARIANT_BOOL v) override { return PutFlag(m_engine.massWeight, v); }
  HRESULT get_NormalizeIntensities(VARIANT_BOOL* pVal) override { return GetFlag(m_engine.normalize, pVal); }
  HRESULT put_NormalizeIntensities(VARIANT_BOOL v) override { return PutFlag(m_engine.normalize, v); }
  HRESULT get_IgnoreTargetIntensities(VARIANT_BOOL* pVal) override { return GetFlag(m_engine.ignoreTarget, pVal); }
  HRESULT put_IgnoreTargetIntensities(VARIANT_BOOL v) override { return PutFlag(m_engine.ignoreTarget, v); }
  HRESULT get_ColorMatchedPeaks(VARIANT_BOOL* pVal) override { return GetFlag(m_colorMatched, pVal); }
  HRESULT put_ColorMatchedPeaks(VARIANT_BOOL v) override { return PutFlag(m_colorMatched, v); }
  HRESULT SetColorIndices(SHORT colorFound, SHORT colorNotFound) override;
  HRESULT get_LowMassLimit(DOUBLE* pVal) override { return GetValue(m_low, pVal); }
  HRESULT put_LowMassLimit(DOUBLE v) override { return PutLimit(m_low, v); }
  HRESULT get_HighMassLimit(DOUBLE* pVal) override { return GetValue(m_high, pVal); }
  HRESULT put_HighMassLimit(DOUBLE v) override { return PutLimit(m_high, v); }
  HRESULT Compare(IDispatch* piUnkMS, IDispatch* piTgtMS) override;
  // No score is cached here; each getter asks the engine at the time of the call.
  HRESULT get_PurityScore(FLOAT* pVal) override { return GetValue(m_engine.PurityScore(), pVal); }
  HRESULT get_MixtureScore(FLOAT* pVal) override { return GetValue(m_engine.MixtureScore(), pVal); }
  HRESULT get_ReverseScore(FLOAT* pVal) override { return GetValue(m_engine.ReverseScore(), pVal); }
  HRESULT get_MatchedIntensity(FLOAT* pVal) override { return GetValue(m_engine.MatchedIntensity(), pVal); }

 private:
  static HRESULT GetFlag(bool flag, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = zt::ToVariantBool(flag);
    return S_OK;
  }
  static HRESULT PutFlag(bool& flag, VARIANT_BOOL v) {
    flag = zt::IsTrue(v);
    return S_OK;
  }
  // T is deduced from both the value and the out pointer, so the two types must agree exactly: the
  // double limits go with DOUBLE* and the scores must be float to go with FLOAT*.
  template <class T>
  static HRESULT GetValue(T value, T* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = value;
    return S_OK;
  }
  static HRESULT PutLimit(double& limit, double v) {
    // Written as a negated comparison so that NaN is refused along with negative values. 0 is
    // accepted; -1 returns E_INVALIDARG and the previous limit stays.
    if (!(v >= 0)) return E_INVALIDARG;
    limit = v;
    return S_OK;
  }

  CMSCompare m_engine;
  // Copied into the engine's own colorMatched at the start of a comparison, so a change takes
  // effect only with the next Compare.
  bool m_colorMatched = true;
  double m_low = 0, m_high = 100000000.0;
  // SetColorIndices is the only writer and keeps both within one byte.
  SHORT m_colorFound = 0, m_colorNotFound = 1;
};
