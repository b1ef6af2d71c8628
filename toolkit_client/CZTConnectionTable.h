// CZTConnectionTable: client of a toolkit connection table.
#pragma once

#include <string>

#include "toolkit/ZTMoleculeInterfaces.h"

class CZTAtom;
class CZTBond;

// Owns one reference to a toolkit table and passes calls on to it; it keeps no copy of the table's
// data.
class CZTConnectionTable {
 public:
  CZTConnectionTable();
  explicit CZTConnectionTable(IZTConnectionTable* p);  // keeps the pointer and adds a reference
  virtual ~CZTConnectionTable();
  // A memberwise copy would share m_p without an AddRef, and the two destructors would then
  // release the same reference twice.
  CZTConnectionTable(const CZTConnectionTable&) = delete;
  CZTConnectionTable& operator=(const CZTConnectionTable&) = delete;
  // The result carries an added reference, which the caller has to release.
  operator IDispatch*() const;

  long GetAtomCount() const;
  bool SetAtomCount(long v);
  // The atom is a new client that the caller must delete; null on failure.
  CZTAtom* GetAtom(long index) const;
  bool SetAtom(long index, const CZTAtom* atom);
  long GetBondCount() const;
  // Also null when the two atoms are not bonded, so null alone does not signal an error.
  CZTBond* GetBond(long fromIndex, long toIndex) const;
  bool AddBond(const CZTBond* bond);
  long GetConnectionPointCount() const;
  bool SetConnectionPointCount(long v);
  CZTAtom* GetConnectionPoint(long index) const;
  bool SetConnectionPoint(long index, const CZTAtom* atom);
  CZTAtom* GetAttachmentPoint(short index) const;
  bool SetAttachmentPoint(short index, const CZTAtom* atom);
  std::string GetMemberName();
  bool SetMemberName(const char* text);
  std::string GetMemberTag();
  bool SetMemberTag(const char* text);
  std::string GetFormula();
  bool SetFormula(const char* text);
  double GetMonoisotopicMass() const;
  bool SetMonoisotopicMass(double v);
  double GetChemicalMass() const;
  bool SetChemicalMass(double v);
  long GetNominalMass() const;
  bool SetNominalMass(long v);
  double GetDoubleBondEquivalent() const;
  bool SetDoubleBondEquivalent(double v);
  bool GetChiral() const;
  bool SetChiral(bool v);
  bool GetEnabled() const;
  bool SetEnabled(bool v);

 private:
  // May be null, which the methods answer with their fallback values.
  IZTConnectionTable* m_p = nullptr;
};
