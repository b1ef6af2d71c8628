/*
 * Resolves the interface argument to its engine table, passing any failure on unchanged, and
 * reports a failed ring search as E_INVALIDARG.
 */
#include "toolkit/server/ZTRingFinder.h"

#include "toolkit/molecule/CRingFinder.h"
#include "toolkit/server/ZTMoleculeArgs.h"

HRESULT ZTRingFinder::FindRings(IZTConnectionTable* piTable) {
  CConnectionTable* table = nullptr;
  const HRESULT hr = zt::TableArgument(piTable, &table);
  if (FAILED(hr)) return hr;
  return CRingFinder::FindRings(table) ? S_OK : E_INVALIDARG;
}
