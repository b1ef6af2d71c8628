// Where the buttons of an MDI window's title bar are, for tests that click them as a person does.
#pragma once

#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRect>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>

namespace korvane::ui::testing {

// The button `control` of the window's title bar (SC_TitleBarCloseButton, SC_TitleBarMaxButton, ...) in `top`'s
// coordinates (`top` one of its ancestors).
inline QRect TitleBarButton(QMdiSubWindow* window, QWidget* top, QStyle::SubControl control) {
  QStyleOptionTitleBar option;
  option.initFrom(window);
  option.subControls = QStyle::SC_All;
  option.titleBarFlags = window->windowFlags();
  option.titleBarState = window->windowState();
  // The bar runs down to where the window's widget starts.
  const int height =
      window->widget() ? window->widget()->y() : window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  option.rect = QRect(0, 0, window->width(), height);
  const QRect box = window->style()->subControlRect(QStyle::CC_TitleBar, &option, control, window);
  return QRect(window->mapTo(top, box.topLeft()), box.size());
}

// The window's close box.
inline QRect CloseBox(QMdiSubWindow* window, QWidget* top) {
  return TitleBarButton(window, top, QStyle::SC_TitleBarCloseButton);
}

// A maximised window's minimise, restore or close button (SC_MdiMinButton, SC_MdiNormalButton, SC_MdiCloseButton)
// where the menu bar shows them, at its right end, in `top`'s coordinates; empty when the bar shows none.
inline QRect MenuBarWindowButton(QMenuBar* bar, QWidget* top, QStyle::SubControl control) {
  QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
  if (!corner || !corner->isVisible()) return {};
  QStyleOptionComplex option;
  option.initFrom(corner);
  option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
  const QRect box = corner->style()->subControlRect(QStyle::CC_MdiControls, &option, control, corner);
  return QRect(corner->mapTo(top, box.topLeft()), box.size());
}

}  // namespace korvane::ui::testing
