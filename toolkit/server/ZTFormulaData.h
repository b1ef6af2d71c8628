// ZTFormulaData: a parsed formula with its masses, DBE, standard formula and symbol entries.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/core/CFormulaData.h"
#include "toolkit/server/ZTObject.h"

// Wraps one CFormulaData that a parser can fill in one go and COM clients can read or set field by
// field. ZTFormulaParser::Parse writes through Data(), and the properties use the same member, so
// the getters show a parse at once.
class ZTFormulaData : public zt::ZTObject<ZTFormulaData, IZTFormulaData> {
 public:
  // Writing through this reference skips the range checks of the setters.
  CFormulaData& Data() { return m_data; }

  HRESULT get_StandardFormula(BSTR* pVal) override;
  HRESULT put_StandardFormula(BSTR newVal) override;
  HRESULT get_MonoisotopicMass(DOUBLE* pVal) override;
  HRESULT put_MonoisotopicMass(DOUBLE newVal) override;
  HRESULT get_ChemicalMass(DOUBLE* pVal) override;
  HRESULT put_ChemicalMass(DOUBLE newVal) override;
  HRESULT get_NominalMass(LONG* pVal) override;
  HRESULT put_NominalMass(LONG newVal) override;
  HRESULT get_DoubleBondEquivalent(FLOAT* pVal) override;
  HRESULT put_DoubleBondEquivalent(FLOAT newVal) override;
  HRESULT get_SymbolCount(LONG* pVal) override;
  HRESULT put_SymbolCount(LONG newVal) override;
  HRESULT SetEqualTo(IDispatch* piRHS) override;
  // index is 0-based here, unlike the 1-based get_Item of the result and fragment collections.
  HRESULT GetSymbolData(LONG index, LONG* pCount, LONG* pAtomicNumber, BSTR* pSymbol) override;
  HRESULT SetSymbolData(LONG index, LONG Count, LONG AtomicNumber, BSTR Symbol) override;

 private:
  CFormulaData m_data;
};
