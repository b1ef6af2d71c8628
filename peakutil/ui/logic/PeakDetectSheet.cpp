/*
 * Edits peak detection settings on working copies of the owner's lists and writes them back only
 * on Apply or OK. Create fills the copies. The pages and the sheet then work on the copy that
 * m_activeTrace selects, passing values through the edit members and the pages' own fields.
 * SyncPageData saves the pages, spreads linked settings and writes changed lists back before the
 * owner is told. The index may move only after the pages are saved, and the pages load again after
 * it has moved.
 */
#include "peakutil/ui/logic/PeakDetectSheet.h"

#include "peakutil/ui/logic/VXDlgText.h"
#include "peakutil/ui/logic/VXRangeEditor.h"
#include "peakutil/ui/logic/VXSegmentValues.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

namespace {
// A value picked on the graph reaches its edit as typing would: the page takes it and Apply comes on.
void ShowPicked(PropertyPage& page, int id, const std::string& text) {
  // The text is set before the notification, so a handler that reads the edit finds the new value.
  // A page not yet created gets the text alone.
  page.SetDlgItemText(id, text);
  if (page.created()) page.notify(id, Notify::changed);
}
}  // namespace

PeakDetectSheet::PeakDetectSheet(TargetHandle owner)
    : PropertySheet("Peak Detection Setup", owner), m_basic(*this), m_processing(*this), m_advanced(*this) {
  // The order must match kBasicPage, kProcessingPage and kAdvancedPage, because the active index
  // is compared with those constants.
  AddPage(&m_basic);
  AddPage(&m_processing);
  AddPage(&m_advanced);
  m_windowPosition = [this] { return m_headlessPosition; };
  m_restorePosition = [this](int x, int y) {
    // A refused position leaves the stored one as it was: (100, 200) is taken, while (100, 1080)
    // and the initial (-1, -1) are not.
    if (x <= 0 || y <= 0 || x >= 1920 || y >= 1080) return false;
    m_headlessPosition = {x, y};
    return true;
  };
}

PeakDetectSheet::~PeakDetectSheet() = default;

// Gives null when there is no trace, so callers test the result. The pointer stays on the old
// trace's copy if m_activeTrace changes afterwards.
VXPeakTableList* PeakDetectSheet::ActiveCopy() {
  return m_activeTrace >= 0 && m_activeTrace < m_traceCount ? &m_copies[m_activeTrace] : nullptr;
}

void PeakDetectSheet::SendToOwner(WPARAM code, LPARAM lParam) {
  // Without an owner the code is dropped silently, so the sheet also runs alone.
  if (owner()) send(owner(), kOwnerMessage, code, lParam);
}

bool PeakDetectSheet::Create(TargetHandle ownerView) {
  setOwner(ownerView);
  m_traceCount = 0;
  // Reading stops at the first null slot: with slots 0, 1 and 3 filled, the sheet has two traces.
  for (int i = 0; i < kMaxTraces && m_pSourceLists[i] != nullptr; ++i) {
    m_copies[i] = *m_pSourceLists[i];
    // Only settings are edited here, so the peaks that came along with the list are cleared from
    // the copy.
    for (int32_t t = 0; t < m_copies[i].GetNumPeakTablesInList(); ++t) m_copies[i].ClearPeakTableInList(t);
    ++m_traceCount;
  }
  // An index beyond the traces would address working copies that do not exist.
  if (m_activeTrace < 0 || m_activeTrace >= m_traceCount) m_activeTrace = 0;
  // Needs the checked trace index, since it reads the active copy, and runs before the pages are
  // created so that their fields are already filled.
  GetGlobalSettings();
  const VXPeakDetectDlgSetup::Point at = m_dlgSetup.GetWndPos();
  m_restorePosition(at.x, at.y);
  // The Basic page is made and loaded first: its load takes resolution-dependent mode away from a trace whose DA
  // is too small for it. Only then does the mode choose the page shown.
  SetStartPage(kBasicPage);
  const bool made = PropertySheet::Create(ownerView);
  if (made) {
    // With no trace at all there is no mode to read, and the Advanced page is shown as well.
    const VXPeakTableList* copy = ActiveCopy();
    if (!copy || !copy->GetUseResolutionFlag()) SetActivePage(kAdvancedPage);
  }
  SetDialogTitle();
  return made;
}

// Trace numbers are shown from one: index 2 gives "Spectrum Peak Detection Setup - Trace 3".
void PeakDetectSheet::SetDialogTitle() {
  m_caption = m_linkAllTraces ? StringPrintf("%s - All Traces", m_title.c_str())
                              : StringPrintf("%s - Trace %d", m_title.c_str(), m_activeTrace + 1);
  SetTitle(m_caption);
}

// Loads the sheet and page fields from segment 0 of the active copy. The defaults set first remain
// in use when the list has no segment or there is no copy.
void PeakDetectSheet::GetGlobalSettings() {
  VXPeakTableList* copy = ActiveCopy();
  vxdlg::SegmentValues v;
  v.relThreshold = 1.0;
  v.absThreshold = 0.0;
  v.minPeakArea = 0.0;
  v.pctPeakArea = 1.0;
  v.noiseThreshold = 0.0;
  v.integrationMethod = 1;
  v.pctCentroid = 50.0;
  v.maxCharge = 6;
  v.maxIsotope = 40;
  v.relMinIntensity = 0.05;
  v.relMaxIntensity = 0.99;
  if (copy && copy->GetNumDetectionSettings() > 0) v.Read(*copy, 0);
  m_editRelThreshold = v.relThreshold;
  m_editAbsThreshold = v.absThreshold;
  m_editMinPeakArea = v.minPeakArea;
  m_editPctPeakArea = v.pctPeakArea;
  m_advanced.m_noiseThreshold = v.noiseThreshold;
  m_processing.m_integrationMethod = v.integrationMethod;
  m_processing.m_pctCentroid = v.pctCentroid;
  m_processing.m_maxCharge = v.maxCharge;
  m_processing.m_maxIsotope = v.maxIsotope;
  // Lists keep these limits as fractions and the page shows percent, so the defaults 0.05 and 0.99
  // appear as 5 and 99.
  m_processing.m_minIntensityPct = v.relMinIntensity * 100.0;
  m_processing.m_maxIntensityPct = v.relMaxIntensity * 100.0;
  // Without a copy, the mode, the resolution and the data kind keep their previous values.
  if (copy) {
    m_processing.m_gaussFit = copy->IsGaussFitOn();
    m_basic.m_useResolution = copy->GetUseResolutionFlag();
    m_resolution = copy->GetResolution();
    m_centroidData = copy->CentroidSpecData();
  }
  // Data that is already centroided has neither centroiding nor integration to set up, so both are
  // disabled.
  m_processing.m_enableCentroid = !m_centroidData;
  m_processing.m_enableIntegration = !m_centroidData;
  m_processing.m_enableChargeState = TRUE;
  // Must follow the reading of the mode above: in resolution-dependent mode the global thresholds
  // replace those of segment 0.
  if (m_basic.m_useResolution) {
    m_editRelThreshold = m_globalRelThreshold;
    m_editPctPeakArea = m_globalPctPeakArea;
  }
}

void PeakDetectSheet::CreateDefaultSegment() {
  VXPeakTableList* copy = ActiveCopy();
  if (copy == nullptr) return;
  // The thresholds come from the Basic page's own fields, not from the edit members, and the
  // percent limits are scaled back to fractions, 5 to 0.05.
  copy->CreateDefaultSegment(m_resolution, m_traceDA[m_activeTrace], m_acqRangeLow, m_acqRangeHigh, m_binSize,
                             m_basic.m_pctBPI, 0.0, 0.0, m_basic.m_pctMaxPeakArea, 10000, m_advanced.m_noiseThreshold,
                             m_processing.m_integrationMethod, m_processing.m_pctCentroid, m_processing.m_maxCharge,
                             m_processing.m_maxIsotope, m_processing.m_minIntensityPct * 0.01,
                             m_processing.m_maxIntensityPct * 0.01);
}

// Stores the resolution and sets the maximum peak width of each segment. Mode 1 also puts the
// global relative thresholds in place and zeroes the absolute ones; with another mode the segments
// keep their own.
void PeakDetectSheet::SetGlobalThreshold(int mode) {
  VXPeakTableList* copy = ActiveCopy();
  if (copy == nullptr) return;
  copy->SetResolution(m_resolution);
  for (int32_t i = 0; i < copy->GetNumDetectionSettings(); ++i) {
    vxdlg::SegmentValues v;
    // Reading the segment first lets the fields not set here survive the Write.
    v.Read(*copy, i);
    v.maxPeakWidth = 10000;
    if (mode == 1) {
      v.relThreshold = m_globalRelThreshold;
      v.pctPeakArea = m_globalPctPeakArea;
      v.absThreshold = 0.0;
      v.minPeakArea = 0.0;
    }
    v.Write(*copy, i);
  }
  // The edit members follow the globals in resolution-dependent mode, whatever the mode argument
  // was.
  if (copy->GetUseResolutionFlag()) {
    m_editRelThreshold = m_globalRelThreshold;
    m_editPctPeakArea = m_globalPctPeakArea;
  }
}

// Applies the Processing page to every segment, not just the selected one. The Gauss fit flag
// belongs to the list and is set once.
void PeakDetectSheet::SetChargeState() {
  VXPeakTableList* copy = ActiveCopy();
  if (copy == nullptr) return;
  for (int32_t i = 0; i < copy->GetNumDetectionSettings(); ++i) {
    vxdlg::SegmentValues v;
    v.Read(*copy, i);
    v.integrationMethod = m_processing.m_integrationMethod;
    v.pctCentroid = m_processing.m_pctCentroid;
    v.maxCharge = m_processing.m_maxCharge;
    v.maxIsotope = m_processing.m_maxIsotope;
    v.relMinIntensity = m_processing.m_minIntensityPct * 0.01;
    v.relMaxIntensity = m_processing.m_maxIntensityPct * 0.01;
    v.maxPeakWidth = 10000;
    v.Write(*copy, i);
  }
  copy->SetGaussFit(m_processing.m_gaussFit);
}

// Builds the segment without reading it first, so a field added to SegmentValues must be filled
// here too, or the stored value is lost on Write.
void PeakDetectSheet::SetSegmentDetectSetting(int32_t index) {
  VXPeakTableList* copy = ActiveCopy();
  if (copy == nullptr) return;
  vxdlg::SegmentValues v;
  v.start = m_rangeStart;
  v.end = m_rangeEnd;
  v.relThreshold = m_editRelThreshold;
  v.absThreshold = m_editAbsThreshold;
  v.filterType = 0;
  v.filterWidth = m_advanced.m_filterWidth;
  v.filterInc = m_advanced.m_filterInc;
  v.minPeakArea = m_editMinPeakArea;
  v.pctPeakArea = m_editPctPeakArea;
  // The filter width doubles as the minimum peak width.
  v.minPeakWidth = m_advanced.m_filterWidth;
  v.maxPeakWidth = 10000;
  v.autoPeakWidth = 1;
  v.noiseThreshold = m_advanced.m_noiseThreshold;
  v.integrationMethod = m_processing.m_integrationMethod;
  v.pctCentroid = m_processing.m_pctCentroid;
  v.maxCharge = m_processing.m_maxCharge;
  v.maxIsotope = m_processing.m_maxIsotope;
  v.relMinIntensity = m_processing.m_minIntensityPct * 0.01;
  v.relMaxIntensity = m_processing.m_maxIntensityPct * 0.01;
  v.Write(*copy, index);
}

// The reverse of SetSegmentDetectSetting. If the segment can't be read, all members stay as they
// were. The peak widths are not taken over, because the setter derives or fixes them.
void PeakDetectSheet::GetSegmentDetectSetting(int32_t index) {
  VXPeakTableList* copy = ActiveCopy();
  vxdlg::SegmentValues v;
  if (copy == nullptr || !v.Read(*copy, index)) return;
  m_rangeStart = v.start;
  m_rangeEnd = v.end;
  m_editRelThreshold = v.relThreshold;
  m_editAbsThreshold = v.absThreshold;
  m_editMinPeakArea = v.minPeakArea;
  m_editPctPeakArea = v.pctPeakArea;
  m_advanced.m_filterWidth = v.filterWidth;
  m_advanced.m_filterInc = v.filterInc;
  m_advanced.m_noiseThreshold = v.noiseThreshold;
  m_processing.m_integrationMethod = v.integrationMethod;
  m_processing.m_pctCentroid = v.pctCentroid;
  m_processing.m_maxCharge = v.maxCharge;
  m_processing.m_maxIsotope = v.maxIsotope;
  m_processing.m_minIntensityPct = v.relMinIntensity * 100.0;
  m_processing.m_maxIntensityPct = v.relMaxIntensity * 100.0;
  m_centroidData = copy->CentroidSpecData();
}

// Stops at the first page that refuses. Pages saved before it are not rolled back.
BOOL PeakDetectSheet::SaveAllPages() {
  if (!m_basic.Save()) return FALSE;
  if (!m_processing.Save()) return FALSE;
  return m_advanced.Save();
}

// Leaves the absolute thresholds alone, unlike SetGlobalThreshold with mode 1.
void PeakDetectSheet::UpdateSegmentSettings() {
  VXPeakTableList* copy = ActiveCopy();
  if (copy == nullptr) return;
  for (int32_t i = 0; i < copy->GetNumDetectionSettings(); ++i) {
    vxdlg::SegmentValues v;
    v.Read(*copy, i);
    v.relThreshold = m_globalRelThreshold;
    v.pctPeakArea = m_globalPctPeakArea;
    v.Write(*copy, i);
  }
}

// Replaces the other traces' settings with those of the active one, so the active copy must be up
// to date before the call.
void PeakDetectSheet::LinkAllSettings() {
  if (!m_linkAllTraces) return;
  VXPeakTableList* active = ActiveCopy();
  if (active == nullptr) return;
  for (int32_t i = 0; i < m_traceCount; ++i) {
    if (i == m_activeTrace) continue;
    // Each trace keeps its own kind of data: centroided data linked to a profile trace stays centroided.
    const int centroided = m_copies[i].CentroidSpecData();
    m_copies[i] = *active;
    m_copies[i].SetCentroidSpecData(centroided);
    // SyncPageData writes back only changed lists. The mark makes it write these even when the
    // active list itself was not edited.
    if (m_linkToggled) m_copies[i].ForceSettingChange(TRUE);
  }
  m_linkToggled = FALSE;
  if (active->GetUseResolutionFlag()) SendToOwner(24137, m_basic.m_cursor);
}

BOOL PeakDetectSheet::SyncPageData() {
  // A failed check stops Apply and OK: the failing edit keeps the focus and nothing is written back.
  if (!SaveAllPages()) return FALSE;
  VXPeakTableList* copy = ActiveCopy();
  // Comes before linking, so that the other traces receive the global thresholds too.
  if (GetActiveIndex() == kBasicPage && copy && !copy->GetUseResolutionFlag()) UpdateSegmentSettings();
  LinkAllSettings();
  for (int32_t i = 0; i < m_traceCount; ++i) {
    VXPeakTableList& c = m_copies[i];
    double s = 0, e = 0;
    // A lone segment that is empty or spans the whole acquisition range is stored as 0 to 0. With
    // an acquisition range of 100 to 2000, a segment from 100 to 2000 is written back as 0 to 0.
    if (c.GetNumDetectionSettings() == 1 && c.GetDetectionRange(0, s, e) &&
        (s == e || (vxdlg::SameTo5Decimals(s, m_acqRangeLow) && vxdlg::SameTo5Decimals(e, m_acqRangeHigh))))
      c.SetDetectionRange(0, 0.0, 0.0);
    // An unchanged source is left alone and so keeps its peak tables, which the copy no longer
    // has.
    if (c.SettingsChanged()) *m_pSourceLists[i] = c;
  }
  return TRUE;
}

// The sources are written before the owner is told, and the copies are taken again afterwards, so
// they start from what the sources hold by then.
void PeakDetectSheet::OnApplyNow() {
  if (!SyncPageData()) return;
  SendToOwner(12321);
  for (int32_t i = 0; i < m_traceCount; ++i) {
    VXPeakTableList& c = m_copies[i];
    c = *m_pSourceLists[i];
    // The new copy brought the source's peak tables along again.
    if (c.GetNumPeakTablesInList() > 0) c.ClearPeakTableInList(-1);
    double s = 0, e = 0;
    // Turns the stored 0 to 0 back into real bounds for editing, such as 100 to 2000.
    if (c.GetNumDetectionSettings() == 1 && c.GetDetectionRange(0, s, e) && s == e)
      c.SetDetectionRange(0, m_acqRangeLow, m_acqRangeHigh);
  }
  m_linkToggled = FALSE;
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetModified(false);
}

void PeakDetectSheet::OnOK() {
  if (!SyncPageData()) return;
  // The position is stored before the message goes out, so the owner can read it from m_dlgSetup
  // on IDOK.
  const ScreenPoint at = m_windowPosition();
  m_dlgSetup.SetWndPos(at.x, at.y);
  SendToOwner(IDOK);
}

// Edits live in the working copies, so nothing has to be undone in the source lists.
void PeakDetectSheet::OnCancel() { SendToOwner(IDCANCEL); }

void PeakDetectSheet::SwitchActiveTrace(int32_t trace, double da) {
  if (trace < 0 || trace >= m_traceCount || trace == m_activeTrace) return;
  // Linked traces share their settings, so the pages are not loaded again, and the caption reads
  // "All Traces" for any index.
  if (m_linkAllTraces) {
    m_activeTrace = trace;
    m_traceDA[trace] = da;
    return;
  }
  // Saves into the old trace's copy, so it must run before the index moves. A failed check cancels
  // the switch.
  if (!SaveAllPages()) return;
  LinkAllSettings();
  SendToOwner(24195);
  m_activeTrace = trace;
  m_traceDA[trace] = da;
  m_linkToggled = FALSE;
  SetDialogTitle();
  // Loading waits until the index and the DA belong to the new trace.
  m_basic.Load();
  m_processing.Load();
  m_advanced.Load();
}

void PeakDetectSheet::SetDA(int32_t trace, double da) {
  // Tested against the array size, not the trace count, which is still zero before Create.
  if (trace >= 0 && trace < kMaxTraces) m_traceDA[trace] = da;
}

double PeakDetectSheet::GetDA() const {
  return m_activeTrace >= 0 && m_activeTrace < kMaxTraces ? m_traceDA[m_activeTrace] : 0.0;
}

BOOL PeakDetectSheet::GetUseResolution() {
  VXPeakTableList* copy = ActiveCopy();
  return copy ? copy->GetUseResolutionFlag() : FALSE;
}

void PeakDetectSheet::SetUseResolution(BOOL on) {
  if (VXPeakTableList* copy = ActiveCopy()) copy->SetUseResolutionFlag(on);
}

void PeakDetectSheet::UpdateDisplayPrecision(int32_t n) {
  // A negative precision counts as 0. The list is then filled again with the same row selected.
  m_displayPrecision = n < 0 ? 0 : n;
  m_advanced.m_displayPrecision = m_displayPrecision;
  m_advanced.FillList(m_advanced.m_selected);
}

BOOL PeakDetectSheet::IsNoiseThresholdActive() const {
  return AdvancedActive() && m_advanced.m_lastFocus == CAdvancedPeakSetupPage::IDC_NOISE;
}

BOOL PeakDetectSheet::IsAbsoluteThresholdActive() const {
  return AdvancedActive() && m_advanced.m_lastFocus == CAdvancedPeakSetupPage::IDC_ABS;
}

BOOL PeakDetectSheet::IsSegmentRangeSelectable() {
  VXPeakTableList* copy = ActiveCopy();
  return AdvancedActive() && copy && copy->GetNumDetectionSettings() > 0 &&
         m_advanced.m_lastFocus == CAdvancedPeakSetupPage::IDC_LIST;
}

// Serves the three range setters. It refuses unless the Advanced page is shown with an existing
// segment selected.
BOOL PeakDetectSheet::SetGraphRange(double x1, bool round1, double x2, bool round2) {
  VXPeakTableList* copy = ActiveCopy();
  if (!AdvancedActive() || copy == nullptr || m_advanced.m_selected < 0 ||
      m_advanced.m_selected >= copy->GetNumDetectionSettings())
    return FALSE;
  // Values from the graph are taken as the page shows them; the bound kept stays as it is.
  const int p = m_advanced.m_displayPrecision;
  if (round1) x1 = vxdlg::RoundShown(x1, p);
  if (round2) x2 = vxdlg::RoundShown(x2, p);
  if (!m_advanced.SetRange(x1, x2)) return FALSE;
  // Saved before the list is filled, so the row shows the new bounds.
  m_advanced.SaveSelected(FALSE);
  m_advanced.FillList(m_advanced.m_selected);
  return TRUE;
}

BOOL PeakDetectSheet::SetSegmentRange(double x1, double x2) { return SetGraphRange(x1, true, x2, true); }

// The end is passed unrounded: at precision 2 a picked 500.126 becomes 500.13, while a stored end
// of 1000.1234 keeps all its digits.
BOOL PeakDetectSheet::SetSegmentX1(double x) { return SetGraphRange(x, true, m_rangeEnd, false); }

BOOL PeakDetectSheet::SetSegmentX2(double x) { return SetGraphRange(m_rangeStart, false, x, true); }

void PeakDetectSheet::SetNoiseThreshold(double v) {
  ShowPicked(m_advanced, CAdvancedPeakSetupPage::IDC_NOISE, vxdlg::Fixed(v, m_advanced.m_displayPrecision));
}

void PeakDetectSheet::SetAbsoluteThreshold(double v) {
  if (AdvancedActive())
    ShowPicked(m_advanced, CAdvancedPeakSetupPage::IDC_ABS, vxdlg::Fixed(v, m_advanced.m_displayPrecision));
}

void PeakDetectSheet::SetRelativeThreshold(double v) {
  // The global value is rounded to what the edit shows, so both agree: 1.237 at precision 2 is
  // kept as 1.24.
  if (GetUseResolution()) {
    const double shown = vxdlg::RoundShown(v, m_displayPrecision);
    m_globalRelThreshold = shown;
    m_editRelThreshold = shown;
  }
  const std::string text = vxdlg::Fixed(v, m_displayPrecision);
  // The text goes to the page in view. The Processing page has no such edit, so there only the
  // update above takes effect.
  if (AdvancedActive())
    ShowPicked(m_advanced, CAdvancedPeakSetupPage::IDC_PCT_BPI, text);
  else if (GetActiveIndex() == kBasicPage)
    ShowPicked(m_basic, CResPeakDetectPage::IDC_PCT_BPI, text);
}
