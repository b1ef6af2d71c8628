/*
 * Edits the detection ranges of several traces on working copies of their source lists. m_seg
 * holds the selected range's values: SetToSegmentAndDisplaySettings loads it from the active copy
 * and fills the edits, and SaveCurrentSegmentSettings checks the edits and writes it back.
 * Redrawing reloads m_seg, so pending edits have to be saved first. The sources are written in
 * WriteBack, which OK and Apply reach after saving and, when the traces are linked, after copying
 * the active trace's settings to the others. SendToOwner tells an owner about selections, cursor
 * modes and the closing buttons.
 */
#include "peakutil/ui/logic/VXSegmentedPeakSetupDlg.h"

#include "peakutil/VXPeakTable.h"
#include "peakutil/ui/logic/CManualRangeAdjustDlg.h"
#include "peakutil/ui/logic/CPeakProcessingDlg.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "peakutil/ui/logic/VXRangeEditor.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;
using vxdlg::Fixed;

namespace {
const char* const kWidthText = "Filter width must be an odd value between %d and %d";
const char* const kIncrementText = "Filter Increment must be greater than 0 and less than Filter Width.";
const char* const kAbsText = "Absolute threshold must be greater than or equal to 0.";
const char* const kNoiseText = "The Noise Threshold must be greater than or equal to 0.";
const char* const kMinAreaText = "Minimum Peak Area must be greater than or equal to 0.";

int AskBox(const std::string& text, unsigned type) { return ask(text, type); }

// True when the single range has equal bounds, which stand for the whole trace, or matches the
// trace bounds exactly. The list then shows "Start" and "End" in place of numbers.
bool WholeTrace(const VXPeakTableList& list, double traceStart, double traceEnd) {
  if (list.GetNumDetectionSettings() != 1) return false;
  double s = 0, e = 0;
  list.GetDetectionRange(0, s, e);
  return s == e || (s == traceStart && e == traceEnd);
}

void ClearPeaks(VXPeakTableList& list) {
  for (int32_t t = 0; t < list.GetNumPeakTablesInList(); ++t) list.ClearPeakTableInList(t);
}
}  // namespace

VXSegmentedPeakSetupDlg::VXSegmentedPeakSetupDlg() : DialogBase(IDD) {
  onNotify(IDC_NEW, Notify::clicked, [this](const Notification&) { OnNewRange(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnDeleteRange(); });
  onNotify(IDC_FULL, Notify::clicked, [this](const Notification&) { OnSegFullRange(); });
  onNotify(IDC_ADVANCED, Notify::clicked, [this](const Notification&) { OnAdditionalSettings(); });
  onNotify(IDC_LINK, Notify::clicked, [this](const Notification&) { OnCheckSameSettings(); });
  onNotify(12321, Notify::clicked, [this](const Notification&) { OnApplyNow(); });
  onNotify(IDC_LIST, Notify::selChange, [this](const Notification& n) { OnListClick(n.item); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification&) { OnListDoubleClick(); });
  onNotify(IDC_LIST, Notify::setFocus, [this](const Notification&) { m_lastFocus = IDC_LIST; });
  // The id is captured by value because the loop variable is gone by the time a handler runs.
  for (int id : {IDC_NOISE, IDC_REL, IDC_ABS})
    onNotify(id, Notify::setFocus, [this, id](const Notification&) { m_lastFocus = id; });
  // These two edits count as list focus, so IsSegmentRangeSelectable stays true while the user
  // works in them; the noise and threshold edits above turn it off.
  for (int id : {IDC_WIDTH, IDC_MIN_AREA})
    onNotify(id, Notify::setFocus, [this](const Notification&) { m_lastFocus = IDC_LIST; });
  onNotify(IDC_WIDTH, Notify::killFocus, [this](const Notification&) { OnLeaveWidth(); });
  onNotify(IDC_INCREMENT, Notify::killFocus, [this](const Notification&) { OnLeaveIncrement(); });
  for (int id : {IDC_ABS, IDC_REL, IDC_PCT_AREA, IDC_NOISE, IDC_MIN_AREA})
    onNotify(id, Notify::killFocus, [this, id](const Notification&) { OnLeaveValue(id); });
  for (int id : {IDC_SPIN_WIDTH, IDC_SPIN_INCREMENT, IDC_SPIN_ABS, IDC_SPIN_REL})
    onNotify(id, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
  for (int id : {IDC_YMODE_MIN, IDC_YMODE_BP})
    onNotify(id, Notify::clicked, [this, id](const Notification&) { SendToOwner(static_cast<WPARAM>(id)); });
}

VXSegmentedPeakSetupDlg::~VXSegmentedPeakSetupDlg() = default;

void VXSegmentedPeakSetupDlg::SendToOwner(WPARAM code) {
  // Without an owner the code is dropped, so callers need no check of their own.
  if (owner()) sendToOwner(kOwnerMessage, code, 0);
}

BOOL VXSegmentedPeakSetupDlg::OnInitDialog() {
  m_traceCount = 0;
  // The loop ends at the first null source, so the source lists must be filled from 0 without
  // gaps.
  for (int i = 0; i < kMaxTraces && m_pSourceLists[i] != nullptr; ++i) {
    VXPeakTableList& copy = m_copies[i];
    copy = *m_pSourceLists[i];
    if (copy.GetNumPeakTablesInList() > 0) {
      ClearPeaks(copy);
      double s = 0, e = 0;
      // A lone range with equal bounds gets the real trace bounds here so that it can be edited as
      // numbers; WriteBack turns it into 0, 0 again. Locked ranges keep their stored bounds.
      if (!m_lockRanges && copy.GetNumDetectionSettings() == 1 && copy.GetDetectionRange(0, s, e) && s == e)
        copy.SetDetectionRange(0, m_traceStart, m_traceEnd);
    }
    ++m_traceCount;
  }
  if (m_displayPrecision < 0) m_displayPrecision = 0;

  DialogBase::OnInitDialog();
  RestorePosition(m_windowX, m_windowY);
  Controls& c = controls();
  // Columns are added only to a list that has none, so initialising again does not double them.
  if (c.columnCount(IDC_LIST) == 0) {
    c.insertColumn(IDC_LIST, 0, "Range (s)", 55);
    c.insertColumn(IDC_LIST, 1, "Lower Bound", 100);
    c.insertColumn(IDC_LIST, 2, "Upper Bound", 100);
  }
  if (m_disablePctPeakArea) EnableControl(IDC_PCT_AREA, false);
  if (m_disableLinkOption) EnableControl(IDC_LINK, false);
  if (m_lockRanges)
    for (int id : {IDC_NEW, IDC_DELETE, IDC_FULL}) EnableControl(id, false);
  if (m_disableApply) EnableControl(12321, false);
  // The starting point for LinkAllSettings, which compares against it to see whether the link
  // option has changed since opening or the last Apply.
  m_initialLink = m_linkAllTraces;

  UpdateSegmentListDisplay(0);
  // A mode of -1 matches neither test, so the owner hears nothing about the cursor.
  if (m_yCursorMode == 0) SendToOwner(IDC_YMODE_MIN);
  if (m_yCursorMode == 1) SendToOwner(IDC_YMODE_BP);
  SetToSegmentAndDisplaySettings(0);

  for (int id : {IDC_SPIN_ABS, IDC_SPIN_REL, IDC_SPIN_PCT_AREA, IDC_SPIN_NOISE}) c.setRange(id, 0, 100);
  c.setRange(IDC_SPIN_MIN_AREA, 0, 10000);
  c.setRange(IDC_SPIN_WIDTH, VXPeakDetectSetting::kMinFilterWidth, VXPeakDetectSetting::kMaxFilterWidth);
  c.setRange(IDC_SPIN_INCREMENT, 1, VXPeakDetectSetting::kMaxFilterWidth);
  // A click on these buttons sends a code to the owner, so without an owner they are disabled.
  if (!owner() || m_yCursorMode == -1) {
    EnableControl(IDC_YMODE_BP, false);
    EnableControl(IDC_YMODE_MIN, false);
  }
  return TRUE;
}

void VXSegmentedPeakSetupDlg::DoDataExchange(DataExchange* dx) {
  // A stored width is brought within the limits before it is shown. On saving it is left alone, so
  // that the check below can reject it.
  if (!dx->saving())
    m_seg.filterWidth =
        std::clamp(m_seg.filterWidth, VXPeakDetectSetting::kMinFilterWidth, VXPeakDetectSetting::kMaxFilterWidth);
  DDX_Text(dx, IDC_WIDTH, m_seg.filterWidth);
  DDX_Text(dx, IDC_INCREMENT, m_seg.filterInc);
  DDX_Text(dx, IDC_REL, m_seg.relThreshold);
  DDX_Text(dx, IDC_ABS, m_seg.absThreshold);
  DDX_Text(dx, IDC_PCT_AREA, m_seg.pctPeakArea);
  DDX_Text(dx, IDC_MIN_AREA, m_seg.minPeakArea);
  DDX_Text(dx, IDC_NOISE, m_seg.noiseThreshold);
  DDX_Check(dx, IDC_LINK, m_linkAllTraces);
  DDX_Radio(dx, {IDC_YMODE_MIN, IDC_YMODE_BP}, m_yCursorMode);
  // The members already hold the typed values at this point. A failed check therefore leaves them
  // in m_seg, while the working copy is untouched because SaveCurrentSegmentSettings returns
  // before its write.
  if (!dx->saving()) return;
  const int w = m_seg.filterWidth;
  // Each PrepareEditCtrl has to come before its check, since it names the edit that a failure
  // refers to.
  dx->PrepareEditCtrl(IDC_WIDTH);
  if (w < VXPeakDetectSetting::kMinFilterWidth || w > VXPeakDetectSetting::kMaxFilterWidth || w % 2 == 0)
    dx->FailWith(StringPrintf(kWidthText, VXPeakDetectSetting::kMinFilterWidth, VXPeakDetectSetting::kMaxFilterWidth));
  dx->PrepareEditCtrl(IDC_INCREMENT);
  // An increment equal to the width passes, in line with the limits in OnSpin and
  // OnLeaveIncrement: width 9 accepts 1 to 9.
  if (m_seg.filterInc < 1 || m_seg.filterInc > w) dx->FailWith(kIncrementText);
  dx->PrepareEditCtrl(IDC_REL);
  DDV_MinMaxDouble(dx, m_seg.relThreshold, 0.0, 100.0);
  dx->PrepareEditCtrl(IDC_ABS);
  if (m_seg.absThreshold < 0) dx->FailWith(kAbsText);
  dx->PrepareEditCtrl(IDC_NOISE);
  if (m_seg.noiseThreshold < 0) dx->FailWith(kNoiseText);
  dx->PrepareEditCtrl(IDC_MIN_AREA);
  if (m_seg.minPeakArea < 0) dx->FailWith(kMinAreaText);
}

void VXSegmentedPeakSetupDlg::UpdateCaption() {
  if (m_fixedTitle) {
    m_caption = m_title;
  } else {
    const std::string base = m_title.empty() ? "Peak Detection Setup" : m_title;
    // Traces count from 0 in the code and from 1 in the title.
    m_caption = m_linkAllTraces ? StringPrintf("%s - All Traces", base.c_str())
                                : StringPrintf("%s - Trace %d", base.c_str(), m_activeTrace + 1);
  }
  setTitle(m_caption);
}

// Rebuilds the rows from the active copy and then selects `index`. The highlight follows
// m_selected rather than `index`, because an index that names no range leaves m_selected at -1 and
// no row is marked.
void VXSegmentedPeakSetupDlg::UpdateSegmentListDisplay(int32_t index) {
  VXPeakTableList* copy = Active();
  const int32_t count = copy ? copy->GetNumDetectionSettings() : 0;
  EnableControl(IDC_DELETE, count > 0 && !m_lockRanges);
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  const bool whole = copy && WholeTrace(*copy, m_traceStart, m_traceEnd);
  for (int32_t i = 0; i < count; ++i) {
    double s = 0, e = 0;
    copy->GetDetectionRange(i, s, e);
    const int row = c.insertItem(IDC_LIST, -1, StringPrintf("Range %d", i + 1));
    c.setItemText(IDC_LIST, row, 1, whole ? "Start" : Fixed(s, m_displayPrecision));
    c.setItemText(IDC_LIST, row, 2, whole ? "End" : Fixed(e, m_displayPrecision));
  }
  SetToSegmentAndDisplaySettings(index);
  if (m_selected >= 0) {
    c.setCurSel(IDC_LIST, m_selected);
    c.setSelected(IDC_LIST, m_selected, true);
  }
  UpdateCaption();
}

// Makes `index` the current range, loads m_seg from the copy and refreshes the edits. What m_seg
// held before is overwritten, so a caller that wants to keep it saves first.
void VXSegmentedPeakSetupDlg::SetToSegmentAndDisplaySettings(int32_t index) {
  VXPeakTableList* copy = Active();
  if (copy == nullptr) return;
  if (index < 0 || index >= copy->GetNumDetectionSettings()) {
    // With no valid range the editing controls are disabled and m_seg keeps its last values; -1
    // makes SaveCurrentSegmentSettings do nothing.
    m_selected = -1;
    for (int id : {IDC_LIST, IDC_REL, IDC_ABS, IDC_NOISE, IDC_MIN_AREA, IDC_WIDTH, IDC_INCREMENT, IDC_ADVANCED})
      EnableControl(id, false);
  } else {
    m_selected = index;
    m_seg.Read(*copy, index);
    m_massProcessing = copy->MassProcessingOn();
    m_centroidData = copy->CentroidSpecData();
    for (int id : {IDC_LIST, IDC_REL, IDC_ABS, IDC_ADVANCED}) EnableControl(id, true);
    if (!m_centroidData) {
      for (int id : {IDC_NOISE, IDC_MIN_AREA, IDC_WIDTH, IDC_INCREMENT}) EnableControl(id, true);
    } else {
      for (int id : {IDC_NOISE, IDC_WIDTH, IDC_INCREMENT}) EnableControl(id, false);
    }
    SendToOwner(IDC_LIST);
  }
  UpdateData(FALSE);
}

BOOL VXSegmentedPeakSetupDlg::SaveCurrentSegmentSettings(BOOL validate) {
  VXPeakTableList* copy = Active();
  // Having nothing to save counts as success, so FALSE tells callers that the edits failed
  // validation.
  if (copy == nullptr || m_selected < 0 || m_selected >= copy->GetNumDetectionSettings()) return TRUE;
  if (validate && !UpdateData(TRUE)) return FALSE;
  // With automatic peak width the minimum follows the filter width: a width of 9 stores a minimum
  // of 9.
  if (m_seg.autoPeakWidth) m_seg.minPeakWidth = m_seg.filterWidth;
  // The filter type is set to 0 in a temporary, so the list receives 0 while m_seg keeps its own
  // value until the next load.
  vxdlg::SegmentValues v = m_seg;
  v.filterType = 0;
  v.Write(*copy, m_selected);
  return TRUE;
}

BOOL VXSegmentedPeakSetupDlg::CheckAndSetNewRange(double a, double b) {
  if (a == b) return FALSE;
  const double lower = std::min(a, b), upper = std::max(a, b);
  VXPeakTableList* copy = Active();
  if (copy == nullptr) return FALSE;
  // With no ranges there is nothing to merge: only m_seg takes the bounds and the copy stays
  // empty.
  if (copy->GetNumDetectionSettings() == 0) {
    m_seg.start = lower;
    m_seg.end = upper;
    return TRUE;
  }
  vxdlg::ListRanges ranges(*copy);
  int32_t index = m_selected;
  if (!vxdlg::SetRangeBounds(ranges, index, a, b, m_displayPrecision, vxdlg::kSegmentedRules, AskBox)) return FALSE;
  // SetRangeBounds lowers the index by the number of ranges merged on the left, so the selection
  // has to follow it. It is taken over only after success, as a refusal changes nothing.
  m_selected = index;
  // The next save writes all of m_seg, bounds included, so without these two lines it would put
  // the old bounds back into the copy.
  m_seg.start = lower;
  m_seg.end = upper;
  return TRUE;
}

BOOL VXSegmentedPeakSetupDlg::SetSegmentRange(double x1, double x2, int32_t precision) {
  // A positive precision rounds the bounds to what is displayed: 12.3456 with 2 becomes 12.35.
  // OnSegFullRange passes -1 to keep the trace bounds exact, which WholeTrace needs for its
  // comparison.
  if (precision > 0) {
    m_displayPrecision = precision;
    x1 = vxdlg::RoundShown(x1, precision);
    x2 = vxdlg::RoundShown(x2, precision);
  }
  if (!CheckAndSetNewRange(x1, x2)) return FALSE;
  SaveCurrentSegmentSettings(TRUE);
  UpdateSegmentListDisplay(m_selected);
  return TRUE;
}

BOOL VXSegmentedPeakSetupDlg::SetSegmentX1(double x, int32_t precision) {
  VXPeakTableList* copy = Active();
  if (copy == nullptr || copy->GetNumDetectionSettings() == 0) return FALSE;
  if (precision > 0) {
    m_displayPrecision = precision;
    x = vxdlg::RoundShown(x, precision);
  }
  // The other bound comes from m_seg, and the order does not matter: with an end of 5, a new start
  // of 8 gives the range 5 to 8.
  if (!CheckAndSetNewRange(x, m_seg.end)) return FALSE;
  SaveCurrentSegmentSettings(TRUE);
  UpdateSegmentListDisplay(m_selected);
  return TRUE;
}

BOOL VXSegmentedPeakSetupDlg::SetSegmentX2(double x, int32_t precision) {
  VXPeakTableList* copy = Active();
  if (copy == nullptr || copy->GetNumDetectionSettings() == 0) return FALSE;
  if (precision > 0) {
    m_displayPrecision = precision;
    x = vxdlg::RoundShown(x, precision);
  }
  if (!CheckAndSetNewRange(m_seg.start, x)) return FALSE;
  SaveCurrentSegmentSettings(TRUE);
  UpdateSegmentListDisplay(m_selected);
  return TRUE;
}

void VXSegmentedPeakSetupDlg::SetNoiseThreshold(double v, int32_t precision) {
  m_displayPrecision = precision;
  // Only the edit changes here; m_seg takes the value at the next UpdateData(TRUE). The absolute
  // and relative setters below work the same way.
  SetDlgItemText(IDC_NOISE, Fixed(v, precision));
}

void VXSegmentedPeakSetupDlg::SetAbsoluteThreshold(double v, int32_t precision) {
  m_displayPrecision = precision;
  SetDlgItemText(IDC_ABS, Fixed(v, precision));
}

void VXSegmentedPeakSetupDlg::SetRelativeThreshold(double v, int32_t precision) {
  m_displayPrecision = precision;
  SetDlgItemText(IDC_REL, Fixed(v, precision));
}

void VXSegmentedPeakSetupDlg::UpdateDisplayPrecision(int32_t n) {
  // Zero or a negative count keeps the present precision and skips the redraw.
  if (n <= 0) return;
  m_displayPrecision = n;
  UpdateSegmentListDisplay(m_selected);
}

BOOL VXSegmentedPeakSetupDlg::IsSegmentRangeSelectable() const {
  const int32_t count =
      m_activeTrace >= 0 && m_activeTrace < m_traceCount ? m_copies[m_activeTrace].GetNumDetectionSettings() : 0;
  return count > 0 && m_lastFocus == IDC_LIST && !m_lockRanges;
}

void VXSegmentedPeakSetupDlg::SwitchActiveTrace(int32_t trace) {
  if (trace < 0 || trace >= m_traceCount || trace == m_activeTrace) return;
  UpdateData(TRUE);
  if (!SaveCurrentSegmentSettings(TRUE)) return;
  // Linking copies from the active trace, so it must run after the save and before m_activeTrace
  // changes; otherwise the new trace's settings would overwrite the ones just edited.
  if (m_linkAllTraces) LinkAllSettings(false);
  m_activeTrace = trace;
  // The selected position carries over. If the third range was selected and the new trace has only
  // two, nothing is selected and the editing controls are disabled.
  UpdateSegmentListDisplay(m_selected);
}

void VXSegmentedPeakSetupDlg::OnNewRange() {
  if (m_lockRanges) return;
  VXPeakTableList* copy = Active();
  if (copy == nullptr) return;
  m_lastFocus = IDC_LIST;
  // The new range goes in after the selection and takes its bounds from m_seg, so a range is
  // selected first when any exist.
  if (m_selected < 0 && copy->GetNumDetectionSettings() > 0) SetToSegmentAndDisplaySettings(0);
  copy->AddDetectionSetting(m_selected + 1);
  if (copy->GetNumDetectionSettings() == 1) {
    copy->SetDetectionRange(0, m_traceStart, m_traceEnd);
    SetToSegmentAndDisplaySettings(0);
  } else {
    const double s = m_seg.start, e = m_seg.end;
    const int32_t next = m_selected + 1;
    // A selected range that reaches the trace end is split in half: with the end at 10, 4 to 10
    // becomes 4 to 7 and the new range takes 7 to 10. Otherwise the new range runs from the
    // selected end to the trace end, so 2 to 5 is followed by 5 to 10.
    if (e >= m_traceEnd) {
      const double mid = s + (e - s) * 0.5;
      m_seg.end = mid;
      // This save has to come before the new range is selected, because selecting it reloads m_seg
      // and would lose the shortened end.
      SaveCurrentSegmentSettings(TRUE);
      copy->SetDetectionRange(next, mid, e);
    } else {
      SaveCurrentSegmentSettings(TRUE);
      copy->SetDetectionRange(next, e, m_traceEnd);
    }
    SetToSegmentAndDisplaySettings(next);
  }
  SaveCurrentSegmentSettings(TRUE);
  UpdateSegmentListDisplay(m_selected);
}

void VXSegmentedPeakSetupDlg::OnDeleteRange() {
  if (m_lockRanges) return;
  VXPeakTableList* copy = Active();
  if (copy == nullptr || m_selected < 0) return;
  m_lastFocus = IDC_LIST;
  copy->DeleteDetectionSetting(m_selected);
  // After the last range is deleted the selection moves to the one before it, and to -1 when none
  // remain. Deleting any other keeps the index, which then names the following range.
  if (m_selected == copy->GetNumDetectionSettings()) --m_selected;
  UpdateSegmentListDisplay(m_selected);
}

void VXSegmentedPeakSetupDlg::OnSegFullRange() {
  VXPeakTableList* copy = Active();
  if (copy == nullptr) return;
  if (copy->GetNumDetectionSettings() == 0)
    OnNewRange();
  else
    SetSegmentRange(m_traceStart, m_traceEnd, -1);
}

void VXSegmentedPeakSetupDlg::OnListClick(int row) {
  VXPeakTableList* copy = Active();
  if (copy == nullptr || row < 0 || row >= copy->GetNumDetectionSettings()) return;
  // The old range is saved before the clicked one is loaded. If its edits are invalid, m_selected
  // stays, and the lines below move the highlight back to it.
  if (SaveCurrentSegmentSettings(TRUE)) {
    SetToSegmentAndDisplaySettings(row);
  }
  if (m_selected >= 0) {
    controls().setCurSel(IDC_LIST, m_selected);
    controls().setSelected(IDC_LIST, m_selected, true);
  }
}

void VXSegmentedPeakSetupDlg::OnListDoubleClick() {
  VXPeakTableList* copy = Active();
  if (copy == nullptr || copy->GetNumDetectionSettings() == 0 || m_lockRanges) return;
  m_lastFocus = IDC_LIST;
  // The dialog opens again until a range is accepted or the user cancels. Each round starts from
  // the bounds in m_seg, since a refused range is not stored there.
  for (;;) {
    CManualRangeAdjustDlg dlg;
    dlg.m_start = m_seg.start;
    dlg.m_end = m_seg.end;
    if (m_runModal(dlg) != IDOK) break;
    if (CheckAndSetNewRange(dlg.m_start, dlg.m_end)) break;
  }
  UpdateSegmentListDisplay(m_selected);
}

void VXSegmentedPeakSetupDlg::LinkAllSettings(bool unlinking) {
  // The unlinking flag lets the copy run once more after m_linkAllTraces has been cleared, so the
  // traces part with equal settings.
  if (!m_linkAllTraces && !unlinking) return;
  VXPeakTableList* active = Active();
  if (active == nullptr) return;
  for (int32_t i = 0; i < m_traceCount; ++i) {
    if (i == m_activeTrace) continue;
    // A trace keeps its own kind of data: profile data linked to centroided settings stays profile data.
    const int centroided = m_copies[i].CentroidSpecData();
    m_copies[i] = *active;
    m_copies[i].SetCentroidSpecData(centroided);
    // WriteBack skips a copy whose SettingsChanged is false, so a change of the link option is
    // forced through here.
    if (m_linkAllTraces != m_initialLink) m_copies[i].ForceSettingChange(TRUE);
  }
}

void VXSegmentedPeakSetupDlg::OnCheckSameSettings() {
  // Must be read before the save: the exchange inside it overwrites m_linkAllTraces from the check
  // box, and the earlier state would be lost for both the restore and the unlink test.
  const BOOL previous = m_linkAllTraces;
  if (!SaveCurrentSegmentSettings(TRUE)) {
    m_linkAllTraces = previous;
    CheckDlgButton(IDC_LINK, previous);
    return;
  }
  m_linkAllTraces = IsDlgButtonChecked(IDC_LINK) ? TRUE : FALSE;
  // Switching the link off copies the settings at once; switching it on waits for a trace change,
  // Apply or OK.
  if (previous && !m_linkAllTraces) LinkAllSettings(true);
  UpdateSegmentListDisplay(m_selected);
}

void VXSegmentedPeakSetupDlg::OnAdditionalSettings() {
  CPeakProcessingDlg dlg;
  dlg.m_pctCentroid = m_seg.pctCentroid;
  dlg.m_integrationMethod = m_seg.integrationMethod;
  dlg.m_maxCharge = m_seg.maxCharge;
  dlg.m_maxIsotope = m_seg.maxIsotope;
  dlg.m_minIntensity = m_seg.relMinIntensity;
  dlg.m_maxIntensity = m_seg.relMaxIntensity;
  // The kind of data decides which groups can be edited: centroided data only the charge state,
  // mass data the spectrum values, integration and, if allowed, charge state, and other data only
  // integration.
  if (m_centroidData) {
    dlg.m_enableSpectrumParams = FALSE;
    dlg.m_enableChargeState = TRUE;
    dlg.m_enableIntegration = FALSE;
  } else if (m_massProcessing) {
    dlg.m_enableSpectrumParams = TRUE;
    dlg.m_enableChargeState = m_allowChargeState;
    dlg.m_enableIntegration = TRUE;
  } else {
    dlg.m_enableSpectrumParams = FALSE;
    dlg.m_enableChargeState = FALSE;
    dlg.m_enableIntegration = TRUE;
  }
  const ScreenPoint at = position();
  dlg.m_x = at.x;
  dlg.m_y = at.y;
  dlg.hideWhileShown(this);
  if (m_runModal(dlg) != IDOK) return;
  // Integration is disabled for centroided data, so these two values are not taken over for it.
  if (!m_centroidData) {
    m_seg.pctCentroid = dlg.m_pctCentroid;
    m_seg.integrationMethod = dlg.m_integrationMethod;
  }
  // The results go into m_seg and reach the copy at the next save. The exchange does not touch
  // these fields, so reading the edits in between keeps them.
  m_seg.maxCharge = dlg.m_maxCharge;
  m_seg.maxIsotope = dlg.m_maxIsotope;
  m_seg.relMinIntensity = dlg.m_minIntensity;
  m_seg.relMaxIntensity = dlg.m_maxIntensity;
}

void VXSegmentedPeakSetupDlg::WriteBack() {
  for (int32_t i = 0; i < m_traceCount; ++i) {
    VXPeakTableList& copy = m_copies[i];
    double s = 0, e = 0;
    // A lone range that covers the trace is stored as 0, 0, the form OnInitDialog expands. Five
    // decimals are compared: 1.234561 and 1.234564 both give 123456 and count as equal.
    if (copy.GetNumDetectionSettings() == 1 && copy.GetDetectionRange(0, s, e) &&
        (s == e || (vxdlg::SameTo5Decimals(s, m_traceStart) && vxdlg::SameTo5Decimals(e, m_traceEnd))))
      copy.SetDetectionRange(0, 0.0, 0.0);
    if (copy.SettingsChanged()) *m_pSourceLists[i] = copy;
  }
}

void VXSegmentedPeakSetupDlg::OnOK() {
  // Saving, linking and writing back depend on this order, since each step passes on what the one
  // before produced. Invalid edits leave the dialog open with the sources unchanged.
  if (!SaveCurrentSegmentSettings(TRUE)) return;
  if (m_linkAllTraces) LinkAllSettings(false);
  WriteBack();
  const ScreenPoint at = position();
  m_windowX = at.x;
  m_windowY = at.y;
  // With an owner, this method only reports IDOK and does not end the dialog itself.
  if (owner())
    SendToOwner(IDOK);
  else
    EndDialog(IDOK);
}

void VXSegmentedPeakSetupDlg::OnApplyNow() {
  if (!SaveCurrentSegmentSettings(TRUE)) return;
  if (m_linkAllTraces) LinkAllSettings(false);
  WriteBack();
  if (!owner()) return;
  SendToOwner(12321);
  for (int32_t i = 0; i < m_traceCount; ++i) {
    VXPeakTableList& copy = m_copies[i];
    // The copies are taken from the sources again after the owner was notified, so they include
    // changes it has made to the lists by then. WriteBack may have reduced a full range to 0, 0,
    // which is why the bounds are expanded again below.
    copy = *m_pSourceLists[i];
    if (copy.GetNumPeakTablesInList() > 0) copy.ClearPeakTableInList(-1);
    double s = 0, e = 0;
    if (!m_lockRanges && copy.GetNumDetectionSettings() == 1 && copy.GetDetectionRange(0, s, e) && s == e)
      copy.SetDetectionRange(0, m_traceStart, m_traceEnd);
  }
  // From here on, link changes are measured against the applied state.
  m_initialLink = m_linkAllTraces;
}

// Nothing is rolled back: the copies are left unwritten, and what an earlier Apply wrote to the
// sources stays.
void VXSegmentedPeakSetupDlg::OnCancel() {
  if (owner())
    SendToOwner(IDCANCEL);
  else
    EndDialog(IDCANCEL);
}

void VXSegmentedPeakSetupDlg::OnLeaveWidth() {
  const std::string text = GetDlgItemText(IDC_WIDTH);
  if (text.empty()) {
    SetDlgItemText(IDC_WIDTH, StringPrintf("%d", m_seg.filterWidth));
  } else {
    const int v = vxdlg::ReadInt(text);
    int w = v;
    if (v >= VXPeakDetectSetting::kMinFilterWidth && v <= VXPeakDetectSetting::kMaxFilterWidth) {
      // An even width moves up to the next odd one, 8 to 9; a width outside the limits goes to the
      // nearer limit.
      if (v % 2 == 0) ++w;
    } else {
      w = v < VXPeakDetectSetting::kMinFilterWidth ? VXPeakDetectSetting::kMinFilterWidth
                                                   : VXPeakDetectSetting::kMaxFilterWidth;
    }
    if (w != v) SetDlgItemText(IDC_WIDTH, StringPrintf("%d", w));
  }
  if (m_seg.autoPeakWidth) m_seg.minPeakWidth = m_seg.filterWidth;
  // The increment may not exceed the width, so it is checked again once the width edit is
  // corrected: with width 5, an increment of 7 becomes 5.
  OnLeaveIncrement();
}

void VXSegmentedPeakSetupDlg::OnLeaveIncrement() {
  const std::string text = GetDlgItemText(IDC_INCREMENT);
  if (text.empty()) {
    SetDlgItemText(IDC_INCREMENT, StringPrintf("%d", m_seg.filterInc));
    return;
  }
  const int v = vxdlg::ReadInt(text);
  // The width comes from the edit because m_seg may not have received the typed value yet.
  const int width = vxdlg::ReadInt(GetDlgItemText(IDC_WIDTH));
  int inc = v <= 0 ? 1 : v;
  if (inc > width) inc = width;
  if (inc != v) SetDlgItemText(IDC_INCREMENT, StringPrintf("%d", inc));
}

void VXSegmentedPeakSetupDlg::OnLeaveValue(int id) {
  // The last branch takes every other id, which among the registered edits is IDC_MIN_AREA; a new
  // edit needs a branch of its own.
  double* stored = id == IDC_ABS        ? &m_seg.absThreshold
                   : id == IDC_REL      ? &m_seg.relThreshold
                   : id == IDC_PCT_AREA ? &m_seg.pctPeakArea
                   : id == IDC_NOISE    ? &m_seg.noiseThreshold
                                        : &m_seg.minPeakArea;
  const std::string text = GetDlgItemText(id);
  if (text.empty()) {
    // An emptied edit gets back the value last held in m_seg.
    SetDlgItemText(id, StringPrintf("%.*g", 6, *stored));
  } else {
    const double v = vxdlg::ReadDouble(text);
    double nv = v < 0 ? 0.0 : v;
    if (id == IDC_REL && nv > 100.0) nv = 100.0;
    if (nv != v) SetDlgItemText(id, StringPrintf("%.*g", 6, nv));
  }
  // These three are saved and reloaded at once, and the reload sends IDC_LIST to the owner. The
  // noise and area edits wait for the next save.
  if (id == IDC_ABS || id == IDC_REL || id == IDC_PCT_AREA) {
    if (SaveCurrentSegmentSettings(TRUE)) SetToSegmentAndDisplaySettings(m_selected);
  }
}

void VXSegmentedPeakSetupDlg::OnSpin(const Notification& n) {
  // Marked as handled because this method works out the step itself.
  n.handled = true;
  // Reading the edits first makes the step start from what the user has typed; invalid text stops
  // it.
  if (!UpdateData(TRUE)) return;
  const int step = n.delta < 0 ? -1 : 1;
  switch (n.id) {
    case IDC_SPIN_WIDTH:
      // Steps of 2 keep an odd width odd, so 9 goes to 11 or 7.
      m_seg.filterWidth = std::clamp(m_seg.filterWidth + 2 * step, VXPeakDetectSetting::kMinFilterWidth,
                                     VXPeakDetectSetting::kMaxFilterWidth);
      if (m_seg.autoPeakWidth) m_seg.minPeakWidth = m_seg.filterWidth;
      if (m_seg.filterInc > m_seg.filterWidth) m_seg.filterInc = m_seg.filterWidth;
      UpdateData(FALSE);
      break;
    case IDC_SPIN_INCREMENT:
      // std::clamp needs a lower limit no greater than the upper one, which the inner maximum
      // ensures.
      m_seg.filterInc = std::clamp(m_seg.filterInc + step, 1, std::max(1, m_seg.filterWidth));
      UpdateData(FALSE);
      break;
    case IDC_SPIN_ABS:
      // The 10000 cap applies to the arrows; a larger typed threshold is accepted by the exchange
      // but falls to 10000 at the next step.
      m_seg.absThreshold = std::clamp(m_seg.absThreshold + step, 0.0, 10000.0);
      UpdateData(FALSE);
      // This saves the new threshold to the copy at once, while width and increment steps stay in
      // m_seg until the next save.
      OnLeaveValue(IDC_ABS);
      break;
    case IDC_SPIN_REL:
      m_seg.relThreshold = std::clamp(m_seg.relThreshold + step, 0.0, 100.0);
      UpdateData(FALSE);
      OnLeaveValue(IDC_REL);
      break;
    default:
      break;
  }
}
