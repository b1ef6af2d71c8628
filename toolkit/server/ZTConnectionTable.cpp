/*
 * Wraps one CConnectionTable for COM callers: the methods check their arguments, turn interface
 * pointers into this server's own records and pass the rest to m_table. Atoms and bonds go out
 * through Refer, which wraps a record of the table, and come in through zt::OwnObject, which
 * yields the implementing object behind an interface. Atoms and bonds put into the table are
 * copied, while connection and attachment points are handed the atom pointer itself.
 */
#include "toolkit/server/ZTConnectionTable.h"

#include "toolkit/server/ZTAtom.h"
#include "toolkit/server/ZTBond.h"
#include "toolkit/server/ZTMoleculeArgs.h"

#include <new>

using korvane::com::ComPtr;

namespace {

// The atom behind an atom argument of this server.
HRESULT AtomArgument(IZTAtom* arg, CAtom** atom) {
  // The reference in held ends with this function, so the raw atom pointer relies on the caller
  // keeping its interface argument alive.
  ComPtr<IZTAtom> held;
  ZTAtom* impl = nullptr;
  const HRESULT hr = zt::OwnObject(arg, held, impl);
  if (FAILED(hr)) return hr;
  // The lookup can succeed and still leave impl null, and an atom object may have no record; both
  // are refused.
  if (!impl || !impl->Atom()) return E_INVALIDARG;
  *atom = impl->Atom();
  return S_OK;
}

HRESULT ReferTo(CAtom* atom, IZTAtom** pVal) {
  // The out pointer is checked and cleared before the atom is looked at, so a bad index, which
  // arrives here as a null atom, leaves the caller with null.
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!atom) return E_INVALIDARG;
  return ZTAtom::Refer(atom, pVal);
}

}  // namespace

// The pointer handed back belongs to the argument's object and ends with it or with its next
// Replace.
HRESULT zt::TableArgument(IZTConnectionTable* arg, CConnectionTable** table) {
  ComPtr<IZTConnectionTable> held;
  ZTConnectionTable* impl = nullptr;
  const HRESULT hr = zt::OwnObject(arg, held, impl);
  if (FAILED(hr)) return hr;
  if (!impl) return E_INVALIDARG;
  *table = &impl->Table();
  return S_OK;
}

HRESULT ZTConnectionTable::get_AtomCount(LONG* pVal) { return zt::GetValue(pVal, m_table->GetAtomCount()); }
// Any count >= 0 is taken; one too large for memory fails without touching the table.
HRESULT ZTConnectionTable::put_AtomCount(LONG v) {
  if (v < 0) return E_INVALIDARG;
  // An exception must not cross the COM boundary, so a failed allocation becomes an HRESULT.
  try {
    m_table->SetAtomCount(v);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ZTConnectionTable::get_Atom(LONG index, IZTAtom** pVal) { return ReferTo(m_table->GetAtom(index), pVal); }

HRESULT ZTConnectionTable::put_Atom(LONG index, IZTAtom* newVal) {
  if (index < 0 || index >= m_table->GetAtomCount()) return E_INVALIDARG;
  CAtom* atom = nullptr;
  const HRESULT hr = AtomArgument(newVal, &atom);
  if (FAILED(hr)) return hr;
  if (atom == m_table->GetAtom(index)) return S_OK;  // the very atom already in that slot
  try {
    // Stores a new CAtom, so the caller's object keeps its own record and later changes to it do
    // not reach this slot.
    m_table->SetAtom(index, std::make_unique<CAtom>(*atom));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ZTConnectionTable::BondCount(LONG* pVal) { return zt::GetValue(pVal, m_table->GetBondCount()); }

HRESULT ZTConnectionTable::Bond(LONG fromIndex, LONG toIndex, IZTBond** ppBond) {
  if (!ppBond) return E_POINTER;
  *ppBond = nullptr;
  const LONG n = m_table->GetAtomCount();
  if (fromIndex < 0 || fromIndex >= n || toIndex < 0 || toIndex >= n) return E_INVALIDARG;
  CBond* bond = m_table->GetBondBetween(fromIndex, toIndex);
  // Two valid atoms without a bond are no error. S_FALSE passes SUCCEEDED, so a caller must test
  // for S_FALSE or a null pointer before using the bond.
  if (!bond) return S_FALSE;
  return ZTBond::Refer(bond, ppBond);
}

HRESULT ZTConnectionTable::AddBond(IZTBond* piBond) {
  ComPtr<IZTBond> held;
  ZTBond* bond = nullptr;
  const HRESULT hr = zt::OwnObject(piBond, held, bond);
  if (FAILED(hr)) return hr;
  if (!bond || !bond->Record()) return E_INVALIDARG;
  // Copies the record, so the caller's bond object is not tied to the one added.
  m_table->AddBond(std::make_unique<CBond>(*bond->Record()));
  return S_OK;
}

HRESULT ZTConnectionTable::get_ConnectionPointCount(LONG* pVal) {
  return zt::GetValue(pVal, m_table->GetConnectionPointCount());
}
HRESULT ZTConnectionTable::put_ConnectionPointCount(LONG v) {
  if (v < 0) return E_INVALIDARG;
  try {
    m_table->SetConnectionPointCount(v);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ZTConnectionTable::get_ConnectionPoint(LONG index, IZTAtom** pVal) {
  return ReferTo(m_table->GetConnectionPoint(index), pVal);
}

HRESULT ZTConnectionTable::put_ConnectionPoint(LONG index, IZTAtom* newVal) {
  if (index < 0 || index >= m_table->GetConnectionPointCount()) return E_INVALIDARG;
  CAtom* atom = nullptr;
  const HRESULT hr = AtomArgument(newVal, &atom);
  if (FAILED(hr)) return hr;
  // Passes the atom itself, without the copy that put_Atom makes.
  m_table->SetConnectionPoint(index, atom);
  return S_OK;
}

HRESULT ZTConnectionTable::get_AttachmentPoint(SHORT index, IZTAtom** pVal) {
  // Only slots 0 and 1 exist. This path does not reach ReferTo, so it clears the out pointer
  // itself.
  if (index != 0 && index != 1) {
    if (pVal) *pVal = nullptr;
    return E_INVALIDARG;
  }
  return ReferTo(m_table->GetAttachmentPoint(index), pVal);
}

HRESULT ZTConnectionTable::put_AttachmentPoint(SHORT index, IZTAtom* newVal) {
  if (index != 0 && index != 1) return E_INVALIDARG;
  CAtom* atom = nullptr;
  const HRESULT hr = AtomArgument(newVal, &atom);
  if (FAILED(hr)) return hr;
  m_table->SetAttachmentPoint(index, atom);
  return S_OK;
}

HRESULT ZTConnectionTable::get_MemberName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return zt::ToBstr(m_table->GetMemberName(), pVal);
}
HRESULT ZTConnectionTable::put_MemberName(BSTR v) {
  m_table->SetMemberName(zt::ToAnsi(v));
  return S_OK;
}
HRESULT ZTConnectionTable::get_MemberTag(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return zt::ToBstr(m_table->GetMemberTag(), pVal);
}
HRESULT ZTConnectionTable::put_MemberTag(BSTR v) {
  m_table->SetMemberTag(zt::ToAnsi(v));
  return S_OK;
}
HRESULT ZTConnectionTable::get_Formula(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return zt::ToBstr(m_table->GetFormula(), pVal);
}
HRESULT ZTConnectionTable::put_Formula(BSTR v) {
  m_table->SetFormula(zt::ToAnsi(v));
  return S_OK;
}

HRESULT ZTConnectionTable::get_ChemicalMass(DOUBLE* pVal) { return zt::GetValue(pVal, m_table->GetChemicalMass()); }
HRESULT ZTConnectionTable::put_ChemicalMass(DOUBLE v) {
  // Written as a negated comparison to refuse NaN as well: NaN >= 0.0 is false, so it gives
  // E_INVALIDARG, where a test for v < 0.0 would let it through.
  if (!(v >= 0.0)) return E_INVALIDARG;
  m_table->SetChemicalMass(v);
  return S_OK;
}
HRESULT ZTConnectionTable::get_MonoisotopicMass(DOUBLE* pVal) {
  return zt::GetValue(pVal, m_table->GetMonoisotopicMass());
}
HRESULT ZTConnectionTable::put_MonoisotopicMass(DOUBLE v) {
  if (!(v >= 0.0)) return E_INVALIDARG;
  m_table->SetMonoisotopicMass(v);
  return S_OK;
}
HRESULT ZTConnectionTable::get_NominalMass(LONG* pVal) { return zt::GetValue(pVal, m_table->GetNominalMass()); }
HRESULT ZTConnectionTable::put_NominalMass(LONG v) {
  if (v < 0) return E_INVALIDARG;
  m_table->SetNominalMass(v);
  return S_OK;
}
HRESULT ZTConnectionTable::get_DoubleBondEquivalent(DOUBLE* pVal) {
  return zt::GetValue(pVal, m_table->GetDoubleBondEquivalent());
}
HRESULT ZTConnectionTable::put_DoubleBondEquivalent(DOUBLE v) {
  // Has no range check, unlike the masses, so a negative value is stored.
  m_table->SetDoubleBondEquivalent(v);
  return S_OK;
}
HRESULT ZTConnectionTable::get_Chiral(VARIANT_BOOL* pVal) {
  return zt::GetValue(pVal, zt::ToVariantBool(m_table->IsChiral()));
}
HRESULT ZTConnectionTable::put_Chiral(VARIANT_BOOL v) {
  m_table->SetChiral(zt::IsTrue(v));
  return S_OK;
}
HRESULT ZTConnectionTable::get_Enabled(VARIANT_BOOL* pVal) {
  return zt::GetValue(pVal, zt::ToVariantBool(m_table->IsEnabled()));
}
HRESULT ZTConnectionTable::put_Enabled(VARIANT_BOOL v) {
  m_table->SetEnabled(zt::IsTrue(v));
  return S_OK;
}
