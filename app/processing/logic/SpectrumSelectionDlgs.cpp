/*
 * Turns what the user types, checks or picks in four dialogs into ranges, flags and modes that the
 * owner reads from public members. Spectrum ranges go from list text through ScanLong and
 * ParseSpectrumRange to 0-based pairs, and the first bad item stops the OK with its message. The
 * two modal dialogs run UpdateData first and call EndDialog only when their own check passes. The
 * peak filter copies its check boxes into members on each click, because the enabling of its edits
 * is computed from those members.
 */
#include "app/processing/logic/SpectrumSelectionDlgs.h"

#include "app/processing/logic/ProcessingDialogText.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

using namespace korvane::ui;
using namespace korvane::processing;

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a long as "%ld" does (blanks, a sign, digits; saturating on overflow) from `pos`. Nothing read: nullopt,
// `pos` unchanged.
std::optional<int64_t> ScanLong(std::string_view text, size_t& pos) {
  size_t i = pos;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, so the sum cannot overflow: 922337203685477580 followed by 7
    // still fits exactly, followed by 8 it becomes kMax, and it stays there for further digits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  pos = i;
  return negative ? -value : value;
}

}  // namespace

// Worked with a count of 10: "2:5" gives {1, 4}, "7" gives {6, 6}, ":4" gives {0, 3}, "5:2" fails
// on the order and "11" on the limit. With a count of 0 every number is refused.
SpectrumRangeParse ParseSpectrumRange(std::string_view text, int count) {
  SpectrumRangeParse result;
  const std::string shown(text);
  size_t pos = 0;
  std::optional<int64_t> start = ScanLong(text, pos);
  std::optional<int64_t> end;
  if (start && pos < text.size() && text[pos] == ':') {
    ++pos;
    end = ScanLong(text, pos);
  }
  if (!start) {
    // ":n" is the range from the first spectrum to n.
    size_t at = 0;
    if (at < text.size() && text[at] == ':') {
      ++at;
      end = ScanLong(text, at);
    }
    if (!end) {
      result.message = shown + " . Invalid format.";
      return result;
    }
    start = 1;
  }
  // Spectrum numbers run from 1 to the count; a 0 or a negative number would reach the combination as index -1.
  const auto outside = [count](int64_t n) { return n < 1 || n > count; };
  if (outside(*start) || (end && outside(*end))) {
    result.message = StringPrintf("The valid range is from 1 to %d", count);
    return result;
  }
  if (!end) end = start;
  if (*start > *end) {
    result.message = shown + ". Start spectrum number must be equal or smaller than the end number.";
    return result;
  }
  result.ok = true;
  // Both numbers lie in 1..count by now, and count is an int, so the casts lose nothing.
  result.range = {static_cast<int32_t>(*start - 1), static_cast<int32_t>(*end - 1)};
  return result;
}

std::string FilterRangeText(std::string_view text) {
  std::string out;
  for (char c : text)
    if (IsDigit(c) || c == ':') out += c;
  return out;
}

bool AcceptsRangeChar(char c) { return IsDigit(c) || c == ':' || c == '\b' || c == '\r' || c == '\n'; }

CAddSubtractSpectraDlg::CAddSubtractSpectraDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  // The id is captured by value because the handler outlives the loop variable. Leaving a list for
  // another control does not change focusedList_, so a later pick still finds its list.
  for (int id : {IDC_ADD_LIST, IDC_SUBTRACT_LIST})
    onNotify(id, Notify::setFocus, [this, id](const Notification&) { focusedList_ = id; });
  onNotify(IDC_AVERAGE, Notify::clicked, [this](const Notification&) { m_mode = 0; });
  onNotify(IDC_ACCUMULATE, Notify::clicked, [this](const Notification&) { m_mode = 1; });
}

BOOL CAddSubtractSpectraDlg::OnInitDialog() {
  controls().clearItems(IDC_ADD_LIST);
  controls().clearItems(IDC_SUBTRACT_LIST);
  focusedList_ = IDC_ADD_LIST;
  return ProcessingDialogPresenter::OnInitDialog();
}

void CAddSubtractSpectraDlg::DoDataExchange(DataExchange* dx) { DDX_Radio(dx, {IDC_AVERAGE, IDC_ACCUMULATE}, m_mode); }

void CAddSubtractSpectraDlg::AppendRange(std::string_view text) {
  Controls& c = controls();
  const int count = c.itemCount(focusedList_);
  // A trailing empty row is where the user types the next entry: a pick goes before it.
  const bool trailingEmpty = count > 0 && c.itemText(focusedList_, count - 1).empty();
  c.insertItem(focusedList_, trailingEmpty ? count - 1 : -1, text);
}

// Appends to `out` in row order and stops at the first bad row, selecting it so the user sees
// which one the message means. Ranges read before the failure stay in `out`.
bool CAddSubtractSpectraDlg::ReadList(int listId, int count, std::vector<SpectrumRange>& out) {
  Controls& c = controls();
  const int items = c.itemCount(listId);
  for (int i = 0; i < items; ++i) {
    const std::string text = c.itemText(listId, i);
    if (text.empty()) continue;
    SpectrumRangeParse parsed = ParseSpectrumRange(text, count);
    if (!parsed.ok) {
      c.setCurSel(listId, i);
      c.setSelected(listId, i, true);
      return FailCheck(listId, parsed.message);
    }
    out.push_back(parsed.range);
  }
  return true;
}

bool CAddSubtractSpectraDlg::Validate() {
  // Cleared first, as a refused OK may have left ranges here that the next attempt would repeat.
  m_add.clear();
  m_subtract.clear();
  // An empty function counts as 0 spectra, which makes any non-empty row fail.
  const int count = m_spectrumCount ? m_spectrumCount() : 0;
  if (!ReadList(IDC_ADD_LIST, count, m_add) || !ReadList(IDC_SUBTRACT_LIST, count, m_subtract)) return false;
  if (m_add.empty()) return FailCheck(IDC_ADD_LIST, "Must select at least one range to be summed");
  return true;
}

BOOL CDisplayTraceDlg::OnInitDialog() {
  for (int i = 0; i < 8; ++i) SetDlgItemText(kTraceIds[i], m_titles[i]);
  return DialogBase::OnInitDialog();
}

void CDisplayTraceDlg::DoDataExchange(DataExchange* dx) {
  for (int i = 0; i < 8; ++i) DDX_Check(dx, kTraceIds[i], m_visible[i]);
  DDX_Radio(dx, {IDC_REPLACE, IDC_ADD}, m_replaceMode);
}

void CDisplayTraceDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (std::none_of(std::begin(m_visible), std::end(m_visible), [](int v) { return v == 1; })) {
    ask("You must have at least one visible graph.");
    // Turns the first trace on and writes it back to the check boxes, so the dialog stays open in
    // a state the next OK accepts.
    m_visible[0] = 1;
    UpdateData(FALSE);
    return;
  }
  EndDialog(IDOK);
}

// operationCount_ is a prefix length into kOperations, so 0 leaves just Add and Subtract, and the
// order of that array matters.
CDualTraceArithmeticDlg::CDualTraceArithmeticDlg(int newFeatures)
    : DialogBase(IDD), operationCount_(newFeatures ? 5 : 2) {
  onNotify(IDC_ADD_NEW, Notify::clicked, [this](const Notification&) { m_placement = 0; });
  onNotify(IDC_REPLACE_ACTIVE, Notify::clicked, [this](const Notification&) { m_placement = 1; });
}

BOOL CDualTraceArithmeticDlg::OnInitDialog() {
  Controls& c = controls();
  c.clearItems(IDC_OPERATION);
  for (int i = 0; i < operationCount_; ++i) c.insertItem(IDC_OPERATION, -1, kOperations[i]);
  DialogBase::OnInitDialog();
  // Comes after the base call and so decides the start: the first operation is selected whatever
  // m_operation held.
  c.setCurSel(IDC_OPERATION, 0);
  return TRUE;
}

void CDualTraceArithmeticDlg::DoDataExchange(DataExchange* dx) {
  DDX_Radio(dx, {IDC_DALTON, IDC_PPM}, m_toleranceType);
  DDX_TextChecked(dx, IDC_DALTON_EDIT, m_toleranceDa);
  DDX_TextChecked(dx, IDC_PPM_EDIT, m_tolerancePpm);
  DDX_Check(dx, 1312, m_massWeight);
  DDX_Check(dx, 1313, m_ignoreMs2);
  DDX_Check(dx, 1314, m_normalize);
  DDX_CBString(dx, IDC_OPERATION, m_operation);
  DDX_Radio(dx, {IDC_ADD_NEW, IDC_REPLACE_ACTIVE}, m_placement);
}

void CDualTraceArithmeticDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // A new trace after the seventh would be a ninth.
  if (m_placement == 0 && m_firstTrace >= 6) {
    ask(ProcessingString(IDS_MAX_TRACES));
    return;
  }
  EndDialog(IDOK);
}

CPeakListFilterDlg::CPeakListFilterDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  ForwardButton(IDC_APPLY);
  onNotify(IDC_ENABLE, Notify::clicked, [this](const Notification&) {
    m_enable = IsDlgButtonChecked(IDC_ENABLE);
    ApplyEnabling();
  });
  onNotify(IDC_CHARGE_CHECK, Notify::clicked, [this](const Notification&) {
    m_chargeFlag = IsDlgButtonChecked(IDC_CHARGE_CHECK);
    ApplyEnabling();
  });
  onNotify(IDC_INTENSITY_CHECK, Notify::clicked, [this](const Notification&) {
    m_intensityFlag = IsDlgButtonChecked(IDC_INTENSITY_CHECK);
    ApplyEnabling();
  });
  onNotify(IDC_MONOISOTOPIC, Notify::clicked,
           [this](const Notification&) { m_monoisotopic = IsDlgButtonChecked(IDC_MONOISOTOPIC); });
  for (int id : {IDC_PERCENT_SPIN, IDC_CHARGE_SPIN})
    onNotify(id, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CPeakListFilterDlg::OnInitDialog() {
  controls().setRange(IDC_PERCENT_SPIN, 0, 100);
  controls().setRange(IDC_CHARGE_SPIN, 0, 6);
  ProcessingDialogPresenter::OnInitDialog();
  ApplyEnabling();
  return TRUE;
}

// Two levels: m_enable governs the whole group, and an edit with its spin button also needs its
// own flag. With m_enable 1, m_chargeFlag 0 and m_intensityFlag 1, the percent pair is live and
// the charge pair grey. IDC_ENABLE itself is left alone, so the filter can be switched back on.
void CPeakListFilterDlg::ApplyEnabling() {
  const bool on = m_enable != 0;
  for (int id : {IDC_CHARGE_CHECK, IDC_MONOISOTOPIC, IDC_INTENSITY_CHECK}) EnableControl(id, on);
  EnableControl(IDC_PERCENT, on && m_intensityFlag);
  EnableControl(IDC_PERCENT_SPIN, on && m_intensityFlag);
  EnableControl(IDC_CHARGE, on && m_chargeFlag);
  EnableControl(IDC_CHARGE_SPIN, on && m_chargeFlag);
}

void CPeakListFilterDlg::DoDataExchange(DataExchange* dx) {
  // Must precede the exchange below, whose range checks would otherwise refuse the text of a
  // greyed edit.
  if (dx->saving()) {
    // A disabled edit cannot be corrected by the user: a value it would refuse becomes 0.
    const auto fixDisabled = [this](int id, double high, bool integer) {
      if (controls().isEnabled(id)) return;
      double value = 0;
      const std::string text = GetDlgItemText(id);
      // The tests run left to right: a failed parse skips the others, and the cast to int64_t is
      // reached only for values in 0..high. A disabled charge of "7" or "2.5" becomes "0", while
      // "3" is kept.
      if (!ParseCNumber(text, value, CNumberRules{.infNan = false, .whole = true, .inRange = true}) || value < 0 ||
          value > high || (integer && value != static_cast<int64_t>(value)))
        SetDlgItemText(id, "0");
    };
    fixDisabled(IDC_PERCENT, 100, false);
    fixDisabled(IDC_CHARGE, 6, true);
  }
  DDX_Check(dx, IDC_ENABLE, m_enable);
  DDX_Check(dx, IDC_CHARGE_CHECK, m_chargeFlag);
  DDX_Check(dx, IDC_MONOISOTOPIC, m_monoisotopic);
  DDX_Check(dx, IDC_INTENSITY_CHECK, m_intensityFlag);
  DDX_TextChecked(dx, IDC_PERCENT, m_percent);
  DDV_MinMaxDouble(dx, m_percent, 0.0, 100.0);
  DDX_TextChecked(dx, IDC_CHARGE, m_charge);
  DDV_MinMaxInt(dx, m_charge, 0, 6);
}

void CPeakListFilterDlg::OnSpin(const Notification& n) {
  n.handled = true;
  // Both spin buttons share this handler; n.id picks the edit and its upper limit, the same 100 or
  // 6 that the exchange checks.
  const bool percent = n.id == IDC_PERCENT_SPIN;
  StepIntEdit(*this, percent ? IDC_PERCENT : IDC_CHARGE, n.id, n.delta, 0, percent ? 100 : 6);
}
