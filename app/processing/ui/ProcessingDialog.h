// The window side of the modeless processing dialogs: Esc and the close box cancel through the presenter (which
// posts its cancel code), F1 reaches the dialog's help, and a failed check's focus selects the edit's text. The
// numeric edits report digit and Delete key releases to the dialog.
#pragma once

#include "app/processing/logic/ProcessingDialogPresenter.h"
#include "platform/ui/DialogWindow.h"

#include <QLineEdit>

// An edit that, on the release of Delete or a main-keyboard digit, sends 0x441 (wParam 0x101) to its dialog before
// handling the key as usual. Keypad digits and other keys send nothing.
class CNumericEdit : public QLineEdit {
 public:
  explicit CNumericEdit(korvane::ui::TargetHandle dialog, QWidget* parent = nullptr)
      : QLineEdit(parent), dialog_(dialog) {}

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  korvane::ui::TargetHandle dialog_;
};

class ProcessingDialog : public korvane::ui::DialogWindow {
 public:
  explicit ProcessingDialog(ProcessingDialogPresenter& dialog, QWidget* parent = nullptr);
  ProcessingDialogPresenter& presenter() { return presenter_; }
  // A numeric edit under `id`, reporting to this window's dialog.
  CNumericEdit* addNumericEdit(int id);

 private:
  ProcessingDialogPresenter& presenter_;
};
