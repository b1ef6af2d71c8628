/*
 * Fills the settings record with defaults, takes new values in two groups, packs the ion switches
 * into one bit mask, and converts the whole record to and from keyed settings lines. Saving and
 * restoring expand the same key table, so a switch is written and read under one name. Restoring
 * first gathers values in locals and a scratch record, then passes them through the same two
 * setters that take dialog data, so the rules of those setters also hold for restored records.
 */
#include "data/calculators/IonFragmCalcDlgSettings.h"

#include "data/calculators/CalculatorServices.h"
#include "platform/core/Crt.h"

// The members have no initialisers of their own, so the constructor depends on this to give each a
// value; a new field needs a line here. RestoreSettings falls back on the same GetDefault
// functions, so a record restored from an empty text equals a new one.
void CIonFragmCalcDlgSettings::SetDefaults() {
  m_mass = GetDefaultMassIdx();
  m_cystines = GetDefaultCystinesIdx();
  m_nTerm = GetDefaultNtermIdx();
  m_cTerm = GetDefaultCtermIdx();
  m_a = GetDefaultNtermA();
  m_b = GetDefaultNtermB();
  m_c = GetDefaultNtermC();
  m_x = GetDefaultCtermX();
  m_y = GetDefaultCtermY();
  m_Y = GetDefaultCtermYcap();
  m_z = GetDefaultCtermZ();
  m_immonium = GetDefaultAAcompI();
  m_m = GetDefaultAAcompM();
  m_internal = GetDefaultInternalFragm();
  m_ladderC = GetDefaultLadderC();
  m_ladderN = GetDefaultLadderN();
  m_lossH2O = GetDefaultNeutH2O();
  m_lossH3PO4 = GetDefaultNeutH3PO4();
  m_lossNH3 = GetDefaultNeutNH3();
  m_lossSOCH4 = GetDefaultNeutSOCH4();
  m_bPlusH2O = GetDefaultPeelBH2O();
  m_d = GetDefaultSatseqD();
  m_v = GetDefaultSatseqV();
  m_w = GetDefaultSatseqW();
  m_tolerance = GetDefaultTolerance();
  m_appendToOldList = GetDefaultAppendToOldLblListFlag();
  m_sequence = GetDefaultSequence();
  m_calcMultiCharge = GetDefaultCalcMultCharge();
  m_maxChargeSet = GetDefaultIsMaxMultChargeSet();
  m_maxCharge = GetDefaultMaxMultCharge();
}

// Replaces the sequence and the four main choices and leaves the switches and options alone.
// Nothing is range-checked here; RestoreSettings checks the enumerations before it calls.
void CIonFragmCalcDlgSettings::SetIonFragmDlgData(const std::string& sequence, EMass mass, ECystines cystines,
                                                  ENTerm nTerm, ECTerm cTerm) {
  m_sequence = sequence;
  m_mass = mass;
  m_cystines = cystines;
  m_nTerm = nTerm;
  m_cTerm = cTerm;
}

// The long run of int parameters means that only argument order ties a value to its field: a
// swapped pair still compiles. Note that y and Y are two separate switches.
void CIonFragmCalcDlgSettings::SetOptsDlgData(int calcMultiCharge, int maxChargeSet, int maxCharge, double tolerance,
                                              int appendToOldList, int a, int b, int c, int x, int y, int Y, int z,
                                              int immonium, int m, int internal, int lossH2O, int lossH3PO4,
                                              int lossNH3, int lossSOCH4, int bPlusH2O, int d, int v, int w) {
  m_calcMultiCharge = calcMultiCharge;
  m_maxChargeSet = maxChargeSet;
  m_maxCharge = maxCharge;
  m_tolerance = tolerance;
  m_appendToOldList = appendToOldList;
  m_a = a;
  m_b = b;
  m_c = c;
  m_x = x;
  m_y = y;
  m_Y = Y;
  m_z = z;
  m_immonium = immonium;
  m_m = m;
  m_internal = internal;
  m_lossH2O = lossH2O;
  m_lossH3PO4 = lossH3PO4;
  m_lossNH3 = lossNH3;
  m_lossSOCH4 = lossSOCH4;
  m_bPlusH2O = bPlusH2O;
  m_d = d;
  m_v = v;
  m_w = w;
  // The ladders have no parameter, so they are cleared instead of keeping an earlier state.
  // Because RestoreSettings ends in this setter, ladder values found in a settings text do not
  // survive either.
  m_ladderC = 0;
  m_ladderN = 0;
}

long CIonFragmCalcDlgSettings::GetIonCalcOptsFlag() const {
  // The position in this array is the bit number, so reordering or inserting entries changes the
  // meaning of the mask. With the defaults a, b, x and y are on, which sets bits 0, 1, 3 and 4 and
  // gives 1 + 2 + 8 + 16 = 27.
  const int switches[] = {m_a,         m_b,        m_c,       m_x,       m_y,       m_Y,         m_z,
                          m_immonium,  m_m,        m_ladderC, m_ladderN, m_lossH2O, m_lossH3PO4, m_lossNH3,
                          m_lossSOCH4, m_bPlusH2O, m_d,       m_v,       m_w,       m_internal};
  long flag = 0;
  // Any nonzero switch sets its bit, not just 1.
  for (size_t i = 0; i < sizeof switches / sizeof switches[0]; ++i)
    if (switches[i]) flag |= 1L << i;
  return flag;
}

// Six decimals are kept, so 0.5 becomes "0.500000"; finer digits are lost when a record is saved
// and restored.
std::string CIonFragmCalcDlgSettings::GetToleranceStr() const { return StringPrintf("%f", m_tolerance); }

namespace {

// The stored switches in key order, with their fields.
#define ION_SWITCH_KEYS(X)                                                                                          \
  X("NtermA", m_a)                                                                                                  \
  X("NtermB", m_b)                                                                                                  \
  X("NtermC", m_c)                                                                                                  \
  X("CtermX", m_x)                                                                                                  \
  X("CtermY", m_y) X("CtermYcap", m_Y) X("CtermZ", m_z) X("AAcompI", m_immonium) X("AAcompM", m_m)                  \
      X("IntrlFragm", m_internal) X("LadderC", m_ladderC) X("LadderN", m_ladderN) X("NeutH2O", m_lossH2O)           \
          X("NeutH3PO4", m_lossH3PO4) X("NeutNH3", m_lossNH3) X("NeutSOCH4", m_lossSOCH4) X("PeelBH2O", m_bPlusH2O) \
              X("SatseqD", m_d) X("SatseqV", m_v) X("SatseqW", m_w)

// Both ends are inclusive: with last = 1, the values 0 and 1 are kept, while -1 and 2 give the
// fallback. The test runs on the int, before the cast, so an undefined enumeration value is not
// produced.
template <typename E>
E InRange(int value, int last, E fallback) {
  return value >= 0 && value <= last ? static_cast<E>(value) : fallback;
}

}  // namespace

void CIonFragmCalcDlgSettings::SaveSettings(VXStringList& list, const char* section) const {
  // Each value goes out through the list argument; no line is removed from the list first.
  auto put = [&](const char* key, int value) {
    VXPersistUtils::WriteParamSetting(nullptr, section, key, value, &list, 0);
  };
  VXPersistUtils::WriteParamSetting(nullptr, section, "PSDCalcDlgSequence", SettingsLineText(m_sequence).c_str(), &list,
                                    0);
  put("Mass", m_mass);
  put("Cysteines", m_cystines);
  put("NtermIdx", m_nTerm);
  put("CtermIdx", m_cTerm);
// Turns each table entry into one put call, so a switch added to ION_SWITCH_KEYS is saved and
// looked up without further edits here, though it must still be passed on at the end of
// RestoreSettings.
#define PUT_SWITCH(key, field) put(key, field);
  ION_SWITCH_KEYS(PUT_SWITCH)
#undef PUT_SWITCH
  VXPersistUtils::WriteParamSetting(nullptr, section, "PeakLblTolerance", GetToleranceStr().c_str(), &list, 0);
  put("AppToOldPkList", m_appendToOldList);
  put("CalcMultiCharge", m_calcMultiCharge);
  put("IsMaxChargeSet", m_maxChargeSet);
  put("MaxChargeVal", m_maxCharge);
}

// Builds the index for this one call; a caller with several records to restore from one text can
// index it once and use the other overload.
void CIonFragmCalcDlgSettings::RestoreSettings(const char* text, const char* section) {
  RestoreSettings(VXPersistUtils::IndexEntries(text), section);
}

void CIonFragmCalcDlgSettings::RestoreSettings(const VXStringMap& entries, const char* section) {
  auto get = [&](const char* key, int fallback) {
    return static_cast<int>(
        VXPersistUtils::GetParamSetting(nullptr, section, key, fallback, entries, PERSIST_FROM_TEXT));
  };
  // Only the switches of this scratch record are used. Each default serves as the fallback for its
  // own key and is then overwritten by the value found.
  CIonFragmCalcDlgSettings read;  // the defaults
  const std::string sequence = VXPersistUtils::GetParamSetting(
      nullptr, section, "PSDCalcDlgSequence", GetDefaultSequence().c_str(), entries, PERSIST_FROM_TEXT);
  // The last enumerator of each accepted range is named here, so a new enumerator after it would
  // be rejected on restore until this bound is raised.
  const EMass mass = InRange(get("Mass", GetDefaultMassIdx()), eMassMonoisotopic, GetDefaultMassIdx());
  const ECystines cystines = InRange(get("Cysteines", GetDefaultCystinesIdx()), eCpe, GetDefaultCystinesIdx());
  const ENTerm nTerm = InRange(get("NtermIdx", GetDefaultNtermIdx()), eNTermPTC, GetDefaultNtermIdx());
  const ECTerm cTerm = InRange(get("CtermIdx", GetDefaultCtermIdx()), eCTermAmide, GetDefaultCtermIdx());
#define GET_SWITCH(key, field) read.field = get(key, read.field);
  ION_SWITCH_KEYS(GET_SWITCH)
#undef GET_SWITCH
  const double tolerance =
      CrtAtof(VXPersistUtils::GetParamSetting(nullptr, section, "PeakLblTolerance", GetDefaultToleranceStr().c_str(),
                                              entries, PERSIST_FROM_TEXT)
                  .c_str());
  const int append = get("AppToOldPkList", GetDefaultAppendToOldLblListFlag());
  const int multi = get("CalcMultiCharge", GetDefaultCalcMultCharge());
  const int maxSet = get("IsMaxChargeSet", GetDefaultIsMaxMultChargeSet());
  const int maxCharge = get("MaxChargeVal", GetDefaultMaxMultCharge());

  SetDefaults();
  // The values go in by position and must follow the parameter order of SetOptsDlgData, which
  // differs from the key order of the table.
  SetOptsDlgData(multi, maxSet, maxCharge, tolerance, append, read.m_a, read.m_b, read.m_c, read.m_x, read.m_y,
                 read.m_Y, read.m_z, read.m_immonium, read.m_m, read.m_internal, read.m_lossH2O, read.m_lossH3PO4,
                 read.m_lossNH3, read.m_lossSOCH4, read.m_bPlusH2O, read.m_d, read.m_v, read.m_w);
  SetIonFragmDlgData(sequence, mass, cystines, nTerm, cTerm);
}
