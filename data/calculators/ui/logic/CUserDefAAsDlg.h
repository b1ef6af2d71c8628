// "User-defined Amino Acids": shows every row of the process-wide amino-acid table and adds, updates and deletes
// the rows the user defined; the built-in rows can be viewed only. Closing writes the table when it changed.
#pragma once

#include "data/calculators/CalculatorServices.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>

class CZTElementIO;

class CUserDefAAsDlg : public korvane::ui::DialogBase, public CUserDefAAsServices {
 public:
  enum {
    IDD = 25017,
    IDC_NAME = 25237,
    IDC_SYMBOL = 25243,
    IDC_AA_FORMULA = 25241,
    IDC_AA_MONO = 25244,
    IDC_AA_AVER = 25242,
    IDC_SC_FORMULA = 25252,
    IDC_SC_MONO = 25257,
    IDC_SC_AVER = 25254,
    IDC_SCA_FORMULA = 25251,
    IDC_SCA_MONO = 25256,
    IDC_SCA_AVER = 25253,
    IDC_SCB_FORMULA = 25247,
    IDC_SCB_MONO = 25250,
    IDC_SCB_AVER = 25248,
    IDC_IMMONIUM = 25249,
    IDC_LOSS_H2O = 25260,
    IDC_LOSS_NH3 = 25261,
    IDC_LOSS_PO4 = 25258,
    IDC_LOSS_SOCH4 = 25259,
    IDC_ADD = 25239,
    IDC_UPDATE = 25238,
    IDC_DELETE = 25240,
    IDC_HELP_BUTTON = 57670,
  };
  // The first rows of the table are built in and cannot be changed here.
  static constexpr int kBuiltInRows = 28;

  CUserDefAAsDlg();
  ~CUserDefAAsDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;  // Enter: the default button, Add
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void OnSelchangeComboDefinedAas();
  void ProcessChangingDefinedAAStr();
  void OnKillfocusEditAAFormula() { OnKillfocusFormula(IDC_AA_FORMULA); }
  void OnKillfocusEditSidechain() { OnKillfocusFormula(IDC_SC_FORMULA); }
  void OnKillfocusEditSidechainA() { OnKillfocusFormula(IDC_SCA_FORMULA); }
  void OnKillfocusEditSidechainB() { OnKillfocusFormula(IDC_SCB_FORMULA); }
  void OnBtnAdd();
  void OnBtnUpdate();
  void OnBtnDelete();
  void LoadInfoDataCtrls(int comboIndex);
  void ClearAllCtrls();
  bool ValidateData();

  std::string m_strName;
  std::string m_strSymbol;
  std::string m_strAAFormula, m_strSidechain, m_strSidechainA, m_strSidechainB;
  double m_dAAMono = 0, m_dAAAver = 0, m_dSCMono = 0, m_dSCAver = 0, m_dSCAMono = 0, m_dSCAAver = 0;
  double m_dSCBMono = 0, m_dSCBAver = 0, m_dImmonium = 0;
  int m_bLossH2O = 0, m_bLossNH3 = 0, m_bLossPO4 = 0, m_bLossSOCH4 = 0;
  int m_validate = 0;

 private:
  struct Row;
  void OnKillfocusFormula(int id);
  void SetButtons(bool add, bool update, bool remove);
  void FillNames();
  // Shows a box while the focus losses it causes are ignored.
  int Box(const std::string& text, UINT type);
  void Refuse(const std::string& text, int focusId);
  // The row the fields describe, ready to store; false (after the message) when it cannot be stored.
  bool BuildRow(Row& row);
  bool FormulaWeighs(int id);
  bool CheckStorable(const Row& row);
  void SaveTable();

  std::unique_ptr<CZTElementIO> m_elements;
  bool m_elementsLoaded = false;
  bool m_warnedNoElements = false;
  bool m_inBox = false;
};
