// ZTElementIO: the element and superatom table, created with the object.
#pragma once

#include <memory>

#include "toolkit/ZTControls.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/server/ZTObject.h"

// Puts a COM interface in front of one CElementIO, which holds the element and superatom rows. The
// table is made together with the object, so other server classes can call Table() at once and
// work on it while they hold this object. ZTIsoCluster goes further and shares ownership of the
// table, because its calculator uses it across calls.
class ZTElementIO : public zt::ZTObject<ZTElementIO, IZTElementIO> {
 public:
  CElementIO& Table() { return *m_table; }

  HRESULT Clear() override;
  HRESULT ClearElements() override;
  HRESULT ClearSuperatoms() override;
  HRESULT SetElement(BSTR Symbol, BSTR Name, LONG AtomicNumber, LONG Valence, VARIANT vm, VARIANT va) override;
  HRESULT get_ElementCount(LONG* pVal) override;
  HRESULT GetElement(LONG AtomicNumber, IDispatch* piData) override;
  HRESULT GetElementBySymbol(BSTR Symbol, IDispatch* piData) override;
  HRESULT get_IsotopeCount(LONG AtomicNumber, LONG* pVal) override;
  HRESULT GetIsotope(LONG AtomicNumber, LONG isotope, IDispatch* piData) override;
  HRESULT get_SuperatomCount(LONG* pVal) override;
  HRESULT GetSuperatom(BSTR Name, IDispatch* piData) override;
  HRESULT GetSuperatomByIndex(LONG index, IDispatch* piData) override;
  HRESULT SetSuperatom(BSTR Name, BSTR Alias, BSTR Formula, LONG Valence) override;

 private:
  template <class Lookup>
  HRESULT Fill(IDispatch* piData, Lookup lookup);

  // Shared with every ZTIsoCluster that was handed this table, so the table outlives them.
  std::shared_ptr<CElementIO> m_table = std::make_shared<CElementIO>();
  // put_ElementData of that class copies m_table itself; the plain reference from Table() could
  // not keep the table alive.
  friend class ZTIsoCluster;
};
