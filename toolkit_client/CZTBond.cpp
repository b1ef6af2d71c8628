/*
 * Wraps one toolkit bond interface, m_p, whose reference is held until the destructor releases it.
 * The two end atoms travel through a pair of static helpers, AtomOut and AtomIn, which take the
 * toolkit getter or putter as a member pointer. Plain values go through Read and Write with a
 * fallback of -1 for type, order and topology. Atoms returned by the getters are new clients that
 * the caller must delete.
 */
#include "toolkit_client/CZTBond.h"

#include <memory>

#include "toolkit_client/CZTAtom.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

using ztclient::Read;
using ztclient::Write;

CZTBond::CZTBond() : m_p(ztclient::Create<IZTBond>(CLSID_ZTBond)) {}
CZTBond::CZTBond(IZTBond* p) : m_p(p) {
  if (m_p) m_p->AddRef();
}
CZTBond::~CZTBond() {
  if (m_p) m_p->Release();
}

CZTBond& CZTBond::operator=(const CZTBond& other) {
  if (this != &other && m_p && other.m_p) m_p->SetEqualTo(other.m_p);
  return *this;
}

bool CZTBond::operator==(const CZTBond& other) const {
  if (!m_p || !other.m_p) return false;
  if (m_p == other.m_p) return true;
  // The getters return new clients, so unique_ptr deletes them on each way out.
  std::unique_ptr<CZTAtom> f1(GetFromAtom()), t1(GetToAtom()), f2(other.GetFromAtom()), t2(other.GetToAtom());
  // Direction counts: a bond from atom 1 to atom 2 does not equal one from 2 to 1. Order, topology
  // and the cyclic flag are not compared, and a missing end atom makes the result false.
  return f1 && t1 && f2 && t2 && *f1 == *f2 && *t1 == *t2 && GetType() == other.GetType();
}

CZTBond::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

static CZTAtom* AtomOut(IZTBond* p, HRESULT (IZTBond::*get)(IZTAtom**)) {
  IZTAtom* atom = nullptr;
  if (!p || FAILED((p->*get)(&atom))) return nullptr;
  return ztclient::Adopt<CZTAtom>(atom);
}

// Without an interface from the atom the putter is not called, so passing a null result cannot be
// used to detach an end.
static bool AtomIn(IZTBond* p, HRESULT (IZTBond::*put)(IZTAtom*), const CZTAtom* atom) {
  IZTAtom* a = ztclient::InterfaceOf<IZTAtom>(atom);
  if (!a) return false;
  const bool ok = p && SUCCEEDED((p->*put)(a));
  a->Release();
  return ok;
}

CZTAtom* CZTBond::GetFromAtom() const { return AtomOut(m_p, &IZTBond::get_FromAtom); }
bool CZTBond::SetFromAtom(const CZTAtom* atom) { return AtomIn(m_p, &IZTBond::put_FromAtom, atom); }
CZTAtom* CZTBond::GetToAtom() const { return AtomOut(m_p, &IZTBond::get_ToAtom); }
bool CZTBond::SetToAtom(const CZTAtom* atom) { return AtomIn(m_p, &IZTBond::put_ToAtom, atom); }
short CZTBond::GetType() const { return Read<SHORT>(m_p, &IZTBond::get_Type, -1); }
bool CZTBond::SetType(short v) { return Write(m_p, &IZTBond::put_Type, v); }
float CZTBond::GetOrder() const { return Read<FLOAT>(m_p, &IZTBond::get_Order, -1.0f); }
bool CZTBond::SetOrder(float v) { return Write(m_p, &IZTBond::put_Order, v); }
short CZTBond::GetTopology() const { return Read<SHORT>(m_p, &IZTBond::get_Topology, -1); }
bool CZTBond::SetTopology(short v) { return Write(m_p, &IZTBond::put_Topology, v); }
bool CZTBond::GetCyclic() const {
  return ztclient::FromVariantBool(Read<VARIANT_BOOL>(m_p, &IZTBond::get_Cyclic, VARIANT_FALSE));
}
bool CZTBond::SetCyclic(bool v) { return Write(m_p, &IZTBond::put_Cyclic, ztclient::ToVariantBool(v)); }
