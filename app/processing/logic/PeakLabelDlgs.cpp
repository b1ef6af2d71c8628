/*
 * Fills, exchanges and enables the controls of the two peak label dialogs. The base class handles
 * what both have in common, and its start-up calls each dialog's own enabling rule once the member
 * values are on screen. After that a click on the enable box runs the same rule again. The
 * spectrum dialog also writes its radio choices straight into members, so that rule can read them
 * without a full exchange.
 */
#include "app/processing/logic/PeakLabelDlgs.h"

#include "app/processing/logic/ProcessingDialogText.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

CPeakLabelDlgBase::CPeakLabelDlgBase(UINT templateId, UINT messageId)
    : ProcessingDialogPresenter(templateId, messageId) {
  ForwardButton(IDC_APPLY);
  ForwardButton(IDC_USER_LABEL_SETUP);
  ForwardCommand(ID_PEAK_DETECTION_SETUP);
  onNotify(IDC_ENABLE, Notify::clicked, [this](const Notification&) { ApplyEnabling(); });
  onNotify(IDC_DECIMALS_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

// The combo must be filled before UpdateData(FALSE), or the exchange would have no item to select
// for m_orientation. ApplyEnabling comes last because it reads the enable box from the control,
// which holds m_enable only after that exchange.
BOOL CPeakLabelDlgBase::OnInitDialog() {
  CenterWindow();
  Controls& c = controls();
  c.clearItems(IDC_ORIENTATION);
  for (const char* item : kOrientations) c.insertItem(IDC_ORIENTATION, -1, item);
  UpdateData(FALSE);
  c.setRange(IDC_DECIMALS_SPIN, 0, 5);
  ApplyEnabling();
  return TRUE;
}

void CPeakLabelDlgBase::ExchangeCommon(DataExchange* dx) {
  DDX_Check(dx, IDC_ENABLE, m_enable);
  DDX_TextChecked(dx, IDC_DECIMALS, m_decimals);
  // Same limits as the spin range and OnSpin; change all three together.
  DDV_MinMaxInt(dx, m_decimals, 0, 5);
  DDX_Check(dx, IDC_USER_LABELS, m_userLabels);
  DDX_Check(dx, IDC_OVERLAPPING, m_overlapping);
  DDX_Check(dx, IDC_PEAK_BOUNDS, m_peakBounds);
  DDX_CBIndex(dx, IDC_ORIENTATION, m_orientation);
}

void CPeakLabelDlgBase::OnSpin(const Notification& n) {
  n.handled = true;
  korvane::processing::StepIntEdit(*this, IDC_DECIMALS, IDC_DECIMALS_SPIN, n.delta, 0, 5);
}

const std::vector<int> CChroPeakLabelDlg::kEnabledControls = {
    IDC_OVERLAPPING, IDC_DECIMALS,         IDC_DECIMALS_SPIN, IDC_TIME,
    IDC_HEIGHT,      IDC_SPECTRUM_NUMBER,  IDC_AREA,          IDC_BASE_PEAK,
    IDC_USER_LABELS, IDC_USER_LABEL_SETUP, IDC_PEAK_BOUNDS,   IDC_ORIENTATION};

CChroPeakLabelDlg::CChroPeakLabelDlg() : CPeakLabelDlgBase(IDD, kMessage) {}

void CChroPeakLabelDlg::DoDataExchange(DataExchange* dx) {
  ExchangeCommon(dx);
  DDX_Check(dx, IDC_TIME, m_time);
  DDX_Check(dx, IDC_HEIGHT, m_height);
  DDX_Check(dx, IDC_AREA, m_area);
  DDX_Check(dx, IDC_SPECTRUM_NUMBER, m_spectrumNumber);
  DDX_Check(dx, IDC_BASE_PEAK, m_basePeak);
  DDX_Check(dx, IDC_VIAL_NUMBER, m_vialNumber);
}

// m_vialAllowed is read only here, so EnableVialNumber has no visible effect until the dialog
// starts or the enable box is next clicked.
void CChroPeakLabelDlg::ApplyEnabling() {
  const bool on = IsDlgButtonChecked(IDC_ENABLE) != 0;
  for (int id : kEnabledControls) EnableControl(id, on);
  EnableControl(IDC_VIAL_NUMBER, on && m_vialAllowed);
}

const std::vector<int> CSpecPeakLabelDlg::kEnabledControls = {
    IDC_OVERLAPPING, IDC_DECIMALS,   IDC_DECIMALS_SPIN,       IDC_APEX,
    IDC_CENTROID,    IDC_MASS,       IDC_SELECTED_DIFFERENCE, IDC_ADJACENT_DIFFERENCE,
    IDC_AREA,        IDC_CHARGE,     IDC_USER_LABELS,         IDC_USER_LABEL_SETUP,
    IDC_PEAK_BOUNDS, IDC_ORIENTATION};

CSpecPeakLabelDlg::CSpecPeakLabelDlg() : CPeakLabelDlgBase(IDD, kMessage) {
  ForwardCommand(ID_PEAK_LIST_FILTER);
  // The numbers passed here must match the positions in the DDX_Radio lists, as both write the
  // same members: selected difference is 1 in either place.
  onNotify(IDC_MASS, Notify::clicked, [this](const Notification&) { OnLabelType(0); });
  onNotify(IDC_SELECTED_DIFFERENCE, Notify::clicked, [this](const Notification&) { OnLabelType(1); });
  onNotify(IDC_ADJACENT_DIFFERENCE, Notify::clicked, [this](const Notification&) { OnLabelType(2); });
  onNotify(IDC_APEX, Notify::clicked, [this](const Notification&) { m_massType = 0; });
  onNotify(IDC_CENTROID, Notify::clicked, [this](const Notification&) { m_massType = 1; });
}

void CSpecPeakLabelDlg::DoDataExchange(DataExchange* dx) {
  ExchangeCommon(dx);
  DDX_TextChecked(dx, IDC_REFERENCE_MASS, m_referenceMass);
  DDX_Radio(dx, {IDC_APEX, IDC_CENTROID}, m_massType);
  DDX_Radio(dx, {IDC_MASS, IDC_SELECTED_DIFFERENCE, IDC_ADJACENT_DIFFERENCE}, m_labelType);
  DDX_Check(dx, IDC_AREA, m_area);
  DDX_Check(dx, IDC_CHARGE, m_charge);
}

void CSpecPeakLabelDlg::ApplyEnabling() {
  const bool on = IsDlgButtonChecked(IDC_ENABLE) != 0;
  for (int id : kEnabledControls) EnableControl(id, on);
  // Tests the member, not the radio button; OnLabelType keeps it current. With the initial -1 the
  // field stays disabled.
  EnableControl(IDC_REFERENCE_MASS, on && m_labelType == 1);
}

// Types 0 and 2 only disable the reference mass. Type 1 first reads the controls into the members,
// then opens the field and moves the focus there for typing.
void CSpecPeakLabelDlg::OnLabelType(int type) {
  m_labelType = type;
  if (type != 1) {
    EnableControl(IDC_REFERENCE_MASS, false);
    return;
  }
  UpdateData(TRUE);
  EnableControl(IDC_REFERENCE_MASS, true);
  GotoDlgCtrl(IDC_REFERENCE_MASS);
}

void CSpecPeakLabelDlg::SetReferencePeakMass(double mass, int decimals) {
  SetDlgItemText(IDC_REFERENCE_MASS, "-" + StringPrintf("%.*lf", decimals, mass));
}
