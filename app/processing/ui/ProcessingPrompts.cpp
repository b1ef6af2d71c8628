/*
 * Each runner builds a presenter on the stack, gives it the inputs, attaches a window and blocks
 * in DoModal. The window is declared after the presenter, so it is destroyed first and its
 * reference stays valid. Answers are read from the presenter afterwards; except in the close
 * prompt, any code other than IDOK becomes nullopt.
 */
#include "app/processing/ui/ProcessingPrompts.h"

#include "app/processing/ui/PromptWindows.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::IDOK;

ProcessingPrompts::HistoryAnswer ProcessingPrompts::AskProcessingHistory(QWidget* parent, const std::string& path) {
  CProcessingHistoryDlg dlg(path);
  CProcessingHistoryWnd window(dlg, parent);
  const int code = dlg.DoModal();
  // The checkbox is reported with every code, cancel included.
  return {code, dlg.m_dontShow != 0};
}

std::optional<int> ProcessingPrompts::AskSelectSpectrum(QWidget* parent, int count, int index) {
  CSelectSpectrumDlg dlg;
  dlg.m_count = count;
  dlg.m_index = index;
  CSelectSpectrumWnd window(dlg, parent);
  if (dlg.DoModal() != IDOK) return std::nullopt;
  return dlg.m_index;
}

std::optional<double> ProcessingPrompts::AskSignalToNoiseThreshold(QWidget* parent, double threshold) {
  CSignalToNoiseThresholdDlg dlg;
  dlg.m_threshold = threshold;
  CSignalToNoiseThresholdWnd window(dlg, parent);
  if (dlg.DoModal() != IDOK) return std::nullopt;
  return dlg.m_threshold;
}

std::optional<CProcHistoryOptions> ProcessingPrompts::RunHistoryOptions(QWidget* parent,
                                                                        const CProcHistoryOptions& options) {
  CProcHistoryOptionsDlg dlg(options);
  CProcHistoryOptionsWnd window(dlg, parent);
  if (dlg.DoModal() != IDOK) return std::nullopt;
  return dlg.GetOptions();
}

std::optional<std::vector<std::string>> ProcessingPrompts::RunRemoveHistory(QWidget* parent,
                                                                            const std::vector<std::string>& titles) {
  // The dialog reaches this copy through a pointer, so it must outlive DoModal. The caller's list
  // stays untouched.
  std::vector<std::string> chosen = titles;
  CRemoveHistoryDlg dlg;
  dlg.m_pTitles = &chosen;
  CRemoveHistoryWnd window(dlg, parent);
  if (dlg.DoModal() != IDOK) return std::nullopt;
  return chosen;
}
