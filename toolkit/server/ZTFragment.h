// ZTFragment: a copy of one piece of a fragmentation.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/molecule/CFragmenter.h"
#include "toolkit/server/ZTObject.h"

// Keeps its own CFragment, so clients can read a piece after the CFragmenter that found it is
// gone. ZTFragmenter::Fragment calls Set before it appends the object to its collection.
class ZTFragment : public zt::ZTObject<ZTFragment, IZTFragment> {
 public:
  void Set(const CFragment& fragment);

  HRESULT get_LeftAtom(IZTAtom** pVal) override;
  HRESULT get_RightAtom(IZTAtom** pVal) override;
  HRESULT get_MonoisotopicMass(DOUBLE* pVal) override;
  HRESULT get_ChemicalMass(DOUBLE* pVal) override;
  HRESULT get_NominalMass(LONG* pVal) override;
  HRESULT get_Formula(BSTR* pVal) override;

 private:
  CFragment m_fragment;
};
