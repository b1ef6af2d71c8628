/*
 * Runs CCompositionSearch on the objects behind two COM arguments and wraps each formula found in
 * a result object inside a new collection. Compute replaces the results and counters of the
 * previous run, and the getters serve whatever the last run left. A progress callback must be set
 * before Compute, which hands the search a plain function pointer with this object as its context.
 */
#include "toolkit/server/ZTElementalComposition.h"

#include <vector>

#include "toolkit/core/CCompositionSearch.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementalParameters.h"
#include "toolkit/server/ZTElementalResult.h"
#include "toolkit/server/ZTElementalResults.h"

ZTElementalComposition::~ZTElementalComposition() {
  if (m_callback) m_callback->Release();
}

// Static so that it fits the search's function pointer; self is the this pointer that Compute
// passed along. Compute passes this function only when m_progress is set, so there is no null
// check here. goOn starts as VARIANT_TRUE, so a callback that does not write it lets the search
// continue. Only the exact value -1 counts as true: a callback that writes 1 makes this return
// false.
bool ZTElementalComposition::Progress(void* self, int32_t tries, int32_t totalResults) {
  auto* me = static_cast<ZTElementalComposition*>(self);
  VARIANT_BOOL goOn = VARIANT_TRUE;
  me->m_progress->Call(tries, totalResults, &goOn);
  return goOn == VARIANT_TRUE;
}

HRESULT ZTElementalComposition::Compute(IDispatch* piEleIO, IDispatch* piParams) {
  if (!piEleIO || !piParams) return E_POINTER;
  // Cleared before the arguments are resolved, so a run that fails later shows no results and zero
  // counts instead of those of an earlier run.
  m_results = nullptr;
  m_saved = m_total = m_tries = 0;
  korvane::com::ComPtr<IZTElementIO> heldIO;
  korvane::com::ComPtr<IZTElementalParameters> heldParams;
  ZTElementIO* io = nullptr;
  ZTElementalParameters* params = nullptr;
  HRESULT hr = zt::OwnObject(piEleIO, heldIO, io);
  if (FAILED(hr)) return hr;
  hr = zt::OwnObject(piParams, heldParams, params);
  if (FAILED(hr)) return hr;
  if (!io || !params) return S_OK;  // objects of another implementation: nothing computed

  std::vector<CCompositionResult> found;
  CCompositionSearch search;
  bool ok = search.Compute(io->Table(), params->Parameters(), found, m_progress ? &Progress : nullptr, this);
  // A search that could not run is a failure, not an empty success.
  if (!ok) return E_FAIL;

  IZTElementalResults* results = nullptr;
  if (FAILED(ZTElementalResults::CreateInstance(&results))) return E_OUTOFMEMORY;
  // Attach takes over the reference from CreateInstance without adding one. The raw pointer in
  // collection stays usable because m_results holds the object.
  m_results.Attach(results);
  auto* collection = static_cast<ZTElementalResults*>(results);
  for (const auto& r : found) {
    IZTElementalResult* item = nullptr;
    if (FAILED(ZTElementalResult::CreateInstance(&item))) {
      // Drops the half-filled collection; the counters are still zero here, so they agree with it.
      m_results = nullptr;
      return E_OUTOFMEMORY;
    }
    static_cast<ZTElementalResult*>(item)->SetResult(r);
    collection->Append(item);
    // Gives up the reference from CreateInstance, leaving the item to the collection.
    item->Release();
  }
  m_saved = search.SavedCount();
  m_total = search.TotalResults();
  m_tries = search.Tries();
  return S_OK;
}

HRESULT ZTElementalComposition::get_ResultCount(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_saved;
  return S_OK;
}

HRESULT ZTElementalComposition::get_TotalResults(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_total;
  return S_OK;
}

HRESULT ZTElementalComposition::get_TotalTries(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_tries;
  return S_OK;
}

HRESULT ZTElementalComposition::get_Results(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  VariantInit(pVal);
  // Before a successful run the caller gets VT_EMPTY with S_FALSE. A search that ran but found
  // nothing still has a collection, with a count of 0, and returns S_OK.
  if (!m_results) return S_FALSE;
  pVal->vt = VT_DISPATCH;
  pVal->pdispVal = m_results.Get();
  pVal->pdispVal->AddRef();
  return S_OK;
}

HRESULT ZTElementalComposition::put_ProgressCallback(IDispatch* newVal) {
  // The caller hands one reference over with the pointer; it is released when replaced or at the end.
  if (m_callback) m_callback->Release();
  // Stored without AddRef because the reference came with the pointer. m_progress is separate and
  // gets its own reference from QueryInterface.
  m_callback = newVal;
  m_progress = nullptr;
  // Called early-bound through its own interface; an object without it gets no progress calls.
  if (newVal) newVal->QueryInterface(m_progress.GetAddressOf());
  return S_OK;
}
