/*
 * Edits the detection ranges of the sheet's active trace, working on the sheet's copy of its peak
 * table list. Values travel in two steps: SelectRange has the sheet load a range into its edit
 * fields and shows them, and SaveSelected validates the controls and has the sheet write the
 * fields back to the range m_selected. The page must therefore save the old range before it moves
 * m_selected. FillList rebuilds the list after a change to the ranges and ends by selecting one.
 */
#include "peakutil/ui/logic/CAdvancedPeakSetupPage.h"

#include "peakutil/ui/logic/CManualRangeAdjustDlg.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "peakutil/ui/logic/VXRangeEditor.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;

namespace {
constexpr int kMinWidth = VXPeakDetectSetting::kMinFilterWidth, kMaxWidth = VXPeakDetectSetting::kMaxFilterWidth;
// A plain function with the signature SetRangeBounds is given for its questions to the user.
int AskBox(const std::string& text, unsigned type) { return ask(text, type); }
}  // namespace

CAdvancedPeakSetupPage::CAdvancedPeakSetupPage(PeakDetectSheet& sheet)
    : PropertyPage(IDD, "Advanced Settings"), m_sheet(sheet) {
  onNotify(IDC_NEW, Notify::clicked, [this](const Notification&) { OnNewRange(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnDeleteRange(); });
  onNotify(IDC_FULL, Notify::clicked, [this](const Notification&) { OnFullRange(); });
  onNotify(IDC_LIST, Notify::clicked, [this](const Notification& n) { OnListClick(n.item); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification&) { OnListDoubleClick(); });
  onNotify(IDC_PCT_BPI, Notify::changed, [this](const Notification&) {
    // Clamped while typing, so the value passed to the sheet stays between 0 and 100 even though
    // the text itself is checked later, in DoDataExchange.
    m_pctBPI = std::clamp(vxdlg::ReadDouble(GetDlgItemText(IDC_PCT_BPI)), 0.0, 100.0);
    m_sheet.m_editRelThreshold = m_pctBPI;
    if (m_controlsEnabled) m_sheet.SendToOwner(24195);
    SetModified(true);
  });
  for (int id : {IDC_WIDTH, IDC_ABS, IDC_NOISE, IDC_MIN_AREA, IDC_INCREMENT, IDC_PCT_AREA})
    onNotify(id, Notify::changed, [this](const Notification&) { SetModified(true); });
  for (int id : {IDC_ABS, IDC_PCT_AREA, IDC_PCT_BPI, IDC_WIDTH, IDC_NOISE, IDC_MIN_AREA, IDC_INCREMENT})
    onNotify(id, Notify::killFocus, [this, id](const Notification&) { OnLeave(id); });
  for (int id : {IDC_NOISE, IDC_ABS, IDC_PCT_BPI})
    onNotify(id, Notify::setFocus, [this, id](const Notification&) { m_lastFocus = id; });
  // These controls record the list as the last focus, not themselves.
  for (int id : {IDC_WIDTH, IDC_MIN_AREA, IDC_LIST})
    onNotify(id, Notify::setFocus, [this](const Notification&) { m_lastFocus = IDC_LIST; });
  for (int id : {IDC_SPIN_WIDTH, IDC_SPIN_AREA, IDC_SPIN_BPI, IDC_SPIN_ABS, IDC_SPIN_NOISE, IDC_SPIN_MIN_AREA})
    onNotify(id, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CAdvancedPeakSetupPage::OnInitDialog() {
  Controls& c = controls();
  for (int id : {IDC_SPIN_ABS, IDC_SPIN_BPI, IDC_SPIN_NOISE, IDC_SPIN_AREA, IDC_SPIN_MIN_AREA}) c.setRange(id, 0, 100);
  c.setRange(IDC_SPIN_WIDTH, kMinWidth, kMaxWidth);
  c.setRange(IDC_SPIN_INCREMENT, 1, kMaxWidth);
  for (int id : {IDC_PCT_BPI, IDC_ABS, IDC_PCT_AREA, IDC_MIN_AREA, IDC_NOISE}) c.limitText(id, 5);
  // Guards against a second set of columns if the page is initialised again.
  if (c.columnCount(IDC_LIST) == 0) {
    c.insertColumn(IDC_LIST, 0, "Range (s)", 55);
    c.insertColumn(IDC_LIST, 1, "Lower Bound", 90);
    c.insertColumn(IDC_LIST, 2, "Upper Bound", 90);
  }
  return TRUE;
}

BOOL CAdvancedPeakSetupPage::OnSetActive() {
  m_displayPrecision = m_sheet.m_displayPrecision;
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  // Set before FillList, which uses it, as does SelectRange, to decide what to enable. Ranges
  // cannot be edited while the list uses its resolution flag.
  m_controlsEnabled = copy && !copy->GetUseResolutionFlag();
  FillList(0);
  for (int id : {IDC_NEW, IDC_DELETE, IDC_FULL, IDC_PCT_BPI, IDC_SPIN_BPI, IDC_ABS, IDC_SPIN_ABS, IDC_PCT_AREA,
                 IDC_SPIN_AREA, IDC_MIN_AREA, IDC_SPIN_MIN_AREA, IDC_NOISE, IDC_SPIN_NOISE, IDC_WIDTH, IDC_SPIN_WIDTH,
                 IDC_INCREMENT, IDC_SPIN_INCREMENT})
    EnableControl(id, m_controlsEnabled != FALSE);
  // Covers a trace with no ranges, where SelectRange loads nothing and the page would keep showing
  // its previous values.
  m_pctBPI = m_sheet.m_editRelThreshold;
  m_pctMaxPeakArea = m_sheet.m_editPctPeakArea;
  // Repeated after the blanket enabling above, because it switches the noise, width and increment
  // edits off again for centroid data, and the range edits off when there is no range.
  SelectRange(0);
  m_sheet.SendToOwner(24195);
  return TRUE;
}

void CAdvancedPeakSetupPage::DoDataExchange(DataExchange* dx) {
  // Done on loading only: on saving, a value outside the limits has to reach the checks below and
  // be refused, not be silently changed.
  if (!dx->saving()) m_filterWidth = std::clamp(m_filterWidth, kMinWidth, kMaxWidth);
  DDX_Text(dx, IDC_PCT_BPI, m_pctBPI);
  DDV_MinMaxDouble(dx, m_pctBPI, 0.0, 100.0);
  DDX_Text(dx, IDC_ABS, m_sheet.m_editAbsThreshold);
  DDX_Text(dx, IDC_PCT_AREA, m_pctMaxPeakArea);
  DDV_MinMaxDouble(dx, m_pctMaxPeakArea, 0.0, 100.0);
  DDX_Text(dx, IDC_MIN_AREA, m_sheet.m_editMinPeakArea);
  DDV_MinDouble(dx, m_sheet.m_editMinPeakArea, 0.0);
  DDX_Text(dx, IDC_NOISE, m_noiseThreshold);
  DDV_MinDouble(dx, m_noiseThreshold, 0.0);
  DDX_Text(dx, IDC_WIDTH, m_filterWidth);
  // The width must be exchanged before the increment, whose upper limit it is: with a width of 7
  // the increment may be 1 to 7.
  DDV_OddMinMaxInt(dx, m_filterWidth, kMinWidth, kMaxWidth);
  DDX_Text(dx, IDC_INCREMENT, m_filterInc);
  DDV_MinMaxInt(dx, m_filterInc, 1, m_filterWidth);
}

// Also decides whether the page may be left, through OnKillActive: FALSE, from a failed
// validation, keeps the user here. Having nothing to write counts as success.
BOOL CAdvancedPeakSetupPage::Save() {
  if (!UpdateData(TRUE)) return FALSE;
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr || copy->GetUseResolutionFlag() || m_sheet.GetActiveIndex() == PeakDetectSheet::kBasicPage)
    return TRUE;
  // FALSE because UpdateData has already run above.
  return SaveSelected(FALSE);
}

// Returns TRUE when no valid range is selected, so callers can go on. With validate FALSE the
// controls are not read, and the current member values are written as they are; OnNewRange uses
// this for the second range.
BOOL CAdvancedPeakSetupPage::SaveSelected(BOOL validate) {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr || m_selected < 0 || m_selected >= copy->GetNumDetectionSettings()) return TRUE;
  if (validate && !UpdateData(TRUE)) return FALSE;
  // The page keeps its own copies of these two percentages, so they go to the sheet's fields
  // before the sheet writes the range.
  m_sheet.m_editRelThreshold = m_pctBPI;
  m_sheet.m_editPctPeakArea = m_pctMaxPeakArea;
  m_sheet.SetSegmentDetectSetting(m_selected);
  return TRUE;
}

// An index outside the ranges leaves m_selected and the loaded values as they were, but still
// refreshes the controls and disables the list and the edits.
void CAdvancedPeakSetupPage::SelectRange(int index) {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  const bool valid = copy && index >= 0 && index < copy->GetNumDetectionSettings();
  if (valid) {
    m_selected = index;
    m_sheet.GetSegmentDetectSetting(index);
    m_pctBPI = m_sheet.m_editRelThreshold;
    m_pctMaxPeakArea = m_sheet.m_editPctPeakArea;
    if (m_controlsEnabled) m_sheet.SendToOwner(24195);
  }
  UpdateData(FALSE);
  EnableControl(IDC_LIST, valid);
  const bool edits = valid && m_controlsEnabled;
  for (int id : {IDC_ABS, IDC_PCT_BPI, IDC_MIN_AREA, IDC_PCT_AREA}) EnableControl(id, edits);
  for (int id : {IDC_NOISE, IDC_WIDTH, IDC_INCREMENT}) EnableControl(id, edits && !m_sheet.m_centroidData);
}

void CAdvancedPeakSetupPage::FillList(int index) {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  const int32_t count = copy ? copy->GetNumDetectionSettings() : 0;
  EnableControl(IDC_DELETE, count > 0 && m_controlsEnabled);
  double s0 = 0, e0 = 0;
  if (count == 1) copy->GetDetectionRange(0, s0, e0);
  // With an acquisition range of 0 to 10, a single range of 0 to 10, or one with equal bounds such
  // as 3 to 3, is shown as Start and End; 2 to 10 is shown with its numbers.
  const bool whole = count == 1 && (s0 == e0 || (s0 <= m_sheet.m_acqRangeLow && e0 == m_sheet.m_acqRangeHigh));
  for (int32_t i = 0; i < count; ++i) {
    double s = 0, e = 0;
    copy->GetDetectionRange(i, s, e);
    const int row = c.insertItem(IDC_LIST, -1, StringPrintf("Range %d", i + 1));
    c.setItemText(IDC_LIST, row, 1, whole ? "Start" : vxdlg::Fixed(s, m_displayPrecision));
    c.setItemText(IDC_LIST, row, 2, whole ? "End" : vxdlg::Fixed(e, m_displayPrecision));
  }
  // Comes before the highlighting, which follows the m_selected that this call sets.
  SelectRange(index);
  if (m_selected >= 0 && m_selected < count) {
    c.setCurSel(IDC_LIST, m_selected);
    c.setSelected(IDC_LIST, m_selected, true);
  }
}

// Works on a copy of the index and takes it over only when the bounds are accepted, so a refusal
// leaves the page's state alone.
BOOL CAdvancedPeakSetupPage::SetRange(double a, double b) {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr || m_selected < 0) return FALSE;
  vxdlg::ListRanges ranges(*copy);
  int32_t index = m_selected;
  if (!vxdlg::SetRangeBounds(ranges, index, a, b, m_displayPrecision, vxdlg::kAdvancedRules, AskBox)) return FALSE;
  m_selected = index;
  // Keeps the sheet's fields in step with the stored range, in ascending order; the next
  // SaveSelected goes through these fields.
  m_sheet.m_rangeStart = std::min(a, b);
  m_sheet.m_rangeEnd = std::max(a, b);
  SetModified(true);
  return TRUE;
}

void CAdvancedPeakSetupPage::OnListClick(int row) {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr || row < 0 || row >= copy->GetNumDetectionSettings()) return;
  // The old range is saved first. If its values are refused, m_selected does not move and the
  // lines below put the highlight back on the old row.
  if (SaveSelected(TRUE)) SelectRange(row);
  controls().setCurSel(IDC_LIST, m_selected);
  controls().setSelected(IDC_LIST, m_selected, true);
}

void CAdvancedPeakSetupPage::OnNewRange() {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr) return;
  m_lastFocus = IDC_LIST;
  double s0 = 0, e0 = 0;
  // Equal bounds stand for the whole acquisition range. They are replaced by the real limits here,
  // since halving an empty range would give two empty ones.
  if (copy->GetNumDetectionSettings() == 1 && copy->GetDetectionRange(0, s0, e0) && s0 == e0) {
    m_sheet.m_rangeStart = m_sheet.m_acqRangeLow;
    m_sheet.m_rangeEnd = m_sheet.m_acqRangeHigh;
  }
  // Inserts just after the selected range, or at the front when m_selected is -1.
  copy->AddDetectionSetting(m_selected + 1);
  const double high = m_sheet.m_acqRangeHigh;
  if (copy->GetNumDetectionSettings() == 1) {
    m_sheet.m_rangeStart = m_sheet.m_acqRangeLow;
    m_sheet.m_rangeEnd = high;
    m_selected = 0;
    SaveSelected(TRUE);
    SelectRange(0);
  } else {
    const double s = m_sheet.m_rangeStart;
    double e = m_sheet.m_rangeEnd;
    // The count already includes the new setting, so this is true when the selected range was the
    // last one before the insertion.
    const bool last = m_selected + 1 == copy->GetNumDetectionSettings() - 1;
    // Uses the free space behind the last range if it exceeds 1% of that range's length. With a
    // limit of 10, a range of 2 to 6 leaves 4, more than 0.04, and the new range becomes 6 to 10.
    if (last && high - e > (e - s) * 0.01) {
      // The first save writes the controls to the old range. The second reuses the same thresholds
      // with new bounds, so the new range inherits the settings.
      SaveSelected(TRUE);
      ++m_selected;
      m_sheet.m_rangeStart = e;
      m_sheet.m_rangeEnd = high;
      SaveSelected(FALSE);
    } else {
      // A remainder too small for a range of its own is absorbed before halving. A range of 0 to
      // 10 then becomes 0 to 5 and 5 to 10.
      if (last) e = high;
      const double m = s + (e - s) * 0.5;
      m_sheet.m_rangeEnd = m;
      SaveSelected(TRUE);
      ++m_selected;
      m_sheet.m_rangeStart = m;
      m_sheet.m_rangeEnd = e;
      SaveSelected(FALSE);
    }
  }
  FillList(m_selected);
  SetModified(true);
}

void CAdvancedPeakSetupPage::OnDeleteRange() {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr || m_selected < 0 || !m_controlsEnabled) return;
  m_lastFocus = IDC_LIST;
  copy->DeleteDetectionSetting(m_selected);
  // After the last row is deleted the selection moves to the one before it: with three ranges,
  // deleting row 2 leaves two and selects row 1. Deleting the sole range gives -1.
  if (m_selected == copy->GetNumDetectionSettings()) --m_selected;
  FillList(m_selected);
  SetModified(true);
}

void CAdvancedPeakSetupPage::OnFullRange() {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (copy == nullptr) return;
  while (copy->GetNumDetectionSettings() > 0) copy->DeleteDetectionSetting(copy->GetNumDetectionSettings() - 1);
  // With no ranges and no selection, OnNewRange inserts at index 0 and takes its single-range
  // branch, which covers the acquisition range. The thresholds still held by the page and the
  // sheet carry over to it.
  m_selected = -1;
  FillList(-1);
  OnNewRange();
  SetModified(true);
}

void CAdvancedPeakSetupPage::OnListDoubleClick() {
  VXPeakTableList* copy = m_sheet.ActiveCopy();
  if (!m_controlsEnabled || copy == nullptr) return;
  m_lastFocus = IDC_LIST;
  if (copy->GetNumDetectionSettings() == 0) return;
  // Asks again after refused bounds, starting from the sheet's unchanged range, until they are
  // accepted or the user cancels.
  for (;;) {
    CManualRangeAdjustDlg dlg;
    dlg.m_start = m_sheet.m_rangeStart;
    dlg.m_end = m_sheet.m_rangeEnd;
    if (m_runModal(dlg) != IDOK) return;
    if (SetRange(dlg.m_start, dlg.m_end)) break;
  }
  FillList(m_selected);
  SetModified(true);
}

void CAdvancedPeakSetupPage::OnLeave(int id) {
  if (!UpdateData(TRUE)) return;
  // These three are written to the range at once and read back; the other edits are just validated
  // here and written by a later save.
  if (id == IDC_ABS || id == IDC_PCT_AREA || id == IDC_PCT_BPI) {
    if (SaveSelected(TRUE)) SelectRange(m_selected);
  }
}

void CAdvancedPeakSetupPage::OnSpin(const Notification& n) {
  n.handled = true;
  // Only the direction of the delta counts, not its size.
  const int step = n.delta < 0 ? -1 : 1;
  auto read = [this](int id) { return vxdlg::ReadDouble(GetDlgItemText(id)); };
  auto show = [this](int id, double v) { SetDlgItemText(id, StringPrintf("%g", v)); };
  switch (n.id) {
    case IDC_SPIN_WIDTH: {
      const int shown = std::clamp(vxdlg::ReadInt(GetDlgItemText(IDC_WIDTH)), kMinWidth, kMaxWidth);
      // Steps by two to keep the width odd, as the validation demands: 5 goes to 7, not 6.
      const int w = std::clamp(shown + 2 * step, kMinWidth, kMaxWidth);
      SetDlgItemText(IDC_WIDTH, StringPrintf("%d", w));
      // The increment may not exceed the width, so a shrinking width pulls it down; otherwise the
      // next validation would refuse it.
      if (vxdlg::ReadInt(GetDlgItemText(IDC_INCREMENT)) > w) SetDlgItemText(IDC_INCREMENT, StringPrintf("%d", w));
      break;
    }
    case IDC_SPIN_AREA:
      show(IDC_PCT_AREA, std::clamp(read(IDC_PCT_AREA) + step, 0.0, 100.0));
      break;
    case IDC_SPIN_BPI:
      show(IDC_PCT_BPI, std::clamp(read(IDC_PCT_BPI) + step, 0.0, 100.0));
      // Setting the text does not move the focus, so the save that normally follows leaving the
      // edit is run by hand.
      OnLeave(IDC_PCT_BPI);
      break;
    case IDC_SPIN_ABS:
      show(IDC_ABS, std::min(read(IDC_ABS) + step, 99999.0));
      OnLeave(IDC_ABS);
      break;
    case IDC_SPIN_NOISE:
      show(IDC_NOISE, std::max(read(IDC_NOISE) + step, 0.0));
      break;
    case IDC_SPIN_MIN_AREA:
      show(IDC_MIN_AREA, std::clamp(read(IDC_MIN_AREA) + step, 0.0, 99999.0));
      break;
    default:
      return;
  }
  SetModified(true);
}
