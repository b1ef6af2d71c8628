/*
 * Shows the sheet's peak processing values and hands them back. Load() has the sheet fetch its
 * settings, sets the controls' enabled state and fills them; it runs at start and on each
 * activation. Save() runs when the page is left, and passes the values on only if they all pass
 * their checks. User edits mark the page as modified.
 */
#include "peakutil/ui/logic/CPeakProcessingSetupPage.h"

#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

namespace {
constexpr int kCentroidIds[] = {24107, 24148, 24100, 24188};
constexpr int kChargeIds[] = {24108, 24109, 24110, 24187, 24181, 24182, 24183, 24185, 24184, 24186, 24190, 24191};
constexpr int kIntegrationIds[] = {24113, 24111, 24112};
}  // namespace

CPeakProcessingSetupPage::CPeakProcessingSetupPage(PeakDetectSheet& sheet)
    : PropertyPage(IDD, "Peak Processing"), m_sheet(sheet) {
  for (int id : {24100, 24181, 24182, 24183, 24184})
    onNotify(id, Notify::changed, [this](const Notification&) { SetModified(true); });
  for (int id : {24111, 24112, 24233})
    onNotify(id, Notify::clicked, [this](const Notification&) { SetModified(true); });
}

BOOL CPeakProcessingSetupPage::OnInitDialog() {
  for (int id : {24148, 24185, 24186}) controls().setRange(id, 0, 100);
  controls().setRange(24190, 1, 6);
  controls().setRange(24191, 2, 40);
  Load();
  return TRUE;
}

BOOL CPeakProcessingSetupPage::OnSetActive() {
  Load();
  return TRUE;
}

void CPeakProcessingSetupPage::Load() {
  // Comes first because the flags and values used below should reflect the sheet's current
  // settings.
  m_sheet.GetGlobalSettings();
  for (int id : kCentroidIds) EnableControl(id, m_enableCentroid != FALSE);
  for (int id : kChargeIds) EnableControl(id, m_enableChargeState != FALSE);
  for (int id : kIntegrationIds) EnableControl(id, m_enableIntegration != FALSE);
  UpdateData(FALSE);
}

void CPeakProcessingSetupPage::DoDataExchange(DataExchange* dx) {
  DDX_Radio(dx, {24111, 24112}, m_integrationMethod);
  DDX_Check(dx, 24233, m_gaussFit);
  DDX_Text(dx, 24100, m_pctCentroid);
  DDV_MinMaxDouble(dx, m_pctCentroid, 0.0, 100.0);
  DDX_Text(dx, 24181, m_maxCharge);
  // Each check directly follows the exchange of its own box, so a failure points at the right one.
  DDV_MinMaxInt(dx, m_maxCharge, 1, 6);
  DDX_Text(dx, 24182, m_maxIsotope);
  DDV_MinMaxInt(dx, m_maxIsotope, 2, 40);
  DDX_Text(dx, 24183, m_minIntensityPct);
  DDV_MinMaxDouble(dx, m_minIntensityPct, 0.0, 100.0);
  DDX_Text(dx, 24184, m_maxIntensityPct);
  // Uses the minimum read just above, so the order matters: with a minimum of 5, the maximum must
  // lie in 5..100.
  DDV_MinMaxDouble(dx, m_maxIntensityPct, m_minIntensityPct, 100.0);
}

BOOL CPeakProcessingSetupPage::Save() {
  // On failure the sheet isn't told, and OnKillActive() returns this FALSE, which keeps the page
  // active.
  if (!UpdateData(TRUE)) return FALSE;
  m_sheet.SetChargeState();
  return TRUE;
}
