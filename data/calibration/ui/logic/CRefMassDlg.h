// The reference-mass editor: browses, edits and saves a ".ref" file and, for the calibration dialogs, returns the
// reference chosen for a picked peak. Selection mode works on the caller's file; edit mode on a file of its own.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRefMassDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25011,
    IDC_FILE = 25401,
    IDC_BROWSE = 25402,
    IDC_NAME = 25336,
    IDC_MASS = 25315,
    IDC_CHARGE = 25370,
    IDC_CHARGE_SPIN = 25372,
    IDC_COMPOSITION = 25340,
    IDC_RESOLVED = 25338,
    IDC_AVERAGE = 25339,
    IDC_INSERT = 25341,
    IDC_DELETE = 25327,
    IDC_UPDATE = 25400,
    IDC_SAVE = 25331,
    IDC_SAVE_AS = 25342,
    IDC_LIST = 25335,
  };

  explicit CRefMassDlg(bool editMode);
  ~CRefMassDlg() override;

  bool m_bEditMode;
  int m_nSelItem = -1;
  BOOL m_bTrackSelection = TRUE;
  int m_nSortColumn = 0;
  BOOL m_bOwnsRefFile = FALSE;
  CRefMassFile* m_pRefMassFile = nullptr;
  const VXPeakTableElement* m_pPeak = nullptr;
  CRefMassInfo m_refInfo{0.0, 0, 0, std::string(), std::string()};
  double m_dMass = 0.0;
  std::string m_strName;
  int m_nMassType = 0;  // 0 resolved, 1 average
  std::string m_strComposition;
  int m_nCharge = 0;

  vxcaldlg::FileDialog m_fileDialog;
  // Scrolls a row into view (the widget's list); headless nothing scrolls.
  std::function<void(int row)> m_onEnsureVisible;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void OnInsert();
  void OnUpdate();
  void OnDelete();
  void OnBrowse();
  void OnSave();
  void OnSaveAs();
  void OnColumnClick(int column);
  // Selects (and focuses) one row, as a click does.
  void SelectRow(int row);

  // The listed references in list order.
  const std::vector<CRefMassInfo>& Rows() const { return m_rows; }
  bool SaveEnabled() const;

 private:
  void UpdateListCtrl();
  void FillList();
  void UpdateListItem(int row);
  void SortItems();
  void SetSelectedIndex();
  void EnsureItemVisible(int row);
  void OnItemChanged(int row);
  bool SaveToFile();
  bool VerifyMass(bool show);
  void FieldsFrom(const CRefMassInfo& ref);
  CRefMassInfo FieldsToRef() const;
  void SpinCharge(const korvane::ui::Notification& n);

  std::vector<CRefMassInfo> m_rows;
  std::unique_ptr<CRefMassFile> m_ownFile;
};
