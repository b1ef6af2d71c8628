// The ion-fragmentation calculator's settings record: the sequence, the four choices of the main dialog, the ion
// series switches and the labelling and multiple-charge options; stored by the document as settings lines.
#pragma once

#include <string>

#include "data/calculators/CalculatorEnums.h"
#include "peakutil/VXPersistUtils.h"

// A plain value type. Switches and flags are ints kept exactly as given: zero means off, and
// GetIonCalcOptsFlag takes any other value as on. The options and the main-dialog values have
// separate setters, so one group can change without touching the other.
class CIonFragmCalcDlgSettings {
 public:
  // SetDefaults is what initialises the fields, so no record exists with undefined switches.
  CIonFragmCalcDlgSettings() { SetDefaults(); }

  void SetDefaults();
  void SetIonFragmDlgData(const std::string& sequence, EMass mass, ECystines cystines, ENTerm nTerm, ECTerm cTerm);
  // Stores the Options values; both ladders are switched off.
  void SetOptsDlgData(int calcMultiCharge, int maxChargeSet, int maxCharge, double tolerance, int appendToOldList,
                      int a, int b, int c, int x, int y, int Y, int z, int immonium, int m, int internal, int lossH2O,
                      int lossH3PO4, int lossNH3, int lossSOCH4, int bPlusH2O, int d, int v, int w);
  // One bit per ion switch, numbered by the array in the definition; tolerance, append and charge
  // options are not part of it.
  long GetIonCalcOptsFlag() const;

  EMass GetMassIdx() const { return m_mass; }
  ECystines GetCystinesIdx() const { return m_cystines; }
  ENTerm GetNtermIdx() const { return m_nTerm; }
  ECTerm GetCtermIdx() const { return m_cTerm; }
  int GetNtermA() const { return m_a; }
  int GetNtermB() const { return m_b; }
  int GetNtermC() const { return m_c; }
  int GetCtermX() const { return m_x; }
  int GetCtermY() const { return m_y; }
  // Distinct from GetCtermY: it has its own key, "CtermYcap", and its own bit, 5 instead of 4.
  int GetCtermYcap() const { return m_Y; }
  int GetCtermZ() const { return m_z; }
  int GetAAcompI() const { return m_immonium; }
  int GetAAcompM() const { return m_m; }
  int GetInternalFragm() const { return m_internal; }
  // Both ladders read 0 after SetDefaults, SetOptsDlgData or RestoreSettings, because each of
  // these clears them.
  int GetLadderC() const { return m_ladderC; }
  int GetLadderN() const { return m_ladderN; }
  int GetNeutH2O() const { return m_lossH2O; }
  int GetNeutH3PO4() const { return m_lossH3PO4; }
  int GetNeutNH3() const { return m_lossNH3; }
  int GetNeutSOCH4() const { return m_lossSOCH4; }
  int GetPeelBH2O() const { return m_bPlusH2O; }
  int GetSatseqD() const { return m_d; }
  int GetSatseqV() const { return m_v; }
  int GetSatseqW() const { return m_w; }
  double GetTolerance() const { return m_tolerance; }
  std::string GetToleranceStr() const;
  int GetAppendToOldLblListFlag() const { return m_appendToOldList; }
  std::string GetSequence() const { return m_sequence; }
  int IsMultiChargeCalculated() const { return m_calcMultiCharge; }
  int IsMaxMultiChargeSet() const { return m_maxChargeSet; }
  // Kept whether or not IsMaxMultiChargeSet is on, so callers need to look at both values.
  int GetMaxMultiCharge() const { return m_maxCharge; }

  // The defaults are static so that SetDefaults and RestoreSettings draw on one source, and they
  // can be read without a record.
  static EMass GetDefaultMassIdx() { return eMassMonoisotopic; }
  static ECystines GetDefaultCystinesIdx() { return eCys; }
  static ENTerm GetDefaultNtermIdx() { return eNTermH; }
  static ECTerm GetDefaultCtermIdx() { return eCTermFreeAcid; }
  static int GetDefaultNtermA() { return 1; }
  static int GetDefaultNtermB() { return 1; }
  static int GetDefaultNtermC() { return 0; }
  static int GetDefaultCtermX() { return 1; }
  static int GetDefaultCtermY() { return 1; }
  static int GetDefaultCtermYcap() { return 0; }
  static int GetDefaultCtermZ() { return 0; }
  static int GetDefaultAAcompI() { return 0; }
  static int GetDefaultAAcompM() { return 0; }
  static int GetDefaultInternalFragm() { return 0; }
  static int GetDefaultLadderC() { return 0; }
  static int GetDefaultLadderN() { return 0; }
  static int GetDefaultNeutH2O() { return 0; }
  static int GetDefaultNeutH3PO4() { return 0; }
  static int GetDefaultNeutNH3() { return 0; }
  static int GetDefaultNeutSOCH4() { return 0; }
  static int GetDefaultPeelBH2O() { return 0; }
  static int GetDefaultSatseqD() { return 0; }
  static int GetDefaultSatseqV() { return 0; }
  static int GetDefaultSatseqW() { return 0; }
  static int GetDefaultAppendToOldLblListFlag() { return 0; }
  static int GetDefaultCalcMultCharge() { return 0; }
  static int GetDefaultIsMaxMultChargeSet() { return 0; }
  static double GetDefaultTolerance() { return 1.0; }
  // The fallback text when the tolerance key is missing. It must parse to the same number as
  // GetDefaultTolerance, or a restored default record would differ from a new one.
  static std::string GetDefaultToleranceStr() { return "1.0"; }
  static std::string GetDefaultSequence() { return std::string(); }
  static int GetDefaultMaxMultCharge() { return 6; }

  // Appends the record's settings lines, in the stored key order, under `section`.
  void SaveSettings(VXStringList& list, const char* section = kSection) const;
  // Rebuilds the record from a settings text: a missing key gives its default, an enumeration value outside
  // its range the field's default; the ladders come back off.
  void RestoreSettings(const char* text, const char* section = kSection);
  // The same from the entries of a settings text, keyed "<section>\<key>" (VXPersistUtils::IndexEntries).
  void RestoreSettings(const VXStringMap& entries, const char* section = kSection);

  // Compares every field exactly, including the raw ints: switches of 1 and 2 are unequal although
  // both count as on. A tolerance with more than six decimals can also make a saved and restored
  // record differ from its source.
  bool operator==(const CIonFragmCalcDlgSettings&) const = default;

  // The doubled backslash is one character in the string. Changing this value makes settings
  // stored under the old section unreachable, and their fields would come back as defaults.
  static constexpr const char* kSection = "SpecView\\IonFragmDlgSettings";

 private:
  EMass m_mass;
  ECystines m_cystines;
  ENTerm m_nTerm;
  ECTerm m_cTerm;
  // m_y and m_Y differ only in case and are separate switches.
  int m_a, m_b, m_c, m_x, m_y, m_Y, m_z;
  int m_immonium, m_m, m_internal;
  int m_ladderC, m_ladderN;
  int m_lossH2O, m_lossH3PO4, m_lossNH3, m_lossSOCH4, m_bPlusH2O;
  int m_d, m_v, m_w;
  // Stored as text with six decimals by GetToleranceStr.
  double m_tolerance;
  int m_appendToOldList;
  std::string m_sequence;
  // The first two are flags and the third is a number, 6 by default.
  int m_calcMultiCharge, m_maxChargeSet, m_maxCharge;
};
