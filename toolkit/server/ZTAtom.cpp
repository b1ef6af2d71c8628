/*
 * Puts a COM interface over CAtom. Apart from Refer and SetEqualTo, a method first makes sure
 * there is an atom, then checks its arguments and forwards to the model, turning a refused value
 * into E_INVALIDARG. The atom is usually borrowed from a table, bond or fragment and must outlive
 * the object; after SetEqualTo the object works on a copy it owns. Bond arguments are unwrapped to
 * the CBond behind them, which AddBond copies and RemoveBond hands over.
 */
#include "toolkit/server/ZTAtom.h"

#include "toolkit/server/ZTBond.h"
#include "toolkit/server/ZTMoleculeArgs.h"

using korvane::com::ComPtr;

// An atom object that refers to no atom (made by the class factory, never given one) answers E_FAIL.
#define ZT_NEED_ATOM() \
  if (!m_atom) return E_FAIL

// The new reference belongs to the caller. The output pointer is written without a check, so
// callers test it first, as Bond does. Any failure to create the object is reported as
// E_OUTOFMEMORY.
HRESULT ZTAtom::Refer(CAtom* atom, IZTAtom** out) {
  *out = nullptr;
  IZTAtom* created = nullptr;
  const HRESULT hr = CreateInstance(&created);
  if (FAILED(hr)) return E_OUTOFMEMORY;
  static_cast<ZTAtom*>(created)->m_atom = atom;
  *out = created;
  return S_OK;
}

HRESULT ZTAtom::get_index(LONG* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetIndex());
}
// The number is stored as given, with no range check at this level.
HRESULT ZTAtom::put_index(LONG v) {
  ZT_NEED_ATOM();
  m_atom->SetIndex(v);
  return S_OK;
}
HRESULT ZTAtom::get_Symbol(BSTR* pVal) {
  ZT_NEED_ATOM();
  if (!pVal) return E_POINTER;
  return zt::ToBstr(m_atom->GetSymbol(), pVal);
}
HRESULT ZTAtom::put_Symbol(BSTR v) {
  ZT_NEED_ATOM();
  m_atom->SetSymbol(zt::ToAnsi(v));
  return S_OK;
}
HRESULT ZTAtom::get_isotope(SHORT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetIsotope());
}
HRESULT ZTAtom::put_isotope(SHORT v) {
  ZT_NEED_ATOM();
  // Both limits are allowed, so 20 passes and 21 does not.
  if (v < -20 || v > 20) return E_INVALIDARG;
  m_atom->SetIsotope(v);
  return S_OK;
}
HRESULT ZTAtom::get_HydrogenCount(SHORT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetHydrogenCount());
}
HRESULT ZTAtom::put_HydrogenCount(SHORT v) {
  ZT_NEED_ATOM();
  // A new atom holds -1 until a count is stored; clients cannot put it back to that state.
  if (v < 0) return E_INVALIDARG;
  m_atom->SetHydrogenCount(v);
  return S_OK;
}
HRESULT ZTAtom::get_Valence(SHORT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetValence());
}
HRESULT ZTAtom::put_Valence(SHORT v) {
  ZT_NEED_ATOM();
  if (v < 0) return E_INVALIDARG;
  m_atom->SetValence(v);
  return S_OK;
}
HRESULT ZTAtom::get_chargeState(SHORT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetCharge());
}
HRESULT ZTAtom::put_chargeState(SHORT v) {
  ZT_NEED_ATOM();
  m_atom->SetCharge(v);
  return S_OK;
}
HRESULT ZTAtom::get_StereoParity(SHORT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetStereoParity());
}
HRESULT ZTAtom::put_StereoParity(SHORT v) {
  ZT_NEED_ATOM();
  // The allowed range is kept by CAtom, which returns false for a value it refuses.
  return m_atom->SetStereoParity(v) ? S_OK : E_INVALIDARG;
}
HRESULT ZTAtom::get_Rank(LONG* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetRank());
}
HRESULT ZTAtom::put_Rank(LONG v) {
  ZT_NEED_ATOM();
  m_atom->SetRank(v);
  return S_OK;
}

HRESULT ZTAtom::SetCoordinates(FLOAT x, FLOAT y, FLOAT z) {
  ZT_NEED_ATOM();
  m_atom->SetX(x);
  m_atom->SetY(y);
  m_atom->SetZ(z);
  return S_OK;
}

HRESULT ZTAtom::GetCoordinates(FLOAT* x, FLOAT* y, FLOAT* z) {
  ZT_NEED_ATOM();
  // All three pointers are checked before the first write, so a failed call leaves the caller's
  // values untouched.
  if (!x || !y || !z) return E_POINTER;
  *x = m_atom->GetX();
  *y = m_atom->GetY();
  *z = m_atom->GetZ();
  return S_OK;
}

HRESULT ZTAtom::BondCount(SHORT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->BondCount());
}

HRESULT ZTAtom::IsConnectedTo(IZTAtom* piAtom, VARIANT_BOOL* pVal) {
  ZT_NEED_ATOM();
  if (!piAtom || !pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  // Keeps a reference to the argument for as long as the raw pointer beside it is in use.
  ComPtr<IZTAtom> held;
  ZTAtom* other = nullptr;
  const HRESULT hr = zt::OwnObject(piAtom, held, other);
  if (FAILED(hr)) return hr;
  // OwnObject can succeed without yielding an object, so this needs its own check.
  if (!other) return E_INVALIDARG;
  *pVal = zt::ToVariantBool(m_atom->IsConnectedTo(other->m_atom));
  return S_OK;
}

HRESULT ZTAtom::AddBond(IZTBond* piBond) {
  ZT_NEED_ATOM();
  ComPtr<IZTBond> held;
  ZTBond* bond = nullptr;
  const HRESULT hr = zt::OwnObject(piBond, held, bond);
  if (FAILED(hr)) return hr;
  if (!bond || !bond->Record()) return E_INVALIDARG;
  // The atom gets its own copy, and the bond object goes on referring to the record it had.
  // Passing that same object to RemoveBond later will therefore not take out this copy.
  m_atom->AddBond(std::make_unique<CBond>(*bond->Record()));
  return S_OK;
}

// Looks for the very record by address, so an equal copy does not match. If it is not in this
// atom's list, the result is S_FALSE, which is still a success code.
HRESULT ZTAtom::RemoveBond(IZTBond* piBond) {
  ZT_NEED_ATOM();
  ComPtr<IZTBond> held;
  ZTBond* bond = nullptr;
  const HRESULT hr = zt::OwnObject(piBond, held, bond);
  if (FAILED(hr)) return hr;
  if (!bond) return E_INVALIDARG;
  // The record leaves the list but is not destroyed: a bond object may still refer to it.
  for (int k = 0; k < m_atom->BondCount(); ++k)
    if (m_atom->GetBond(k) == bond->Record()) {
      // Ownership moves from the atom to the bond object, which stays usable afterwards. The loop
      // ends at once because the release has changed the list it walks.
      bond->TakeOver(m_atom->ReleaseBond(bond->Record()));
      return S_OK;
    }
  return S_FALSE;
}

// There is no check for an atom here, because this is how an empty object gets one.
HRESULT ZTAtom::SetEqualTo(IZTAtom* piAtom) {
  ComPtr<IZTAtom> held;
  ZTAtom* other = nullptr;
  const HRESULT hr = zt::OwnObject(piAtom, held, other);
  if (FAILED(hr)) return hr;
  if (!other || !other->m_atom) return E_INVALIDARG;
  // The copy is complete before the old atom is let go; an object set equal to itself would
  // otherwise read an atom already destroyed.
  auto copy = std::make_unique<CAtom>(*other->m_atom);
  // Taken before the move below, which leaves the local pointer null.
  m_atom = copy.get();
  m_own = std::move(copy);
  return S_OK;
}

HRESULT ZTAtom::get_x(FLOAT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetX());
}
HRESULT ZTAtom::put_x(FLOAT v) {
  ZT_NEED_ATOM();
  m_atom->SetX(v);
  return S_OK;
}
HRESULT ZTAtom::get_y(FLOAT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetY());
}
HRESULT ZTAtom::put_y(FLOAT v) {
  ZT_NEED_ATOM();
  m_atom->SetY(v);
  return S_OK;
}
HRESULT ZTAtom::get_z(FLOAT* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetZ());
}
HRESULT ZTAtom::put_z(FLOAT v) {
  ZT_NEED_ATOM();
  m_atom->SetZ(v);
  return S_OK;
}
HRESULT ZTAtom::get_AtomicNumber(LONG* pVal) {
  ZT_NEED_ATOM();
  return zt::GetValue(pVal, m_atom->GetAtomicNumber());
}
HRESULT ZTAtom::put_AtomicNumber(LONG v) {
  ZT_NEED_ATOM();
  return m_atom->SetAtomicNumber(v) ? S_OK : E_INVALIDARG;
}

HRESULT ZTAtom::Bond(SHORT index, IZTBond** ppBond) {
  ZT_NEED_ATOM();
  if (!ppBond) return E_POINTER;
  *ppBond = nullptr;
  // Indexes start at 0 and are checked here, before the model is asked.
  if (index < 0 || index >= m_atom->BondCount()) return E_INVALIDARG;
  // The object refers to the atom's own record, so a type or order set through it changes this
  // atom's bond.
  return ZTBond::Refer(m_atom->GetBond(index), ppBond);
}
