// What the plot views take from the program around them: the application's settings they read, how their modal
// dialogs and tool windows are shown (tests run them without windows), and help.
#pragma once

#include "platform/core/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CDeconvolutionDlg;
class CProteinFragmCalcDlg;
class QWidget;

namespace korvane::ui {
class CmdUI;
class DialogBase;
class View;
}  // namespace korvane::ui

namespace korvane::views {

struct ViewEnvironment {
  // The "MainFrame" NewFeaturesEnabled setting.
  int newFeaturesEnabled = 0;
  // The application's PeakDetectType.
  int peakDetectType = 0;
  // Whether modeless tools get their Qt windows.
  bool toolWindows = true;
  // Runs a modal dialog; `window` makes its Qt window. Unset: the window is made and run.
  std::function<int(korvane::ui::DialogBase& dialog, const std::function<std::unique_ptr<QWidget>()>& window)> runModal;
  // The folder calibration files were last imported from.
  std::string calibrationFolder;
  // Shows the program's help at a context id in the help window; false when it cannot, after telling the person
  // why.
  std::function<bool(UINT context)> showHelp;
  // The main window's open Deconvolution dialog, which takes spectrum picks; null while closed.
  std::function<CDeconvolutionDlg*()> deconvolutionDialog;
  // The protein calculator's window; unset: the calculator runs without one.
  std::function<std::unique_ptr<QWidget>(CProteinFragmCalcDlg& calculator, QWidget* parent)> proteinCalculatorWindow;
  // Told of every left press in a graph of a view: the main window's open Select File to Activate dialog follows
  // the file.
  std::function<void(korvane::ui::View& view)> graphPressed;
};

ViewEnvironment& Environment();
// The update rule of items offered only with the new features: without them the item leaves the menu being shown.
void RemoveWithoutNewFeatures(korvane::ui::CmdUI& ui);
// Runs a modal dialog through the environment.
int RunModal(korvane::ui::DialogBase& dialog, const std::function<std::unique_ptr<QWidget>()>& window);

}  // namespace korvane::views
