/*
 * Wraps one toolkit element record, m_p, as a set of typed properties. Reads go through GetValue
 * or GetText, which return a fallback when there is no object or the call fails. Writes are
 * silent: the setters return nothing and drop the HRESULT, so a caller who needs certainty has to
 * read the value back. The client can also be passed as an IDispatch, which is how the lookups of
 * CZTElementIO hand the record to the toolkit to be filled.
 */
#include "toolkit_client/CZTElementData.h"

#include "toolkit_client/ZTClientSupport.h"

using ztclient::InText;

namespace {

// T is spelled out by the callers because it must match the toolkit getter's out parameter:
// deduced from a fallback of 0 it would be int, and an int* does not fit a LONG*. Getter is
// deduced.
template <class T, class Getter>
T GetValue(IZTElementData* p, Getter get, T fallback) {
  if (!p) return fallback;
  // Zeroed first, so a getter that succeeds without writing anything yields 0 and not garbage.
  T value{};
  return SUCCEEDED((p->*get)(&value)) ? value : fallback;
}

// Empty text stands for an empty property as well as for a failure.
std::string GetText(IZTElementData* p, HRESULT (IZTElementData::*get)(BSTR*)) {
  if (!p) return std::string();
  BSTR b = nullptr;
  if (FAILED((p->*get)(&b))) return std::string();
  return ztclient::TakeText(b);
}

// Unlike the atom and table setters, this one does not turn null text away: it goes to InText,
// with true as the second argument, and the put call is still made.
void PutText(IZTElementData* p, HRESULT (IZTElementData::*put)(BSTR), const char* text) {
  if (!p) return;
  InText b(text, true);
  (p->*put)(b);
}

}  // namespace

CZTElementData::CZTElementData() : m_p(ztclient::Create<IZTElementData>(CLSID_ZTElementData)) {}

CZTElementData::~CZTElementData() {
  if (m_p) m_p->Release();
}

// Copies values between two toolkit objects. Each client keeps its own object and reference, so
// later changes to one record do not show in the other.
CZTElementData& CZTElementData::operator=(const CZTElementData& other) {
  if (this != &other && m_p && other.m_p) m_p->SetEqualTo(other.m_p);
  return *this;
}

CZTElementData::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

std::string CZTElementData::GetName() const { return GetText(m_p, &IZTElementData::get_Name); }
void CZTElementData::SetName(const char* t) { PutText(m_p, &IZTElementData::put_Name, t); }
std::string CZTElementData::GetAlias() const { return GetText(m_p, &IZTElementData::get_Alias); }
void CZTElementData::SetAlias(const char* t) { PutText(m_p, &IZTElementData::put_Alias, t); }
std::string CZTElementData::GetSymbol() const { return GetText(m_p, &IZTElementData::get_Symbol); }
void CZTElementData::SetSymbol(const char* t) { PutText(m_p, &IZTElementData::put_Symbol, t); }
std::string CZTElementData::GetIsotopeSymbol() const { return GetText(m_p, &IZTElementData::get_IsotopeSymbol); }
void CZTElementData::SetIsotopeSymbol(const char* t) { PutText(m_p, &IZTElementData::put_IsotopeSymbol, t); }
std::string CZTElementData::GetFormula() const { return GetText(m_p, &IZTElementData::get_Formula); }
void CZTElementData::SetFormula(const char* t) { PutText(m_p, &IZTElementData::put_Formula, t); }

// A return of 0 may be a stored zero or the fallback; the same holds for the other numeric
// getters.
LONG CZTElementData::GetAtomicNumber() const { return GetValue<LONG>(m_p, &IZTElementData::get_AtomicNumber, 0); }
void CZTElementData::SetAtomicNumber(LONG v) {
  if (m_p) m_p->put_AtomicNumber(static_cast<LONG>(v));
}
LONG CZTElementData::GetValence() const { return GetValue<LONG>(m_p, &IZTElementData::get_Valence, 0); }
void CZTElementData::SetValence(LONG v) {
  if (m_p) m_p->put_Valence(static_cast<LONG>(v));
}
LONG CZTElementData::GetIsotopeCount() const { return GetValue<LONG>(m_p, &IZTElementData::get_IsotopeCount, 0); }
void CZTElementData::SetIsotopeCount(LONG v) {
  if (m_p) m_p->put_IsotopeCount(static_cast<LONG>(v));
}
LONG CZTElementData::GetNominalMass() const { return GetValue<LONG>(m_p, &IZTElementData::get_NominalMass, 0); }
void CZTElementData::SetNominalMass(LONG v) {
  if (m_p) m_p->put_NominalMass(static_cast<LONG>(v));
}
double CZTElementData::GetMonoisotopicMass() const {
  return GetValue<DOUBLE>(m_p, &IZTElementData::get_MonoisotopicMass, 0.0);
}
void CZTElementData::SetMonoisotopicMass(double v) {
  if (m_p) m_p->put_MonoisotopicMass(v);
}
double CZTElementData::GetChemicalMass() const { return GetValue<DOUBLE>(m_p, &IZTElementData::get_ChemicalMass, 0.0); }
void CZTElementData::SetChemicalMass(double v) {
  if (m_p) m_p->put_ChemicalMass(v);
}
double CZTElementData::GetAbundance() const { return GetValue<DOUBLE>(m_p, &IZTElementData::get_Abundance, 0.0); }
void CZTElementData::SetAbundance(double v) {
  if (m_p) m_p->put_Abundance(v);
}
// FLOAT here, where the masses and the abundance are DOUBLE; the connection table's property of
// the same name is a DOUBLE as well.
float CZTElementData::GetDoubleBondEquivalent() const {
  return GetValue<FLOAT>(m_p, &IZTElementData::get_DoubleBondEquivalent, 0.0f);
}
void CZTElementData::SetDoubleBondEquivalent(float v) {
  if (m_p) m_p->put_DoubleBondEquivalent(v);
}
// The toolkit answers these two flags with 1 for true, not VARIANT_TRUE: any non-zero value is true here.
bool CZTElementData::GetIsIsotope() const {
  // With VARIANT_TRUE being -1, a test against it would read an answer of 1 as false. Compared
  // with VARIANT_FALSE, which is 0, both 1 and -1 come out true.
  return GetValue<VARIANT_BOOL>(m_p, &IZTElementData::get_IsIsotope, VARIANT_FALSE) != VARIANT_FALSE;
}
void CZTElementData::SetIsIsotope(bool v) {
  if (m_p) m_p->put_IsIsotope(ztclient::ToVariantBool(v));
}
bool CZTElementData::GetIsSuperatom() const {
  return GetValue<VARIANT_BOOL>(m_p, &IZTElementData::get_IsSuperatom, VARIANT_FALSE) != VARIANT_FALSE;
}
void CZTElementData::SetIsSuperatom(bool v) {
  if (m_p) m_p->put_IsSuperatom(ztclient::ToVariantBool(v));
}
