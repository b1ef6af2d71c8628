/*
 * Runs CFragmenter on a connection table and republishes its pieces as a COM collection. The
 * collection is built in a local holder and moves to m_fragments only when complete, so
 * get_Fragments gives a full result or none.
 */
#include "toolkit/server/ZTFragmenter.h"

#include "toolkit/molecule/CFragmenter.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTFragment.h"
#include "toolkit/server/ZTFragments.h"
#include "toolkit/server/ZTMoleculeArgs.h"

using korvane::com::ComPtr;

HRESULT ZTFragmenter::Fragment(IZTElementIO* piEleIO, IZTConnectionTable* piTable) {
  if (!piEleIO || !piTable) return E_POINTER;
  // Dropped before the run, so a later failure does not leave the pieces of an earlier table on
  // show.
  m_fragments.Reset();
  ComPtr<IZTElementIO> heldIO;
  ZTElementIO* io = nullptr;
  HRESULT hr = zt::OwnObject(piEleIO, heldIO, io);
  if (FAILED(hr)) return hr;
  if (!io) return E_INVALIDARG;
  CConnectionTable* table = nullptr;
  hr = zt::TableArgument(piTable, &table);
  if (FAILED(hr)) return hr;

  CFragmenter engine(io->Table());
  if (!engine.Fragment(table)) return E_INVALIDARG;

  IZTFragments* collection = nullptr;
  if (FAILED(ZTFragments::CreateInstance(&collection))) return E_OUTOFMEMORY;
  ComPtr<IZTFragments> held;
  // Takes over the creation reference, so an early return from the loop frees the partly filled
  // collection.
  held.Attach(collection);
  for (const auto& piece : engine.Fragments()) {
    IZTFragment* fragment = nullptr;
    if (FAILED(ZTFragment::CreateInstance(&fragment))) return E_OUTOFMEMORY;
    // Set copies the piece because engine is local to this call.
    static_cast<ZTFragment*>(fragment)->Set(*piece);
    static_cast<ZTFragments*>(collection)->Append(fragment);
    fragment->Release();
  }
  m_fragments = held;
  return S_OK;
}

HRESULT ZTFragmenter::get_Fragments(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  VariantInit(pVal);
  if (!m_fragments) return S_FALSE;
  pVal->vt = VT_DISPATCH;
  pVal->pdispVal = m_fragments.Get();
  pVal->pdispVal->AddRef();
  return S_OK;
}
