// The Qt side of message boxes and posted messages.
#pragma once

#include "platform/ui/core/MessageBox.h"

#include <QPointer>
#include <QWidget>

namespace korvane::ui {

// Shows boxes as QMessageBox, owned by the window a BoxOwnerScope names, else by the active window (or the given main
// window), with the caption from BoxCaption(), the buttons and icon of the type, and the default button of
// MB_DEFBUTTONn.
class QtBoxPresenter : public BoxPresenter {
 public:
  explicit QtBoxPresenter(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
  void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
  int show(const BoxRequest& request) override;

 private:
  QWidget* mainWindow_;
};

// While one is in scope, the boxes QtBoxPresenter shows are owned by `window`: a dialog whose field refuses to be
// left for another window owns the message, so that closing it hands the activation back to the dialog.
class BoxOwnerScope {
 public:
  explicit BoxOwnerScope(QWidget* window);
  ~BoxOwnerScope();
  BoxOwnerScope(const BoxOwnerScope&) = delete;
  BoxOwnerScope& operator=(const BoxOwnerScope&) = delete;

 private:
  QPointer<QWidget> previous_;
};

// How many boxes QtBoxPresenter has shown: a window that runs code in the middle of a mouse press tells by it
// whether a modal box took the press's release.
unsigned BoxesShown();

// Makes the running QApplication deliver posted messages: every post from any thread schedules a drain on the
// UI thread's event loop. Call once after the QApplication exists.
void InstallQtMessagePump();

}  // namespace korvane::ui
