// Where the buttons of an MDI window's title bar are, for tests that click them as a person does.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace korvane::ui::testing {

// The window's close box in `top`'s coordinates (`top` one of its ancestors).
inline QRect CloseBox(QMdiSubWindow* window, QWidget* top) {
  QStyleOptionTitleBar option;
  option.initFrom(window);
  option.subControls = QStyle::SC_All;
  option.titleBarFlags = window->windowFlags();
  option.titleBarState = window->windowState();
  // The bar runs down to where the window's widget starts.
  const int height =
      window->widget() ? window->widget()->y() : window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  option.rect = QRect(0, 0, window->width(), height);
  const QRect box =
      window->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, window);
  return QRect(window->mapTo(top, box.topLeft()), box.size());
}

}  // namespace korvane::ui::testing
