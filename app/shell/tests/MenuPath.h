// What the tests that work the program as a person does share: a menu item chosen by its path, and the spectrum
// window brought to the front.
#pragma once

#include "app/shell/CMainFrame.h"
#include "platform/chart/GraphWidget.h"
#include "app/views/CSpecView.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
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

// The first spectrum window made the active one; its view (null when there is none).
[[maybe_unused]] CSpecView* ActivateSpectrumWindow(korvane::shell::CMainFrame* frame) {
  for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
    if (auto* data = dynamic_cast<korvane::shell::CDataFrame*>(child); data && data->isSpectrumFrame()) {
      frame->mdiArea()->setActiveSubWindow(child);
      return dynamic_cast<CSpecView*>(data->view());
    }
  return nullptr;
}

}  // namespace
