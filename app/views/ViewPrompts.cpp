/*
 * Runs two calibration dialogs modally and turns each outcome into an optional: the dialog's
 * fields after OK, nullopt after any other result. The dialog object sits on the stack and
 * outlives its window, which is built on demand from the lambda.
 */
#include "app/views/ViewPrompts.h"

#include "app/views/ViewEnvironment.h"
#include "data/calibration/ui/CalibrationWnds.h"
#include "data/calibration/ui/logic/CNoiseReductionDlg.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::views {

std::optional<double> AskNoiseReduction(QWidget* parent) {
  CNoiseReductionDlg dlg;
  if (RunModal(dlg, [&] { return std::make_unique<vxcaldlgui::CNoiseReductionWnd>(dlg, parent); }) != ui::IDOK)
    return std::nullopt;
  return dlg.m_dStdDevToSubtract;
}

std::optional<std::pair<long, long>> AskNotchFilter(QWidget* parent) {
  CNotchFilterDlg dlg;
  if (RunModal(dlg, [&] { return std::make_unique<vxcaldlgui::CNotchFilterWnd>(dlg, parent); }) != ui::IDOK)
    return std::nullopt;
  return std::pair{static_cast<long>(dlg.m_nMinFeatureSize), static_cast<long>(dlg.m_nMaxFeatureSize)};
}

}  // namespace korvane::views
