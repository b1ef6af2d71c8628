// ZTMassSpectrum: the spectrum carrier that the toolkit's operations write into. It owns the engine spectrum
// (points, optional per-point arrays, centroid flag, description, precursor) and the client's data callback objects.
#pragma once

#include <string>

#include "toolkit/ZTControls.h"
#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/server/ZTObject.h"

class ZTMassSpectrum : public zt::ZTObject<ZTMassSpectrum, IZTMassSpectrum> {
 public:
  CMassSpectrum& Spectrum() { return m_spectrum; }

  HRESULT get_Description(BSTR* pVal) override { return zt::ToBstr(m_spectrum.Description(), pVal); }
  HRESULT put_Description(BSTR newVal) override {
    m_spectrum.SetDescription(zt::ToAnsi(newVal));
    return S_OK;
  }
  HRESULT get_BasePeakMass(DOUBLE* pVal) override;
  HRESULT get_BasePeakIntensity(FLOAT* pVal) override;
  HRESULT get_TotalIntensity(DOUBLE* pVal) override;
  HRESULT get_MaximumIntensity(FLOAT* pVal) override;
  HRESULT get_MinimumIntensity(FLOAT* pVal) override;
  HRESULT get_MaxIntensityInMassRange(DOUBLE lowMass, DOUBLE highMass, FLOAT* pVal) override;
  HRESULT get_MinIntensityInMassRange(DOUBLE lowMass, DOUBLE highMass, FLOAT* pVal) override;
  HRESULT get_MaxIntensityInPointRange(LONG lowPt, LONG highPt, FLOAT* pVal) override;
  HRESULT get_MinIntensityInPointRange(LONG lowPt, LONG highPt, FLOAT* pVal) override;
  HRESULT get_MaximumMass(DOUBLE* pVal) override;
  HRESULT get_MinimumMass(DOUBLE* pVal) override;
  HRESULT MassRange(DOUBLE* low, DOUBLE* high) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT put_Count(LONG newVal) override;
  HRESULT get_Mass(LONG index, DOUBLE* pVal) override;
  HRESULT put_Mass(LONG index, DOUBLE newVal) override;
  HRESULT get_Intensity(LONG index, FLOAT* pVal) override;
  HRESULT put_Intensity(LONG index, FLOAT newVal) override;
  HRESULT get_Color(LONG index, SHORT* pVal) override;
  HRESULT put_Color(LONG index, SHORT newVal) override;
  HRESULT get_Flags(LONG index, SHORT* pVal) override;
  HRESULT put_Flags(LONG index, SHORT newVal) override;
  HRESULT get_AttachedData(LONG index, LONG* pVal) override;
  HRESULT put_AttachedData(LONG index, LONG newVal) override;
  HRESULT get_UsesColor(VARIANT_BOOL* pVal) override { return Present(m_spectrum.HasColors(), pVal); }
  HRESULT put_UsesColor(VARIANT_BOOL v) override { return Switch(m_usesColor, v); }
  HRESULT get_UsesFlags(VARIANT_BOOL* pVal) override { return Present(m_spectrum.HasFlags(), pVal); }
  HRESULT put_UsesFlags(VARIANT_BOOL v) override { return Switch(m_usesFlags, v); }
  HRESULT get_UsesAttachedData(VARIANT_BOOL* pVal) override { return Present(m_spectrum.HasAttachedData(), pVal); }
  HRESULT put_UsesAttachedData(VARIANT_BOOL v) override { return Switch(m_usesAttachedData, v); }
  HRESULT get_MassArray(VARIANT* pVal) override;
  HRESULT put_MassArray(VARIANT newVal) override;
  HRESULT get_IntensityArray(VARIANT* pVal) override;
  HRESULT put_IntensityArray(VARIANT newVal) override;
  HRESULT get_ColorArray(VARIANT* pVal) override;
  HRESULT put_ColorArray(VARIANT newVal) override;
  HRESULT get_FlagsArray(VARIANT* pVal) override;
  HRESULT put_FlagsArray(VARIANT newVal) override;
  HRESULT get_AttachedDataArray(VARIANT* pVal) override;
  HRESULT put_AttachedDataArray(VARIANT newVal) override;
  HRESULT SetEqualTo(IDispatch* piMS) override;
  HRESULT get_IsCentroid(VARIANT_BOOL* pVal) override;
  HRESULT put_IsCentroid(VARIANT_BOOL newVal) override;
  HRESULT put_DataDestroyCallback(IDispatch* newVal) override;
  HRESULT put_DataMergeCallback(IDispatch* newVal) override;
  HRESULT put_DataCopyCallback(IDispatch* newVal) override;
  // The spectrum's handles go to the destroy callback before the callback objects are released.
  ~ZTMassSpectrum() override;
  HRESULT get_MSOrder(SHORT* pVal) override { return Get(Precursor().msOrder, pVal); }
  HRESULT put_MSOrder(SHORT v) override { return v > 0 ? Put(Precursor().msOrder, v) : E_INVALIDARG; }
  HRESULT get_ParentMZ(DOUBLE* pVal) override { return Get(Precursor().parentMZ, pVal); }
  HRESULT put_ParentMZ(DOUBLE v) override { return v >= 0 ? Put(Precursor().parentMZ, v) : E_INVALIDARG; }
  HRESULT get_ParentChargeState(SHORT* pVal) override { return Get(Precursor().parentChargeState, pVal); }
  HRESULT put_ParentChargeState(SHORT v) override {
    return v >= 0 ? Put(Precursor().parentChargeState, v) : E_INVALIDARG;
  }
  HRESULT get_Polarity(MSPolarity* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<MSPolarity>(Precursor().polarity);
    return S_OK;
  }
  HRESULT put_Polarity(MSPolarity v) override { return Put(Precursor().polarity, static_cast<int32_t>(v)); }
  HRESULT ClosestPointIndexToMass(DOUBLE Mass, VARIANT_BOOL bIndexLess, LONG* pIndex) override;

 private:
  CMassSpectrum::Precursor& Precursor() { return m_spectrum.GetPrecursor(); }
  template <class T>
  static HRESULT Get(T value, T* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = value;
    return S_OK;
  }
  template <class T>
  static HRESULT Put(T& field, T value) {
    field = value;
    return S_OK;
  }
  static HRESULT Present(bool present, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = zt::ToVariantBool(present);
    return S_OK;
  }
  // Changing a switch on a spectrum with points creates or drops that array at once.
  HRESULT Switch(bool& uses, VARIANT_BOOL v);
  // Resize at `count` with the arrays the switches ask for; on failure the spectrum ends empty.
  bool ResizeBySwitches(int32_t count);
  // Element access of an optional array: E_INVALIDARG outside the points or without the array.
  template <class T>
  T* Element(T* array, LONG index) const {
    return array && index >= 0 && index < m_spectrum.GetCount() ? array + index : nullptr;
  }
  // Creates a missing optional array at the current count, keeping the others, without touching its switch.
  HRESULT EnsureArray(bool present, bool colors, bool attached, bool flags);
  // The element-converting put of an optional array (I2, I4 or UI1 elements).
  template <class T>
  HRESULT PutOptionalArray(const VARIANT& v, bool present, bool colors, bool attached, bool flags,
                           T* (CMassSpectrum::*array)());
  template <class T>
  HRESULT GetArray(const T* values, VARTYPE vt, VARIANT* pVal);
  template <class T>
  HRESULT PutArray(const VARIANT& v, VARTYPE vt, T* into);

  CMassSpectrum m_spectrum;
  // Callback objects: the reference handed over with each pointer, and its callback interface (null when the
  // object lacks it: then the engine gets no callback of that kind).
  template <class I>
  struct CallbackObject {
    IDispatch* held = nullptr;
    I* call = nullptr;
    void Set(IDispatch* newVal);
    ~CallbackObject() { Set(nullptr); }
  };
  // Installs the object and hands the engine the trampoline that calls it (or no callback without the interface).
  template <class I, class Fn>
  HRESULT InstallCallback(CallbackObject<I>& object, IDispatch* newVal, void (CMassSpectrum::*set)(Fn, void*),
                          Fn trampoline);
  CallbackObject<IZTDataDestroyCallback> m_destroy;
  CallbackObject<IZTDataMergeCallback> m_merge;
  CallbackObject<IZTDataCopyCallback> m_copy;
  // Which optional arrays survive a change of Count.
  bool m_usesColor = false;
  bool m_usesFlags = false;
  bool m_usesAttachedData = false;
};
