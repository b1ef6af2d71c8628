/*
 * Exposes one CCompositionParameters as property pairs and as count ranges looked up by name.
 * Setters go through Put, which stores a value only when the condition given by its caller holds,
 * so a refused value leaves the old one in place. Each setter looks at its own value alone, which
 * lets a client set the two DBE limits in either order.
 */
#include "toolkit/server/ZTElementalParameters.h"

namespace {

// T comes from the out pointer and F from the stored value, so one template serves fields whose
// type differs from the interface type.
template <class T, class F>
HRESULT Get(T* out, F value) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

// The caller works out valid from the value as it arrived, before the cast to the field's type, so
// an out-of-range number is refused before it is converted.
template <class T, class F>
HRESULT Put(T& field, F value, bool valid) {
  if (!valid) return E_INVALIDARG;
  field = static_cast<T>(value);
  return S_OK;
}

// A name that is not listed and a range of 0 to 0 give the same two numbers; the return value
// tells them apart, S_FALSE for the first and S_OK for the second. If either pointer is null,
// neither is written.
HRESULT Counts(bool found, int32_t lo, int32_t hi, LONG* pMin, LONG* pMax) {
  if (!pMin || !pMax) return E_POINTER;
  *pMin = found ? lo : 0;
  *pMax = found ? hi : 0;
  return found ? S_OK : S_FALSE;
}

}  // namespace

HRESULT ZTElementalParameters::get_Mass(DOUBLE* p) { return Get(p, m_p.mass); }
// Zero is refused, and so is NaN, because NaN > 0 is false.
HRESULT ZTElementalParameters::put_Mass(DOUBLE v) { return Put(m_p.mass, v, v > 0); }
HRESULT ZTElementalParameters::get_MaximumResults(LONG* p) { return Get(p, m_p.maximumResults); }
HRESULT ZTElementalParameters::put_MaximumResults(LONG v) { return Put(m_p.maximumResults, v, true); }
HRESULT ZTElementalParameters::get_DBEMinimum(FLOAT* p) { return Get(p, m_p.dbeMinimum); }
HRESULT ZTElementalParameters::put_DBEMinimum(FLOAT v) { return Put(m_p.dbeMinimum, v, true); }
HRESULT ZTElementalParameters::get_DBEMaximum(FLOAT* p) { return Get(p, m_p.dbeMaximum); }
HRESULT ZTElementalParameters::put_DBEMaximum(FLOAT v) { return Put(m_p.dbeMaximum, v, true); }
HRESULT ZTElementalParameters::get_MassMode(MassModeT* p) { return Get(p, m_p.massMode); }
// Modes 0, 1 and 2 are accepted; -1 or 3 returns E_INVALIDARG and keeps the current mode.
HRESULT ZTElementalParameters::put_MassMode(MassModeT v) { return Put(m_p.massMode, v, v >= 0 && v <= 2); }
HRESULT ZTElementalParameters::get_ElectronMode(ElectronModeT* p) { return Get(p, m_p.electronMode); }
HRESULT ZTElementalParameters::put_ElectronMode(ElectronModeT v) { return Put(m_p.electronMode, v, v >= 0 && v <= 2); }
// VARIANT_TRUE is -1, so the bool is converted before Get casts it. A direct cast of true would
// give 1, which does not compare equal to VARIANT_TRUE.
HRESULT ZTElementalParameters::get_ToleranceInDa(VARIANT_BOOL* p) {
  return Get(p, zt::ToVariantBool(m_p.toleranceInDa));
}
HRESULT ZTElementalParameters::put_ToleranceInDa(VARIANT_BOOL v) { return Put(m_p.toleranceInDa, zt::IsTrue(v), true); }
HRESULT ZTElementalParameters::get_tolerance(DOUBLE* p) { return Get(p, m_p.tolerance); }
// Unlike the mass, a tolerance of 0 is allowed; negative values and NaN are refused.
HRESULT ZTElementalParameters::put_tolerance(DOUBLE v) { return Put(m_p.tolerance, v, v >= 0); }
HRESULT ZTElementalParameters::get_AccountForElectrons(VARIANT_BOOL* p) {
  return Get(p, zt::ToVariantBool(m_p.accountForElectrons));
}
HRESULT ZTElementalParameters::put_AccountForElectrons(VARIANT_BOOL v) {
  return Put(m_p.accountForElectrons, zt::IsTrue(v), true);
}
HRESULT ZTElementalParameters::get_chargeState(LONG* p) { return Get(p, m_p.chargeState); }
HRESULT ZTElementalParameters::put_chargeState(LONG v) { return Put(m_p.chargeState, v, true); }

HRESULT ZTElementalParameters::ClearElements() {
  m_p.ClearElements();
  return S_OK;
}

HRESULT ZTElementalParameters::ClearSuperatoms() {
  m_p.ClearSuperatoms();
  return S_OK;
}

// The symbol is turned into an ANSI string in the same way as in GetElement, so both use the same
// key. The counts are passed on as given.
HRESULT ZTElementalParameters::SetElement(BSTR Symbol, LONG minCount, LONG maxCount) {
  m_p.SetElement(zt::ToAnsi(Symbol), minCount, maxCount);
  return S_OK;
}

HRESULT ZTElementalParameters::SetSuperatom(BSTR Name, LONG minCount, LONG maxCount) {
  m_p.SetSuperatom(zt::ToAnsi(Name), minCount, maxCount);
  return S_OK;
}

HRESULT ZTElementalParameters::GetElement(BSTR Symbol, LONG* pMinCount, LONG* pMaxCount) {
  int32_t lo = 0, hi = 0;
  // The lookup writes to locals, which lets Counts check both out pointers before it writes to
  // either.
  bool found = m_p.GetElement(zt::ToAnsi(Symbol), lo, hi);
  return Counts(found, lo, hi, pMinCount, pMaxCount);
}

HRESULT ZTElementalParameters::GetSuperatom(BSTR Name, LONG* pMinCount, LONG* pMaxCount) {
  int32_t lo = 0, hi = 0;
  bool found = m_p.GetSuperatom(zt::ToAnsi(Name), lo, hi);
  return Counts(found, lo, hi, pMinCount, pMaxCount);
}
