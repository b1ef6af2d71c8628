/*
 * Wraps a toolkit formula object, so that callers work with plain numbers and std::string instead
 * of COM types. The values live in the COM object, not in this class: getters ask it each time and
 * setters write straight through. Numeric getters share GetValue, which settles what a missing
 * object or failed call returns. The IDispatch conversion lets CZTFormulaParser pass the same
 * object to the parser as the place for its result.
 */
#include "toolkit_client/CZTFormulaData.h"

#include "toolkit_client/ZTClientSupport.h"

namespace {

// Callers name T themselves, so the literal 0 passed for a LONG does not clash with the getter's
// type. The fallback looks the same as a stored zero, so a caller cannot tell a mass of 0.0 from a
// failed read.
template <class T, class Getter>
T GetValue(IZTFormulaData* p, Getter get, T fallback) {
  if (!p) return fallback;
  T value{};
  return SUCCEEDED((p->*get)(&value)) ? value : fallback;
}

}  // namespace

CZTFormulaData::CZTFormulaData() : m_p(ztclient::Create<IZTFormulaData>(CLSID_ZTFormulaData)) {}

CZTFormulaData::~CZTFormulaData() {
  if (m_p) m_p->Release();
}

CZTFormulaData& CZTFormulaData::operator=(const CZTFormulaData& other) {
  // Copies the contents between two COM objects; m_p itself stays, so no reference changes hands.
  // Without an object on both sides the target keeps its old values.
  if (this != &other && m_p && other.m_p) m_p->SetEqualTo(other.m_p);
  return *this;
}

CZTFormulaData::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

std::string CZTFormulaData::GetStandardFormula() {
  BSTR b = nullptr;
  if (!m_p || FAILED(m_p->get_StandardFormula(&b))) return std::string();
  return ztclient::TakeText(b);
}

void CZTFormulaData::SetStandardFormula(const char* text) {
  if (!m_p) return;
  ztclient::InText b(text, true);
  m_p->put_StandardFormula(b);
}

double CZTFormulaData::GetMonoisotopicMass() const {
  return GetValue<DOUBLE>(m_p, &IZTFormulaData::get_MonoisotopicMass, 0.0);
}
void CZTFormulaData::SetMonoisotopicMass(double v) {
  if (m_p) m_p->put_MonoisotopicMass(v);
}
double CZTFormulaData::GetChemicalMass() const { return GetValue<DOUBLE>(m_p, &IZTFormulaData::get_ChemicalMass, 0.0); }
void CZTFormulaData::SetChemicalMass(double v) {
  if (m_p) m_p->put_ChemicalMass(v);
}
LONG CZTFormulaData::GetNominalMass() const { return GetValue<LONG>(m_p, &IZTFormulaData::get_NominalMass, 0); }
void CZTFormulaData::SetNominalMass(LONG v) {
  if (m_p) m_p->put_NominalMass(v);
}
float CZTFormulaData::GetDoubleBondEquivalent() const {
  return GetValue<FLOAT>(m_p, &IZTFormulaData::get_DoubleBondEquivalent, 0.0f);
}
void CZTFormulaData::SetDoubleBondEquivalent(float v) {
  if (m_p) m_p->put_DoubleBondEquivalent(v);
}
LONG CZTFormulaData::GetSymbolCount() const { return GetValue<LONG>(m_p, &IZTFormulaData::get_SymbolCount, 0); }
void CZTFormulaData::SetSymbolCount(LONG v) {
  if (m_p) m_p->put_SymbolCount(v);
}

bool CZTFormulaData::GetSymbolData(LONG index, LONG* count, LONG* atomicNumber, std::string& symbol) const {
  // Cleared first, so `symbol` is empty after any failure. `index` is passed on as given, with no
  // range check here; the HRESULT decides.
  symbol.clear();
  if (!m_p || !count || !atomicNumber) return false;
  BSTR b = nullptr;
  if (FAILED(m_p->GetSymbolData(index, count, atomicNumber, &b))) return false;
  symbol = ztclient::TakeText(b);
  return true;
}

bool CZTFormulaData::SetSymbolData(LONG index, LONG count, LONG atomicNumber, const char* symbol) {
  // A null symbol is refused, but an empty one is passed on to the toolkit.
  if (!m_p || !symbol) return false;
  ztclient::InText s(symbol);
  return SUCCEEDED(m_p->SetSymbolData(index, count, atomicNumber, s));
}
