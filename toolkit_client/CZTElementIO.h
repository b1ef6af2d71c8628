// CZTElementIO: the toolkit's element and superatom table, which every chemical calculation works against.
#pragma once

#include "toolkit/ZTControls.h"

class CZTElementData;

class CZTElementIO {
 public:
  CZTElementIO();
  virtual ~CZTElementIO();
  CZTElementIO(const CZTElementIO&) = delete;
  CZTElementIO& operator=(const CZTElementIO&) = delete;
  operator IDispatch*() const;

  void Clear();
  void ClearElements();
  void ClearSuperatoms();
  // False when the row is refused, the arrays cannot be built or `isotopeCount` is 0 or less.
  bool SetElement(const char* symbol, const char* name, LONG atomicNumber, LONG valence, LONG isotopeCount,
                  const double* masses, const float* abundances);
  LONG GetElementCount() const;
  bool GetElement(LONG atomicNumber, CZTElementData& data) const;
  bool GetElement(const char* symbol, CZTElementData& data) const;
  LONG GetIsotopeCount(LONG atomicNumber) const;
  bool GetIsotope(LONG atomicNumber, LONG index, CZTElementData& data) const;
  LONG GetSuperatomCount() const;
  bool GetSuperatom(const char* nameOrAlias, CZTElementData& data) const;
  bool GetSuperatom(LONG index, CZTElementData& data) const;
  bool SetSuperatom(const char* name, const char* alias, const char* formula, LONG valence);

 private:
  template <class Call>
  bool Lookup(CZTElementData& data, Call call) const;

  IZTElementIO* m_p = nullptr;
};
