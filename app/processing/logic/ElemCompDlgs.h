// The Elemental Composition Calculator and its modal sub-dialogs: calculation parameters, element and super-atom
// limits, one target row, and the Add Target Formula dialog the Elemental Target dialog uses.
#pragma once

#include "app/processing/logic/ElemToolsCommon.h"
#include "app/processing/logic/ProcessingDialogPresenter.h"
#include "app/processing/settings/CElemCompSettings.h"

#include <cstdint>
#include <string>

class ISuperatomSets;

// Ids both list dialogs share: the add and delete picture buttons.
inline constexpr int IDC_LIST_ADD = 24152;
inline constexpr int IDC_LIST_DELETE = 24153;

// Calculation Parameters: the DBE range and the electron state.
class CElemCompParamsDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 214;
  static constexpr const char* kCaption = "Elemental Composition Calculation Parameters";
  static constexpr const char* kMinAboveMax = "Min DBE cannot be greater than max DBE";
  enum { IDC_DBE_MIN = 1183, IDC_DBE_MAX = 1184, IDC_BOTH = 1185, IDC_ODD = 1186, IDC_EVEN = 1187 };

  CElemCompParamsDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void OnOK() override;

  float m_dbeMax = 0.0f;
  float m_dbeMin = 0.0f;
  int m_elecState = -1;  // 0 both, 1 odd only, 2 even only
};

// Super Atom Limit: the count range of one super atom.
class CSuperAtomLimitDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 236;
  enum { IDC_NAME = 1233, IDC_MIN = 1234, IDC_MAX = 1236 };

  CSuperAtomLimitDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void OnOK() override;

  std::string m_name;
  int m_max = 0;
  int m_min = 0;
};

// Element Target Mass: one target row, its m/z text and its charge.
class CElemTargetMassDlg : public elemtools::ChargeCheckedDialog {
 public:
  static constexpr UINT IDD = 248;
  enum { IDC_MZ = 1303, IDC_CHARGE = 1304 };

  CElemTargetMassDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_mz;
};

// Add Target Formula: a formula (checked by the caller) and its charge.
class CAddTargetFormulaDlg : public elemtools::ChargeCheckedDialog {
 public:
  static constexpr UINT IDD = 230;
  static constexpr const char* kCaption = "Add Target Formula";
  enum { IDC_CHARGE = 1171, IDC_FORMULA = 1220 };

  CAddTargetFormulaDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_formula;
};

// Element Limit: the count limits of the elements (kind 0) or of one super-atom kind (1 amino acids, 2 DNA,
// 3 RNA, 4 carbohydrates), edited on a borrowed list that OK rewrites.
class CElementLimitDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 216;
  static constexpr const char* kCaption = "Element Limit";
  enum { IDC_LIST = 1196 };
  static constexpr int kListWidth = 330;  // the list's client width in the template

  CElementLimitDlg();
  BOOL OnInitDialog() override;
  void OnOK() override;

  // One row per item: name, minimum and maximum ("%d").
  void FillList();
  // The window title and the first column heading of a kind; null for a kind outside 0..4.
  static const char* KindTitle(int kind);
  static const char* KindHeading(int kind);

  ElemLimitList* m_list = nullptr;
  int m_kind = 0;
  ISuperatomSets* m_sets = nullptr;
  elemtools::ModalRunner m_runner;

 private:
  void OnDoubleClick(int row);
  void OnAdd();
  void OnDelete();
};

// The Elemental Composition Calculator: works on the document's settings in place.
class CElemCompCalcDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 212;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x3F;
  static constexpr int kCancelCalc = 115;
  static constexpr int kFinished = 116;  // the view's own code, posted by the main frame
  static constexpr const char* kCaption = "Elemental Composition Calculator";
  enum {
    IDC_DALTON = 1147,
    IDC_PPM = 1148,
    IDC_HIDDEN_1175 = 1175,
    IDC_TOL_DALTON = 1176,
    IDC_TOL_PPM = 1178,
    IDC_HIDDEN_1179 = 1179,
    IDC_MONO = 1181,
    IDC_AVERAGE = 1182,
    IDC_MAX_RESULTS = 1188,
    IDC_RESULT_TYPE = 1193,
    IDC_MORE = 1194,
    IDC_LIMITS = 1195,
    IDC_CANCEL_CALC = 1240,
    IDC_RESOLUTION = 1276,
    IDC_TARGETS = 1302,
    IDC_SPIN = 1053,
  };
  static constexpr const char* kResultTypes[5] = {"Elemental", "Amino Acid", "DNA", "RNA", "Carbohydrate"};
  static constexpr int kTargetListWidth = 300;  // the target list's client width in the template

  CElemCompCalcDlg(CElemCompSettings& settings, ISuperatomSets* sets);
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // Calculate: the values into the settings, then code 1.
  void OnOK() override;

  void EnableInputs(BOOL enable);
  bool inputsEnabled() const { return inputsEnabled_; }
  // A peak picked in the graph (charge negative for negative-polarity data).
  void AddTargetMass(double mz, int64_t charge);
  void UpdateLimitsButton();

  int m_maxResults = 0;
  double m_tolDalton = 0.0;
  double m_tolPPM = 0.0;
  int m_tolUnit = -1;
  int m_massType = -1;
  int m_resultType = 0;
  double m_resolution = 0.0;
  int m_resolutionEditable = 0;
  CElemCompParamsDlg m_paramsDlg;
  CElementLimitDlg m_limitDlg;
  elemtools::ModalRunner m_runner;

 private:
  void OnAddRow();
  void OnDeleteRow();
  void OnRowDoubleClick(int row);
  void OnMaxResultsChanged();
  void OnLimits();

  CElemCompSettings& settings_;
  ISuperatomSets* sets_;
  bool inputsEnabled_ = false;
};
