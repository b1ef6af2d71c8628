/*
 * Gives property access to one CFormulaData, which ZTFormulaParser fills through Data() and a
 * client can also fill by hand. Values are checked before they are stored, so a refused one leaves
 * the object as it was. Symbol entries are reached by a 0-based index below the symbol count, so
 * that count must be set before SetSymbolData.
 */
#include "toolkit/server/ZTFormulaData.h"

namespace {

template <class T, class F>
HRESULT Get(T* out, F value) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

}  // namespace

HRESULT ZTFormulaData::get_StandardFormula(BSTR* p) {
  if (!p) return E_INVALIDARG;
  return zt::ToBstr(m_data.standardFormula, p);
}

HRESULT ZTFormulaData::put_StandardFormula(BSTR v) {
  std::string text = zt::ToAnsi(v);
  // Measured after the conversion to ANSI, so the limit counts bytes: 1023 are accepted, 1024 are
  // refused.
  if (text.size() >= 1024) return E_INVALIDARG;
  m_data.standardFormula = std::move(text);
  return S_OK;
}

HRESULT ZTFormulaData::get_MonoisotopicMass(DOUBLE* p) { return Get(p, m_data.monoisotopicMass); }
HRESULT ZTFormulaData::get_ChemicalMass(DOUBLE* p) { return Get(p, m_data.chemicalMass); }
HRESULT ZTFormulaData::get_NominalMass(LONG* p) { return Get(p, m_data.nominalMass); }
HRESULT ZTFormulaData::get_DoubleBondEquivalent(FLOAT* p) { return Get(p, m_data.dbe); }
HRESULT ZTFormulaData::get_SymbolCount(LONG* p) { return Get(p, m_data.SymbolCount()); }

HRESULT ZTFormulaData::put_MonoisotopicMass(DOUBLE v) {
  // Negated so that NaN is refused as well: NaN >= 0 is false, while a test for v < 0 would let it
  // through.
  if (!(v >= 0)) return E_INVALIDARG;
  m_data.monoisotopicMass = v;
  return S_OK;
}

HRESULT ZTFormulaData::put_ChemicalMass(DOUBLE v) {
  if (!(v >= 0)) return E_INVALIDARG;
  m_data.chemicalMass = v;
  return S_OK;
}

HRESULT ZTFormulaData::put_NominalMass(LONG v) {
  if (v < 0) return E_INVALIDARG;
  m_data.nominalMass = v;
  return S_OK;
}

HRESULT ZTFormulaData::put_DoubleBondEquivalent(FLOAT v) {
  m_data.dbe = v;
  return S_OK;
}

HRESULT ZTFormulaData::put_SymbolCount(LONG v) {
  // A count of 0 or 99 is accepted, 100 is refused.
  if (v < 0 || v > 99) return E_INVALIDARG;
  m_data.SetSymbolCount(v);
  return S_OK;
}

HRESULT ZTFormulaData::SetEqualTo(IDispatch* piRHS) {
  korvane::com::ComPtr<IZTFormulaData> held;
  ZTFormulaData* other = nullptr;
  HRESULT hr = zt::OwnObject(piRHS, held, other);
  if (FAILED(hr)) return hr;
  // The copy reads the other object's private member, so an object that is not a ZTFormulaData
  // cannot be used here.
  if (!other) return E_INVALIDARG;
  m_data = other->m_data;
  return S_OK;
}

HRESULT ZTFormulaData::GetSymbolData(LONG index, LONG* pCount, LONG* pAtomicNumber, BSTR* pSymbol) {
  // With a count of 3 the valid indexes are 0 to 2. This test comes before the pointer test, so a
  // bad index gives E_INVALIDARG even when the pointers are null.
  if (index < 0 || index >= m_data.SymbolCount()) return E_INVALIDARG;
  if (!pCount || !pAtomicNumber || !pSymbol) return E_POINTER;
  const auto& s = m_data.symbols[index];
  // The string goes first because it is the step that can fail; the two numbers are written only
  // once it has succeeded.
  HRESULT hr = zt::ToBstr(s.text, pSymbol);
  if (FAILED(hr)) return hr;
  *pCount = s.count;
  *pAtomicNumber = s.atomicNumber;
  return S_OK;
}

HRESULT ZTFormulaData::SetSymbolData(LONG index, LONG Count, LONG AtomicNumber, BSTR Symbol) {
  if (index < 0 || index >= m_data.SymbolCount()) return E_INVALIDARG;
  // Changes the entry in place. The masses, DBE and standard formula are not recalculated from it,
  // so a client that edits symbols has to set those itself.
  auto& s = m_data.symbols[index];
  s.count = Count;
  s.atomicNumber = AtomicNumber;
  s.text = zt::ToAnsi(Symbol);
  return S_OK;
}
