// "Options" of the ion fragmentation calculator: the ion series, multiple charges and peak labelling, read from
// and stored into the calculator's settings record.
#pragma once

#include "platform/ui/core/Dialog.h"

class CIonFragmCalcDlgSettings;

class CFragmentationOptionsDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25016,
    IDC_M = 25214,
    IDC_I = 25215,
    IDC_A = 25211,
    IDC_B = 25212,
    IDC_C = 25213,
    IDC_X = 25217,
    IDC_Y = 25218,
    IDC_YCAP = 25219,
    IDC_Z = 25220,
    IDC_D = 25224,
    IDC_V = 25225,
    IDC_W = 25226,
    IDC_H2O = 25227,
    IDC_NH3 = 25228,
    IDC_H3PO4 = 25229,
    IDC_SOCH4 = 25230,
    IDC_B_H2O = 25231,
    IDC_INTERNAL = 25216,
    IDC_MULTI_CHARGE = 25222,
    IDC_MAX_CHARGE_SET = 25390,
    IDC_MAX_CHARGE = 25391,
    IDC_TOLERANCE = 25320,
    IDC_APPEND = 25399,
  };

  explicit CFragmentationOptionsDlg(CIonFragmCalcDlgSettings& settings);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void InitCtrls();
  void UpdateCtrlState();
  void OnMultiChargeClicked();

  int m_a = 0, m_b = 0, m_c = 0, m_x = 0, m_y = 0, m_Y = 0, m_z = 0, m_immonium = 0, m_m = 0, m_internal = 0;
  int m_ladderC = 0, m_ladderN = 0;
  int m_lossH2O = 0, m_lossH3PO4 = 0, m_lossNH3 = 0, m_lossSOCH4 = 0, m_bPlusH2O = 0, m_d = 0, m_v = 0, m_w = 0;
  double m_tolerance = 1.0;
  int m_append = 0, m_maxChargeSet = 0, m_calcMultiCharge = 0, m_maxCharge = 6;
  // Set by the first OK and never cleared: the checks run only while it is set.
  int m_validate = 0;

 private:
  CIonFragmCalcDlgSettings& m_settings;
};
