// ZTElementData: one element, isotope or superatom record that the element table's lookups fill.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/core/CElementData.h"
#include "toolkit/server/ZTObject.h"

// Holds one CElementData by value and exposes it as COM properties. A lookup in ZTElementIO writes
// the record through Data(), after which callers read it field by field, change single fields
// through the range-checked setters, or copy another object's record with SetEqualTo.
class ZTElementData : public zt::ZTObject<ZTElementData, IZTElementData> {
 public:
  // Gives C++ code in the server the live record, not a copy: writes through it skip the setters'
  // range checks, and the reference is valid only as long as this object.
  CElementData& Data() { return m_data; }

  HRESULT get_IsIsotope(VARIANT_BOOL* pVal) override;
  HRESULT put_IsIsotope(VARIANT_BOOL newVal) override;
  HRESULT get_IsSuperatom(VARIANT_BOOL* pVal) override;
  HRESULT put_IsSuperatom(VARIANT_BOOL newVal) override;
  HRESULT get_AtomicNumber(LONG* pVal) override;
  HRESULT put_AtomicNumber(LONG newVal) override;
  HRESULT get_MonoisotopicMass(DOUBLE* pVal) override;
  HRESULT put_MonoisotopicMass(DOUBLE newVal) override;
  HRESULT get_ChemicalMass(DOUBLE* pVal) override;
  HRESULT put_ChemicalMass(DOUBLE newVal) override;
  HRESULT get_NominalMass(LONG* pVal) override;
  HRESULT put_NominalMass(LONG newVal) override;
  HRESULT get_Abundance(DOUBLE* pVal) override;
  HRESULT put_Abundance(DOUBLE newVal) override;
  HRESULT get_Valence(LONG* pVal) override;
  HRESULT put_Valence(LONG newVal) override;
  HRESULT get_DoubleBondEquivalent(FLOAT* pVal) override;
  HRESULT put_DoubleBondEquivalent(FLOAT newVal) override;
  HRESULT get_IsotopeCount(LONG* pVal) override;
  HRESULT put_IsotopeCount(LONG newVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_Alias(BSTR* pVal) override;
  HRESULT put_Alias(BSTR newVal) override;
  HRESULT get_Symbol(BSTR* pVal) override;
  HRESULT put_Symbol(BSTR newVal) override;
  HRESULT get_IsotopeSymbol(BSTR* pVal) override;
  HRESULT put_IsotopeSymbol(BSTR newVal) override;
  HRESULT get_Formula(BSTR* pVal) override;
  HRESULT put_Formula(BSTR newVal) override;
  HRESULT SetEqualTo(IDispatch* piRHS) override;

 private:
  // The object's only state declared here; SetEqualTo assigns it whole, so a field added to
  // CElementData is copied without a change there.
  CElementData m_data;
};
