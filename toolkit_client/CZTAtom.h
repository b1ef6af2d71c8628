// CZTAtom: client of a toolkit atom. Atoms handed back by tables, bonds and fragments are new clients that belong
// to the caller.
#pragma once

#include <string>

#include "toolkit/ZTMoleculeInterfaces.h"

class CZTBond;

class CZTAtom {
 public:
  CZTAtom();
  explicit CZTAtom(IZTAtom* p);  // keeps the pointer and adds a reference
  virtual ~CZTAtom();
  CZTAtom(const CZTAtom&) = delete;
  CZTAtom& operator=(const CZTAtom& other);     // SetEqualTo: this atom becomes a copy
  bool operator==(const CZTAtom& other) const;  // the same toolkit atom
  operator IDispatch*() const;
  IZTAtom* Interface() const { return m_p; }

  long GetIndex() const;
  bool SetIndex(long v);
  std::string GetSymbol();
  bool SetSymbol(const char* text);
  short GetIsotope() const;
  bool SetIsotope(short v);
  short GetHydrogenCount() const;
  bool SetHydrogenCount(short v);
  short GetValence() const;
  bool SetValence(short v);
  short GetChargeState() const;
  bool SetChargeState(short v);
  short GetStereoParity() const;
  bool SetStereoParity(short v);
  long GetRank() const;
  bool SetRank(long v);
  long GetAtomicNumber() const;
  bool SetAtomicNumber(long v);
  float GetX() const;
  bool SetX(float v);
  float GetY() const;
  bool SetY(float v);
  float GetZ() const;
  bool SetZ(float v);
  bool GetCoordinates(float& x, float& y, float& z) const;
  bool SetCoordinates(float x, float y, float z);
  short GetBondCount() const;
  CZTBond* GetBond(short index) const;
  bool IsConnectedTo(const CZTAtom* other) const;
  bool AddBond(const CZTBond* bond);
  bool RemoveBond(const CZTBond* bond);

 private:
  IZTAtom* m_p = nullptr;
};
