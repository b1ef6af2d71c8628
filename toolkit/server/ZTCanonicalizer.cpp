/*
 * Passes the connection table behind the interface pointer to the ranker and reports a false
 * result as E_INVALIDARG.
 */
#include "toolkit/server/ZTCanonicalizer.h"

#include "toolkit/molecule/CCanonicalRanker.h"
#include "toolkit/server/ZTMoleculeArgs.h"

HRESULT ZTCanonicalizer::Canonicalize(IZTConnectionTable* piTable) {
  CConnectionTable* table = nullptr;
  const HRESULT hr = zt::TableArgument(piTable, &table);
  if (FAILED(hr)) return hr;
  return CCanonicalRanker::Canonicalize(table) ? S_OK : E_INVALIDARG;
}
