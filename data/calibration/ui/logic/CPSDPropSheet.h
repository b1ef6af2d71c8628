// The PSD calibration sheet: the Segments and Calibration pages, the data the spectrum view passes in and reads
// back, and the routing of the pages' traffic. Modeless: the view creates it, talks to it through the operations
// below, and deletes it when the posted 2221 arrives.
#pragma once

#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/ui/logic/CPSDCalibPropPage.h"
#include "data/calibration/ui/logic/CPSDSegPropPage.h"
#include "data/calibration/ui/logic/PSDRows.h"
#include "platform/ui/core/Dialog.h"
#include "platform/ui/core/PropertySheet.h"

#include <string>
#include <vector>

// "Change Precursor Mass": one mass, 1.0 to 99999999999.0.
class CPSDPrecMassChangeDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25386, IDC_MASS = 25387 };
  explicit CPSDPrecMassChangeDlg(double mass) : DialogBase(IDD), m_dPrecMass(mass) {}
  double m_dPrecMass;
  double GetPrecMass() const { return m_dPrecMass; }
  // The text selected in full, for typing over.
  bool m_bTextSelected = false;
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};

class CPSDPropSheet : public korvane::ui::PropertySheet {
 public:
  CPSDPropSheet();
  ~CPSDPropSheet() override;

  BOOL Create(korvane::ui::TargetHandle view, const CPSDSegListInfo* rows, double precMass,
              const CPSDCalibDlgSettings& settings, int page);
  // True from Create until the sheet closed.
  bool WindowOpen() const { return m_bWindowOpen; }
  // The window's caption, which Create sets for its start page.
  const std::string& Caption() const { return m_strCaption; }

  void GetInitSegData(double& precMass) const { precMass = m_dPrecMass; }
  void GetInitCalibData(double& tol, double& minInt, int& tolUnit, int& intUnit, int& weight, std::string& file) const;
  void UpdateCalibData(CPSDCalibListInfo& rows);
  void UpdateSegData(CPSDSegListInfo& rows);
  void UpdateSegData(CPSDCalMgr* manager);
  BOOL AddPeak(const VXPeakTableElement* peak, long segment, VXAnalysisCalEngine* engine);
  void CalibFailed();
  void PrecMassChanged();
  void SetCurPrecMass(double mass) { m_segPage.SetPrecMass(mass); }

  double GetCurPrecMass() const { return m_segPage.GetPrecMass(); }
  int GetCurIntensityUnits() const { return m_calibPage.m_nIntensityUnits; }
  int GetCurToleranceUnits() const { return m_calibPage.m_nToleranceUnits; }
  int GetCurWeightFactor() const { return m_calibPage.m_nWeightFactor; }
  double GetCurMassTolerance() const { return m_calibPage.m_dMassTolerance; }
  double GetCurMinIntensity() const { return m_calibPage.m_dMinIntensity; }
  // The reference file's entries, which a match offers.
  const std::vector<CRefMassInfo>& GetCurRefMassInfoArr() const { return m_calibPage.m_arrFileRefs; }
  // The last solve's matches: entry i of the four arrays forms one.
  const std::vector<CRefMassInfo>& GetCurMatchedRefMassInfoArr() const { return m_calibPage.m_arrRefMasses; }
  const std::vector<VXPeakTableElement>& GetCurPeakMassArr() const { return m_calibPage.m_arrPeaks; }
  const std::vector<double>& GetCurMirrorRatioArr() const { return m_calibPage.m_arrMirrorRatios; }
  std::vector<long> GetCurSegmentNums() const { return m_calibPage.GetCurSegmentNums(); }
  VXAnalysisCalEngine* GetPsdCalEngine() const { return m_calibPage.m_pCalEngine.get(); }

  double GetSavedPrecMass() const { return m_dPrecMass; }
  int GetSavedIntensityUnits() const { return m_nIntensityUnits; }
  int GetSavedToleranceUnits() const { return m_nToleranceUnits; }
  EWeightFactor GetSavedWeightFactor() const { return m_eWeightFactor; }
  double GetSavedMassTolerance() const { return m_dMassTolerance; }
  double GetSavedMinIntensity() const { return m_dMinIntensity; }
  std::string GetSavedRefFile() const { return m_strRefFile; }
  CPSDSegListInfo GetSegListInfo() const { return m_segRows; }
  CPSDCalibListInfo GetCalibListInfo() const { return m_calibRows; }
  CPSDCalibDlgSettings GetSettingsStruct() const { return m_settings; }
  korvane::ui::TargetHandle GetParentView() const { return m_pParentView; }

  CPSDSegPropPage& SegPage() { return m_segPage; }
  CPSDCalibPropPage& CalibPage() { return m_calibPage; }

  // The "&Close" button, Enter, Esc and the close box.
  void DoClose();
  void SetCalibClosedOK(BOOL ok) { m_bCalibClosedOK = ok; }
  void SetSegPageClosedOK(BOOL ok) { m_bSegPageClosedOK = ok; }
  // The Calibration page's listed rows replace the sheet's.
  BOOL TakeCalibListInfo(const CPSDCalibListInfo& rows) {
    m_calibRows = rows;
    return TRUE;
  }

 private:
  void InitSegData(const CPSDSegListInfo* rows, double precMass);
  void InitCalibData(double tol, double minInt, int tolUnit, int intUnit, EWeightFactor weight,
                     const std::string& file);
  void ApplyChanges();

  CPSDSegPropPage m_segPage;
  CPSDCalibPropPage m_calibPage;
  std::string m_strRefFile;
  double m_dMassTolerance = 0.0;
  double m_dMinIntensity = 0.0;
  int m_nToleranceUnits = 0;
  int m_nIntensityUnits = 0;
  EWeightFactor m_eWeightFactor = eNoWeight;
  double m_dPrecMass = 0.0;
  korvane::ui::TargetHandle m_pParentView;
  CPSDSegListInfo m_segRows;
  CPSDCalibListInfo m_calibRows;
  BOOL m_bCalibClosedOK = TRUE;
  BOOL m_bSegPageClosedOK = TRUE;
  CPSDCalibDlgSettings m_settings;
  bool m_bWindowOpen = false;
  std::string m_strCaption;
};
