/*
 * Keeps the protein calculator's choices in one record and moves them to and from settings lines.
 * SaveSettings writes one key per value into a string list; RestoreSettings reads the same keys
 * back, replaces enumeration values out of range by defaults and hands the result to the record's
 * own setters. The enzyme is held twice, as a list position and as a name, and ResolveEnzymeIdx
 * decides between them once a list is at hand. A key added on the save side needs its counterpart
 * on the restore side, or the value is lost on reload.
 */
#include "data/calculators/ProteinFragmCalcDlgSettings.h"

#include "data/calculators/CalculatorServices.h"
#include "data/calculators/EnzymeInfo.h"
#include "platform/core/Crt.h"

// The scalar members have no initialisers of their own, so the constructor depends on this method
// to give them a value. A field added to the class needs a line here.
void CProteinFragmCalcDlgSettings::SetDefaults() {
  m_mass = GetDefaultMassIdx();
  m_cystines = GetDefaultCystinesIdx();
  m_enzyme = GetDefaultEnzymesIdx();
  m_nTerm = GetDefaultNtermIdx();
  m_cTerm = GetDefaultCtermIdx();
  m_mhType = GetDefaultMHType();
  m_tolerType = GetDefaultTolerType();
  m_missedCleavages = GetDefaultCleaveOptsIdx();
  m_mode = GetDefaultIterpModeIdx();
  m_tolerance = GetDefaultTolerance();
  m_sequence = GetDefaultSequence();
  // The braces fill the five flags by position, in the struct's order: append, error, from-to,
  // sequence, theoretical mass. They are all int, so a swapped pair would compile unnoticed.
  m_labels = CPFragmLblOptsSettings{GetDefaultAppendLblToPkMassSet(), GetDefaultErrorLblSet(),
                                    GetDefaultFromToIdcsLblSet(), GetDefaultSeqLblSet(), GetDefaultTheoMassLblSet()};
  m_calcMultiCharge = GetDefaultCalcMultCharge();
  m_maxChargeSet = GetDefaultIsMaxMultChargeSet();
  m_maxCharge = GetDefaultMaxMultCharge();
  m_appendToOldList = GetDefaultAppendToOldLblListFlag();
  // An old name left here would outrank the default position in ResolveEnzymeIdx.
  m_enzymeName.clear();
}

// The tolerance and the enzyme's name stay as they were. ResolveEnzymeIdx prefers a name it can
// find, so a caller that changes the position here has to call SetEnzymeName too, or the earlier
// enzyme is still the one resolved.
void CProteinFragmCalcDlgSettings::SetProteinFragmDlgData(const std::string& sequence, EMass mass, int enzyme,
                                                          ECystines cystines, ENTerm nTerm, ECTerm cTerm,
                                                          EMHType mhType, ETolerType tolerType, int missedCleavages,
                                                          EProteinFragmInterpretMode mode) {
  m_sequence = sequence;
  m_mass = mass;
  m_enzyme = enzyme;
  m_cystines = cystines;
  m_nTerm = nTerm;
  m_cTerm = cTerm;
  m_mhType = mhType;
  m_tolerType = tolerType;
  m_missedCleavages = missedCleavages;
  m_mode = mode;
}

// The tolerance value arrives here but its unit through SetProteinFragmDlgData, so changing both
// takes two calls.
void CProteinFragmCalcDlgSettings::SetOptsDlgData(int calcMultiCharge, int isMaxChargeSet, int maxCharge,
                                                  double tolerance, int appendToOldList, int appendLabelToPeakMass,
                                                  int errorLabel, int fromToLabel, int sequenceLabel,
                                                  int theoMassLabel) {
  m_calcMultiCharge = calcMultiCharge;
  m_maxChargeSet = isMaxChargeSet;
  m_maxCharge = maxCharge;
  m_tolerance = tolerance;
  m_appendToOldList = appendToOldList;
  SetLblOptsData(appendLabelToPeakMass, errorLabel, fromToLabel, sequenceLabel, theoMassLabel);
}

void CProteinFragmCalcDlgSettings::SetLblOptsData(int appendLabelToPeakMass, int errorLabel, int fromToLabel,
                                                  int sequenceLabel, int theoMassLabel) {
  m_labels = CPFragmLblOptsSettings{appendLabelToPeakMass, errorLabel, fromToLabel, sequenceLabel, theoMassLabel};
}

// Gives six decimals: 1.0 becomes "1.000000" and 0.0000004 becomes "0.000000". SaveSettings stores
// this text, so a restored tolerance has no finer precision.
std::string CProteinFragmCalcDlgSettings::GetToleranceStr() const { return StringPrintf("%f", m_tolerance); }

// With position 2 stored and the name found at 5, the result is 5. The fallback position is
// returned without a check against the list's size, so the caller has to make sure that it fits.
int CProteinFragmCalcDlgSettings::ResolveEnzymeIdx(const CEnzymeInfoList& list) const {
  const int named = m_enzymeName.empty() ? -1 : list.FindEnzyme(m_enzymeName);
  return named >= 0 ? named : m_enzyme;
}

namespace {
// The last value is inclusive, and the test relies on an enumeration that runs from 0 without
// gaps. With last 1, a stored 1 is kept, while 2 and -1 give the fallback.
template <typename E>
E InRange(int value, int last, E fallback) {
  return value >= 0 && value <= last ? static_cast<E>(value) : fallback;
}
}  // namespace

void CProteinFragmCalcDlgSettings::SaveSettings(VXStringList& list, const char* section) const {
  auto put = [&](const char* key, int value) {
    VXPersistUtils::WriteParamSetting(nullptr, section, key, value, &list, 0);
  };
  // Free text passes through SettingsLineText before it becomes a settings line; the enzyme's name
  // at the end is treated the same way.
  VXPersistUtils::WriteParamSetting(nullptr, section, "PFCalcDlgSequence", SettingsLineText(m_sequence).c_str(), &list,
                                    0);
  put("PFMass", m_mass);
  put("PFCysteinesIdx", m_cystines);
  put("PFNtermIdx", m_nTerm);
  put("PFCtermIdx", m_cTerm);
  put("PFMHTypeIdx", m_mhType);
  put("PFTolerUnitsIdx", m_tolerType);
  put("PFEnzymesIdx", m_enzyme);
  put("PFNumMissedClvgsIdx", m_missedCleavages);
  put("PFInterpretModeIdx", m_mode);
  VXPersistUtils::WriteParamSetting(nullptr, section, "PFPeakLblTolerance", GetToleranceStr().c_str(), &list, 0);
  put("PFAppToOldPkList", m_appendToOldList);
  put("PFCalcMultiCharge", m_calcMultiCharge);
  put("PFIsMaxChargeSet", m_maxChargeSet);
  put("PFMaxChargeVal", m_maxCharge);
  put("PFAppLblToPkMass", m_labels.appendLabelToPeakMass);
  put("PFErrorLblSet", m_labels.errorLabel);
  put("PFFromToIdcsLblSet", m_labels.fromToLabel);
  put("PFSeqLblSet", m_labels.sequenceLabel);
  put("PFTheoMassLblSet", m_labels.theoMassLabel);
  VXPersistUtils::WriteParamSetting(nullptr, section, "PFEnzymeName", SettingsLineText(m_enzymeName).c_str(), &list, 0);
}

// Indexes the text once, so the lookups work on the map instead of searching the text again for
// each key.
void CProteinFragmCalcDlgSettings::RestoreSettings(const char* text, const char* section) {
  RestoreSettings(VXPersistUtils::IndexEntries(text), section);
}

// Reads the values into locals first and changes the record only after the last lookup. The
// defaults passed to the lookups are those of SetDefaults, so an empty map gives a default record.
void CProteinFragmCalcDlgSettings::RestoreSettings(const VXStringMap& entries, const char* section) {
  auto get = [&](const char* key, int fallback) {
    return static_cast<int>(
        VXPersistUtils::GetParamSetting(nullptr, section, key, fallback, entries, PERSIST_FROM_TEXT));
  };
  auto getText = [&](const char* key, const std::string& fallback) {
    return VXPersistUtils::GetParamSetting(nullptr, section, key, fallback.c_str(), entries, PERSIST_FROM_TEXT);
  };
  const std::string sequence = getText("PFCalcDlgSequence", GetDefaultSequence());
  // The highest valid value of each enumeration is named in these calls. An enumerator appended to
  // one of them has to be named here instead, or its stored value falls back to the default.
  const EMass mass = InRange(get("PFMass", GetDefaultMassIdx()), eMassMonoisotopic, GetDefaultMassIdx());
  const ECystines cystines = InRange(get("PFCysteinesIdx", GetDefaultCystinesIdx()), eCpe, GetDefaultCystinesIdx());
  const ENTerm nTerm = InRange(get("PFNtermIdx", GetDefaultNtermIdx()), eNTermPTC, GetDefaultNtermIdx());
  const ECTerm cTerm = InRange(get("PFCtermIdx", GetDefaultCtermIdx()), eCTermAmide, GetDefaultCtermIdx());
  const EMHType mhType = InRange(get("PFMHTypeIdx", GetDefaultMHType()), eMHMinus, GetDefaultMHType());
  const ETolerType tolerType = InRange(get("PFTolerUnitsIdx", GetDefaultTolerType()), eTolerPpm, GetDefaultTolerType());
  // The enzyme's position and the missed cleavages are taken as stored, without a range test; the
  // length of the enzyme list is not known here.
  const int enzyme = get("PFEnzymesIdx", GetDefaultEnzymesIdx());
  const int missed = get("PFNumMissedClvgsIdx", GetDefaultCleaveOptsIdx());
  const EProteinFragmInterpretMode mode =
      InRange(get("PFInterpretModeIdx", GetDefaultIterpModeIdx()), eFullInterpretation, GetDefaultIterpModeIdx());
  // The tolerance is stored as text, so its default also enters as text, "1.0", and both take the
  // same way through CrtAtof.
  const double tolerance = CrtAtof(getText("PFPeakLblTolerance", GetDefaultToleranceStr()).c_str());
  const int append = get("PFAppToOldPkList", GetDefaultAppendToOldLblListFlag());
  const int multi = get("PFCalcMultiCharge", GetDefaultCalcMultCharge());
  const int maxSet = get("PFIsMaxChargeSet", GetDefaultIsMaxMultChargeSet());
  const int maxCharge = get("PFMaxChargeVal", GetDefaultMaxMultCharge());
  const int appendLabel = get("PFAppLblToPkMass", GetDefaultAppendLblToPkMassSet());
  const int error = get("PFErrorLblSet", GetDefaultErrorLblSet());
  const int fromTo = get("PFFromToIdcsLblSet", GetDefaultFromToIdcsLblSet());
  const int seq = get("PFSeqLblSet", GetDefaultSeqLblSet());
  const int theo = get("PFTheoMassLblSet", GetDefaultTheoMassLblSet());
  const std::string enzymeName = getText("PFEnzymeName", std::string());

  SetDefaults();
  SetProteinFragmDlgData(sequence, mass, enzyme, cystines, nTerm, cTerm, mhType, tolerType, missed, mode);
  SetOptsDlgData(multi, maxSet, maxCharge, tolerance, append, appendLabel, error, fromTo, seq, theo);
  // Has to follow SetDefaults, which clears the name. A text without this key leaves the name
  // empty, and ResolveEnzymeIdx then uses the position.
  m_enzymeName = enzymeName;
}
