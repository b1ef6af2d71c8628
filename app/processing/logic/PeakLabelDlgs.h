// The peak label dialogs of the chromatogram and spectrum views: how the peaks of a trace are labelled. Besides
// OK and Cancel they report Apply (119), User Label Setup (1160) and the commands 5003 and 5148 they receive,
// each after a successful exchange, without closing.
#pragma once

#include "app/processing/logic/ProcessingDialogPresenter.h"

#include <vector>

class CPeakLabelDlgBase : public ProcessingDialogPresenter {
 public:
  enum {
    IDC_APPLY = 119,
    IDC_ENABLE = 1024,
    IDC_DECIMALS = 1028,
    IDC_DECIMALS_SPIN = 1041,
    IDC_USER_LABELS = 1158,
    IDC_USER_LABEL_SETUP = 1160,
    IDC_OVERLAPPING = 1203,
    IDC_PEAK_BOUNDS = 1321,
    IDC_ORIENTATION = 1322,
  };
  static constexpr UINT ID_PEAK_DETECTION_SETUP = 5003;
  static constexpr UINT ID_PEAK_LIST_FILTER = 5148;
  static constexpr const char* kOrientations[3] = {"Horizontal", "Vertical", "45 Degree"};

  BOOL OnInitDialog() override;
  // A command the dialog receives (5003, and 5148 in the spectrum dialog); false when it is not one of them.
  bool Command(UINT id) { return OnCmdMsg(id, nullptr); }

  int m_enable = 0;
  int m_decimals = 0;
  int m_userLabels = 0;
  int m_overlapping = 0;
  int m_peakBounds = 0;
  int m_orientation = -1;  // 0 horizontal, 1 vertical, 2 at 45 degrees

 protected:
  CPeakLabelDlgBase(UINT templateId, UINT messageId);
  void ExchangeCommon(korvane::ui::DataExchange* dx);
  // Enables or disables the dialog's controls from the "Enable Labeling" box.
  virtual void ApplyEnabling() = 0;

 private:
  void OnSpin(const korvane::ui::Notification& n);
};

class CChroPeakLabelDlg : public CPeakLabelDlgBase {
 public:
  static constexpr UINT IDD = 181;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x36;
  enum {
    IDC_TIME = 1074,
    IDC_HEIGHT = 1077,
    IDC_SPECTRUM_NUMBER = 1084,
    IDC_AREA = 1086,
    IDC_BASE_PEAK = 1088,
    IDC_VIAL_NUMBER = 1291,
  };
  // Enabled with "Enable Labeling" (Vial Number only where vial numbers are allowed).
  static const std::vector<int> kEnabledControls;

  CChroPeakLabelDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void EnableVialNumber(int allowed) { m_vialAllowed = allowed; }

  int m_time = 0;
  int m_height = 0;
  int m_area = 0;
  int m_spectrumNumber = 0;
  int m_basePeak = 0;
  int m_vialNumber = 0;
  int m_vialAllowed = 0;

 protected:
  void ApplyEnabling() override;
};

class CSpecPeakLabelDlg : public CPeakLabelDlgBase {
 public:
  static constexpr UINT IDD = 162;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x3B;
  enum {
    IDC_REFERENCE_MASS = 1040,
    IDC_APEX = 1042,
    IDC_CENTROID = 1043,
    IDC_ADJACENT_DIFFERENCE = 1045,
    IDC_SELECTED_DIFFERENCE = 1047,
    IDC_AREA = 1101,
    IDC_CHARGE = 1102,
    IDC_MASS = 1226,
  };
  // Enabled with "Enable Labeling" (the reference mass only for differences from the selected peak).
  static const std::vector<int> kEnabledControls;

  CSpecPeakLabelDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // The picked peak's mass as the reference: "-" and the mass with `decimals` decimals.
  void SetReferencePeakMass(double mass, int decimals);

  double m_referenceMass = 0.0;
  int m_massType = 0;    // 0 apex, 1 centroid
  int m_labelType = -1;  // 0 mass, 1 difference from the selected peak, 2 difference between adjacent peaks
  int m_area = 0;
  int m_charge = 0;

 protected:
  void ApplyEnabling() override;

 private:
  void OnLabelType(int type);
};
