/*
 * Backs three chromatogram dialogs: one for up to five extraction ranges, one for an event filter,
 * one for a pair of times. On opening, stored state is copied into members and shown through
 * UpdateData(FALSE); DoDataExchange serves both directions. The two dialogs with a Validate check
 * those members and only then write the result out. Graph picks take another path: they put text
 * straight into the edits, so the members lag behind until the next exchange. Which edit a pick
 * fills depends on the focus notifications hooked in the constructors.
 */
#include "app/processing/logic/ChroProcessingDlgs.h"

#include "app/processing/logic/ProcessingDialogText.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"

#include <algorithm>

using namespace korvane::ui;
using korvane::processing::FocusControl;

const CExtractedRangesDlg::Variant CExtractedRangesDlg::kIon = {179,
                                                                WM_USER + 0x3A,
                                                                1298,
                                                                3,
                                                                {"Mass", "From", "Mass Difference"},
                                                                {"Window (\xB1 m/z)", "To", "Tolerance (\xB1 m/z)"},
                                                                0.1f,
                                                                "Invalid mass range"};
// The third titles are null because this variant offers two types; SetTitles tests for that before
// it uses them.
const CExtractedRangesDlg::Variant CExtractedRangesDlg::kAbsorbance = {253,
                                                                       WM_USER + 0x4F,
                                                                       1323,
                                                                       2,
                                                                       {"Wavelength", "From", nullptr},
                                                                       {"Window (\xB1 nm)", "To", nullptr},
                                                                       1.0f,
                                                                       "Invalid wavelength range"};

// The variant is held by reference, so the record has to outlive the dialog, as the two static
// ones do. The settings pointer may be null.
CExtractedRangesDlg::CExtractedRangesDlg(const Variant& variant, CExMassSettings* settings)
    : ProcessingDialogPresenter(variant.templateId, variant.messageId), m_pSettings(settings), variant_(variant) {
  onNotify(variant_.typeListId, Notify::selChange, [this](const Notification&) { OnTypeChange(); });
  // Only first-column edits are hooked, so entering a second-column edit does not change the
  // current row.
  for (int row = 0; row < CExMassSettings::kRows; ++row)
    onNotify(kFirstColumn[row], Notify::setFocus, [this, row](const Notification&) { row_ = row; });
}

BOOL CExtractedRangesDlg::OnInitDialog() {
  CenterWindow();
  if (m_pSettings) {
    m_rangeType = m_pSettings->type;
    m_extractionMode = m_pSettings->extractionType;
    std::copy(std::begin(m_pSettings->from), std::end(m_pSettings->from), m_from);
    std::copy(std::begin(m_pSettings->to), std::end(m_pSettings->to), m_to);
  }
  // A stored type this list does not offer opens as its first item.
  if (m_rangeType < 0 || m_rangeType >= variant_.typeCount) m_rangeType = 0;
  Controls& c = controls();
  // The items have to be in the list before UpdateData(FALSE), which selects one of them by index.
  c.clearItems(variant_.typeListId);
  for (int i = 0; i < variant_.typeCount; ++i) c.insertItem(variant_.typeListId, -1, kTypeItems[i]);
  UpdateData(FALSE);
  SetTitles();
  FocusRow(0);
  // FALSE keeps the focus FocusRow has just set, following the Win32 dialog convention.
  return FALSE;
}

void CExtractedRangesDlg::DoDataExchange(DataExchange* dx) {
  DDX_CBIndex(dx, variant_.typeListId, m_rangeType);
  DDX_Radio(dx, {IDC_ACCUMULATIVE, IDC_INDIVIDUAL}, m_extractionMode);
  for (int row = 0; row < CExMassSettings::kRows; ++row) {
    DDX_TextChecked(dx, kFirstColumn[row], m_from[row]);
    DDX_TextChecked(dx, kSecondColumn[row], m_to[row]);
  }
}

// The range check also covers a list without a selection, where an index of -1 would read before
// the titles.
void CExtractedRangesDlg::SetTitles() {
  // Neutral loss keeps whatever titles the other types left in a list without it.
  if (m_rangeType < 0 || m_rangeType > 2 || !variant_.firstTitle[m_rangeType]) return;
  SetDlgItemText(IDC_FIRST_TITLE, variant_.firstTitle[m_rangeType]);
  SetDlgItemText(IDC_SECOND_TITLE, variant_.secondTitle[m_rangeType]);
}

void CExtractedRangesDlg::FocusRow(int row) {
  row_ = row;
  FocusControl(*this, kFirstColumn[row]);
}

// Rebuilds the second column for the new type, replacing whatever was typed there. The first
// column is parsed row by row instead of through UpdateData(TRUE), so one unreadable row does not
// hold up the others.
void CExtractedRangesDlg::OnTypeChange() {
  m_rangeType = controls().curSel(variant_.typeListId);
  SetTitles();
  for (int row = 0; row < CExMassSettings::kRows; ++row) {
    const std::string text = GetDlgItemText(kFirstColumn[row]);
    if (text.empty()) {
      m_from[row] = 0.0f;
    } else {
      // Read as "%f" reads: a leading number; a text not starting with one keeps the row's value.
      float value = 0.0f;
      if (ParseCNumber(text, value, CNumberRules{.infNan = false, .inRange = true})) m_from[row] = value;
    }
    // With the ion step of 0.1, a From of 500 gives a To of 500.1 for a range; the other types get
    // the bare 0.1 as their window or tolerance.
    m_to[row] = m_rangeType == 1 ? m_from[row] + variant_.step : variant_.step;
  }
  UpdateData(FALSE);
  FocusRow(0);
}

// A centre takes the point, a range both ends, and a neutral loss the distance: a drag from 100 to
// 118 enters 18.00000. Except for a range, the second column keeps its value.
void CExtractedRangesDlg::SetRangeFromGraph(double point, double start, double end) {
  const int first = kFirstColumn[row_];
  if (m_rangeType == 0) {
    SetDlgItemText(first, StringPrintf("%.5lf", point));
  } else if (m_rangeType == 1) {
    SetDlgItemText(first, StringPrintf("%.5lf", start));
    SetDlgItemText(kSecondColumn[row_], StringPrintf("%.5lf", end));
  } else {
    SetDlgItemText(first, StringPrintf("%.5lf", end - start));
  }
  FocusRow((row_ + 1) % CExMassSettings::kRows);
}

bool CExtractedRangesDlg::Validate() {
  constexpr UINT kWarn = MB_OK | MB_ICONEXCLAMATION;
  for (int row = 0; row < CExMassSettings::kRows; ++row) {
    if (m_from[row] < 0) return FailCheck(kFirstColumn[row], "Input number is negative", kWarn);
    if (m_to[row] < 0) return FailCheck(kSecondColumn[row], "Input number is negative", kWarn);
    // Equal ends are refused too. An empty row still passes after a switch to this type, since
    // OnTypeChange makes it 0 to one step.
    if (m_rangeType == 1 && m_from[row] >= m_to[row]) return FailCheck(kFirstColumn[row], variant_.rangeMessage, kWarn);
  }
  // Reached only when every row has passed, so a refused OK leaves the stored settings as they
  // were.
  if (m_pSettings) {
    std::copy(std::begin(m_from), std::end(m_from), m_pSettings->from);
    std::copy(std::begin(m_to), std::end(m_to), m_pSettings->to);
    m_pSettings->type = m_rangeType;
    m_pSettings->extractionType = m_extractionMode;
  }
  return true;
}

CChroEventFilterDlg::CChroEventFilterDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  onNotify(IDC_INJECTION_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CChroEventFilterDlg::OnInitDialog() {
  CenterWindow();
  // The mask decides what can be clicked, the filter what is checked. A bit set in the filter but
  // not in the mask shows checked and disabled, and Validate carries it over.
  EnableControl(IDC_NEGATIVE, (m_availableMask & kNegativeBit) != 0);
  EnableControl(IDC_IN_SOURCE_CID, (m_availableMask & kInSourceCidBit) != 0);
  m_negative = (m_filter & kNegativeBit) != 0;
  m_inSourceCid = (m_filter & kInSourceCidBit) != 0;
  for (int tag = 0; tag < 8; ++tag) {
    // Tag 0 is 0x01000000 and tag 7 is 0x80000000, which needs the unsigned type.
    const uint32_t bit = kFirstTagBit << tag;
    EnableControl(kTagIds[tag], (m_availableMask & bit) != 0);
    m_tags[tag] = (m_filter & bit) != 0;
  }
  if (m_injectionCount > 0) {
    controls().setRange(IDC_INJECTION_SPIN, 1, m_injectionCount);
    // Each opening starts at injection 1, whatever the member held before.
    m_injection = 1;
  } else {
    EnableControl(IDC_INJECTION, false);
    EnableControl(IDC_INJECTION_SPIN, false);
  }
  UpdateData(FALSE);
  return TRUE;
}

void CChroEventFilterDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_NEGATIVE, m_negative);
  DDX_Check(dx, IDC_IN_SOURCE_CID, m_inSourceCid);
  for (int tag = 0; tag < 8; ++tag) DDX_Check(dx, kTagIds[tag], m_tags[tag]);
  // Without segments the edit is disabled and takes no part.
  if (m_injectionCount > 0) DDX_TextChecked(dx, IDC_INJECTION, m_injection);
}

bool CChroEventFilterDlg::Validate() {
  if (m_injectionCount > 0 && (m_injection < 1 || m_injection > m_injectionCount))
    return FailCheck(IDC_INJECTION, "Invalid injection number");
  // Built from zero, so bits of the old filter without a check box here are dropped. Negative plus
  // the second tag gives 0x02000001.
  uint32_t filter = 0;
  if (m_negative) filter |= kNegativeBit;
  if (m_inSourceCid) filter |= kInSourceCidBit;
  for (int tag = 0; tag < 8; ++tag)
    if (m_tags[tag]) filter |= kFirstTagBit << tag;
  m_filter = filter;
  return true;
}

void CChroEventFilterDlg::OnSpin(const Notification& n) {
  // Set before the count test, so the notification counts as handled even when there is nothing to
  // step.
  n.handled = true;
  if (m_injectionCount <= 0) return;
  korvane::processing::StepIntEdit(*this, IDC_INJECTION, IDC_INJECTION_SPIN, n.delta, 1, m_injectionCount);
}

CUVTraceOffsetDlg::CUVTraceOffsetDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  ForwardButton(IDC_RESET);
  onNotify(IDC_PEAK_TIME, Notify::setFocus, [this](const Notification&) { m_lastFocusPeak = 1; });
  onNotify(IDC_ALIGN_TIME, Notify::setFocus, [this](const Notification&) { m_lastFocusPeak = 0; });
}

BOOL CUVTraceOffsetDlg::OnInitDialog() {
  CenterWindow();
  UpdateData(FALSE);
  FocusControl(*this, IDC_PEAK_TIME);
  return FALSE;
}

void CUVTraceOffsetDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_PEAK_TIME, m_peakTime);
  DDX_TextChecked(dx, IDC_ALIGN_TIME, m_alignTime);
}

// Does not touch m_lastFocusPeak itself; the setFocus handlers flip it once the focus arrives, and
// the alternation of picks depends on that.
void CUVTraceOffsetDlg::FocusNextEdit() { FocusControl(*this, m_lastFocusPeak == 0 ? IDC_PEAK_TIME : IDC_ALIGN_TIME); }

// Fills the edit that had the focus last, then moves on to the other. With the flag at 1, a pick
// of 12.3456 puts 12.346 into the peak time and focuses the align time, so the next pick lands
// there.
void CUVTraceOffsetDlg::SetPickedTime(double minutes) {
  SetDlgItemText(m_lastFocusPeak == 0 ? IDC_ALIGN_TIME : IDC_PEAK_TIME, StringPrintf("%.3lf", minutes));
  FocusNextEdit();
}
