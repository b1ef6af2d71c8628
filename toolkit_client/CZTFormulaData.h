// CZTFormulaData: a formula parsed by CZTFormulaParser, with its masses, DBE, standard formula and symbols.
#pragma once

#include <string>

#include "toolkit/ZTControls.h"

// Each instance owns one COM object for its whole life, taken in the constructor and released in
// the destructor.
class CZTFormulaData {
 public:
  CZTFormulaData();
  virtual ~CZTFormulaData();
  CZTFormulaData(const CZTFormulaData&) = delete;
  // Assignment copies values while copy construction is deleted, so a duplicate is made by
  // constructing a new object and then assigning to it.
  CZTFormulaData& operator=(const CZTFormulaData& other);
  // Adds a reference, which the receiver must release.
  operator IDispatch*() const;

  std::string GetStandardFormula();
  void SetStandardFormula(const char* text);
  double GetMonoisotopicMass() const;
  void SetMonoisotopicMass(double value);
  double GetChemicalMass() const;
  void SetChemicalMass(double value);
  LONG GetNominalMass() const;
  void SetNominalMass(LONG value);
  float GetDoubleBondEquivalent() const;
  void SetDoubleBondEquivalent(float value);
  LONG GetSymbolCount() const;
  void SetSymbolCount(LONG value);
  bool GetSymbolData(LONG index, LONG* count, LONG* atomicNumber, std::string& symbol) const;
  bool SetSymbolData(LONG index, LONG count, LONG atomicNumber, const char* symbol);

 private:
  // May be null when creation failed; the methods check it before use.
  IZTFormulaData* m_p = nullptr;
};
