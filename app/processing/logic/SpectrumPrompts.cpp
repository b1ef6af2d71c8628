/*
 * Exchanges a spectrum number and a signal-to-noise threshold with two modal prompts; the number
 * is shown one-based, kept zero-based, and changed by typing or by the arrows.
 */
#include "app/processing/logic/SpectrumPrompts.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"

#include <algorithm>

using namespace korvane::ui;

CSelectSpectrumDlg::CSelectSpectrumDlg() : DialogBase(IDD) {
  onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CSelectSpectrumDlg::OnInitDialog() {
  controls().setRange(IDC_SPIN, 1, m_count);
  DialogBase::OnInitDialog();
  controls().setPos(IDC_SPIN, m_index + 1);
  return TRUE;
}

void CSelectSpectrumDlg::DoDataExchange(DataExchange* dx) {
  int number = m_index + 1;
  DDX_TextChecked(dx, IDC_NUMBER, number);
  DDV_MinMaxInt(dx, number, 1, m_count);
  if (dx->saving()) m_index = number - 1;
}

// The arrows step the number in the edit within 1..count.
void CSelectSpectrumDlg::OnSpin(const Notification& n) {
  // Widened to 64 bits before the delta is added and clamped before narrowing: with 20 spectra,
  // "20" and a delta of 1 give 21, then 20.
  const int64_t number = static_cast<int64_t>(CrtAtol(GetDlgItemText(IDC_NUMBER).c_str())) + n.delta;
  // std::clamp needs a low end no greater than the high one, hence at least 1 here.
  const int clamped = static_cast<int>(std::clamp<int64_t>(number, 1, std::max(1, m_count)));
  SetDlgItemText(IDC_NUMBER, StringPrintf("%d", clamped));
  controls().setPos(IDC_SPIN, clamped);
  n.handled = true;
}

void CSignalToNoiseThresholdDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_THRESHOLD, m_threshold);
  DDV_MinMaxDouble(dx, m_threshold, -1e306, 1e306);
}
