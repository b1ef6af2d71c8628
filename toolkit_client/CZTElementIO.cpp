/*
 * Wraps the toolkit's element and superatom table, m_p. Rows go in through SetElement and
 * SetSuperatom and come out through lookups that let the toolkit fill a CZTElementData supplied by
 * the caller. The lookups share one template, Lookup, which tests both objects and manages the
 * record's reference, while each caller supplies just the toolkit call as a lambda.
 */
#include "toolkit_client/CZTElementIO.h"

#include "toolkit_client/CZTElementData.h"
#include "toolkit_client/ZTClientSupport.h"

using ztclient::InText;

CZTElementIO::CZTElementIO() : m_p(ztclient::Create<IZTElementIO>(CLSID_ZTElementIO)) {}

CZTElementIO::~CZTElementIO() {
  if (m_p) m_p->Release();
}

CZTElementIO::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

void CZTElementIO::Clear() {
  if (m_p) m_p->Clear();
}

void CZTElementIO::ClearElements() {
  if (m_p) m_p->ClearElements();
}

void CZTElementIO::ClearSuperatoms() {
  if (m_p) m_p->ClearSuperatoms();
}

bool CZTElementIO::SetElement(const char* symbol, const char* name, LONG atomicNumber, LONG valence, LONG isotopeCount,
                              const double* masses, const float* abundances) {
  // The arrays run in parallel: masses[i] belongs with abundances[i], and both need isotopeCount
  // entries.
  if (!m_p || isotopeCount <= 0 || !masses || !abundances) return false;
  SAFEARRAY* m = CSafeArrayBuilder::Build(VT_R8, masses, isotopeCount);
  SAFEARRAY* a = CSafeArrayBuilder::Build(VT_R4, abundances, isotopeCount);
  bool ok = false;
  if (m && a) {
    VARIANT vm, va;
    VariantInit(&vm);
    VariantInit(&va);
    // The variants only borrow the arrays. They are not passed to VariantClear, because that would
    // free arrays which SafeArrayDestroy frees below.
    vm.vt = VT_ARRAY | VT_R8;
    vm.parray = m;
    va.vt = VT_ARRAY | VT_R4;
    va.parray = a;
    InText s(symbol), n(name);
    // Only a stored row is a success: the toolkit reports a refused row as a failure.
    ok = m_p->SetElement(s, n, atomicNumber, valence, vm, va) == S_OK;
  }
  // Tested one by one: if only one array could be built, it still has to be freed.
  if (m) SafeArrayDestroy(m);
  if (a) SafeArrayDestroy(a);
  return ok;
}

LONG CZTElementIO::GetElementCount() const {
  LONG n = 0;
  return m_p && SUCCEEDED(m_p->get_ElementCount(&n)) ? n : 0;
}

template <class Call>
bool CZTElementIO::Lookup(CZTElementData& data, Call call) const {
  if (!m_p) return false;
  // The conversion adds a reference, which the Release below gives back once the call is done.
  IDispatch* d = data;
  if (!d) return false;
  bool ok = SUCCEEDED(call(d));
  d->Release();
  return ok;
}

bool CZTElementIO::GetElement(LONG atomicNumber, CZTElementData& data) const {
  return Lookup(data, [&](IDispatch* d) { return m_p->GetElement(atomicNumber, d); });
}

bool CZTElementIO::GetElement(const char* symbol, CZTElementData& data) const {
  return Lookup(data, [&](IDispatch* d) {
    // Built inside the lambda, so the text is converted only after Lookup's tests and lives
    // through the toolkit call.
    InText s(symbol);
    return m_p->GetElementBySymbol(s, d);
  });
}

LONG CZTElementIO::GetIsotopeCount(LONG atomicNumber) const {
  LONG n = 0;
  return m_p && SUCCEEDED(m_p->get_IsotopeCount(atomicNumber, &n)) ? n : 0;
}

bool CZTElementIO::GetIsotope(LONG atomicNumber, LONG index, CZTElementData& data) const {
  return Lookup(data, [&](IDispatch* d) { return m_p->GetIsotope(atomicNumber, index, d); });
}

LONG CZTElementIO::GetSuperatomCount() const {
  LONG n = 0;
  return m_p && SUCCEEDED(m_p->get_SuperatomCount(&n)) ? n : 0;
}

bool CZTElementIO::GetSuperatom(const char* nameOrAlias, CZTElementData& data) const {
  return Lookup(data, [&](IDispatch* d) {
    InText s(nameOrAlias);
    return m_p->GetSuperatom(s, d);
  });
}

bool CZTElementIO::GetSuperatom(LONG index, CZTElementData& data) const {
  return Lookup(data, [&](IDispatch* d) { return m_p->GetSuperatomByIndex(index, d); });
}

bool CZTElementIO::SetSuperatom(const char* name, const char* alias, const char* formula, LONG valence) {
  if (!m_p) return false;
  InText n(name), a(alias), f(formula);
  // As in SetElement, S_OK alone counts; another success code such as S_FALSE gives false.
  return m_p->SetSuperatom(n, a, f, valence) == S_OK;
}
