// "Auto Calibration Settings": the reference file, matching criteria, fit-rejection parameters and up to 10
// reference masses for automatic internal calibration. Modeless; the spectrum view fills it (2212/1), takes the
// settings (2212/2) and deletes it after it closed (2212/0, posted).
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/ui/core/Dialog.h"

#include <string>
#include <vector>

class VXAutoCalDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25006,
    IDC_REF_FILE = 25311,
    IDC_SELECT_FILE = 25329,
    IDC_ADD_REF = 25360,
    IDC_ADD_ALL = 25368,
    IDC_MIN_INTENSITY = 25322,
    IDC_INTENSITY_UNITS = 25323,
    IDC_MASS_TOLERANCE = 25324,
    IDC_TOLERANCE_UNITS = 25325,
    IDC_MIN_PEAKS = 25319,
    IDC_OUTLIER_LABEL = 25366,
    IDC_MAX_OUTLIER = 25362,
    IDC_WEIGHT = 25398,
    IDC_REF_LIST = 25358,
    IDC_CLEAR = 25299,
    IDC_DELETE_SELECTED = 25332,
  };
  static constexpr size_t kMaxRefs = 10;

  explicit VXAutoCalDlg(korvane::ui::TargetHandle owner);
  ~VXAutoCalDlg() override;
  using DialogBase::Create;
  bool Create() { return DialogBase::Create(m_pOwner); }

  CRefMassFile m_refMassFile;
  std::string m_strRefFile;
  int m_nIntensityUnits = -1;  // 0 "% Relative Intensity", 1 "Absolute Counts"
  int m_nToleranceUnits = -1;  // 0 m/z, 1 ppm
  double m_dMinIntensity = 0.0;
  double m_dMassTolerance = 0.0;
  double m_dMaxOutlierError = 0.0;
  int m_nMinPeaksToMatch = 0;
  int m_nWeightFactor = -1;
  std::string m_strOutlierLabel;
  korvane::ui::TargetHandle m_pOwner;

  // The program's folder, where a reference file that moved is looked for.
  std::string m_strProgramDir = vxcaldlg::ProgramFolder();
  vxcaldlg::RefMassRunner m_refMassRunner;
  vxcaldlg::FileDialog m_fileDialog;

  void AddRefToList(const CRefMassInfo& ref);
  // The listed references, top row first.
  const std::vector<CRefMassInfo>& Refs() const { return m_refs; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void OnAutocalSelectFile();
  void OnAddRefFromFile();
  void OnAddAllRefs();
  void OnClear();
  void OnDeleteSelected();
  void OnSelchangeAutocalMassOrPpm();
  void OnSelchangeMinPeaksToMatch();
  void OnColumnclickAutocalRefList(int column);

 private:
  BOOL LoadRefFile();
  void SetOutlierLabel();
  void FillList();
  void OnDestroy();

  std::vector<CRefMassInfo> m_refs;  // list order
};
