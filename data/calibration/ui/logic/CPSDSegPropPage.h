// The PSD sheet's "Segments" page: the precursor mass and the segments with their maximum stitch masses; changing
// the mass, generating the composite and applying the mass go to the spectrum view (2222, 2229, 2230).
#pragma once

#include "data/calibration/ui/logic/PSDRows.h"
#include "platform/ui/core/PropertySheet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPSDPropSheet;
class CPSDPrecMassChangeDlg;

class CPSDSegPropPage : public korvane::ui::PropertyPage {
 public:
  enum {
    IDD = 25019,
    IDC_LABEL = 25394,
    IDC_PREC_MASS = 25385,
    IDC_LIST = 25383,
    IDC_CHANGE = 25293,
    IDC_STITCH = 25384,
    IDC_APPLY = 25392,
  };

  CPSDSegPropPage();
  ~CPSDSegPropPage() override;

  double m_dCurPrecMass = 0.0;
  CPSDSegListInfo m_segRows;
  double m_dSavedPrecMass = 0.0;
  BOOL m_bPrecMassChanged = FALSE;
  int m_nListWidth = 400;
  // Shows the "Change Precursor Mass" dialog modally; the default runs its DoModal.
  std::function<int(CPSDPrecMassChangeDlg&)> m_precMassRunner;

  double GetPrecMass() const { return m_dCurPrecMass; }
  CPSDSegListInfo GetSegListInfo() const { return m_segRows; }
  void SetPrecMass(double mass);
  void CalibFailed();
  BOOL ClosePageCleanUp();
  // The closing question without the teardown; FALSE vetoes the sheet's close.
  BOOL QueryClose() { return ClosePageCleanUp(); }
  void TearDownList();
  int ListUpdates() const { return m_listUpdates; }
  static int SortOrder(int column);
  static void InitSortOrderArr();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnKillActive() override;
  // Shown again, the page keeps its controls as they are: every change of its values writes them itself, and
  // what the person typed stays as typed.
  BOOL OnSetActive() override { return TRUE; }

  void OnBtnChangeMass();
  void OnBtnStitch();
  void OnBtnApply();
  void OnDblclkPSDSegmentsList();
  void OnColClick(int column);

 private:
  CPSDPropSheet* Sheet() const;
  void InitPage();
  void DoStitching();
  void DoApply();
  void UpdateBtnState();
  void SetLabel(bool pending);
  void ShowMass();

  // The list.
  void SetBlankListCtrl();
  void Clear();
  void ReloadData(const CPSDSegListInfo& rows, double precMass);
  void UpdateMaxStitchMass(double precMass);
  void UpdateParentListInfoStruct();
  void DeleteListContents();
  void FillList();

  std::vector<CPSDSegListRow> m_list;
  std::vector<std::string> m_stitchTexts;  // column 2 as shown
  int m_nColumns = 0;
  int m_listUpdates = 0;
  static int m_iSortOrderArr[3];
};
