/*
 * Gives plain access to one toolkit fragment: its formula, its masses and the atoms on either side
 * of the cleavage. The class holds one reference, added in the constructor and released in the
 * destructor. AtomOut serves both atom getters.
 */
#include "toolkit_client/CZTFragment.h"

#include "toolkit_client/CZTAtom.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

CZTFragment::~CZTFragment() {
  if (m_p) m_p->Release();
}

std::string CZTFragment::Formula() {
  BSTR b = nullptr;
  if (!m_p || FAILED(m_p->get_Formula(&b))) return std::string();
  return ztclient::TakeText(b);
}
double CZTFragment::ChemicalMass() const { return ztclient::Read<DOUBLE>(m_p, &IZTFragment::get_ChemicalMass, 0.0); }
double CZTFragment::MonoisotopicMass() const {
  return ztclient::Read<DOUBLE>(m_p, &IZTFragment::get_MonoisotopicMass, 0.0);
}
long CZTFragment::NominalMass() const { return ztclient::Read<LONG>(m_p, &IZTFragment::get_NominalMass, 0); }

static CZTAtom* AtomOut(IZTFragment* p, HRESULT (IZTFragment::*get)(IZTAtom**)) {
  IZTAtom* atom = nullptr;
  if (!p || FAILED((p->*get)(&atom))) return nullptr;  // S_FALSE: no atom on that side
  // No Release here, as the reference from the getter passes to the new client. The caller owns
  // the returned CZTAtom and must delete it, as CZTFragments::FindFragment does through
  // unique_ptr.
  return ztclient::Adopt<CZTAtom>(atom);
}

CZTAtom* CZTFragment::LeftAtom() const { return AtomOut(m_p, &IZTFragment::get_LeftAtom); }
CZTAtom* CZTFragment::RightAtom() const { return AtomOut(m_p, &IZTFragment::get_RightAtom); }
