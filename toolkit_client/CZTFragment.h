// CZTFragment: client of one fragment of a fragmentation; made only by CZTFragments.
#pragma once

#include <string>

#include "toolkit/ZTMoleculeInterfaces.h"

class CZTAtom;

class CZTFragment {
 public:
  virtual ~CZTFragment();
  CZTFragment(const CZTFragment&) = delete;
  CZTFragment& operator=(const CZTFragment&) = delete;

  std::string Formula();
  double ChemicalMass() const;
  double MonoisotopicMass() const;
  long NominalMass() const;
  CZTAtom* LeftAtom() const;
  CZTAtom* RightAtom() const;

 protected:
  explicit CZTFragment(IZTFragment* p) : m_p(p) {  // keeps the pointer and adds a reference
    if (m_p) m_p->AddRef();
  }
  friend class CZTFragmenter;

 private:
  IZTFragment* m_p = nullptr;
};
