/*
 * Edits one set of peak processing values, with three flags deciding which groups of controls are
 * usable. Opening scales the two intensities by 100, and a successful OK scales them back, so the
 * data exchange and its limits work in percent.
 */
#include "peakutil/ui/logic/CPeakProcessingDlg.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

BOOL CPeakProcessingDlg::OnInitDialog() {
  // Must precede the base call so that the boxes show percent: 0.05 becomes 5.
  m_minIntensity *= 100.0;
  m_maxIntensity *= 100.0;
  if (!m_enableSpectrumParams)
    for (int id : {24107, 24148, 24100, 24158}) EnableControl(id, false);
  if (!m_enableChargeState)
    for (int id : {24188, 24108, 24109, 24110, 24187, 24181, 24182, 24183, 24185, 24184, 24186, 24190, 24191})
      EnableControl(id, false);
  if (!m_enableIntegration)
    for (int id : {24113, 24111, 24112}) EnableControl(id, false);
  DialogBase::OnInitDialog();
  if (m_x != -1 && m_y != -1) RestorePosition(m_x, m_y);
  for (int id : {24148, 24185, 24186}) controls().setRange(id, 0, 100);
  controls().setRange(24190, 1, 6);
  controls().setRange(24191, 2, 40);
  return TRUE;
}

void CPeakProcessingDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, 24100, m_pctCentroid);
  DDX_Radio(dx, {24111, 24112}, m_integrationMethod);
  DDX_Text(dx, 24181, m_maxCharge);
  DDX_Text(dx, 24182, m_maxIsotope);
  DDX_Text(dx, 24183, m_minIntensity);
  DDX_Text(dx, 24184, m_maxIntensity);
  // A disabled group isn't checked, because the user couldn't correct a value that blocked OK.
  if (m_enableChargeState) {
    dx->PrepareEditCtrl(24181);
    DDV_MinMaxInt(dx, m_maxCharge, 1, 6);
    dx->PrepareEditCtrl(24182);
    DDV_MinMaxInt(dx, m_maxIsotope, 2, 40);
    dx->PrepareEditCtrl(24183);
    DDV_MinMaxDouble(dx, m_minIntensity, 0, 100);
    dx->PrepareEditCtrl(24184);
    // The minimum is the lower limit here: with 5 entered there, 4 is refused.
    DDV_MinMaxDouble(dx, m_maxIntensity, m_minIntensity, 100);
  }
  if (m_enableSpectrumParams) {
    dx->PrepareEditCtrl(24100);
    DDV_MinMaxDouble(dx, m_pctCentroid, 0, 100);
  }
}

void CPeakProcessingDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_minIntensity *= 0.01;
  m_maxIntensity *= 0.01;
  EndDialog(IDOK);
}
