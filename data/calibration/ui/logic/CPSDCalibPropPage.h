// The PSD sheet's "Calibration" page: the reference file, matching criteria and matched peaks of segment spectra,
// and the match, solve, plot and apply steps that the spectrum view carries out when asked with message 2222. The
// page's list keeps the page's row set in step (2224) after every change.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "data/calibration/ui/logic/PSDRows.h"
#include "platform/ui/core/PropertySheet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPSDPropSheet;

class CPSDCalibPropPage : public korvane::ui::PropertyPage {
 public:
  enum {
    IDD = 25018,
    IDC_REF_FILE = 25276,
    IDC_BROWSE = 25277,
    IDC_MIN_INTENSITY = 25278,
    IDC_INTENSITY_UNITS = 25279,
    IDC_MASS_TOLERANCE = 25280,
    IDC_TOLERANCE_UNITS = 25281,
    IDC_WEIGHT = 25283,
    IDC_MATCH = 25282,
    IDC_SOLVE_PLOT = 25287,
    IDC_APPLY = 25288,
    IDC_LIST = 25290,
    IDC_DELETE_ALL = 25284,
    IDC_DELETE_SELECTED = 25291,
  };
  // The tab order of the page's controls, for the focus rule of the button update.
  static const std::vector<int>& TabOrder();

  CPSDCalibPropPage();
  ~CPSDCalibPropPage() override;

  int m_nIntensityUnits = 0;
  int m_nToleranceUnits = 0;
  int m_nWeightFactor = 0;
  std::string m_strRefFile;
  double m_dMassTolerance = 0.0;
  double m_dMinIntensity = 0.0;
  // The reference file's entries, which matching and the editor always get.
  std::vector<CRefMassInfo> m_arrFileRefs;
  // The last solve's matches, entry i of the three arrays forming one.
  std::vector<CRefMassInfo> m_arrRefMasses;
  std::vector<VXPeakTableElement> m_arrPeaks;
  std::vector<double> m_arrMirrorRatios;
  std::unique_ptr<VXAnalysisCalEngine> m_pCalEngine;
  CPSDCalibListInfo m_calibRows;
  BOOL m_bSolvedNotApplied = FALSE;

  // The list window's width; each column takes a fifth.
  int m_nListWidth = 400;
  vxcaldlg::RefMassRunner m_refMassRunner;
  vxcaldlg::FileDialog m_fileDialog;
  // The error column's heading.
  std::string m_strErrorTitle;

  BOOL AddPeak(const VXPeakTableElement* peak, long segment, VXAnalysisCalEngine* engine);
  void CalibFailed();
  std::vector<long> GetCurSegmentNums() const;
  void ClearMatches();
  BOOL AskSaveCalibration();
  // The closing question without the teardown: FALSE (and the sheet's close vetoed) when the fields do not read
  // or the question was cancelled.
  BOOL QueryClose();
  // Deletes the list's rows and columns; the sheet calls it once it really closes.
  void TearDownList();
  // Number of row-set updates (2224) the list has sent.
  int ListUpdates() const { return m_listUpdates; }

  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void OnOK() override;
  BOOL OnKillActive() override;
  // Shown again, the page keeps its controls as they are: every change of its values writes them itself, and
  // what the person typed stays as typed.
  BOOL OnSetActive() override { return TRUE; }

  void OnBrowse();
  void OnMatch();
  void OnSolveAndPlot();
  void OnApplyCalibration();
  void OnDeleteAll();
  void OnDeleteSelected();
  void OnColumnClick(int column);
  // The shared sort directions of the four columns (1 until a first click).
  static int SortOrder(int column);
  static void ResetSortOrder();

 private:
  struct ListRow {
    CPSDCalibListRow row;
    bool shortError = false;  // "%.3f" after a change of the unit, else "%.5lf"
  };
  CPSDPropSheet* Sheet() const;
  void InitPage();
  BOOL LoadRefFile();
  void UpdateButtons();
  BOOL DoSolve();
  void DoPlot();
  void Status(UINT stringId);
  LRESULT SendAction(WPARAM code);
  vxcaldlg::EngineSlot AskEngine();
  bool ActiveEngineCompatible();

  // The list.
  void SetBlankListCtrl(EPSDTolerType units);
  void ReloadData(const CPSDCalibListInfo& rows, bool append);
  void UpdateErrorUnits(EPSDTolerType units);
  double CalcError(double ref, double peak) const;
  void UpdateParentListInfoStruct();
  void ListClear(EPSDTolerType units);
  void DeleteListContents();
  void FillList();
  void RowTexts(const ListRow& r, std::string out[4]) const;

  std::vector<std::unique_ptr<ListRow>> m_list;
  int m_nColumns = 0;
  EPSDTolerType m_eErrUnits = eMZ;
  int m_listUpdates = 0;
  static int s_sortOrder[4];
};
