/*
 * Wraps one toolkit atom interface, m_p, behind plain C++ types and turns a failed call into a
 * fallback value, false or null. The client holds one reference from construction to destruction
 * and does not reassign m_p in between. Atoms and bonds passed as arguments lend their interface
 * for the length of a call, with a reference that is released before the method returns. A bond
 * handed out is wrapped in a new client that the caller must delete.
 */
#include "toolkit_client/CZTAtom.h"

#include "toolkit_client/CZTBond.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

using ztclient::Read;
using ztclient::Write;

CZTAtom::CZTAtom() : m_p(ztclient::Create<IZTAtom>(CLSID_ZTAtom)) {}
// The caller keeps its own reference: a count of 1 becomes 2 here, and the destructor brings it
// back to 1.
CZTAtom::CZTAtom(IZTAtom* p) : m_p(p) {
  if (m_p) m_p->AddRef();
}
CZTAtom::~CZTAtom() {
  if (m_p) m_p->Release();
}

CZTAtom& CZTAtom::operator=(const CZTAtom& other) {
  // Changes the held toolkit object instead of swapping pointers, so other holders of that object
  // see the new contents too. If either side has no object nothing happens, and the HRESULT is
  // dropped.
  if (this != &other && m_p && other.m_p) m_p->SetEqualTo(other.m_p);
  return *this;
}

bool CZTAtom::operator==(const CZTAtom& other) const {
  // The interface offers no identity, so the same atom is the one at the same index with the same coordinates
  // (indices are unique within a table).
  if (!m_p || !other.m_p) return false;
  // One shared toolkit object settles the question without any further calls.
  if (m_p == other.m_p) return true;
  LONG a = -1, b = -1;
  m_p->get_index(&a);
  other.m_p->get_index(&b);
  FLOAT x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  m_p->GetCoordinates(&x1, &y1, &z1);
  other.m_p->GetCoordinates(&x2, &y2, &z2);
  // Coordinates must match exactly, with no tolerance: index 3 at x = 1.5 is not equal to index 3
  // at x = 1.5001.
  return a == b && x1 == x2 && y1 == y2 && z1 == z2;
}

CZTAtom::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

// The last argument to Read is the fallback. Index, valence, parity, rank and atomic number use
// -1, while isotope, hydrogen count, charge and the coordinates use 0, which a caller cannot tell
// from a real zero.
long CZTAtom::GetIndex() const { return Read<LONG>(m_p, &IZTAtom::get_index, -1); }
bool CZTAtom::SetIndex(long v) { return Write(m_p, &IZTAtom::put_index, static_cast<LONG>(v)); }
std::string CZTAtom::GetSymbol() {
  BSTR b = nullptr;
  if (!m_p || FAILED(m_p->get_Symbol(&b))) return std::string();
  return ztclient::TakeText(b);
}
bool CZTAtom::SetSymbol(const char* text) {
  if (!m_p || !text) return false;
  ztclient::InText b(text);
  return SUCCEEDED(m_p->put_Symbol(b));
}
short CZTAtom::GetIsotope() const { return Read<SHORT>(m_p, &IZTAtom::get_isotope, 0); }
bool CZTAtom::SetIsotope(short v) { return Write(m_p, &IZTAtom::put_isotope, v); }
short CZTAtom::GetHydrogenCount() const { return Read<SHORT>(m_p, &IZTAtom::get_HydrogenCount, 0); }
bool CZTAtom::SetHydrogenCount(short v) { return Write(m_p, &IZTAtom::put_HydrogenCount, v); }
short CZTAtom::GetValence() const { return Read<SHORT>(m_p, &IZTAtom::get_Valence, -1); }
bool CZTAtom::SetValence(short v) { return Write(m_p, &IZTAtom::put_Valence, v); }
short CZTAtom::GetChargeState() const { return Read<SHORT>(m_p, &IZTAtom::get_chargeState, 0); }
bool CZTAtom::SetChargeState(short v) { return Write(m_p, &IZTAtom::put_chargeState, v); }
short CZTAtom::GetStereoParity() const { return Read<SHORT>(m_p, &IZTAtom::get_StereoParity, -1); }
bool CZTAtom::SetStereoParity(short v) { return Write(m_p, &IZTAtom::put_StereoParity, v); }
long CZTAtom::GetRank() const { return Read<LONG>(m_p, &IZTAtom::get_Rank, -1); }
bool CZTAtom::SetRank(long v) { return Write(m_p, &IZTAtom::put_Rank, static_cast<LONG>(v)); }
long CZTAtom::GetAtomicNumber() const { return Read<LONG>(m_p, &IZTAtom::get_AtomicNumber, -1); }
bool CZTAtom::SetAtomicNumber(long v) { return Write(m_p, &IZTAtom::put_AtomicNumber, static_cast<LONG>(v)); }
float CZTAtom::GetX() const { return Read<FLOAT>(m_p, &IZTAtom::get_x, 0.0f); }
bool CZTAtom::SetX(float v) { return Write(m_p, &IZTAtom::put_x, v); }
float CZTAtom::GetY() const { return Read<FLOAT>(m_p, &IZTAtom::get_y, 0.0f); }
bool CZTAtom::SetY(float v) { return Write(m_p, &IZTAtom::put_y, v); }
float CZTAtom::GetZ() const { return Read<FLOAT>(m_p, &IZTAtom::get_z, 0.0f); }
bool CZTAtom::SetZ(float v) { return Write(m_p, &IZTAtom::put_z, v); }

bool CZTAtom::GetCoordinates(float& x, float& y, float& z) const {
  // Cleared first, so a client without a toolkit object still leaves defined values in the
  // caller's variables.
  x = y = z = 0.0f;
  return m_p && SUCCEEDED(m_p->GetCoordinates(&x, &y, &z));
}

bool CZTAtom::SetCoordinates(float x, float y, float z) { return m_p && SUCCEEDED(m_p->SetCoordinates(x, y, z)); }

short CZTAtom::GetBondCount() const {
  SHORT n = 0;
  return m_p && SUCCEEDED(m_p->BondCount(&n)) ? n : 0;
}

CZTBond* CZTAtom::GetBond(short index) const {
  IZTBond* bond = nullptr;
  if (!m_p || FAILED(m_p->Bond(index, &bond))) return nullptr;
  return ztclient::Adopt<CZTBond>(bond);
}

bool CZTAtom::IsConnectedTo(const CZTAtom* other) const {
  IZTAtom* o = ztclient::InterfaceOf<IZTAtom>(other);
  if (!m_p || !o) {
    // The interface may have been obtained even though this client has none of its own, so its
    // reference has to be given back on this path too.
    if (o) o->Release();
    return false;
  }
  VARIANT_BOOL flag = VARIANT_FALSE;
  const bool ok = SUCCEEDED(m_p->IsConnectedTo(o, &flag));
  o->Release();
  return ok && ztclient::FromVariantBool(flag);
}

bool CZTAtom::AddBond(const CZTBond* bond) {
  IZTBond* b = ztclient::InterfaceOf<IZTBond>(bond);
  if (!b) return false;
  // m_p is tested inside the expression, not by an early return, so that the Release below runs in
  // either case.
  const bool ok = m_p && SUCCEEDED(m_p->AddBond(b));
  b->Release();
  return ok;
}

bool CZTAtom::RemoveBond(const CZTBond* bond) {
  IZTBond* b = ztclient::InterfaceOf<IZTBond>(bond);
  if (!b) return false;
  const bool ok = m_p && SUCCEEDED(m_p->RemoveBond(b));  // S_FALSE: not in the list, still a success
  b->Release();
  return ok;
}
