/*
 * Runs a calculator with an automatic and a manual method, where the method text decides which
 * fields are visible and which peak value is used. The graph side fills the fields through SetPeak
 * and SetBaseline, notifications record what the user typed or focused, and ReadyToPost turns the
 * controls into checked members.
 */
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

VXSigToNoiseDlg::VXSigToNoiseDlg() : VXCalcDlgBase(IDD, WM_USER + 16) {
  onNotify(IDC_PEAK, Notify::setFocus, [this](const Notification&) { m_peakEditActive = TRUE; });
  onNotify(IDC_BASELINE, Notify::setFocus, [this](const Notification&) { m_peakEditActive = FALSE; });
  onNotify(IDC_BASELINE, Notify::changed, [this](const Notification&) { m_baselineTyped = TRUE; });
  onNotify(IDC_NOISE, Notify::changed, [this](const Notification&) { m_noiseTyped = TRUE; });
  onNotify(IDC_METHOD, Notify::selChange, [this](const Notification&) { UpdateUI(GetDlgItemText(IDC_METHOD)); });
}

BOOL VXSigToNoiseDlg::OnInitDialog() {
  Controls& c = controls();
  if (c.itemCount(IDC_METHOD) == 0) {
    c.insertItem(IDC_METHOD, -1, "Auto");
    c.insertItem(IDC_METHOD, -1, "Manual");
  }
  UpdateUI(m_method);
  VXCalcDlgBase::OnInitDialog();
  GotoDlgCtrl(IDC_PEAK);
  if (!m_caption.empty()) setTitle(m_caption);
  return FALSE;
}

void VXSigToNoiseDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_PEAK, m_peakX);
  DDX_Text(dx, IDC_AUTO_PEAK, m_autoPeakX);
  DDX_Text(dx, IDC_BASELINE, m_baseline);
  DDX_Text(dx, IDC_NOISE, m_rmsNoise);
  DDX_CBString(dx, IDC_METHOD, m_method);
}

void VXSigToNoiseDlg::UpdateUI(const std::string& method) {
  const bool automatic = method == "Auto";
  // The manual and automatic groups are switched with opposite flags, so one is hidden whenever
  // the other is shown.
  for (int id : {24214, int{IDC_BASELINE}, 24215, int{IDC_NOISE}, 24216, int{IDC_PEAK}}) ShowControl(id, !automatic);
  for (int id : {24217, int{IDC_AUTO_PEAK}}) ShowControl(id, automatic);
}

bool VXSigToNoiseDlg::ReadyToPost() {
  if (!UpdateData(TRUE)) return false;
  if (m_method == "Auto") {
    // Copies the automatic peak so that m_peakX holds the peak to use under either method. The
    // noise check applies to the manual method only, and it accepts zero.
    m_peakX = m_autoPeakX;
  } else if (m_rmsNoise < 0.0) {
    ask("RMS Noise cannot be less than zero", MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_NOISE);
    return false;
  }
  return true;
}

void VXSigToNoiseDlg::SetPeak(double x, long precision) {
  SetValue(IDC_PEAK, x, precision);
  // Both fields get the value, so the peak is still there after the method is switched.
  SetValue(IDC_AUTO_PEAK, x, precision);
}

void VXSigToNoiseDlg::SetBaseline(double baseline, double noise, long precision) {
  SetValue(IDC_BASELINE, baseline, precision);
  SetValue(IDC_NOISE, noise, precision);
  // Cleared after the two writes, so a change notification raised during them does not count as
  // typing.
  m_baselineTyped = m_noiseTyped = FALSE;
}

void VXSigToNoiseDlg::MoveToNextEdit() {
  // Focus on the noise field does not alter m_peakEditActive, so from there the move depends on
  // which of the other two fields had focus last.
  const int next = m_peakEditActive ? IDC_BASELINE : IDC_PEAK;
  GotoDlgCtrl(next);
  m_peakEditActive = next == IDC_PEAK;
}
