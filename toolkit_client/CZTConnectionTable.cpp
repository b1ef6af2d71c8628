/*
 * Wraps one toolkit connection table, m_p, and forwards each property to it. Four local helpers
 * carry the repeated patterns: AtomAt and PutAtom for indexed atoms, Text and PutText for strings,
 * each given the toolkit method as a member pointer. Numbers and flags go through Read and Write.
 * Failures come back as 0, an empty string, null or false, so the HRESULT itself does not reach
 * the caller. Atoms and bonds returned are new clients that the caller must delete.
 */
#include "toolkit_client/CZTConnectionTable.h"

#include "toolkit_client/CZTAtom.h"
#include "toolkit_client/CZTBond.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

using ztclient::Read;
using ztclient::Write;

namespace {

// Index is a template parameter because the toolkit methods differ: atoms and connection points
// are addressed by LONG, attachment points by SHORT. The index is not range-checked here; a bad
// one is left for the toolkit to refuse, and a failure gives null.
template <class Index>
CZTAtom* AtomAt(IZTConnectionTable* p, HRESULT (IZTConnectionTable::*get)(Index, IZTAtom**), Index index) {
  IZTAtom* atom = nullptr;
  if (!p || FAILED((p->*get)(index, &atom))) return nullptr;
  return ztclient::Adopt<CZTAtom>(atom);
}

// The counterpart of AtomAt. The atom's interface is fetched before p is tested, so from then on
// there is a single path to the Release. The atom's client keeps its own reference and stays
// usable afterwards.
template <class Index>
bool PutAtom(IZTConnectionTable* p, HRESULT (IZTConnectionTable::*put)(Index, IZTAtom*), Index index,
             const CZTAtom* atom) {
  IZTAtom* a = ztclient::InterfaceOf<IZTAtom>(atom);
  if (!a) return false;
  const bool ok = p && SUCCEEDED((p->*put)(index, a));
  a->Release();
  return ok;
}

// An empty result can mean an empty property, a failed call or no toolkit object; callers cannot
// tell these apart.
std::string Text(IZTConnectionTable* p, HRESULT (IZTConnectionTable::*get)(BSTR*)) {
  BSTR b = nullptr;
  if (!p || FAILED((p->*get)(&b))) return std::string();
  // The string is not freed here: ownership goes to TakeText.
  return ztclient::TakeText(b);
}

// Null is refused with false and leaves the property as it was, while an empty string is passed on
// to the toolkit.
bool PutText(IZTConnectionTable* p, HRESULT (IZTConnectionTable::*put)(BSTR), const char* text) {
  if (!p || !text) return false;
  // A named local, so that the converted string lives until the put call has returned.
  ztclient::InText b(text);
  return SUCCEEDED((p->*put)(b));
}

}  // namespace

CZTConnectionTable::CZTConnectionTable() : m_p(ztclient::Create<IZTConnectionTable>(CLSID_ZTConnectionTable)) {}
// The destructor's Release balances this AddRef, so the caller must still release the reference it
// came with.
CZTConnectionTable::CZTConnectionTable(IZTConnectionTable* p) : m_p(p) {
  if (m_p) m_p->AddRef();
}
CZTConnectionTable::~CZTConnectionTable() {
  if (m_p) m_p->Release();
}
CZTConnectionTable::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

// The fallback of 0 makes a client without a toolkit object look like an empty table.
long CZTConnectionTable::GetAtomCount() const { return Read<LONG>(m_p, &IZTConnectionTable::get_AtomCount, 0); }
bool CZTConnectionTable::SetAtomCount(long v) {
  return Write(m_p, &IZTConnectionTable::put_AtomCount, static_cast<LONG>(v));
}
CZTAtom* CZTConnectionTable::GetAtom(long index) const {
  return AtomAt<LONG>(m_p, &IZTConnectionTable::get_Atom, static_cast<LONG>(index));
}
bool CZTConnectionTable::SetAtom(long index, const CZTAtom* atom) {
  return PutAtom<LONG>(m_p, &IZTConnectionTable::put_Atom, static_cast<LONG>(index), atom);
}
long CZTConnectionTable::GetBondCount() const {
  LONG n = 0;
  return m_p && SUCCEEDED(m_p->BondCount(&n)) ? n : 0;
}
// Addressed by the two atom indices, not by a position in a bond list, so GetBondCount gives no
// range to loop over here.
CZTBond* CZTConnectionTable::GetBond(long fromIndex, long toIndex) const {
  IZTBond* bond = nullptr;
  // Two unbonded atoms: S_FALSE and no bond, so null.
  if (!m_p || FAILED(m_p->Bond(static_cast<LONG>(fromIndex), static_cast<LONG>(toIndex), &bond))) return nullptr;
  return ztclient::Adopt<CZTBond>(bond);
}
bool CZTConnectionTable::AddBond(const CZTBond* bond) {
  IZTBond* b = ztclient::InterfaceOf<IZTBond>(bond);
  if (!b) return false;
  // A null m_p gives false without a toolkit call, but the bond's reference is still released
  // below.
  const bool ok = m_p && SUCCEEDED(m_p->AddBond(b));
  b->Release();
  return ok;
}
long CZTConnectionTable::GetConnectionPointCount() const {
  return Read<LONG>(m_p, &IZTConnectionTable::get_ConnectionPointCount, 0);
}
bool CZTConnectionTable::SetConnectionPointCount(long v) {
  return Write(m_p, &IZTConnectionTable::put_ConnectionPointCount, static_cast<LONG>(v));
}
CZTAtom* CZTConnectionTable::GetConnectionPoint(long index) const {
  return AtomAt<LONG>(m_p, &IZTConnectionTable::get_ConnectionPoint, static_cast<LONG>(index));
}
bool CZTConnectionTable::SetConnectionPoint(long index, const CZTAtom* atom) {
  return PutAtom<LONG>(m_p, &IZTConnectionTable::put_ConnectionPoint, static_cast<LONG>(index), atom);
}
CZTAtom* CZTConnectionTable::GetAttachmentPoint(short index) const {
  return AtomAt<SHORT>(m_p, &IZTConnectionTable::get_AttachmentPoint, index);
}
bool CZTConnectionTable::SetAttachmentPoint(short index, const CZTAtom* atom) {
  return PutAtom<SHORT>(m_p, &IZTConnectionTable::put_AttachmentPoint, index, atom);
}
std::string CZTConnectionTable::GetMemberName() { return Text(m_p, &IZTConnectionTable::get_MemberName); }
bool CZTConnectionTable::SetMemberName(const char* t) { return PutText(m_p, &IZTConnectionTable::put_MemberName, t); }
std::string CZTConnectionTable::GetMemberTag() { return Text(m_p, &IZTConnectionTable::get_MemberTag); }
bool CZTConnectionTable::SetMemberTag(const char* t) { return PutText(m_p, &IZTConnectionTable::put_MemberTag, t); }
std::string CZTConnectionTable::GetFormula() { return Text(m_p, &IZTConnectionTable::get_Formula); }
bool CZTConnectionTable::SetFormula(const char* t) { return PutText(m_p, &IZTConnectionTable::put_Formula, t); }
// The masses, the formula and the double bond equivalent are separate toolkit properties; setting
// one here does not make this client recompute another.
double CZTConnectionTable::GetMonoisotopicMass() const {
  return Read<DOUBLE>(m_p, &IZTConnectionTable::get_MonoisotopicMass, 0.0);
}
bool CZTConnectionTable::SetMonoisotopicMass(double v) {
  return Write(m_p, &IZTConnectionTable::put_MonoisotopicMass, v);
}
double CZTConnectionTable::GetChemicalMass() const {
  return Read<DOUBLE>(m_p, &IZTConnectionTable::get_ChemicalMass, 0.0);
}
bool CZTConnectionTable::SetChemicalMass(double v) { return Write(m_p, &IZTConnectionTable::put_ChemicalMass, v); }
long CZTConnectionTable::GetNominalMass() const { return Read<LONG>(m_p, &IZTConnectionTable::get_NominalMass, 0); }
bool CZTConnectionTable::SetNominalMass(long v) {
  return Write(m_p, &IZTConnectionTable::put_NominalMass, static_cast<LONG>(v));
}
double CZTConnectionTable::GetDoubleBondEquivalent() const {
  return Read<DOUBLE>(m_p, &IZTConnectionTable::get_DoubleBondEquivalent, 0.0);
}
bool CZTConnectionTable::SetDoubleBondEquivalent(double v) {
  return Write(m_p, &IZTConnectionTable::put_DoubleBondEquivalent, v);
}
// COM's VARIANT_TRUE is -1, not 1, so the flags are converted in both directions instead of being
// cast to and from bool.
bool CZTConnectionTable::GetChiral() const {
  return ztclient::FromVariantBool(Read<VARIANT_BOOL>(m_p, &IZTConnectionTable::get_Chiral, VARIANT_FALSE));
}
bool CZTConnectionTable::SetChiral(bool v) {
  return Write(m_p, &IZTConnectionTable::put_Chiral, ztclient::ToVariantBool(v));
}
bool CZTConnectionTable::GetEnabled() const {
  return ztclient::FromVariantBool(Read<VARIANT_BOOL>(m_p, &IZTConnectionTable::get_Enabled, VARIANT_FALSE));
}
bool CZTConnectionTable::SetEnabled(bool v) {
  return Write(m_p, &IZTConnectionTable::put_Enabled, ztclient::ToVariantBool(v));
}
