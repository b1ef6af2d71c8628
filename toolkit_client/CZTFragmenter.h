// CZTFragmenter: client of the toolkit's fragmenter.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"

class CZTConnectionTable;
class CZTElementIO;
class CZTFragments;

class CZTFragmenter {
 public:
  CZTFragmenter();
  virtual ~CZTFragmenter();
  CZTFragmenter(const CZTFragmenter&) = delete;
  CZTFragmenter& operator=(const CZTFragmenter&) = delete;

  bool Fragment(const CZTElementIO& elements, CZTConnectionTable* table);
  // A new collection for the caller, or null.
  CZTFragments* Fragments() const;

 private:
  IZTFragmenter* m_p = nullptr;
};
