/*
 * Exposes one engine spectrum to COM clients as single values, whole arrays and switches. Point
 * access checks the index against the current count, and an array put on a spectrum with points
 * needs exactly one element per point, so a client sets the count before filling arrays. The three
 * switches decide which optional arrays are requested when the count changes, while putting an
 * optional array creates it without changing its switch. Client callback objects reach the engine
 * through plain functions that get the callback interface as their user pointer.
 */
#include "toolkit/server/ZTMassSpectrum.h"

#include "platform/com/VarTypeInfo.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

// Takes the last point, so this is the greatest mass only while the points are in ascending mass
// order. An empty spectrum gives E_INVALIDARG and leaves *pVal alone.
HRESULT ZTMassSpectrum::get_MaximumMass(DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  if (m_spectrum.GetCount() < 1) return E_INVALIDARG;
  *pVal = m_spectrum.Masses()[m_spectrum.GetCount() - 1];
  return S_OK;
}

// Takes the first point, under the same ordering rule as get_MaximumMass.
HRESULT ZTMassSpectrum::get_MinimumMass(DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  if (m_spectrum.GetCount() < 1) return E_INVALIDARG;
  *pVal = m_spectrum.Masses()[0];
  return S_OK;
}

HRESULT ZTMassSpectrum::MassRange(DOUBLE* low, DOUBLE* high) {
  if (!low || !high) return E_POINTER;
  // An empty spectrum fails here, before either output is written.
  HRESULT hr = get_MinimumMass(low);
  return SUCCEEDED(hr) ? get_MaximumMass(high) : hr;
}

HRESULT ZTMassSpectrum::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_spectrum.GetCount();
  return S_OK;
}

bool ZTMassSpectrum::ResizeBySwitches(int32_t count) {
  if (m_spectrum.Resize(count, m_usesColor, m_usesAttachedData, m_usesFlags)) return true;
  m_spectrum.Clear();
  return false;
}

// The resize follows the switches, not the arrays present: colours created by put_ColorArray while
// m_usesColor is false are not requested at the new count. Setting the current count again returns
// early and changes nothing.
HRESULT ZTMassSpectrum::put_Count(LONG newVal) {
  if (newVal < 0) return E_INVALIDARG;
  if (newVal == m_spectrum.GetCount()) return S_OK;
  int32_t old = m_spectrum.GetCount();
  if (!ResizeBySwitches(newVal) || !m_spectrum.SetCount(newVal)) {
    m_spectrum.Clear();
    return E_FAIL;
  }
  // Points beyond the old count are new and start at zero, also where spare storage held old values.
  const auto from = static_cast<size_t>(old), to = static_cast<size_t>(newVal);
  // Shrinking ends here. Growing from 3 to 5 points makes the fills below cover indices 3 and 4.
  if (from >= to) return S_OK;
  std::fill(m_spectrum.Masses() + from, m_spectrum.Masses() + to, 0.0);
  std::fill(m_spectrum.Intensities() + from, m_spectrum.Intensities() + to, 0.0f);
  if (uint8_t* c = m_spectrum.Colors()) std::fill(c + from, c + to, uint8_t{0});
  if (int16_t* f = m_spectrum.Flags()) std::fill(f + from, f + to, int16_t{0});
  if (CMassSpectrum::DataHandle* a = m_spectrum.AttachedData()) std::fill(a + from, a + to, 0);
  return S_OK;
}

// The new value is compared with the switch, not with the array present, so repeating a setting
// does nothing. On an empty spectrum only the switch is stored, and a later put_Count applies it.
// If the resize fails, the switch keeps its new value and the spectrum is empty.
HRESULT ZTMassSpectrum::Switch(bool& uses, VARIANT_BOOL v) {
  const bool now = zt::IsTrue(v);
  if (now == uses) return S_OK;
  uses = now;
  if (m_spectrum.GetCount() < 1) return S_OK;
  const int32_t count = m_spectrum.GetCount();
  return ResizeBySwitches(count) && m_spectrum.SetCount(count) ? S_OK : E_FAIL;
}

HRESULT ZTMassSpectrum::get_Color(LONG index, SHORT* pVal) {
  if (!pVal) return E_POINTER;
  const uint8_t* c = Element(m_spectrum.Colors(), index);
  if (!c) return E_INVALIDARG;
  *pVal = *c;
  return S_OK;
}

// Keeps only the low byte: 300 is stored as 44 and -1 as 255.
HRESULT ZTMassSpectrum::put_Color(LONG index, SHORT newVal) {
  uint8_t* c = Element(m_spectrum.Colors(), index);
  if (!c) return E_INVALIDARG;
  *c = static_cast<uint8_t>(newVal & 0xFF);
  return S_OK;
}

HRESULT ZTMassSpectrum::get_Flags(LONG index, SHORT* pVal) {
  if (!pVal) return E_POINTER;
  const int16_t* f = Element(m_spectrum.Flags(), index);
  if (!f) return E_INVALIDARG;
  *pVal = *f;
  return S_OK;
}

HRESULT ZTMassSpectrum::put_Flags(LONG index, SHORT newVal) {
  int16_t* f = Element(m_spectrum.Flags(), index);
  if (!f) return E_INVALIDARG;
  *f = newVal;
  return S_OK;
}

HRESULT ZTMassSpectrum::get_AttachedData(LONG index, LONG* pVal) {
  if (!pVal) return E_POINTER;
  const CMassSpectrum::DataHandle* a = Element(m_spectrum.AttachedData(), index);
  if (!a) return E_INVALIDARG;
  *pVal = static_cast<LONG>(*a);
  return S_OK;
}

HRESULT ZTMassSpectrum::put_AttachedData(LONG index, LONG newVal) {
  CMassSpectrum::DataHandle* a = Element(m_spectrum.AttachedData(), index);
  if (!a) return E_INVALIDARG;
  *a = newVal;
  return S_OK;
}

HRESULT ZTMassSpectrum::get_Mass(LONG index, DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  *pVal = m_spectrum.Masses()[index];
  return S_OK;
}

HRESULT ZTMassSpectrum::put_Mass(LONG index, DOUBLE newVal) {
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  m_spectrum.Masses()[index] = newVal;
  return S_OK;
}

HRESULT ZTMassSpectrum::get_Intensity(LONG index, FLOAT* pVal) {
  if (!pVal) return E_POINTER;
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  *pVal = m_spectrum.Intensities()[index];
  return S_OK;
}

HRESULT ZTMassSpectrum::put_Intensity(LONG index, FLOAT newVal) {
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  m_spectrum.Intensities()[index] = newVal;
  return S_OK;
}

// Copies the values byte for byte into a new SAFEARRAY that the caller then owns, so T must have
// the size of a vt element. An empty spectrum is reported as E_OUTOFMEMORY, not as an empty array.
template <class T>
HRESULT ZTMassSpectrum::GetArray(const T* values, VARTYPE vt, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  ULONG n = static_cast<ULONG>(m_spectrum.GetCount());
  if (n == 0) return E_OUTOFMEMORY;
  // The lower bound is 1: three points get indices 1 to 3.
  SAFEARRAY* psa = SafeArrayCreateVector(vt, 1, n);
  if (!psa) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) {
    // No VARIANT owns the array yet, so it has to be destroyed here or it would leak.
    SafeArrayDestroy(psa);
    return E_OUTOFMEMORY;
  }
  std::memcpy(data, values, n * sizeof(T));
  SafeArrayUnaccessData(psa);
  // The output is treated as uninitialised: VariantInit frees nothing that pVal held before. It is
  // written only after the copy has succeeded.
  VariantInit(pVal);
  pVal->vt = VT_ARRAY | vt;
  pVal->parray = psa;
  return S_OK;
}

namespace {

// Checks an array handed in for `count` points and names its element type, one of `allowed`. The tag must
// match the array's own elements, or the copy would read past the array's end.
HRESULT CheckPointArray(const VARIANT& v, int32_t count, std::initializer_list<VARTYPE> allowed, VARTYPE& elem) {
  // With VT_BYREF the VARIANT would hold a pointer to the array pointer, so reading parray
  // directly would be wrong.
  if (!(v.vt & VT_ARRAY) || (v.vt & VT_BYREF)) return E_INVALIDARG;
  SAFEARRAY* psa = v.parray;
  if (!psa) return E_POINTER;
  elem = static_cast<VARTYPE>(v.vt & ~VT_ARRAY);
  if (SafeArrayGetDim(psa) != 1 || std::find(allowed.begin(), allowed.end(), elem) == allowed.end() ||
      !korvane::com::ArrayHoldsType(psa, elem))
    return E_INVALIDARG;
  LONG lo = 0, hi = -1;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lo)) || FAILED(SafeArrayGetUBound(psa, 1, &hi))) return E_INVALIDARG;
  // Only the length matters, not the lower bound: 0 to 4 and 1 to 5 both fit five points. The
  // 64-bit arithmetic keeps extreme bounds from overflowing.
  if (static_cast<int64_t>(hi) - lo + 1 != count) return E_INVALIDARG;
  return S_OK;
}

}  // namespace

// All checks come before the first write, so a rejected array leaves the points as they were. An
// empty spectrum is refused before v is looked at.
template <class T>
HRESULT ZTMassSpectrum::PutArray(const VARIANT& v, VARTYPE, T* into) {
  if (m_spectrum.GetCount() < 1) return E_OUTOFMEMORY;
  // Any of the numeric element types callers use is converted to the spectrum's own type.
  VARTYPE elem = VT_EMPTY;
  HRESULT hr = CheckPointArray(v, m_spectrum.GetCount(), {VT_I2, VT_I4, VT_R4, VT_R8, VT_UI1}, elem);
  if (FAILED(hr)) return hr;
  SAFEARRAY* psa = v.parray;
  void* data = nullptr;
  hr = SafeArrayAccessData(psa, &data);
  if (FAILED(hr)) return hr;
  const size_t n = static_cast<size_t>(m_spectrum.GetCount());
  auto copy = [&](const auto* from) {
    for (size_t i = 0; i < n; ++i) into[i] = static_cast<T>(from[i]);
  };
  switch (elem) {
    case VT_I2:
      copy(static_cast<const int16_t*>(data));
      break;
    case VT_I4:
      copy(static_cast<const int32_t*>(data));
      break;
    case VT_R4:
      copy(static_cast<const float*>(data));
      break;
    case VT_UI1:
      copy(static_cast<const uint8_t*>(data));
      break;
    // Only VT_R8 can arrive here, because CheckPointArray lets through just the five listed types.
    default:
      copy(static_cast<const double*>(data));
      break;
  }
  SafeArrayUnaccessData(psa);
  return S_OK;
}

HRESULT ZTMassSpectrum::get_MassArray(VARIANT* pVal) { return GetArray(m_spectrum.Masses(), VT_R8, pVal); }
HRESULT ZTMassSpectrum::put_MassArray(VARIANT v) { return PutArray(v, VT_R8, m_spectrum.Masses()); }
HRESULT ZTMassSpectrum::get_IntensityArray(VARIANT* pVal) { return GetArray(m_spectrum.Intensities(), VT_R4, pVal); }
HRESULT ZTMassSpectrum::put_IntensityArray(VARIANT v) { return PutArray(v, VT_R4, m_spectrum.Intensities()); }

HRESULT ZTMassSpectrum::get_ColorArray(VARIANT* pVal) {
  // A null pVal passes this test so that GetArray can answer E_POINTER. A missing array must stop
  // here, before GetArray would copy from a null pointer.
  if (pVal && !m_spectrum.HasColors()) return E_OUTOFMEMORY;
  return GetArray(m_spectrum.Colors(), VT_UI1, pVal);
}

HRESULT ZTMassSpectrum::get_FlagsArray(VARIANT* pVal) {
  if (pVal && !m_spectrum.HasFlags()) return E_OUTOFMEMORY;
  return GetArray(m_spectrum.Flags(), VT_I2, pVal);
}

HRESULT ZTMassSpectrum::get_AttachedDataArray(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  if (!m_spectrum.HasAttachedData() || m_spectrum.GetCount() < 1) return E_OUTOFMEMORY;
  const CMassSpectrum::DataHandle* a = m_spectrum.AttachedData();
  // GetArray copies raw bytes, so the handles are first converted one by one to LONG, the element
  // size VT_I4 needs.
  std::vector<LONG> words(a, a + m_spectrum.GetCount());
  return GetArray(words.data(), VT_I4, pVal);
}

// Resize is given the full set of wanted arrays, so the caller must name those already present
// along with the new one. Failure empties the whole spectrum, not just the new array.
HRESULT ZTMassSpectrum::EnsureArray(bool present, bool colors, bool attached, bool flags) {
  if (present) return S_OK;
  const int32_t count = m_spectrum.GetCount();
  if (m_spectrum.Resize(count, colors, attached, flags) && m_spectrum.SetCount(count)) return S_OK;
  m_spectrum.Clear();
  return E_OUTOFMEMORY;
}

// On an empty spectrum this succeeds without looking at v, unlike PutArray, which reports an
// error.
template <class T>
HRESULT ZTMassSpectrum::PutOptionalArray(const VARIANT& v, bool present, bool colors, bool attached, bool flags,
                                         T* (CMassSpectrum::*array)()) {
  const int32_t count = m_spectrum.GetCount();
  if (count < 1) return S_OK;
  VARTYPE elem = VT_EMPTY;
  // Checking comes before EnsureArray, so a rejected argument neither creates the array nor risks
  // clearing the spectrum.
  HRESULT hr = CheckPointArray(v, count, {VT_I2, VT_I4, VT_UI1}, elem);
  if (FAILED(hr)) return hr;
  SAFEARRAY* psa = v.parray;
  // Each flag combines the array being put with what is already there: putting colours on a
  // spectrum that has flags requests both.
  hr = EnsureArray(present, colors || m_spectrum.HasColors(), attached || m_spectrum.HasAttachedData(),
                   flags || m_spectrum.HasFlags());
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  hr = SafeArrayAccessData(psa, &data);
  if (FAILED(hr)) return hr;
  // The pointer is fetched only now because EnsureArray may just have created the array.
  T* into = (m_spectrum.*array)();
  for (int32_t i = 0; i < count; ++i) {
    int32_t value = 0;
    if (elem == VT_I2) value = static_cast<const int16_t*>(data)[i];
    if (elem == VT_I4) value = static_cast<const int32_t*>(data)[i];
    if (elem == VT_UI1) value = static_cast<const uint8_t*>(data)[i];
    // A VT_I4 element of 70000 becomes 4464 as a flag and 112 as a colour.
    into[i] = static_cast<T>(value);  // colours keep the low byte, flags the low 16 bits
  }
  SafeArrayUnaccessData(psa);
  return S_OK;
}

HRESULT ZTMassSpectrum::put_ColorArray(VARIANT v) {
  return PutOptionalArray(v, m_spectrum.HasColors(), true, false, false, &CMassSpectrum::Colors);
}

HRESULT ZTMassSpectrum::put_FlagsArray(VARIANT v) {
  return PutOptionalArray(v, m_spectrum.HasFlags(), false, false, true, &CMassSpectrum::Flags);
}

HRESULT ZTMassSpectrum::put_AttachedDataArray(VARIANT v) {
  return PutOptionalArray(v, m_spectrum.HasAttachedData(), false, true, false, &CMassSpectrum::AttachedData);
}

// A null argument gives E_POINTER. An object of another class gives E_INVALIDARG, since the copy
// reads the other object's m_spectrum directly.
HRESULT ZTMassSpectrum::SetEqualTo(IDispatch* piMS) {
  korvane::com::ComPtr<IZTMassSpectrum> held;
  ZTMassSpectrum* other = nullptr;
  HRESULT hr = zt::OwnObject(piMS, held, other);
  if (FAILED(hr)) return hr;
  if (!other) return E_INVALIDARG;
  if (other == this) return S_OK;
  // The engine assignment keeps this object's callbacks; the switches follow the arrays that came over.
  m_spectrum = other->m_spectrum;
  // Success of the assignment is judged by capacity: a difference from the source is taken as a
  // failed allocation.
  if (m_spectrum.Capacity() != other->m_spectrum.Capacity()) return E_OUTOFMEMORY;
  m_usesColor = m_spectrum.HasColors();
  m_usesFlags = m_spectrum.HasFlags();
  m_usesAttachedData = m_spectrum.HasAttachedData();
  return S_OK;
}

HRESULT ZTMassSpectrum::get_IsCentroid(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = zt::ToVariantBool(m_spectrum.IsCentroid());
  return S_OK;
}

HRESULT ZTMassSpectrum::put_IsCentroid(VARIANT_BOOL newVal) {
  m_spectrum.SetIsCentroid(zt::IsTrue(newVal));
  return S_OK;
}

// Two references are kept apart: held is the one the caller handed over, call is the one
// QueryInterface added. Each needs its own Release, and Set(nullptr) drops both.
template <class I>
void ZTMassSpectrum::CallbackObject<I>::Set(IDispatch* newVal) {
  // The caller hands one reference over with the pointer; it is released when replaced or at the end.
  if (call) call->Release();
  if (held) held->Release();
  held = newVal;
  call = nullptr;
  if (newVal) newVal->QueryInterface(I::iid, reinterpret_cast<void**>(&call));
}

// Members are destroyed in reverse order of declaration, so the callback objects go before
// m_spectrum. Clearing here lets the engine make its last destroy calls while they still exist.
ZTMassSpectrum::~ZTMassSpectrum() { m_spectrum.Clear(); }

// The engine gets object.call as a bare user pointer and no reference is added here, so the
// callback object has to hold its reference for as long as the engine may call it.
template <class I, class Fn>
HRESULT ZTMassSpectrum::InstallCallback(CallbackObject<I>& object, IDispatch* newVal,
                                        void (CMassSpectrum::*set)(Fn, void*), Fn trampoline) {
  object.Set(newVal);
  (m_spectrum.*set)(object.call ? trampoline : nullptr, object.call);
  return S_OK;
}

HRESULT ZTMassSpectrum::put_DataDestroyCallback(IDispatch* newVal) {
  // The lambda captures nothing, so it can become a plain function. Naming DestroyCallback forces
  // that conversion, which the deduction of Fn needs. The user pointer is the object.call that
  // InstallCallback passed.
  return InstallCallback(m_destroy, newVal, &CMassSpectrum::SetDataDestroyCallback,
                         CMassSpectrum::DestroyCallback{[](CMassSpectrum::DataHandle h, void* user) {
                           static_cast<IZTDataDestroyCallback*>(user)->Call(static_cast<LONG>(h));
                         }});
}

HRESULT ZTMassSpectrum::put_DataMergeCallback(IDispatch* newVal) {
  return InstallCallback(
      m_merge, newVal, &CMassSpectrum::SetDataMergeCallback,
      CMassSpectrum::MergeCallback{
          [](CMassSpectrum::DataHandle a, CMassSpectrum::DataHandle b, void* user) -> CMassSpectrum::DataHandle {
            // The HRESULT of Call is not examined; if Call writes nothing, the engine receives
            // handle 0.
            LONG merged = 0;
            static_cast<IZTDataMergeCallback*>(user)->Call(static_cast<LONG>(a), static_cast<LONG>(b), &merged);
            return merged;
          }});
}

HRESULT ZTMassSpectrum::put_DataCopyCallback(IDispatch* newVal) {
  return InstallCallback(
      m_copy, newVal, &CMassSpectrum::SetDataCopyCallback,
      CMassSpectrum::CopyCallback{[](CMassSpectrum::DataHandle h, void* user) -> CMassSpectrum::DataHandle {
        // As with merging, 0 is the handle returned when Call writes nothing.
        LONG copy = 0;
        static_cast<IZTDataCopyCallback*>(user)->Call(static_cast<LONG>(h), &copy);
        return copy;
      }});
}
