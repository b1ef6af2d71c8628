// What the tests that work the program as a person does share: a menu item chosen by its path, the spectrum
// window brought to the front, and a step run on the next modal dialog.
#pragma once

#include "app/shell/CMainFrame.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/DialogWindow.h"
#include "app/views/CSpecView.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Chooses a menu item of the main window by its path, as a click through the menus does.
[[maybe_unused]] ::testing::AssertionResult ChooseMenu(QMenuBar* bar, const std::vector<std::string>& path) {
  QList<QAction*> items = bar->actions();
  for (size_t i = 0; i < path.size(); ++i) {
    QAction* found = nullptr;
    for (QAction* a : items)
      if (a->isVisible() && a->text().toStdString() == path[i]) found = a;
    if (!found) return ::testing::AssertionFailure() << "no item \"" << path[i] << "\"";
    if (found->menu()) Q_EMIT found->menu()->aboutToShow();
    if (!found->isEnabled()) return ::testing::AssertionFailure() << "\"" << path[i] << "\" is greyed";
    if (i + 1 == path.size()) {
      found->trigger();
      QApplication::processEvents();
      return ::testing::AssertionSuccess();
    }
    if (!found->menu()) return ::testing::AssertionFailure() << "\"" << path[i] << "\" opens no popup";
    items = found->menu()->actions();
  }
  return ::testing::AssertionFailure() << "an empty path";
}

// The item at a path of menu texts, each menu's update handlers run as when it opens; null when there is none.
[[maybe_unused]] QAction* FindMenuItem(QMenuBar* bar, const std::vector<std::string>& path) {
  QList<QAction*> items = bar->actions();
  QAction* found = nullptr;
  for (const std::string& text : path) {
    found = nullptr;
    for (QAction* a : items)
      if (a->isVisible() && a->text().toStdString() == text) found = a;
    if (!found) return nullptr;
    if (QMenu* menu = found->menu()) {
      Q_EMIT menu->aboutToShow();
      items = menu->actions();
    }
  }
  return found;
}

// The first spectrum window made the active one; its view (null when there is none).
[[maybe_unused]] CSpecView* ActivateSpectrumWindow(korvane::shell::CMainFrame* frame) {
  for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
    if (auto* data = dynamic_cast<korvane::shell::CDataFrame*>(child); data && data->isSpectrumFrame()) {
      frame->mdiArea()->setActiveSubWindow(child);
      return dynamic_cast<CSpecView*>(data->view());
    }
  return nullptr;
}

// Runs `step` on the next modal dialog once it is up; a dialog still open after the step is rejected so that a
// failed step does not leave the test waiting.
[[maybe_unused]] void WhenModal(std::function<void(korvane::ui::DialogWindow&)> step, bool* ran = nullptr) {
  QTimer::singleShot(0, [step, ran] {
    auto* d = dynamic_cast<korvane::ui::DialogWindow*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    QPointer<QWidget> guard(d);
    d->activateWindow();
    QApplication::processEvents();
    step(*d);
    if (ran) *ran = true;
    if (guard && guard->isVisible()) static_cast<QDialog*>(guard.data())->reject();
  });
}

}  // namespace
