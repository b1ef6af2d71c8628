/*
 * Holds a copy of one fragment and hands it out through getters, with its two end atoms as COM
 * objects made on request.
 */
#include "toolkit/server/ZTFragment.h"

#include "toolkit/server/ZTAtom.h"
#include "toolkit/server/ZTMoleculeArgs.h"

// A field added to CFragment must be added here too, or clients read its default. The atoms are
// copied as pointers, so the getters refer to the same atoms as the source fragment.
void ZTFragment::Set(const CFragment& f) {
  m_fragment.leftAtom = f.leftAtom;
  m_fragment.rightAtom = f.rightAtom;
  m_fragment.formula = f.formula;
  m_fragment.monoisotopicMass = f.monoisotopicMass;
  m_fragment.chemicalMass = f.chemicalMass;
  m_fragment.nominalMass = f.nominalMass;
}

static HRESULT AtomOut(CAtom* atom, IZTAtom** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  // S_FALSE passes a SUCCEEDED test, so callers must check the returned pointer.
  if (!atom) return S_FALSE;
  return ZTAtom::Refer(atom, pVal);
}

HRESULT ZTFragment::get_LeftAtom(IZTAtom** pVal) { return AtomOut(m_fragment.leftAtom, pVal); }
HRESULT ZTFragment::get_RightAtom(IZTAtom** pVal) { return AtomOut(m_fragment.rightAtom, pVal); }
HRESULT ZTFragment::get_MonoisotopicMass(DOUBLE* pVal) { return zt::GetValue(pVal, m_fragment.monoisotopicMass); }
HRESULT ZTFragment::get_ChemicalMass(DOUBLE* pVal) { return zt::GetValue(pVal, m_fragment.chemicalMass); }
HRESULT ZTFragment::get_NominalMass(LONG* pVal) { return zt::GetValue(pVal, m_fragment.nominalMass); }
HRESULT ZTFragment::get_Formula(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return zt::ToBstr(m_fragment.formula, pVal);
}
