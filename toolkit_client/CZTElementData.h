// CZTElementData: one element, isotope or superatom record of the toolkit, filled by the lookups of CZTElementIO.
#pragma once

#include <string>

#include "toolkit/ZTControls.h"

class CZTElementData {
 public:
  CZTElementData();
  virtual ~CZTElementData();
  CZTElementData(const CZTElementData&) = delete;
  // Copies the other record's values into this client's own toolkit object.
  CZTElementData& operator=(const CZTElementData& other);
  // The held object with one reference added, or null; the caller releases it.
  operator IDispatch*() const;

  std::string GetName() const;
  void SetName(const char* text);
  std::string GetAlias() const;
  void SetAlias(const char* text);
  std::string GetSymbol() const;
  void SetSymbol(const char* text);
  std::string GetIsotopeSymbol() const;
  void SetIsotopeSymbol(const char* text);
  std::string GetFormula() const;
  void SetFormula(const char* text);
  LONG GetAtomicNumber() const;
  void SetAtomicNumber(LONG value);
  LONG GetValence() const;
  void SetValence(LONG value);
  LONG GetIsotopeCount() const;
  void SetIsotopeCount(LONG value);
  LONG GetNominalMass() const;
  void SetNominalMass(LONG value);
  double GetMonoisotopicMass() const;
  void SetMonoisotopicMass(double value);
  double GetChemicalMass() const;
  void SetChemicalMass(double value);
  double GetAbundance() const;
  void SetAbundance(double value);
  float GetDoubleBondEquivalent() const;
  void SetDoubleBondEquivalent(float value);
  bool GetIsIsotope() const;
  void SetIsIsotope(bool value);
  bool GetIsSuperatom() const;
  void SetIsSuperatom(bool value);

 private:
  IZTElementData* m_p = nullptr;
};
