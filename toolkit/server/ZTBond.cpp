/*
 * Puts a COM interface over one CBond record, which is either borrowed from an atom's list or
 * owned by the object after SetEqualTo. Calls on an object without a record fail, and value limits
 * are left to the model, whose refusal becomes E_INVALIDARG. Atoms cross the interface in both
 * directions: AtomOf unwraps those passed in, and ZTAtom::Refer wraps those handed out. Only this
 * one record is changed, never the opposite record held by the other atom.
 */
#include "toolkit/server/ZTBond.h"

#include "toolkit/server/ZTAtom.h"

using korvane::com::ComPtr;

// A bond object fresh from the class factory has no record and answers E_FAIL until SetEqualTo
// gives it one.
#define ZT_NEED_BOND() \
  if (!m_bond) return E_FAIL

HRESULT ZTBond::Refer(CBond* bond, IZTBond** out) {
  *out = nullptr;
  IZTBond* created = nullptr;
  if (FAILED(CreateInstance(&created))) return E_OUTOFMEMORY;
  static_cast<ZTBond*>(created)->m_bond = bond;
  *out = created;
  return S_OK;
}

// The reference taken here ends on return, so the atom found is borrowed and relies on the caller
// still holding its argument. The output is written only on success, and is null when the atom
// object refers to no atom.
HRESULT ZTBond::AtomOf(IZTAtom* arg, CAtom** atom) {
  ComPtr<IZTAtom> held;
  ZTAtom* impl = nullptr;
  const HRESULT hr = zt::OwnObject(arg, held, impl);
  if (FAILED(hr)) return hr;
  if (!impl) return E_INVALIDARG;
  *atom = impl->Atom();
  return S_OK;
}

HRESULT ZTBond::get_FromAtom(IZTAtom** pVal) {
  ZT_NEED_BOND();
  if (!pVal) return E_POINTER;
  // Each call makes a new object, so two interface pointers may differ and still mean the same
  // atom.
  return ZTAtom::Refer(m_bond->GetFromAtom(), pVal);
}

HRESULT ZTBond::put_FromAtom(IZTAtom* newVal) {
  ZT_NEED_BOND();
  CAtom* atom = nullptr;
  const HRESULT hr = AtomOf(newVal, &atom);
  if (FAILED(hr)) return hr;
  m_bond->SetFromAtom(atom);
  return S_OK;
}

HRESULT ZTBond::get_ToAtom(IZTAtom** pVal) {
  ZT_NEED_BOND();
  if (!pVal) return E_POINTER;
  return ZTAtom::Refer(m_bond->GetToAtom(), pVal);
}

HRESULT ZTBond::put_ToAtom(IZTAtom* newVal) {
  ZT_NEED_BOND();
  CAtom* atom = nullptr;
  const HRESULT hr = AtomOf(newVal, &atom);
  if (FAILED(hr)) return hr;
  m_bond->SetToAtom(atom);
  return S_OK;
}

HRESULT ZTBond::get_Type(SHORT* pVal) {
  ZT_NEED_BOND();
  if (!pVal) return E_POINTER;
  *pVal = m_bond->GetType();
  return S_OK;
}
HRESULT ZTBond::put_Type(SHORT v) {
  ZT_NEED_BOND();
  return m_bond->SetType(v) ? S_OK : E_INVALIDARG;
}
HRESULT ZTBond::get_Order(FLOAT* pVal) {
  ZT_NEED_BOND();
  if (!pVal) return E_POINTER;
  *pVal = m_bond->GetOrder();
  return S_OK;
}
HRESULT ZTBond::put_Order(FLOAT v) {
  ZT_NEED_BOND();
  // A value close to a known order is accepted but snapped, so 1.55 reads back as 1.5; the type
  // stays as it was.
  return m_bond->SetOrder(v) ? S_OK : E_INVALIDARG;
}
HRESULT ZTBond::get_Topology(SHORT* pVal) {
  ZT_NEED_BOND();
  if (!pVal) return E_POINTER;
  *pVal = m_bond->GetTopology();
  return S_OK;
}
HRESULT ZTBond::put_Topology(SHORT v) {
  ZT_NEED_BOND();
  return m_bond->SetTopology(v) ? S_OK : E_INVALIDARG;
}
HRESULT ZTBond::get_Cyclic(VARIANT_BOOL* pVal) {
  ZT_NEED_BOND();
  if (!pVal) return E_POINTER;
  *pVal = zt::ToVariantBool(m_bond->IsCyclic());
  return S_OK;
}
HRESULT ZTBond::put_Cyclic(VARIANT_BOOL v) {
  ZT_NEED_BOND();
  m_bond->SetCyclic(zt::IsTrue(v));
  return S_OK;
}

HRESULT ZTBond::get_IsBetween(IZTAtom* piAtom1, IZTAtom* piAtom2, VARIANT_BOOL* pVal) {
  ZT_NEED_BOND();
  if (!piAtom1 || !piAtom2 || !pVal) return E_POINTER;
  CAtom* a = nullptr;
  CAtom* b = nullptr;
  HRESULT hr = AtomOf(piAtom1, &a);
  // The second atom is looked up only if the first succeeded, so the first error is the one
  // returned. On failure the caller's result is left unwritten.
  if (SUCCEEDED(hr)) hr = AtomOf(piAtom2, &b);
  if (FAILED(hr)) return hr;
  *pVal = zt::ToVariantBool(m_bond->LiesBetween(a, b));
  return S_OK;
}

HRESULT ZTBond::SetEqualTo(IZTBond* piBond) {
  ComPtr<IZTBond> held;
  ZTBond* other = nullptr;
  const HRESULT hr = zt::OwnObject(piBond, held, other);
  if (FAILED(hr)) return hr;
  if (!other || !other->m_bond) return E_INVALIDARG;
  // Copying before the old record is released keeps this valid when a bond is set equal to itself.
  auto copy = std::make_unique<CBond>(*other->m_bond);
  m_bond = copy.get();
  m_own = std::move(copy);
  return S_OK;
}
