/*
 * Carries property reads and writes between COM callers and the record in m_data. Numeric and flag
 * getters go through Get, which guards the output pointer; their setters work out a range test and
 * hand the result to Put, which stores the value only if the test held. Each setter touches its
 * own field alone, so agreement between fields is not enforced, while SetEqualTo replaces the
 * whole record at once.
 */
#include "toolkit/server/ZTElementData.h"

namespace {

// T is deduced from both arguments, so getters whose field may not be exactly a LONG spell out
// Get<LONG> and let the value convert on the way in.
template <class T>
HRESULT Get(T* out, const T& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// The caller has already evaluated the range test, so a refused value leaves the field as it was.
template <class T>
HRESULT Put(T& field, T value, bool valid) {
  if (!valid) return E_INVALIDARG;
  field = value;
  return S_OK;
}

HRESULT PutText(std::string& field, BSTR value) {
  field = zt::ToAnsi(value);
  return S_OK;
}

}  // namespace

// Unlike the server's other booleans, the record's two flags read as 1 for true, not VARIANT_TRUE, and any
// non-zero value sets them.
HRESULT ZTElementData::get_IsIsotope(VARIANT_BOOL* p) { return Get(p, VARIANT_BOOL(m_data.isIsotope ? 1 : 0)); }
HRESULT ZTElementData::put_IsIsotope(VARIANT_BOOL v) { return Put(m_data.isIsotope, v != 0, true); }
HRESULT ZTElementData::get_IsSuperatom(VARIANT_BOOL* p) { return Get(p, VARIANT_BOOL(m_data.isSuperatom ? 1 : 0)); }
HRESULT ZTElementData::put_IsSuperatom(VARIANT_BOOL v) { return Put(m_data.isSuperatom, v != 0, true); }
HRESULT ZTElementData::get_AtomicNumber(LONG* p) { return Get<LONG>(p, m_data.atomicNumber); }
// Both ends are accepted: 0 and 108 are stored, while -1 and 109 give E_INVALIDARG.
HRESULT ZTElementData::put_AtomicNumber(LONG v) { return Put<int32_t>(m_data.atomicNumber, v, v >= 0 && v <= 108); }
HRESULT ZTElementData::get_MonoisotopicMass(DOUBLE* p) { return Get(p, m_data.monoisotopicMass); }
// A NaN fails v >= 0 and is refused like a negative mass; zero passes.
HRESULT ZTElementData::put_MonoisotopicMass(DOUBLE v) { return Put(m_data.monoisotopicMass, v, v >= 0); }
HRESULT ZTElementData::get_ChemicalMass(DOUBLE* p) { return Get(p, m_data.chemicalMass); }
HRESULT ZTElementData::put_ChemicalMass(DOUBLE v) { return Put(m_data.chemicalMass, v, v >= 0); }
HRESULT ZTElementData::get_NominalMass(LONG* p) { return Get<LONG>(p, m_data.nominalMass); }
HRESULT ZTElementData::put_NominalMass(LONG v) { return Put<int32_t>(m_data.nominalMass, v, v >= 0); }
HRESULT ZTElementData::get_Abundance(DOUBLE* p) { return Get(p, m_data.abundance); }
HRESULT ZTElementData::put_Abundance(DOUBLE v) { return Put(m_data.abundance, v, v >= 0 && v <= 100); }
HRESULT ZTElementData::get_Valence(LONG* p) { return Get<LONG>(p, m_data.valence); }
HRESULT ZTElementData::put_Valence(LONG v) { return Put<int32_t>(m_data.valence, v, v >= 0); }
HRESULT ZTElementData::get_DoubleBondEquivalent(FLOAT* p) { return Get(p, m_data.dbeContribution); }
// No range applies here, so negative contributions are stored as given.
HRESULT ZTElementData::put_DoubleBondEquivalent(FLOAT v) { return Put(m_data.dbeContribution, v, true); }
HRESULT ZTElementData::get_IsotopeCount(LONG* p) { return Get<LONG>(p, m_data.isotopeCount); }
HRESULT ZTElementData::put_IsotopeCount(LONG v) { return Put<int32_t>(m_data.isotopeCount, v, v >= 0); }
HRESULT ZTElementData::get_Name(BSTR* p) { return zt::ToBstr(m_data.name, p); }
HRESULT ZTElementData::put_Name(BSTR v) { return PutText(m_data.name, v); }
HRESULT ZTElementData::get_Alias(BSTR* p) { return zt::ToBstr(m_data.alias, p); }
HRESULT ZTElementData::put_Alias(BSTR v) { return PutText(m_data.alias, v); }
HRESULT ZTElementData::get_Symbol(BSTR* p) { return zt::ToBstr(m_data.symbol, p); }
HRESULT ZTElementData::put_Symbol(BSTR v) { return PutText(m_data.symbol, v); }
HRESULT ZTElementData::get_IsotopeSymbol(BSTR* p) { return zt::ToBstr(m_data.isotopeSymbol, p); }
HRESULT ZTElementData::put_IsotopeSymbol(BSTR v) { return PutText(m_data.isotopeSymbol, v); }
HRESULT ZTElementData::get_Formula(BSTR* p) { return zt::ToBstr(m_data.formula, p); }
HRESULT ZTElementData::put_Formula(BSTR v) { return PutText(m_data.formula, v); }

HRESULT ZTElementData::SetEqualTo(IDispatch* piRHS) {
  // Must stay in scope until the copy is done, because other is only a bare pointer.
  korvane::com::ComPtr<IZTElementData> held;
  ZTElementData* other = nullptr;
  HRESULT hr = zt::OwnObject(piRHS, held, other);
  if (FAILED(hr)) return hr;
  // OwnObject can succeed and still leave other null. ZTElementIO::Fill passes that success on,
  // but here nothing would be copied, so the call fails.
  if (!other) return E_INVALIDARG;
  m_data = other->m_data;
  return S_OK;
}
