// The Isotope Calculator, and the modal Isotope and Periodic Table dialogs over the toolkit's element table. The
// latter two hold the rules only; their windows host the toolkit's isotope-list and periodic-table controls.
#pragma once

#include "app/processing/logic/ElemToolsCommon.h"
#include "app/processing/logic/ProcessingDialogPresenter.h"

#include <functional>
#include <string>

class CZTElementIO;

// The view's distribution call, as the calculator's values give it.
struct IsotopeRequest {
  int formulaType = 0;
  std::string formula;
  std::string group;  // empty when the group is off
  float resolution = 0.0f;
  int resolutionMode = 0;
  bool fwhm = true;
  int count = 1;  // negated for Subtract
  float threshold = 0.0f;
  bool operator==(const IsotopeRequest&) const = default;
};

class CIsotopeCalcDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 208;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x38;
  static constexpr const char* kCaption = "Isotope Calculator";
  enum {
    IDC_TYPE_ELEMENTAL = 1129,
    IDC_TYPE_AMINO = 1131,
    IDC_TYPE_DNA = 1133,
    IDC_TYPE_RNA = 1135,
    IDC_TYPE_CARBO = 1137,
    IDC_GROUP_ON = 1138,
    IDC_ELEMENTAL = 1144,
    IDC_GROUP = 1146,
    IDC_RES_DALTON = 1147,
    IDC_RES_PPM = 1148,
    IDC_RES_POWER = 1149,
    IDC_DALTON = 1151,
    IDC_AMINO = 1155,
    IDC_PPM = 1157,
    IDC_POWER = 1161,
    IDC_DNA = 1165,
    IDC_RNA = 1167,
    IDC_PLUS_WATER = 1168,
    IDC_CARBO = 1170,
    IDC_COUNT = 1171,
    IDC_THRESHOLD = 1172,
    IDC_ADD = 1173,
    IDC_SUBTRACT = 1174,
    IDC_FWHM = 1191,
    IDC_VALLEY = 1192,
    IDC_COUNT_LABEL = 1205,
    IDC_SPIN = 1001,
  };
  // The combo of each formula type, in type order.
  static constexpr int kTypeCombos[5] = {IDC_ELEMENTAL, IDC_AMINO, IDC_DNA, IDC_RNA, IDC_CARBO};

  CIsotopeCalcDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // Calculate: builds the formula text, then code 1.
  void OnOK() override;
  IsotopeRequest Request() const;

  std::string m_formula = " ";
  int m_groupOn = 0;
  int m_formulaType = -1;
  int m_resolutionMode = -1;
  int m_plusWater = 0;
  int m_count = 1;
  float m_threshold = 0.0f;
  float m_resDalton = 0.0f;
  float m_resPPM = 0.0f;
  float m_resPower = 0.0f;
  int m_subtract = -1;
  int m_peakWidth = 0;  // 0 FWHM, 1 10% valley
  std::string m_group = " ";

 private:
  void ApplyGroupState();
  void OnTypeClicked();
  void OnCountChanged();
  void OnSpin(const korvane::ui::Notification& n);
};

// Where the Isotope and Periodic Table dialogs put their control and buttons in a client area: the buttons keep
// their size 10 pixels above the bottom, OK ending 10 pixels left of the centre and Cancel starting 10 right of it;
// the control fills the width and the height above (the button height and 20 pixels less, or 50 pixels less).
struct ToolRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ToolRect&) const = default;
};
struct ToolLayout {
  ToolRect ok, cancel, control;
  bool operator==(const ToolLayout&) const = default;
};
ToolLayout LayoutIsotopeDialog(int clientWidth, int clientHeight, int buttonWidth, int buttonHeight);
ToolLayout LayoutPeriodicTableDialog(int clientWidth, int clientHeight, int buttonWidth, int buttonHeight);

// Isotope: one element's count range, set on the toolkit's isotope list.
class CIsotopeDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 136;
  static constexpr const char* kCaption = "Isotope";
  enum { IDC_ISOTOPES = 1006 };

  CIsotopeDlg(CZTElementIO* table, long atomicNumber, long lower, long upper);
  // The control's range event; a refused range puts the control back to the stored one.
  void OnElementRangeChanged(long atomicNumber, long lower, long upper);

  CZTElementIO* m_table;
  long m_atomicNumber;
  long m_lower;
  long m_upper;
  // Set by the window: shows a range on the control.
  std::function<void(long lower, long upper)> m_showRange;
};

// Periodic Table: the element last confirmed in the Isotope dialog and its range (0, 0..0 before any).
class CPeriodicTableDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 135;
  static constexpr const char* kCaption = "Periodic Table";
  static constexpr int kControlId = 135;

  explicit CPeriodicTableDlg(CZTElementIO* table);
  // The control's click: the Isotope dialog for the element, kept after its OK.
  void OnClickElement(long atomicNumber);

  CZTElementIO* m_table;
  long m_atomicNumber = 0;
  long m_lower = 0;
  long m_upper = 0;
  elemtools::ModalRunner m_runner;
};
