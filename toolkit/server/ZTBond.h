// ZTBond: one bond record of an atom (borrowed), or a record of its own after SetEqualTo or removal.
#pragma once

#include <memory>

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/molecule/CBond.h"
#include "toolkit/server/ZTObject.h"

class ZTBond : public zt::ZTObject<ZTBond, IZTBond> {
 public:
  static HRESULT Refer(CBond* bond, IZTBond** out);
  CBond* Record() const { return m_bond; }
  // Keeps a record that its atom gave up, so this object stays valid.
  void TakeOver(std::unique_ptr<CBond> record) { m_own = std::move(record); }

  HRESULT get_FromAtom(IZTAtom** pVal) override;
  HRESULT put_FromAtom(IZTAtom* newVal) override;
  HRESULT get_ToAtom(IZTAtom** pVal) override;
  HRESULT put_ToAtom(IZTAtom* newVal) override;
  HRESULT get_Type(SHORT* pVal) override;
  HRESULT put_Type(SHORT newVal) override;
  HRESULT get_Order(FLOAT* pVal) override;
  HRESULT put_Order(FLOAT newVal) override;
  HRESULT get_Topology(SHORT* pVal) override;
  HRESULT put_Topology(SHORT newVal) override;
  HRESULT get_Cyclic(VARIANT_BOOL* pVal) override;
  HRESULT put_Cyclic(VARIANT_BOOL newVal) override;
  HRESULT get_IsBetween(IZTAtom* piAtom1, IZTAtom* piAtom2, VARIANT_BOOL* pVal) override;
  HRESULT SetEqualTo(IZTBond* piBond) override;

 private:
  HRESULT AtomOf(IZTAtom* arg, CAtom** atom);

  CBond* m_bond = nullptr;
  std::unique_ptr<CBond> m_own;
};
