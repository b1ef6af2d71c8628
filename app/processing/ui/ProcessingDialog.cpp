/*
 * Reports selected key releases from numeric edits to the dialog as messages, ahead of the normal
 * key handling, and ties each window to its presenter.
 */
#include "app/processing/ui/ProcessingDialog.h"

#include <QKeyEvent>

using namespace korvane::ui;

void CNumericEdit::keyReleaseEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9 && !(event->modifiers() & Qt::KeypadModifier);
  // An auto-repeated key sends no release of its own until the real one.
  if ((digit || key == Qt::Key_Delete) && !event->isAutoRepeat())
    send(dialog_, ProcessingDialogPresenter::WM_NUMERIC_EDIT_KEY, ProcessingDialogPresenter::kNumericEditKeyUp, 0);
  QLineEdit::keyReleaseEvent(event);
}

ProcessingDialog::ProcessingDialog(ProcessingDialogPresenter& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), presenter_(dialog) {}

// The edit keeps the presenter's handle, not the window, as its message target.
CNumericEdit* ProcessingDialog::addNumericEdit(int id) { return add(id, new CNumericEdit(presenter_.handle(), this)); }
