// "Manual Mass Calibration": matches between picked peaks and reference masses, and the solve, plot, apply and
// export steps that the spectrum view carries out when asked with message 2211. Modeless; the view deletes it
// after the posted 2211/5.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIntMassCalibDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25015,
    IDC_REF_FILE = 25262,
    IDC_BROWSE = 25263,
    IDC_MIN_INTENSITY = 25264,
    IDC_INTENSITY_UNITS = 25265,
    IDC_MASS_TOLERANCE = 25266,
    IDC_TOLERANCE_UNITS = 25274,
    IDC_WEIGHT = 25267,
    IDC_MATCH = 25275,
    IDC_PLOT = 25268,
    IDC_APPLY = 25269,
    IDC_MATCH_LIST = 25270,
    IDC_DELETE_ALL = 25271,
    IDC_DELETE_SELECTED = 25272,
    IDC_CLOSE = 25273,
    IDC_ELIMINATE_OUTLIER = 25403,
    IDC_EXPORT = 25404,
    IDC_APPLY_TO_ALL = 25405,
  };
  // Codes of message 2211.
  enum Code {
    kEngine = 0,
    kMatch = 1,
    kSolve = 2,
    kPlot = 3,
    kApply = 4,
    kClosed = 5,
    kKeepSettings = 6,
    kStatus = 7,
    kOutlier = 8,
    kExport = 9,
    kApplyToAll = 10
  };

  explicit CIntMassCalibDlg(korvane::ui::TargetHandle view);
  ~CIntMassCalibDlg() override;
  using DialogBase::Create;
  bool Create() { return DialogBase::Create(m_pView); }

  std::string m_strMaxErrText;
  CMatchHit* m_pOutlier = nullptr;
  BOOL m_bShowApplyToAll = FALSE;
  std::string m_strStatus;
  int m_bUseCentroid = 0;
  BOOL m_bCanApply = TRUE;
  std::vector<VXPeakTableElement> m_arrPeaks;
  std::vector<double> m_arrRefMasses;
  std::unique_ptr<VXAnalysisCalEngine> m_pCalEngine;
  CRefMassFile m_refMassFile;
  int m_nIntensityUnits = 0;
  int m_nToleranceUnits = 0;
  double m_dMassTolerance = 0.2;
  double m_dMinIntensity = 5.0;
  std::string m_strRefFile;
  int m_nWeightFactor = 0;
  BOOL m_bSolved = FALSE;
  korvane::ui::TargetHandle m_pView;

  std::string m_strProgramDir = vxcaldlg::ProgramFolder();
  // The list window's width, of which each column takes a third less 4 pixels.
  int m_nListWidth = 330;
  // The error column's heading.
  std::string m_strErrorTitle;
  vxcaldlg::RefMassRunner m_refMassRunner;
  vxcaldlg::FileDialog m_fileDialog;

  BOOL AddPeak(const VXPeakTableElement* peak, VXAnalysisCalEngine* engine);
  // Pairs entry i of both arrays; entries past the shorter array are not read.
  int AddMatches(const std::vector<VXPeakTableElement>& peaks, const std::vector<CRefMassInfo>& refs);
  // Takes ownership of the matches.
  int AddMatches(std::vector<std::unique_ptr<CMatchHit>>& matches);
  BOOL DoSolve();
  // The view's fit failed while it handled code 2: no apply is offered and a plot does not go on.
  void CalibFailed();
  void UpdateDiffColumn();
  void UpdateButtons();
  int GetEliminateOutlierInfo(std::vector<VXPeakTableElement>& peaks, std::vector<CRefMassInfo>& refs) const;
  void SetOutlier(const VXPeakTableElement& peak, const CRefMassInfo& ref);
  void RemoveOutlier(bool disableButton);
  void ClearOutlier(bool disableButton);
  void SetMaxErrText(std::string text) { m_strMaxErrText = std::move(text); }
  std::string GetMaxErrText() const { return m_strMaxErrText; }
  // The listed matches in list order.
  std::vector<const CMatchHit*> Matches() const;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void OnBrowse();
  void OnMatchPeaks();
  void OnPlot();
  void OnApply();
  void OnDeleteAll();
  void OnDeleteSelected();
  void OnDblClick();
  void OnColumnClick(int column);

 private:
  BOOL UpdateRefMass();
  void UpdateOutlier();
  void Status(const char* text);
  void Send(Code code);
  vxcaldlg::EngineSlot AskEngine();
  int Insert(std::vector<std::unique_ptr<CMatchHit>> matches);
  void FillList();
  void RowTexts(const CMatchHit& m, std::string out[3]) const;
  void AlignFileName();

  std::vector<std::unique_ptr<CMatchHit>> m_rows;  // list order
};
