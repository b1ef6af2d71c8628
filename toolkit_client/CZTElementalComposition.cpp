/*
 * Runs a formula search in a toolkit COM object and copies its hits into plain records. A caller
 * fills CParameters, a thin owner of the toolkit's parameter object, and passes it to Compute with
 * an element table. Compute makes a search object for the call, attaches an optional progress
 * adapter and runs the search, then reads the counts and has ReadResults walk the result
 * collection. Only values are copied out, so the CResult records do not depend on the COM objects
 * released at the end.
 */
#include "toolkit_client/CZTElementalComposition.h"

#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTProgressCallbackAdapter.h"

using Params = CZTElementalComposition::CParameters;

// Create can leave m_p null, which is why each setter tests it first.
Params::CParameters() : m_p(ztclient::Create<IZTElementalParameters>(CLSID_ZTElementalParameters)) {}

Params::~CParameters() {
  if (m_p) m_p->Release();
}

// The reference added here belongs to the caller, who must release it as Compute does after the
// search.
Params::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

void Params::SetMass(double mass) {
  if (m_p) m_p->put_Mass(mass);
}

void Params::SetTolerance(bool toleranceInDa, double tolerance) {
  if (!m_p) return;
  // The flag decides how the number below is read, so the two are set together.
  m_p->put_ToleranceInDa(ztclient::ToVariantBool(toleranceInDa));
  m_p->put_tolerance(tolerance);
}

void Params::SetDBERange(float minimum, float maximum) {
  if (!m_p) return;
  m_p->put_DBEMinimum(minimum);
  m_p->put_DBEMaximum(maximum);
}

void Params::SetMaxResults(LONG maximum) {
  if (m_p) m_p->put_MaximumResults(maximum);
}

void Params::SetMassMode(ZTMassMode mode) {
  if (m_p) m_p->put_MassMode(static_cast<MassModeT>(mode));
}

void Params::SetElectronMode(ZTElectronMode mode) {
  if (m_p) m_p->put_ElectronMode(static_cast<ElectronModeT>(mode));
}

void Params::SetAccountForElectrons(bool account) {
  if (m_p) m_p->put_AccountForElectrons(ztclient::ToVariantBool(account));
}

void Params::SetChargeState(LONG charge) {
  if (m_p) m_p->put_chargeState(charge);
}

void Params::ClearElements() {
  if (m_p) m_p->ClearElements();
}

void Params::SetElement(const char* symbol, LONG minimum, LONG maximum) {
  if (!m_p) return;
  ztclient::InText s(symbol);
  m_p->SetElement(s, minimum, maximum);
}

void Params::ClearSuperatoms() {
  if (m_p) m_p->ClearSuperatoms();
}

void Params::SetSuperatom(const char* name, LONG minimum, LONG maximum) {
  if (!m_p) return;
  ztclient::InText s(name);
  m_p->SetSuperatom(s, minimum, maximum);
}

namespace {

// The object a VARIANT holds, asked for interface I; the VARIANT is cleared.
template <class I>
I* TakeObject(VARIANT& v) {
  I* p = nullptr;
  // IDispatch derives from IUnknown, so punkVal serves both types. QueryInterface must come before
  // VariantClear, which drops the VARIANT's reference and could destroy the object; the pointer
  // returned has its own reference, for the caller to release.
  if ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && v.punkVal)
    v.punkVal->QueryInterface(I::iid, reinterpret_cast<void**>(&p));
  VariantClear(&v);
  return p;
}

// An item that cannot be fetched or lacks the interface is skipped, so `out` can end up shorter
// than `count`: with a count of 3 and a failing item 2 it holds items 1 and 3. Items are numbered
// from 1.
void ReadResults(IZTElementalComposition* search, LONG count, std::vector<CZTElementalComposition::CResult>& out,
                 CZTElementalComposition::CResult (*read)(IZTElementalResult*)) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(search->get_Results(&v))) return;
  IZTElementalResults* results = TakeObject<IZTElementalResults>(v);
  if (!results) return;
  for (LONG i = 1; i <= count; ++i) {
    VARIANT item;
    VariantInit(&item);
    if (FAILED(results->get_Item(i, &item))) continue;
    if (IZTElementalResult* r = TakeObject<IZTElementalResult>(item)) {
      out.push_back(read(r));
      r->Release();
    }
  }
  results->Release();
}

}  // namespace

bool CZTElementalComposition::Compute(const CZTElementIO& table, const CParameters& parameters,
                                      std::vector<CResult>& results, LONG& resultCount, LONG& totalResults, LONG& tries,
                                      ProgressFunction progress, void* user) {
  // Reset before the first exit, so a caller sees zeros and an empty list when no search object
  // can be made.
  resultCount = totalResults = tries = 0;
  results.clear();
  IZTElementalComposition* search = ztclient::Create<IZTElementalComposition>(CLSID_ZTElementalComposition);
  if (!search) return false;
  IDispatch* t = table;
  IDispatch* p = parameters;
  IZTProgressCallback* adapter = nullptr;
  bool ok = false;
  if (t && p) {
    // Progress is optional: with no function, or when the adapter cannot be made, the search still
    // runs, but without reports and without a way to stop it.
    if (progress && SUCCEEDED(ZTProgressCallbackAdapter::CreateInstance(&adapter, progress, user))) {
      // The toolkit takes over one reference with the pointer; the client keeps its own.
      adapter->AddRef();
      search->put_ProgressCallback(adapter);
    }
    ok = SUCCEEDED(search->Compute(t, p));
    if (ok) {
      search->get_ResultCount(&resultCount);
      search->get_TotalResults(&totalResults);
      search->get_TotalTries(&tries);
      if (resultCount >= 1) {
        // The lambda captures nothing, so it converts to the plain function pointer ReadResults
        // takes. Written inside Compute, it may fill the private fields of CResult.
        ReadResults(search, resultCount, results, [](IZTElementalResult* r) {
          CResult out;
          r->get_CalculatedMass(&out.m_calculatedMass);
          r->get_DoubleBondEquivalent(&out.m_dbe);
          r->get_AbsoluteError(&out.m_absoluteError);
          r->get_mDaError(&out.m_mDaError);
          r->get_ppmError(&out.m_ppmError);
          BSTR f = nullptr;
          if (SUCCEEDED(r->get_Formula(&f))) out.m_formula = ztclient::TakeText(f);
          return out;
        });
      }
    }
  }
  // Each pointer is tested on its own, because one conversion may have given null while the other
  // holds a reference.
  if (adapter) adapter->Release();
  if (t) t->Release();
  if (p) p->Release();
  search->Release();
  return ok;
}
