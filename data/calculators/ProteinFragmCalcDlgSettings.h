// The protein calculator's settings record and its five label flags; stored by the document as settings lines.
#pragma once

#include <string>

#include "data/calculators/CalculatorEnums.h"
#include "peakutil/VXPersistUtils.h"

class CEnzymeInfoList;

struct CPFragmLblOptsSettings {
  int appendLabelToPeakMass = 0;
  int errorLabel = 0;
  int fromToLabel = 0;
  int sequenceLabel = 1;
  int theoMassLabel = 0;
  bool operator==(const CPFragmLblOptsSettings&) const = default;
};

class CProteinFragmCalcDlgSettings {
 public:
  CProteinFragmCalcDlgSettings() { SetDefaults(); }

  void SetDefaults();
  void SetProteinFragmDlgData(const std::string& sequence, EMass mass, int enzyme, ECystines cystines, ENTerm nTerm,
                              ECTerm cTerm, EMHType mhType, ETolerType tolerType, int missedCleavages,
                              EProteinFragmInterpretMode mode);
  void SetOptsDlgData(int calcMultiCharge, int isMaxChargeSet, int maxCharge, double tolerance, int appendToOldList,
                      int appendLabelToPeakMass, int errorLabel, int fromToLabel, int sequenceLabel, int theoMassLabel);
  void SetLblOptsData(int appendLabelToPeakMass, int errorLabel, int fromToLabel, int sequenceLabel, int theoMassLabel);
  void SetLblOptsData(const CPFragmLblOptsSettings& options) { m_labels = options; }
  void SetTolerance(double tolerance) { m_tolerance = tolerance; }
  // The enzyme's name, kept beside its position so that a changed list still finds it.
  void SetEnzymeName(const std::string& name) { m_enzymeName = name; }

  EMass GetMassIdx() const { return m_mass; }
  ECystines GetCystinesIdx() const { return m_cystines; }
  int GetEnzymesIdx() const { return m_enzyme; }
  ENTerm GetNtermIdx() const { return m_nTerm; }
  ECTerm GetCtermIdx() const { return m_cTerm; }
  EMHType GetMHType() const { return m_mhType; }
  ETolerType GetTolerType() const { return m_tolerType; }
  int GetCleaveOptsIdx() const { return m_missedCleavages; }
  EProteinFragmInterpretMode GetIterpModeIdx() const { return m_mode; }
  double GetTolerance() const { return m_tolerance; }
  std::string GetToleranceStr() const;
  std::string GetSequence() const { return m_sequence; }
  int IsAppendLblToPkMassSet() const { return m_labels.appendLabelToPeakMass; }
  int IsErrorLblSet() const { return m_labels.errorLabel; }
  int IsFromToIdcsLblSet() const { return m_labels.fromToLabel; }
  int IsSeqLblSet() const { return m_labels.sequenceLabel; }
  int IsTheoMassLblSet() const { return m_labels.theoMassLabel; }
  const CPFragmLblOptsSettings& GetLblOptsSettings() const { return m_labels; }
  int IsMultiChargeCalculated() const { return m_calcMultiCharge; }
  int IsMaxMultiChargeSet() const { return m_maxChargeSet; }
  int GetMaxMultiCharge() const { return m_maxCharge; }
  int GetAppendToOldLblListFlag() const { return m_appendToOldList; }
  const std::string& GetEnzymeName() const { return m_enzymeName; }
  // The enzyme's position in `list`: the named one when the list holds that name, else the stored position.
  int ResolveEnzymeIdx(const CEnzymeInfoList& list) const;

  static EMass GetDefaultMassIdx() { return eMassMonoisotopic; }
  static ECystines GetDefaultCystinesIdx() { return eCys; }
  static int GetDefaultEnzymesIdx() { return 0; }
  static ENTerm GetDefaultNtermIdx() { return eNTermH; }
  static ECTerm GetDefaultCtermIdx() { return eCTermFreeAcid; }
  static EMHType GetDefaultMHType() { return eMHPlus; }
  static int GetDefaultCleaveOptsIdx() { return 0; }
  static EProteinFragmInterpretMode GetDefaultIterpModeIdx() { return eEnzymeSpecific; }
  static ETolerType GetDefaultTolerType() { return eTolerPpm; }
  static double GetDefaultTolerance() { return 1.0; }
  static std::string GetDefaultToleranceStr() { return "1.0"; }
  static std::string GetDefaultSequence() { return std::string(); }
  static int GetDefaultAppendLblToPkMassSet() { return 0; }
  static int GetDefaultErrorLblSet() { return 0; }
  static int GetDefaultFromToIdcsLblSet() { return 0; }
  static int GetDefaultTheoMassLblSet() { return 0; }
  static int GetDefaultSeqLblSet() { return 1; }
  static int GetDefaultCalcMultCharge() { return 0; }
  static int GetDefaultIsMaxMultChargeSet() { return 0; }
  static int GetDefaultMaxMultCharge() { return 6; }
  static int GetDefaultAppendToOldLblListFlag() { return 0; }

  // Appends the record's settings lines in the stored key order, the enzyme's name last.
  void SaveSettings(VXStringList& list, const char* section = kSection) const;
  // Rebuilds the record from a settings text: a missing key gives its default, an enumeration value outside
  // its range the field's default.
  void RestoreSettings(const char* text, const char* section = kSection);
  // The same from the entries of a settings text, keyed "<section>\<key>" (VXPersistUtils::IndexEntries).
  void RestoreSettings(const VXStringMap& entries, const char* section = kSection);

  bool operator==(const CProteinFragmCalcDlgSettings&) const = default;

  static constexpr const char* kSection = "SpecView\\ProteinFragmDlgSettings";

 private:
  EMass m_mass;
  ECystines m_cystines;
  int m_enzyme;
  ENTerm m_nTerm;
  ECTerm m_cTerm;
  EMHType m_mhType;
  ETolerType m_tolerType;
  int m_missedCleavages;
  EProteinFragmInterpretMode m_mode;
  double m_tolerance;
  std::string m_sequence;
  CPFragmLblOptsSettings m_labels;
  int m_calcMultiCharge;
  int m_maxChargeSet;
  int m_maxCharge;
  int m_appendToOldList;
  std::string m_enzymeName;
};
