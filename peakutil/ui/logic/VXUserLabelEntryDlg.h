// "User Label Entry": edits one user label for the label list dialog.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <string>

// Holds one label's values as public members: the creator fills them before Create, and they are
// read back once WM_ENTRY_DONE arrives with IDOK.
class VXUserLabelEntryDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 24008,
    IDC_LABEL = 24159,
    IDC_X = 24160,
    IDC_TOLERANCE = 24161,
    IDC_CHARGE = 24209,
    IDC_X_LABEL = 24203,
    IDC_TOLERANCE_LABEL = 24204,
    IDC_CHARGE_LABEL = 24210,
  };
  static constexpr UINT WM_ENTRY_DONE = korvane::ui::WM_USER + 18;
  static constexpr UINT WM_ENTRY_HELP = korvane::ui::WM_USER + 27;

  VXUserLabelEntryDlg() : DialogBase(IDD) {}

  double m_tolerance = 1.0;
  double m_x = 0.0;
  std::string m_label;
  int m_charge = 0;
  // List row being edited; -1 marks a new label. The dialog only carries it for its creator.
  int m_row = -1;
  int m_spectrum = 1;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnHelp() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};
