// ZTConnectionTable: owns one connection table, empty at first or taken over from the MOL reader.
#pragma once

#include <memory>

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/molecule/CConnectionTable.h"
#include "toolkit/server/ZTObject.h"

class ZTConnectionTable : public zt::ZTObject<ZTConnectionTable, IZTConnectionTable> {
 public:
  // Dereferences without a check, so m_table must not be null. The reference is good until Replace
  // or the end of this object.
  CConnectionTable& Table() { return *m_table; }
  // Takes ownership and destroys the previous table, so pointers obtained from Table() or
  // zt::TableArgument before the call are no longer valid. Passing null would break each method
  // below.
  void Replace(std::unique_ptr<CConnectionTable> table) { m_table = std::move(table); }

  HRESULT get_AtomCount(LONG* pVal) override;
  HRESULT put_AtomCount(LONG newVal) override;
  HRESULT get_Atom(LONG index, IZTAtom** pVal) override;
  // Copies the given atom into an existing slot; it does not grow the table, so put_AtomCount
  // comes first.
  HRESULT put_Atom(LONG index, IZTAtom* newVal) override;
  HRESULT BondCount(LONG* pVal) override;
  // Returns S_FALSE and a null bond when both indices are valid but the atoms are not bonded.
  HRESULT Bond(LONG fromIndex, LONG toIndex, IZTBond** ppBond) override;
  HRESULT AddBond(IZTBond* piBond) override;
  HRESULT get_ConnectionPointCount(LONG* pVal) override;
  HRESULT put_ConnectionPointCount(LONG newVal) override;
  HRESULT get_ConnectionPoint(LONG index, IZTAtom** pVal) override;
  HRESULT put_ConnectionPoint(LONG index, IZTAtom* newVal) override;
  // The index is 0 or 1.
  HRESULT get_AttachmentPoint(SHORT index, IZTAtom** pVal) override;
  HRESULT put_AttachmentPoint(SHORT index, IZTAtom* newVal) override;
  HRESULT get_MemberName(BSTR* pVal) override;
  HRESULT put_MemberName(BSTR newVal) override;
  HRESULT get_MemberTag(BSTR* pVal) override;
  HRESULT put_MemberTag(BSTR newVal) override;
  HRESULT get_Formula(BSTR* pVal) override;
  HRESULT put_Formula(BSTR newVal) override;
  HRESULT get_ChemicalMass(DOUBLE* pVal) override;
  HRESULT put_ChemicalMass(DOUBLE newVal) override;
  HRESULT get_MonoisotopicMass(DOUBLE* pVal) override;
  HRESULT put_MonoisotopicMass(DOUBLE newVal) override;
  HRESULT get_NominalMass(LONG* pVal) override;
  HRESULT put_NominalMass(LONG newVal) override;
  HRESULT get_DoubleBondEquivalent(DOUBLE* pVal) override;
  HRESULT put_DoubleBondEquivalent(DOUBLE newVal) override;
  HRESULT get_Chiral(VARIANT_BOOL* pVal) override;
  HRESULT put_Chiral(VARIANT_BOOL newVal) override;
  HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
  HRESULT put_Enabled(VARIANT_BOOL newVal) override;

 private:
  // Created together with the object, which is why the methods use it without a null test.
  std::unique_ptr<CConnectionTable> m_table = std::make_unique<CConnectionTable>();
};
