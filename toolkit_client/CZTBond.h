// CZTBond: client of a toolkit bond record.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"

class CZTAtom;

class CZTBond {
 public:
  CZTBond();
  explicit CZTBond(IZTBond* p);  // keeps the pointer and adds a reference
  virtual ~CZTBond();
  CZTBond(const CZTBond&) = delete;
  CZTBond& operator=(const CZTBond& other);  // SetEqualTo
  bool operator==(const CZTBond& other) const;
  operator IDispatch*() const;

  CZTAtom* GetFromAtom() const;
  bool SetFromAtom(const CZTAtom* atom);
  CZTAtom* GetToAtom() const;
  bool SetToAtom(const CZTAtom* atom);
  short GetType() const;
  bool SetType(short v);
  float GetOrder() const;
  bool SetOrder(float v);
  short GetTopology() const;
  bool SetTopology(short v);
  bool GetCyclic() const;
  bool SetCyclic(bool v);

 private:
  IZTBond* m_p = nullptr;
};
