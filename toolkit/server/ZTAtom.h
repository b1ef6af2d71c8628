// ZTAtom: one atom of a connection table (borrowed), or an atom of its own after SetEqualTo.
#pragma once

#include <memory>

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/molecule/CAtom.h"
#include "toolkit/server/ZTObject.h"

class ZTAtom : public zt::ZTObject<ZTAtom, IZTAtom> {
 public:
  // A new atom object referring to `atom` (not owned), as tables, bonds and fragments hand them out.
  static HRESULT Refer(CAtom* atom, IZTAtom** out);
  CAtom* Atom() const { return m_atom; }

  HRESULT get_index(LONG* pVal) override;
  HRESULT put_index(LONG newVal) override;
  HRESULT get_Symbol(BSTR* pVal) override;
  HRESULT put_Symbol(BSTR newVal) override;
  HRESULT get_isotope(SHORT* pVal) override;
  HRESULT put_isotope(SHORT newVal) override;
  HRESULT get_HydrogenCount(SHORT* pVal) override;
  HRESULT put_HydrogenCount(SHORT newVal) override;
  HRESULT get_Valence(SHORT* pVal) override;
  HRESULT put_Valence(SHORT newVal) override;
  HRESULT get_chargeState(SHORT* pVal) override;
  HRESULT put_chargeState(SHORT newVal) override;
  HRESULT get_StereoParity(SHORT* pVal) override;
  HRESULT put_StereoParity(SHORT newVal) override;
  HRESULT get_Rank(LONG* pVal) override;
  HRESULT put_Rank(LONG newVal) override;
  HRESULT SetCoordinates(FLOAT x, FLOAT y, FLOAT z) override;
  HRESULT GetCoordinates(FLOAT* x, FLOAT* y, FLOAT* z) override;
  HRESULT BondCount(SHORT* pVal) override;
  HRESULT IsConnectedTo(IZTAtom* piAtom, VARIANT_BOOL* pVal) override;
  HRESULT AddBond(IZTBond* piBond) override;
  HRESULT RemoveBond(IZTBond* piBond) override;
  HRESULT SetEqualTo(IZTAtom* piAtom) override;
  HRESULT get_x(FLOAT* pVal) override;
  HRESULT put_x(FLOAT newVal) override;
  HRESULT get_y(FLOAT* pVal) override;
  HRESULT put_y(FLOAT newVal) override;
  HRESULT get_z(FLOAT* pVal) override;
  HRESULT put_z(FLOAT newVal) override;
  HRESULT get_AtomicNumber(LONG* pVal) override;
  HRESULT put_AtomicNumber(LONG newVal) override;
  HRESULT Bond(SHORT index, IZTBond** ppBond) override;

 private:
  CAtom* m_atom = nullptr;  // the atom worked on: borrowed, or m_own
  std::unique_ptr<CAtom> m_own;
};
