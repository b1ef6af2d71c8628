/*
 * Carries the fragment ion options from a settings object into the dialog's controls and back.
 * InitCtrls copies the settings into members and the members into controls, and the settings stay
 * unchanged until OnOK has read everything back through the checks. Two check boxes also decide
 * which of the charge controls are enabled, and that state in turn decides whether the maximum
 * charge is checked.
 */
#include "data/calculators/ui/logic/CFragmentationOptionsDlg.h"

#include "data/calculators/IonFragmCalcDlgSettings.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

// The settings are held by reference, so they must outlive the dialog.
CFragmentationOptionsDlg::CFragmentationOptionsDlg(CIonFragmCalcDlgSettings& settings)
    : DialogBase(IDD), m_settings(settings) {
  for (int id : {IDC_M,
                 IDC_I,
                 IDC_A,
                 IDC_B,
                 IDC_C,
                 IDC_X,
                 IDC_Y,
                 IDC_YCAP,
                 IDC_Z,
                 IDC_D,
                 IDC_V,
                 IDC_W,
                 IDC_H2O,
                 IDC_NH3,
                 IDC_H3PO4,
                 IDC_SOCH4,
                 IDC_B_H2O,
                 IDC_INTERNAL,
                 IDC_MULTI_CHARGE,
                 IDC_MAX_CHARGE_SET,
                 IDC_MAX_CHARGE,
                 IDC_TOLERANCE,
                 IDC_APPEND})
    memoryControls().add(id);
  onNotify(IDC_MULTI_CHARGE, Notify::clicked, [this](const Notification&) { OnMultiChargeClicked(); });
  onNotify(IDC_MAX_CHARGE_SET, Notify::clicked, [this](const Notification&) { OnMultiChargeClicked(); });
}

void CFragmentationOptionsDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_M, m_m);
  DDX_Check(dx, IDC_I, m_immonium);
  DDX_Check(dx, IDC_A, m_a);
  DDX_Check(dx, IDC_B, m_b);
  DDX_Check(dx, IDC_C, m_c);
  DDX_Check(dx, IDC_X, m_x);
  DDX_Check(dx, IDC_Y, m_y);
  DDX_Check(dx, IDC_YCAP, m_Y);
  DDX_Check(dx, IDC_Z, m_z);
  DDX_Check(dx, IDC_D, m_d);
  DDX_Check(dx, IDC_V, m_v);
  DDX_Check(dx, IDC_W, m_w);
  DDX_Check(dx, IDC_H2O, m_lossH2O);
  DDX_Check(dx, IDC_NH3, m_lossNH3);
  DDX_Check(dx, IDC_H3PO4, m_lossH3PO4);
  DDX_Check(dx, IDC_SOCH4, m_lossSOCH4);
  DDX_Check(dx, IDC_B_H2O, m_bPlusH2O);
  DDX_Check(dx, IDC_INTERNAL, m_internal);
  DDX_Check(dx, IDC_MULTI_CHARGE, m_calcMultiCharge);
  DDX_Check(dx, IDC_MAX_CHARGE_SET, m_maxChargeSet);
  DDX_Check(dx, IDC_APPEND, m_append);
  // OnOK turns checking on and no method here turns it off, so after a refused OK a click on a
  // charge switch also runs the checked branch.
  if (m_validate) {
    DDX_TextChecked(dx, IDC_TOLERANCE, m_tolerance);
    DDV_MinDouble(dx, m_tolerance, 0.0);
    // The range applies only while the field is enabled: 15 is refused there, but left in a
    // disabled field it does not block OK.
    if (controls().isEnabled(IDC_MAX_CHARGE)) {
      DDX_TextChecked(dx, IDC_MAX_CHARGE, m_maxCharge);
      DDV_MinMaxInt(dx, m_maxCharge, 1, 12);
    } else {
      DDX_Text(dx, IDC_MAX_CHARGE, m_maxCharge);
    }
  } else {
    DDX_Text(dx, IDC_TOLERANCE, m_tolerance);
    DDX_Text(dx, IDC_MAX_CHARGE, m_maxCharge);
  }
}

void CFragmentationOptionsDlg::InitCtrls() {
  const CIonFragmCalcDlgSettings& s = m_settings;
  m_a = s.GetNtermA();
  m_b = s.GetNtermB();
  m_c = s.GetNtermC();
  m_x = s.GetCtermX();
  m_y = s.GetCtermY();
  m_Y = s.GetCtermYcap();
  m_z = s.GetCtermZ();
  m_immonium = s.GetAAcompI();
  m_m = s.GetAAcompM();
  m_internal = s.GetInternalFragm();
  m_ladderC = s.GetLadderC();
  m_ladderN = s.GetLadderN();
  m_lossH2O = s.GetNeutH2O();
  m_lossH3PO4 = s.GetNeutH3PO4();
  m_lossNH3 = s.GetNeutNH3();
  m_lossSOCH4 = s.GetNeutSOCH4();
  m_bPlusH2O = s.GetPeelBH2O();
  m_d = s.GetSatseqD();
  m_v = s.GetSatseqV();
  m_w = s.GetSatseqW();
  m_tolerance = s.GetTolerance();
  m_append = s.GetAppendToOldLblListFlag();
  m_calcMultiCharge = s.IsMultiChargeCalculated();
  m_maxChargeSet = s.IsMaxMultiChargeSet();
  m_maxCharge = s.GetMaxMultiCharge();
  UpdateData(FALSE);
  // Works from the members, so it has to come after they are loaded.
  UpdateCtrlState();
}

BOOL CFragmentationOptionsDlg::OnInitDialog() {
  InitCtrls();
  return TRUE;
}

// The maximum needs both switches. With multiple charge on and the limit off, only the limit's
// check box is enabled; with multiple charge off, both controls are disabled even if the limit is
// still ticked.
void CFragmentationOptionsDlg::UpdateCtrlState() {
  EnableControl(IDC_MAX_CHARGE_SET, m_calcMultiCharge != 0);
  EnableControl(IDC_MAX_CHARGE, m_calcMultiCharge != 0 && m_maxChargeSet != 0);
}

void CFragmentationOptionsDlg::OnMultiChargeClicked() {
  // The result is ignored on purpose: the controls must follow the click even when a number fails
  // its check.
  UpdateData(TRUE);
  // Re-read the two switches: a failed check above may have stopped before them.
  m_calcMultiCharge = IsDlgButtonChecked(IDC_MULTI_CHARGE) ? 1 : 0;
  m_maxChargeSet = IsDlgButtonChecked(IDC_MAX_CHARGE_SET) ? 1 : 0;
  UpdateCtrlState();
}

void CFragmentationOptionsDlg::OnOK() {
  // Must be set before UpdateData, because DoDataExchange picks its branch by it. If a check
  // fails, the dialog stays open and the settings are not written.
  m_validate = 1;
  if (!UpdateData(TRUE)) return;
  // The arguments are matched by position, and their order differs from DoDataExchange: here
  // m_lossH3PO4 comes before m_lossNH3, and m_immonium and m_m follow m_z.
  m_settings.SetOptsDlgData(m_calcMultiCharge, m_maxChargeSet, m_maxCharge, m_tolerance, m_append, m_a, m_b, m_c, m_x,
                            m_y, m_Y, m_z, m_immonium, m_m, m_internal, m_lossH2O, m_lossH3PO4, m_lossNH3, m_lossSOCH4,
                            m_bPlusH2O, m_d, m_v, m_w);
  EndDialog(IDOK);
}
