/*
 * Edits the two global thresholds and chooses between detection by resolution and the advanced
 * settings. Load() copies the sheet's global values into the page, and Save() writes them back
 * after validation. In between, the handlers put edits into the sheet's separate m_edit values and
 * message the owner, so the global thresholds stay untouched until Save().
 */
#include "peakutil/ui/logic/CResPeakDetectPage.h"

#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/core/DataExchange.h"

#include <algorithm>

using namespace korvane::ui;

CResPeakDetectPage::CResPeakDetectPage(PeakDetectSheet& sheet) : PropertyPage(IDD, "Basic Settings"), m_sheet(sheet) {
  onNotify(IDC_LINK, Notify::clicked, [this](const Notification&) {
    // Writes the box straight into the sheet's m_linkAllTraces, so it must run before the title is
    // set and the owner is told.
    UpdateData(TRUE);
    m_sheet.m_linkToggled = TRUE;
    m_sheet.SetDialogTitle();
    m_sheet.SendToOwner(24195);
    SetModified(true);
  });
  onNotify(IDC_USE_RESOLUTION, Notify::clicked, [this](const Notification&) {
    m_useResolution = TRUE;
    m_sheet.SetUseResolution(TRUE);
    // Copied before the messages below go out, so the owner finds current thresholds if it reads
    // them.
    m_sheet.m_editRelThreshold = m_pctBPI;
    m_sheet.m_editPctPeakArea = m_pctMaxPeakArea;
    EnableControl(IDC_RESOLUTION, true);
    EnableControl(IDC_RESOLUTION_LABEL, true);
    m_sheet.SendToOwner(24206);
    m_sheet.SendToOwner(24179);
    m_sheet.SendToOwner(24195);
    SetModified(true);
  });
  onNotify(IDC_USE_ADVANCED, Notify::clicked, [this](const Notification&) {
    m_useResolution = FALSE;
    m_sheet.SetUseResolution(FALSE);
    EnableControl(IDC_RESOLUTION, false);
    EnableControl(IDC_RESOLUTION_LABEL, false);
    m_sheet.SendToOwner(24206);
    m_sheet.SendToOwner(24179);
    // Comes last, so the mode is already switched when the page changes.
    m_sheet.SetActivePage(PeakDetectSheet::kAdvancedPage);
  });
  onNotify(IDC_CURSOR, Notify::clicked, [this](const Notification&) {
    // Flips the member instead of reading the box; Load() brings it back in line with the setup
    // dialog.
    m_cursor = !m_cursor;
    m_sheet.m_dlgSetup.SetCursorShow(m_cursor);
    m_sheet.SendToOwner(24195);
    SetModified(true);
  });
  onNotify(IDC_PCT_BPI, Notify::changed, [this](const Notification&) { OnPctBPIChanged(); });
  onNotify(IDC_PCT_AREA, Notify::changed, [this](const Notification&) {
    m_pctMaxPeakArea = vxdlg::ReadDouble(GetDlgItemText(IDC_PCT_AREA));
    // An entry such as 150 stays in the page member and doesn't reach the sheet; Save() refuses it
    // later.
    if (m_pctMaxPeakArea >= 0 && m_pctMaxPeakArea <= 100) m_sheet.m_editPctPeakArea = m_pctMaxPeakArea;
    SetModified(true);
  });
  onNotify(IDC_RESOLUTION, Notify::changed, [this](const Notification&) { SetModified(true); });
  for (int id : {IDC_SPIN_BPI, IDC_SPIN_AREA})
    onNotify(id, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CResPeakDetectPage::OnInitDialog() {
  for (int id : {IDC_SPIN_BPI, IDC_SPIN_AREA}) controls().setRange(id, 0, 100);
  Load();
  // Must follow Load(), so that filling the boxes can't leave the page marked as modified.
  SetModified(false);
  return TRUE;
}

BOOL CResPeakDetectPage::OnSetActive() {
  Load();
  return TRUE;
}

void CResPeakDetectPage::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_LINK, m_sheet.m_linkAllTraces);
  DDX_Check(dx, IDC_CURSOR, m_cursor);
  int radio = m_useResolution ? 0 : 1;
  DDX_Radio(dx, {IDC_USE_RESOLUTION, IDC_USE_ADVANCED}, radio);
  // Button 0 means resolution and 1 means advanced. This has to precede the resolution check
  // below, which depends on the newly read choice.
  if (dx->saving()) m_useResolution = radio == 0;
  DDX_Text(dx, IDC_PCT_BPI, m_pctBPI);
  DDV_MinMaxDouble(dx, m_pctBPI, 0.0, 100.0);
  DDX_Text(dx, IDC_PCT_AREA, m_pctMaxPeakArea);
  DDV_MinMaxDouble(dx, m_pctMaxPeakArea, 0.0, 100.0);
  DDX_Text(dx, IDC_RESOLUTION, m_sheet.m_resolution);
  if (m_useResolution) DDV_MinMaxDouble(dx, m_sheet.m_resolution, 10.0, 30000.0);
}

void CResPeakDetectPage::Load() {
  m_sheet.GetGlobalSettings();
  m_pctBPI = m_sheet.m_globalRelThreshold;
  m_pctMaxPeakArea = m_sheet.m_globalPctPeakArea;
  // At 0.01 resolution mode is offered; at 0.005 it is not, and the page falls back to advanced.
  const bool offered = m_sheet.GetDA() >= 0.01;
  for (int id : {IDC_CURSOR, IDC_USE_RESOLUTION, IDC_RESOLUTION}) EnableControl(id, offered);
  if (!offered) {
    m_useResolution = FALSE;
    m_sheet.SetUseResolution(FALSE);
  }
  m_cursor = m_sheet.m_dlgSetup.GetCursorShow();
  // Narrows the state set by the loop above: the box also needs resolution mode to be chosen.
  EnableControl(IDC_RESOLUTION, m_useResolution && offered);
  EnableControl(IDC_RESOLUTION_LABEL, m_useResolution != FALSE);
  m_sheet.SendToOwner(24195);
  UpdateData(FALSE);
}

BOOL CResPeakDetectPage::Save() {
  if (!UpdateData(TRUE)) return FALSE;
  m_sheet.m_globalRelThreshold = m_pctBPI;
  m_sheet.m_globalPctPeakArea = m_pctMaxPeakArea;
  // Runs before SetGlobalThreshold(), and just in resolution mode.
  if (m_useResolution) m_sheet.CreateDefaultSegment();
  m_sheet.SetGlobalThreshold(m_useResolution ? 1 : 0);
  m_sheet.SendToOwner(24195);
  return TRUE;
}

void CResPeakDetectPage::OnPctBPIChanged() {
  m_pctBPI = vxdlg::ReadDouble(GetDlgItemText(IDC_PCT_BPI));
  // Out-of-range input is neither passed to the sheet nor reported to the owner.
  if (m_pctBPI >= 0 && m_pctBPI <= 100) {
    m_sheet.m_editRelThreshold = m_pctBPI;
    m_sheet.SendToOwner(24195);
    SetModified(true);
  }
}

void CResPeakDetectPage::OnSpin(const Notification& n) {
  n.handled = true;
  const int edit = n.id == IDC_SPIN_BPI ? IDC_PCT_BPI : IDC_PCT_AREA;
  // Steps by 1 and stops at the limits: 99.5 goes up to 100, and 0 stays 0 on a step down.
  const double v = std::clamp(vxdlg::ReadDouble(GetDlgItemText(edit)) + (n.delta < 0 ? -1.0 : 1.0), 0.0, 100.0);
  SetDlgItemText(edit, StringPrintf("%g", v));
  if (edit == IDC_PCT_AREA) m_pctMaxPeakArea = v;
  SetModified(true);
  // Rereads the new text and passes it on to the sheet and owner, as for typed input.
  if (edit == IDC_PCT_BPI) OnPctBPIChanged();
}
