/*
 * Holds a record of detection ranges for each trace and edits the active one's. SetDefaults fills
 * a record, Init shows its first range, and GetDetectSettngsPkTableList copies the result out. An
 * edit first lands in the dialog's members and is then written by UpdateSegListCtrl to the ranges
 * named in the record's selection, and to the other traces when they are linked. The owner is told
 * of ranges, threshold, apply and close by messages; its own calls, such as SetXRange and SetBPI,
 * change the active range and are answered with the values that then hold.
 */
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"

#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/CManualRangeAdjustDlg.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "peakutil/ui/logic/VXRangeEditor.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;
using vxdlg::Fixed;

namespace {
// Windows virtual-key codes for Page Up, Page Down, Up, Down and Delete.
constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkUp = 0x26, kVkDown = 0x28, kVkDelete = 0x2E;
constexpr int kMinWidth = VXPeakDetectSetting::kMinFilterWidth, kMaxWidth = VXPeakDetectSetting::kMaxFilterWidth;

bool ValidTrace(int trace) { return trace >= 0 && trace < CChroPkDetectSetupDlg::kMaxTraces; }

// Rounds an even width up: 6 becomes 7. The lower clamp stops one below the minimum, so with an
// odd minimum that even value is raised to exactly the minimum; the final min keeps the rounding
// from passing the maximum.
int OddWidth(int v) {
  v = std::clamp(v, kMinWidth - 1, kMaxWidth);
  if (v % 2 == 0) ++v;
  return std::min(v, kMaxWidth);
}

int AskBox(const std::string& text, unsigned type) { return ask(text, type); }
}  // namespace

CChroPkDetectSetupDlg::CChroPkDetectSetupDlg(TargetHandle ownerView) : DialogBase(IDD) {
  setOwner(ownerView);
  onNotify(IDC_APPLY, Notify::clicked, [this](const Notification&) { OnApply(); });
  onNotify(IDC_NEW, Notify::clicked, [this](const Notification&) { OnNewRange(); });
  onNotify(IDC_FULL, Notify::clicked, [this](const Notification&) { OnFullRange(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnDeleteRange(); });
  // A click, on a row or on none, and the end of a drag over rows: the selection the mouse left, shown once.
  onNotify(IDC_LIST, Notify::clicked, [this](const Notification&) {
    // Showing a selection sets the edits' texts, and their changed handler marks the dialog
    // modified. The earlier state is put back, as selecting a row is not an edit.
    const BOOL was = m_modified;
    PkListSelectionChanged();
    SetModified(was);
  });
  // A selection moved by the keys; the mouse's changes wait for its click, and the dialog's own are not the user's.
  onNotify(IDC_LIST, Notify::selChange, [this](const Notification&) {
    if (m_selectingRows || !m_keyNavigation || controls().selectedItems(IDC_LIST).empty()) return;
    const BOOL was = m_modified;
    PkListSelectionChanged();
    SetModified(was);
  });
  onNotify(IDC_LIST, Notify::key, [this](const Notification& n) {
    // Lets the next selection change through the selChange handler; PkListSelectionChanged clears
    // the flag again, so later changes by the mouse wait for their click.
    if (n.key == kVkPrior || n.key == kVkNext || n.key == kVkUp || n.key == kVkDown) m_keyNavigation = TRUE;
    if (n.key == kVkDelete) OnDeleteRange();
  });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification&) { OnListDoubleClick(); });
  for (int id : {IDC_BPI, IDC_AREA, IDC_WIDTH})
    onNotify(id, Notify::changed, [this, id](const Notification&) { OnEditChanged(id); });
  // Leaving an edit is what writes its value to the selected ranges; typing changes just the
  // member.
  onNotify(IDC_BPI, Notify::killFocus, [this](const Notification&) { UpdateSegListCtrl(PctBPI); });
  onNotify(IDC_AREA, Notify::killFocus, [this](const Notification&) { UpdateSegListCtrl(PctMaxArea); });
  onNotify(IDC_WIDTH, Notify::killFocus, [this](const Notification&) { UpdateSegListCtrl(FilterWidth); });
  for (int id : {IDC_BASELINE, IDC_VALLEY})
    onNotify(id, Notify::clicked, [this, id](const Notification&) {
      if (!SetModified(TRUE)) return;
      // 0 and 1 must match the order of the buttons in the DDX_Radio call of DoDataExchange.
      m_integrationMethod = id == IDC_BASELINE ? 0 : 1;
      CheckRadioButton(IDC_BASELINE, IDC_VALLEY, id);
      UpdateSegListCtrl(IntegrationMethod);
      m_lastEdited = id;
    });
  for (int id : {IDC_SPIN_BPI, IDC_SPIN_AREA, IDC_SPIN_WIDTH})
    onNotify(id, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
  onNotify(IDC_LINK, Notify::clicked, [this](const Notification&) {
    if (!SetModified(TRUE)) return;
    // Switching the link on copies nothing yet; the other traces take over the active record at
    // the next UpdateSegListCtrl.
    m_linkAllTraces = !m_linkAllTraces;
    CheckDlgButton(IDC_LINK, m_linkAllTraces ? 1 : 0);
    UpdateTitle();
    LinkRef ref{m_pctBPI, m_linkAllTraces};
    send(owner(), WM_LINK_TOGGLED, 0, ref);
    m_lastEdited = IDC_LINK;
  });
}

BOOL CChroPkDetectSetupDlg::Create(int32_t x, int32_t y) {
  // A negative coordinate leaves the previously held position in place.
  if (x >= 0 && y >= 0) {
    m_x = x;
    m_y = y;
  }
  if (!ValidTrace(m_activeTrace)) m_activeTrace = 0;
  return DialogBase::Create(owner()) ? TRUE : FALSE;
}

// Replaces the trace's record without touching the controls; Init is what shows it. If a setting
// cannot be read, the copy stops with FALSE and the record keeps those read so far.
BOOL CChroPkDetectSetupDlg::SetDefaults(int trace, const VXPeakTableList& list, double start, double end) {
  if (!ValidTrace(trace)) return FALSE;
  TraceRecord& r = m_traces[trace];
  r.start = start;
  r.end = end;
  r.ranges.clear();
  // The selection holds indices into the old ranges, so it cannot outlive them.
  r.selection.clear();
  for (int32_t i = 0; i < list.GetNumDetectionSettings(); ++i) {
    VXPeakDetectSetting s;
    if (!list.GetDetectionSetting(i, s)) return FALSE;
    r.ranges.push_back(s);
  }
  return TRUE;
}

BOOL CChroPkDetectSetupDlg::GetDetectSettngsPkTableList(int trace, VXPeakTableList& list) const {
  if (!ValidTrace(trace)) return FALSE;
  const TraceRecord& r = m_traces[trace];
  list.DeleteAllDetectionSettings();
  // The list was emptied above, so the setting added in turn i is the one at index i.
  for (size_t i = 0; i < r.ranges.size(); ++i) {
    list.AddDetectionSetting(-1);
    list.SetDetectionSetting(static_cast<int32_t>(i), r.ranges[i]);
  }
  if (list.GetNumPeakTablesInList() == 0) list.AddPeakTableToList();
  list.SetAutoSNCalcOn(TRUE);
  return TRUE;
}

// Only records the trace, for use before the dialog is created. With the dialog open,
// ForceActiveTraceChange also saves the old trace and shows the new one.
BOOL CChroPkDetectSetupDlg::SetActiveTrace(int trace) {
  if (!ValidTrace(trace)) return FALSE;
  m_activeTrace = trace;
  return TRUE;
}

BOOL CChroPkDetectSetupDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  Controls& c = controls();
  for (int id : {IDC_SPIN_BPI, IDC_SPIN_AREA, IDC_SPIN_WIDTH}) c.setRange(id, 0, 100);
  if (c.columnCount(IDC_LIST) == 0) {
    c.insertColumn(IDC_LIST, 0, "Range(s)", 70);
    c.insertColumn(IDC_LIST, 1, "Lower Bound", 90);
    c.insertColumn(IDC_LIST, 2, "Upper Bound", 90);
  }
  EnableControl(IDC_APPLY, false);
  RestorePosition(m_x, m_y);
  Init();
  // Comes after Init, because filling the controls can mark the dialog modified and enable Apply.
  SetModified(FALSE);
  return TRUE;
}

void CChroPkDetectSetupDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextSpace(dx, IDC_AREA, m_pctMaxPeakArea);
  DDV_MinMaxDouble(dx, m_pctMaxPeakArea, 0.0, 100.0);
  DDX_TextSpace(dx, IDC_BPI, m_pctBPI);
  DDV_MinMaxDouble(dx, m_pctBPI, 0.0, 100.0);
  DDX_TextSpace(dx, IDC_WIDTH, m_filterWidth);
  DDV_OddMinMaxInt(dx, m_filterWidth, kMinWidth, kMaxWidth);
  // The button's position in this list is the value stored: 0 for baseline, 1 for valley.
  DDX_Radio(dx, {IDC_BASELINE, IDC_VALLEY}, m_integrationMethod);
  DDX_Check(dx, IDC_LINK, m_linkAllTraces);
}

void CChroPkDetectSetupDlg::UpdateTitle() {
  setTitle(std::string("Chromatogram Peak Detection Setup") +
           (m_linkAllTraces ? std::string(" - All Traces") : StringPrintf(" - Trace #%d", m_activeTrace + 1)));
}

void CChroPkDetectSetupDlg::SendBPI(double value) { send(owner(), WM_SHOW_BPI, 0, value); }

void CChroPkDetectSetupDlg::SendRange(double start, double end) {
  RangeRef ref{start, end};
  send(owner(), WM_SHOW_RANGE, 0, ref);
}

// Sends the stored bounds, not the rounded texts of the list. Without ranges it falls back to the
// limits of the trace.
void CChroPkDetectSetupDlg::SendActive() {
  const TraceRecord& r = Active();
  const int idx = GetActiveIdx();
  if (idx < 0) {
    SendRange(m_traceStart, m_traceEnd);
    SendBPI(m_pctBPI);
    return;
  }
  SendRange(r.ranges[idx].GetRangeX1(), r.ranges[idx].GetRangeX2());
  SendBPI(r.ranges[idx].GetRelThreshold());
}

// Shows the active trace from scratch and selects its first range. Apart from the range and
// threshold messages it changes nothing at the owner, and it leaves the modified state to the
// caller.
void CChroPkDetectSetupDlg::Init() {
  TraceRecord& r = Active();
  ReloadData();
  if (r.ranges.empty()) {
    EnableCtrls(false);
  } else {
    EnableCtrls(true);
    // Fills the record's selection, so that the edits that follow have a range to write to.
    RedrawItem(0);
    // Must precede UpdateData(FALSE), which shows the members and not the range itself.
    UploadSegmentSettings(0);
    UpdateData(FALSE);
  }
  UpdateTitle();
  SendBPI(m_pctBPI);
  m_traceStart = r.start;
  m_traceEnd = r.end;
  if (r.ranges.empty())
    SendRange(m_traceStart, m_traceEnd);
  else
    SendRange(r.ranges[0].GetRangeX1(), r.ranges[0].GetRangeX2());
}

void CChroPkDetectSetupDlg::ReloadData() {
  Controls& c = controls();
  // While this is above zero the selChange handler ignores the list. It is a counter, not a flag,
  // so guarded sections may nest.
  ++m_selectingRows;
  c.clearItems(IDC_LIST);
  const auto& ranges = Active().ranges;
  // A single range with equal bounds stands for the whole trace, so words are shown in place of
  // two identical numbers.
  const bool whole = ranges.size() == 1 && ranges[0].GetRangeX1() == ranges[0].GetRangeX2();
  for (size_t i = 0; i < ranges.size(); ++i) {
    const int row = c.insertItem(IDC_LIST, -1, StringPrintf("Range %d", static_cast<int>(i) + 1));
    c.setItemText(IDC_LIST, row, 1, whole ? "Start" : Fixed(ranges[i].GetRangeX1(), m_precision));
    c.setItemText(IDC_LIST, row, 2, whole ? "End" : Fixed(ranges[i].GetRangeX2(), m_precision));
  }
  --m_selectingRows;
}

// The list, New, Full Range and the link box are left out, so a trace without ranges can still be
// given one.
void CChroPkDetectSetupDlg::EnableCtrls(bool on) {
  for (int id : {IDC_BPI, IDC_SPIN_BPI, IDC_AREA, IDC_SPIN_AREA, IDC_WIDTH, IDC_SPIN_WIDTH, IDC_BASELINE, IDC_VALLEY,
                 IDC_DELETE})
    EnableControl(id, on);
}

// Makes the row the sole selection, both in the list and in the record. The record's selection is
// cleared even for an invalid row, so calling this with -1 means that nothing is selected.
void CChroPkDetectSetupDlg::RedrawItem(int row) {
  TraceRecord& r = Active();
  r.selection.clear();
  Controls& c = controls();
  if (row < 0 || row >= c.itemCount(IDC_LIST)) return;
  ++m_selectingRows;
  for (int i : c.selectedItems(IDC_LIST)) c.setSelected(IDC_LIST, i, false);
  c.setSelected(IDC_LIST, row, true);
  c.setCurSel(IDC_LIST, row);
  --m_selectingRows;
  r.selection.push_back(row);
}

// Refuses while the Apply button does not exist. The handlers test this result first, so
// notifications arriving without the controls do not alter the settings.
BOOL CChroPkDetectSetupDlg::SetModified(BOOL modified) {
  if (!controls().exists(IDC_APPLY)) return FALSE;
  EnableControl(IDC_APPLY, modified != FALSE);
  m_modified = modified;
  return TRUE;
}

// Reads the list's texts, so the bounds are rounded to the shown precision, and a whole-trace row
// yields the words Start and End instead of numbers. A caller that may meet such a row has to
// handle it, as OnListDoubleClick does. An empty list gives -1 for both.
void CChroPkDetectSetupDlg::GetActiveRange(double& start, double& end) {
  Controls& c = controls();
  if (c.itemCount(IDC_LIST) == 0) {
    start = end = -1.0;
    return;
  }
  const std::vector<int> sel = c.selectedItems(IDC_LIST);
  const int row = sel.empty() ? 0 : sel.front();
  start = vxdlg::ReadDouble(c.itemText(IDC_LIST, row, 1));
  end = vxdlg::ReadDouble(c.itemText(IDC_LIST, row, 2));
}

// Prefers the focused row, then the first selected one. If there is neither, it selects row 0
// itself, so the call can change the list's selection. The result is -1 only for an empty list.
int CChroPkDetectSetupDlg::GetActiveIdx() {
  Controls& c = controls();
  if (c.itemCount(IDC_LIST) == 0) return -1;
  const int focused = c.curSel(IDC_LIST);
  if (focused >= 0 && focused < c.itemCount(IDC_LIST)) return focused;
  const std::vector<int> sel = c.selectedItems(IDC_LIST);
  if (!sel.empty()) return sel.front();
  ++m_selectingRows;
  c.setSelected(IDC_LIST, 0, true);
  c.setCurSel(IDC_LIST, 0);
  --m_selectingRows;
  return 0;
}

double CChroPkDetectSetupDlg::GetActiveLBound() {
  if (controls().itemCount(IDC_LIST) == 0) return m_traceStart;
  double s = 0, e = 0;
  GetActiveRange(s, e);
  return s;
}

double CChroPkDetectSetupDlg::GetActiveRBound() {
  if (controls().itemCount(IDC_LIST) == 0) return m_traceEnd;
  double s = 0, e = 0;
  GetActiveRange(s, e);
  return e;
}

// The index must be a valid range. The members change but the controls do not, until
// UpdateData(FALSE) is called.
void CChroPkDetectSetupDlg::UploadSegmentSettings(int index) {
  const VXPeakDetectSetting& s = Active().ranges[index];
  m_pctBPI = s.GetRelThreshold();
  m_pctMaxPeakArea = s.GetPctPeakArea();
  m_filterWidth = s.GetFilterWidth();
  m_integrationMethod = s.GetIntegratedMethod();
}

// Takes the list's selection over into the record and shows what the selected ranges have in
// common.
void CChroPkDetectSetupDlg::PkListSelectionChanged() {
  Controls& c = controls();
  const std::vector<int> rows = c.selectedItems(IDC_LIST);
  if (rows.empty()) {
    EnableCtrls(false);
    return;
  }
  EnableCtrls(true);
  TraceRecord& r = Active();
  r.selection.assign(rows.begin(), rows.end());
  std::sort(r.selection.begin(), r.selection.end());
  // Drops rows without a range behind them, as the code below indexes the ranges with these
  // numbers.
  r.selection.erase(std::remove_if(r.selection.begin(), r.selection.end(),
                                   [&](int32_t i) { return i >= static_cast<int32_t>(r.ranges.size()); }),
                    r.selection.end());
  if (r.selection.empty()) return;
  const VXPeakDetectSetting& first = r.ranges[r.selection.front()];
  bool sameRel = true, sameArea = true, sameWidth = true;
  for (int32_t i : r.selection) {
    sameRel = sameRel && r.ranges[i].GetRelThreshold() == first.GetRelThreshold();
    sameArea = sameArea && r.ranges[i].GetPctPeakArea() == first.GetPctPeakArea();
    sameWidth = sameWidth && r.ranges[i].GetFilterWidth() == first.GetFilterWidth();
  }
  // A value that differs within the selection is shown as blank: thresholds of 5 and 10 give an
  // empty field, two of 5 show the number. OnEditChanged ignores a blank text, so the member keeps
  // its value.
  SetDlgItemText(IDC_BPI, sameRel ? Fixed(first.GetRelThreshold(), m_precision) : "");
  SetDlgItemText(IDC_AREA, sameArea ? Fixed(first.GetPctPeakArea(), m_precision) : "");
  SetDlgItemText(IDC_WIDTH, sameWidth ? StringPrintf("%d", first.GetFilterWidth()) : "");
  // The radio buttons have no mixed state, so the last selected range decides.
  const int method = r.ranges[r.selection.back()].GetIntegratedMethod();
  CheckRadioButton(IDC_BASELINE, IDC_VALLEY, method == 0 ? IDC_BASELINE : IDC_VALLEY);
  SendActive();
  m_lastEdited = IDC_LIST;
  m_keyNavigation = FALSE;
}

void CChroPkDetectSetupDlg::OnEditChanged(int id) {
  if (!SetModified(TRUE)) return;
  const std::string text = GetDlgItemText(id);
  const bool blank = vxdlg::IsBlank(text);
  if (id == IDC_BPI) {
    m_lastEdited = IDC_BPI;
    // The member is clamped but the text is not, so the user's typing is left undisturbed. The
    // owner gets the clamped value at each change, before it reaches any range.
    if (!blank) m_pctBPI = std::clamp(vxdlg::ReadDouble(text), 0.0, 100.0);
    SendBPI(m_pctBPI);
  } else if (id == IDC_AREA) {
    m_lastEdited = IDC_AREA;
    if (!blank) m_pctMaxPeakArea = std::clamp(vxdlg::ReadDouble(text), 0.0, 100.0);
  } else {
    // The member is made valid at once, though the text may still be even or unfinished.
    if (!blank) m_filterWidth = OddWidth(vxdlg::ReadInt(text));
    m_lastEdited = IDC_WIDTH;
  }
}

void CChroPkDetectSetupDlg::OnSpin(const Notification& n) {
  n.handled = true;
  if (!SetModified(TRUE)) return;
  const int step = n.delta < 0 ? -1 : 1;
  if (n.id == IDC_SPIN_WIDTH) {
    const std::string text = GetDlgItemText(IDC_WIDTH);
    const int w = vxdlg::IsBlank(text) ? kMinWidth : OddWidth(vxdlg::ReadInt(text));
    // Steps by two so the width stays odd: 5 goes up to 7. An even text is rounded first, so 6
    // counts as 7 and goes up to 9; a blank one counts as the minimum.
    m_filterWidth = std::clamp(w + 2 * step, kMinWidth, kMaxWidth);
    SetDlgItemText(IDC_WIDTH, StringPrintf("%d", m_filterWidth));
    m_lastEdited = IDC_WIDTH;
    return;
  }
  const int edit = n.id == IDC_SPIN_BPI ? IDC_BPI : IDC_AREA;
  const double v = std::clamp(vxdlg::ReadDouble(GetDlgItemText(edit)) + step, 0.0, 100.0);
  // A negative precision in a format such as %.*lf counts as if none were given, which would print
  // six decimals, so it is raised to 0.
  SetDlgItemText(edit, StringPrintf("%.*lf", std::max(m_precision, 0), v));
  (edit == IDC_BPI ? m_pctBPI : m_pctMaxPeakArea) = v;
  m_lastEdited = edit;
  if (edit == IDC_BPI) SendBPI(m_pctBPI);
}

// Writes one member, or with All each of the four, to every selected range. Naming the single
// field matters with several ranges selected: the others may differ between them and must not be
// levelled.
void CChroPkDetectSetupDlg::UpdateSegListCtrl(int what) {
  TraceRecord& r = Active();
  if (r.selection.empty()) {
    EnableCtrls(false);
    return;
  }
  for (int32_t i : r.selection) {
    if (i < 0 || i >= static_cast<int32_t>(r.ranges.size())) continue;
    VXPeakDetectSetting& s = r.ranges[i];
    if (what == PctBPI || what == All) s.SetRelThreshold(m_pctBPI);
    if (what == PctMaxArea || what == All) s.SetPctPeakArea(m_pctMaxPeakArea);
    if (what == FilterWidth || what == All) s.SetFilterWidth(m_filterWidth);
    if (what == IntegrationMethod || what == All) s.SetIntegratedMethod(m_integrationMethod);
  }
  // The whole record is copied, so the other traces take over the trace limits and the selection
  // along with the ranges.
  if (m_linkAllTraces)
    for (int t = 0; t < kMaxTraces; ++t)
      if (&m_traces[t] != &r) m_traces[t] = r;
}

// The common path of Apply, OK and a change of trace. FALSE means that validation refused an entry
// and nothing was written; a disabled dialog has nothing to write and reports success.
BOOL CChroPkDetectSetupDlg::UpdateResult() {
  if (Disabled()) return TRUE;
  if (!UpdateData(TRUE)) return FALSE;
  Active().start = m_traceStart;
  Active().end = m_traceEnd;
  UpdateSegListCtrl(All);
  return TRUE;
}

void CChroPkDetectSetupDlg::OnApply() {
  if (!UpdateResult()) return;
  send(owner(), WM_APPLIED);
  SetModified(FALSE);
}

void CChroPkDetectSetupDlg::OnOK() {
  if (!UpdateResult()) return;
  // Sent before the request to close, so the owner can fetch the settings while the dialog still
  // exists.
  send(owner(), WM_APPLIED);
  send(owner(), WM_CLOSE_ME);
}

void CChroPkDetectSetupDlg::OnCancel() { send(owner(), WM_CLOSE_ME); }

void CChroPkDetectSetupDlg::OnNewRange() {
  TraceRecord& r = Active();
  VXPeakDetectSetting added;
  int d = -1;
  if (!r.ranges.empty()) {
    // Limited to the ranges that exist, as the row number comes from the list control.
    d = std::min(GetActiveIdx(), static_cast<int>(r.ranges.size()) - 1);
    // Copies the active range, so the new one starts with its thresholds, width and method; only
    // the bounds are replaced below.
    added = r.ranges[d];
    double s = 0, e = 0;
    r.ranges[d].GetDetectionRange(s, e);
    // Equal bounds stand for the whole trace; they get its real limits first, or the split below
    // would give two empty ranges.
    if (r.ranges.size() == 1 && s == e) {
      s = m_traceStart;
      e = m_traceEnd;
      r.ranges[d].SetDetectionRange(s, e);
    }
    const bool last = d == static_cast<int>(r.ranges.size()) - 1;
    // Behind the last range, free space of more than 1% of its length becomes the new range: with
    // a trace ending at 10, a range of 2 to 6 is followed by 6 to 10.
    if (last && m_traceEnd - e > (e - s) * 0.01) {
      added.SetDetectionRange(e, m_traceEnd);
    } else {
      // A smaller remainder is added to the last range before halving, so 0 to 10 becomes 0 to 5
      // and 5 to 10. A range in the middle is halved within its own bounds.
      if (last) e = m_traceEnd;
      const double m = s + (e - s) * 0.5;
      r.ranges[d].SetDetectionRange(s, m);
      added.SetDetectionRange(m, e);
    }
  } else {
    // The first range gets equal bounds, which the list shows as Start and End, and takes its
    // settings from the members.
    added.SetDetectionRange(m_traceStart, m_traceStart);
    added.SetRelThreshold(m_pctBPI);
    added.SetPctPeakArea(m_pctMaxPeakArea);
    added.SetFilterWidth(m_filterWidth);
    added.SetIntegratedMethod(m_integrationMethod);
  }
  // With no earlier range d is -1, and the new one goes to the front.
  r.ranges.insert(r.ranges.begin() + (d + 1), added);
  ReloadData();
  UpdateData(FALSE);
  RedrawItem(d + 1);
  EnableCtrls(true);
  SetModified(TRUE);
  m_lastEdited = IDC_LIST;
  SendRange(added.GetRangeX1(), added.GetRangeX2());
  SendBPI(added.GetRelThreshold());
}

// Replaces the ranges by a single one with equal bounds, the mark for the whole trace. Its other
// settings come from the active range, or from the members when there is none.
void CChroPkDetectSetupDlg::OnFullRange() {
  TraceRecord& r = Active();
  VXPeakDetectSetting whole;
  if (r.ranges.empty()) {
    whole.SetRelThreshold(m_pctBPI);
    whole.SetPctPeakArea(m_pctMaxPeakArea);
    whole.SetFilterWidth(m_filterWidth);
    whole.SetIntegratedMethod(m_integrationMethod);
  } else {
    const int idx = GetActiveIdx();
    whole = r.ranges[std::clamp(idx, 0, static_cast<int>(r.ranges.size()) - 1)];
  }
  whole.SetDetectionRange(m_traceStart, m_traceStart);
  r.ranges.assign(1, whole);
  ReloadData();
  UpdateData(FALSE);
  RedrawItem(0);
  EnableCtrls(true);
  SetModified(TRUE);
  m_lastEdited = IDC_LIST;
  SendRange(whole.GetRangeX1(), whole.GetRangeX2());
  SendBPI(whole.GetRelThreshold());
}

void CChroPkDetectSetupDlg::OnDeleteRange() {
  TraceRecord& r = Active();
  if (r.selection.empty()) return;
  m_lastEdited = IDC_LIST;
  std::vector<int32_t> doomed = r.selection;
  // Highest index first, so that erasing one range does not shift those still to be erased.
  std::sort(doomed.rbegin(), doomed.rend());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  for (int32_t i : doomed)
    if (i >= 0 && i < static_cast<int32_t>(r.ranges.size())) r.ranges.erase(r.ranges.begin() + i);
  const int count = static_cast<int>(r.ranges.size());
  // The front is the highest row deleted. The limit is -1 once no ranges are left, and RedrawItem
  // then just clears the selection.
  const int next = std::min(doomed.front() + 1, count - 1);
  ReloadData();
  RedrawItem(next);
  if (count > 0) {
    UploadSegmentSettings(next);
    UpdateData(FALSE);
    SendRange(r.ranges[next].GetRangeX1(), r.ranges[next].GetRangeX2());
  } else {
    EnableCtrls(false);
    SendRange(m_traceStart, m_traceEnd);
  }
  // Without ranges the member still holds the last threshold, which is sent all the same.
  SendBPI(m_pctBPI);
  SetModified(TRUE);
}

// Takes the index over and rebuilds the list only when the bounds are accepted; a refusal changes
// neither. Marking the dialog modified and telling the owner are left to the callers.
BOOL CChroPkDetectSetupDlg::ValidateAndSetRange(int& index, double a, double b) {
  vxdlg::SettingRanges ranges(Active().ranges);
  int32_t i = index;
  if (!vxdlg::SetRangeBounds(ranges, i, a, b, m_precision, vxdlg::kChromatogramRules, AskBox)) return FALSE;
  index = i;
  ReloadData();
  RedrawItem(index);
  EnableCtrls(true);
  return TRUE;
}

void CChroPkDetectSetupDlg::OnListDoubleClick() {
  TraceRecord& r = Active();
  if (r.ranges.empty() || Disabled()) return;
  int index = GetActiveIdx();
  // Reduces a multiple selection to this row, so that GetActiveRange reads the texts of the same
  // row.
  RedrawItem(index);
  double start = 0, end = 0;
  GetActiveRange(start, end);
  // Must match the word ReloadData writes. Such a row has no numbers to read, so the limits of the
  // trace are offered instead.
  if (controls().itemText(IDC_LIST, index, 1) == "Start") {
    start = m_traceStart;
    end = m_traceEnd;
  }
  for (;;) {
    CManualRangeAdjustDlg dlg;
    dlg.m_start = start;
    dlg.m_end = end;
    if (m_runModal(dlg) != IDOK) return;
    // Kept for the next turn, so refused bounds are shown again for correction and not replaced by
    // the old ones.
    start = dlg.m_start;
    end = dlg.m_end;
    if (ValidateAndSetRange(index, start, end)) break;
  }
  SendRange(start, end);
  SetModified(TRUE);
}

BOOL CChroPkDetectSetupDlg::SetXRange(double x1, double x2, int) {
  if (Disabled()) {
    SendRange(m_traceStart, m_traceEnd);
    return TRUE;
  }
  int index = GetActiveIdx();
  if (ValidateAndSetRange(index, x1, x2)) {
    SetModified(TRUE);
    m_lastEdited = IDC_LIST;
  }
  // Sent after a refusal too, so the owner gets the bounds that still hold, in place of the ones
  // it asked for.
  SendActive();
  return TRUE;
}

// Moves one bound and passes the stored other one along, so both go through the same checks as a
// full change. Unlike SetXRange, it reports a refusal to the caller.
BOOL CChroPkDetectSetupDlg::SetBounds(bool lower, double x) {
  if (Disabled()) {
    SendRange(m_traceStart, m_traceEnd);
    return TRUE;
  }
  int index = GetActiveIdx();
  const VXPeakDetectSetting& s = Active().ranges[index];
  const BOOL ok = lower ? ValidateAndSetRange(index, x, s.GetRangeX2()) : ValidateAndSetRange(index, s.GetRangeX1(), x);
  if (ok) {
    SetModified(TRUE);
    m_lastEdited = IDC_LIST;
  }
  SendActive();
  return ok;
}

BOOL CChroPkDetectSetupDlg::SetLBound(double x, int) { return SetBounds(true, x); }

BOOL CChroPkDetectSetupDlg::SetRBound(double x, int) { return SetBounds(false, x); }

BOOL CChroPkDetectSetupDlg::SetBPI(double value, int precision) {
  if (!Disabled()) {
    if (!SetModified(TRUE)) return FALSE;
    // Rounded before it is stored, so the range holds the number the user sees. UpdateData then
    // shows the member, and UpdateSegListCtrl writes it to the selected ranges.
    m_pctBPI = vxdlg::RoundShown(value, precision);
    UpdateData(FALSE);
    UpdateSegListCtrl(PctBPI);
    m_lastEdited = IDC_BPI;
  }
  SendBPI(m_pctBPI);
  return TRUE;
}

BOOL CChroPkDetectSetupDlg::ForceActiveTraceChange(int trace) {
  if (!ValidTrace(trace)) return FALSE;
  if (trace == m_activeTrace) return TRUE;
  // Has to run before m_activeTrace changes, because it writes to the active record, which would
  // otherwise already be the new trace's.
  UpdateResult();
  m_activeTrace = trace;
  Init();
  return TRUE;
}
