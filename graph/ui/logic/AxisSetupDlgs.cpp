/*
 * Holds the logic of the two axis dialogs in terms of control ids and texts. The X dialog
 * exchanges two numbers and checks their order and sign. The Y dialog keeps a range, input limits
 * and a unit for each of its four modes in m_Modes, and m_nShownMode tells whose range the edits
 * show. SetModeAndRange changes these fields without touching the controls, so it has to come
 * before OnInitDialog, which shows the chosen mode through OnModeChange. On saving, DoDataExchange
 * reads the edits back into m_nMode, m_rFrom and m_rTo.
 */
#include "graph/ui/logic/AxisSetupDlgs.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/WindowBehaviour.h"

#include <cfloat>

using namespace korvane::ui;

VXXAxisSetupDlg::VXXAxisSetupDlg() : DialogBase(IDD) {}

void VXXAxisSetupDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_FROM, m_rFrom);
  DDX_Text(dx, IDC_TO, m_rTo);
  // The same checks guard loading and saving.
  if (m_rFrom >= m_rTo) dx->FailWith("Max X value must be greater than min X value");
  if (m_rFrom < 0.0f || m_rTo < 0.0f) dx->FailWith("Range must be positive values");
}

VXYAxisSetupDlg::VXYAxisSetupDlg() : DialogBase(IDD) {
  // Modes 2 and 3 work in absolute counts with decimals and no practical top; modes 0 and 1 keep
  // the struct's defaults, whole percentages from 0 to 100.
  for (size_t i = 2; i < 4; ++i) {
    VXYScaleMode& m = m_Modes[i];
    m.to = DBL_MAX;
    m.maximum = DBL_MAX;
    m.fromLength = 48;
    m.toLength = 48;
    m.wholeNumbers = 0;
    m.spinMaximum = 32767;
    m.unit = "Counts";
  }
  onNotify(IDC_MODE, Notify::selChange, [this](const Notification&) { OnModeChange(); });
  onNotify(IDC_USE_LIMIT, Notify::clicked, [this](const Notification&) {
    m_bUseLimit = IsDlgButtonChecked(IDC_USE_LIMIT) ? 1 : 0;
    EnableControl(IDC_LIMIT, m_bUseLimit != 0);
  });
  onNotify(IDC_FROM_SPIN, Notify::deltaPos, [this](const Notification& n) { OnFromSpin(n); });
  onNotify(IDC_TO_SPIN, Notify::deltaPos, [this](const Notification& n) { OnToSpin(n); });
  onNotify(IDC_FROM, Notify::changed, [this](const Notification&) { FilterDigits(IDC_FROM); });
  onNotify(IDC_TO, Notify::changed, [this](const Notification&) { FilterDigits(IDC_TO); });
}

BOOL VXYAxisSetupDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  Controls& c = controls();
  if (c.itemCount(IDC_MODE) == 0)
    for (const char* name : kModeNames) c.insertItem(IDC_MODE, -1, name);
  EnableControl(IDC_LIMIT, m_bUseLimit != 0);
  CheckDlgButton(IDC_USE_LIMIT, m_bUseLimit ? 1 : 0);
  if (c.itemCount(IDC_MODE) > 0) {
    c.setCurSel(IDC_MODE, m_nMode);
    OnModeChange();
  }
  SetDlgItemText(IDC_LIMIT, StringPrintf("%g", m_rLimit));
  return TRUE;
}

std::string VXYAxisSetupDlg::Format(double value) const {
  const bool whole = m_nShownMode >= 0 && m_Modes[size_t(m_nShownMode)].wholeNumbers;
  return StringPrintf(whole ? "%.f" : "%.1f", value);
}

double VXYAxisSetupDlg::ReadNumber(int id) const { return CrtAtof(GetDlgItemText(id).c_str()); }

void VXYAxisSetupDlg::OnModeChange() {
  const int mode = controls().curSel(IDC_MODE);
  if (mode < 0 || mode > 3) return;
  // The range typed in the mode being left comes back when the user returns to it.
  if (m_nShownMode >= 0) {
    m_Modes[size_t(m_nShownMode)].from = ReadNumber(IDC_FROM);
    m_Modes[size_t(m_nShownMode)].to = ReadNumber(IDC_TO);
  }
  m_nMode = mode;
  // Format and FilterDigits take their rules from m_nShownMode, so it has to name the new mode
  // before the edits are rewritten below.
  m_nShownMode = mode;
  const VXYScaleMode& m = m_Modes[size_t(mode)];
  m_rFrom = m.from;
  m_rTo = m.to;
  Controls& c = controls();
  c.limitText(IDC_FROM, m.fromLength);
  c.limitText(IDC_TO, m.toLength);
  // A key the whole-number edits refuse is refused where it is typed: "0.5" never silently becomes 5.
  for (int id : {IDC_FROM, IDC_TO}) SetDigitsOnly(c, id, m.wholeNumbers != 0);
  SetDlgItemText(IDC_FROM, Format(m_rFrom));
  SetDlgItemText(IDC_TO, Format(m_rTo));
  // From stops one below the top of To, for example 0 to 99 against 1 to 100 in the percentage
  // modes, which leaves room for a gap of 1.
  c.setRange(IDC_FROM_SPIN, 0, m.spinMaximum - 1);
  c.setRange(IDC_TO_SPIN, 1, m.spinMaximum);
  SetDlgItemText(IDC_FROM_UNIT, m.unit);
  SetDlgItemText(IDC_TO_UNIT, m.unit);
  const bool editable = mode != 3;
  for (int id : {IDC_FROM, IDC_TO, IDC_FROM_SPIN, IDC_TO_SPIN}) EnableControl(id, editable);
}

void VXYAxisSetupDlg::FilterDigits(int id) {
  if (m_nShownMode < 0 || !m_Modes[size_t(m_nShownMode)].wholeNumbers) return;
  const std::string text = GetDlgItemText(id);
  std::string digits;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') digits += ch;
  // "1a5" becomes "15". Writing only when something was dropped also means that a change
  // notification raised by this write finds clean text and stops here.
  if (digits != text) SetDlgItemText(id, digits);
}

void VXYAxisSetupDlg::OnFromSpin(const Notification& n) {
  n.handled = true;
  double from = ReadNumber(IDC_FROM);
  const double to = ReadNumber(IDC_TO);
  // Up needs To to stay above the new value: with To at 100, 98 steps to 99 and then stays. Down
  // ends at 0, so 0.5 becomes 0.
  if (n.delta >= 0) {
    if (to - 1.0 > from) from += 1.0;
  } else {
    from = from >= 1.0 ? from - 1.0 : 0.0;
  }
  SetDlgItemText(IDC_FROM, Format(from));
}

void VXYAxisSetupDlg::OnToSpin(const Notification& n) {
  n.handled = true;
  const double from = ReadNumber(IDC_FROM);
  double to = ReadNumber(IDC_TO);
  const double maximum = m_nShownMode >= 0 ? m_Modes[size_t(m_nShownMode)].maximum : 100.0;
  if (n.delta < 1) {
    if (to > from + 1.0) to -= 1.0;
  } else {
    // A step that would pass the mode's maximum lands on it: with 100 as the maximum, 99.5 becomes
    // 100.
    to = to > maximum - 1.0 ? maximum : to + 1.0;
  }
  SetDlgItemText(IDC_TO, Format(to));
}

void VXYAxisSetupDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_USE_LIMIT, m_bUseLimit);
  // Loading handles just the check box, because OnModeChange fills the range edits. With
  // m_bCheckOnSave at 0, saving also stops here and the range fields keep their values.
  if (!dx->saving() || !m_bCheckOnSave) return;
  const int mode = controls().curSel(IDC_MODE);
  if (mode >= 0 && mode <= 3) m_nMode = mode;
  m_rFrom = ReadNumber(IDC_FROM);
  m_rTo = ReadNumber(IDC_TO);
  dx->PrepareEditCtrl(IDC_FROM);
  if (m_rTo <= m_rFrom) dx->FailWith("'From' value must be less than 'To' value");
  if (m_rFrom < 0.0) dx->FailWith("Please enter a positive number or 0");
  const double maximum = m_Modes[size_t(m_nMode)].maximum;
  dx->PrepareEditCtrl(IDC_TO);
  if (m_rTo > maximum) dx->FailWith(StringPrintf("Please enter a number less than %.1f", maximum));
  const double limit = ReadNumber(IDC_LIMIT);
  dx->PrepareEditCtrl(IDC_LIMIT);
  // A limit of 0 or less is an error only while the limit is in use; otherwise the previous
  // m_rLimit stays.
  if (limit > 0.0)
    m_rLimit = limit;
  else if (m_bUseLimit)
    dx->FailWith("Please enter a positive number");
}

void VXYAxisSetupDlg::SetModeAndRange(int mode, double from, double to, double dataMin, double dataMax, double limit,
                                      int useLimit) {
  if (mode < 0 || mode > 3) return;
  m_nMode = mode;
  // A data range with its ends reversed is ignored. It is stored before from and to, so those win
  // when mode is 2 or 3.
  if (dataMin <= dataMax) {
    m_Modes[3].from = dataMin > 0.0 ? dataMin : 0.0;
    m_Modes[3].to = dataMax > 0.0 ? dataMax : 0.0;
    m_Modes[2].to = m_Modes[3].to;
  }
  const double maximum = m_Modes[size_t(mode)].maximum;
  // In a mode with maximum 100, a range of -5 to 150 becomes 0 to 100.
  auto clip = [maximum](double v) { return v > maximum ? maximum : v > 0.0 ? v : 0.0; };
  m_Modes[size_t(mode)].from = clip(from);
  m_Modes[size_t(mode)].to = clip(to);
  if (limit > 0.0) m_rLimit = limit;
  m_bUseLimit = useLimit;
}
