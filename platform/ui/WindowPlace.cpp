/*
 * Fits windows to the free area of a screen and to the width of their titles. PlaceBeforeShow()
 * works with an estimated frame, and KeepFrameOnScreen() corrects the place once the real frame is
 * known; both clamp through OnScreenCorner(). Placing depends on the size, so WidenToTitle()
 * belongs before it.
 */
#include "platform/ui/WindowPlace.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace korvane::ui {

namespace {
// The free part of the screen that holds `corner`, else of the window's own screen.
QRect AreaAt(const QWidget& window, QPoint corner) {
  const QScreen* screen = QGuiApplication::screenAt(corner);
  if (!screen) screen = window.screen();
  return screen ? screen->availableGeometry() : QRect();
}
}  // namespace

QPoint OnScreenCorner(QPoint corner, QSize frame, const QRect& area) {
  if (!area.isValid()) return corner;
  // On an area from 0 to 1920, a frame 400 wide asked for at 1700 lands at 1520. One 2000 wide
  // would get -80, which max() lifts to 0.
  const int x = std::max(area.left(), std::min(corner.x(), area.left() + area.width() - frame.width()));
  const int y = std::max(area.top(), std::min(corner.y(), area.top() + area.height() - frame.height()));
  return {x, y};
}

void PlaceBeforeShow(QWidget& window, QPoint corner) {
  window.ensurePolished();
  if (QLayout* layout = window.layout()) layout->activate();
  // Qt sets WA_Resized on an explicit resize, so a size already chosen is kept.
  if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
  // The frame is known once the window was shown; before that the owner's frame is the best guess of its size.
  QRect frame = window.frameGeometry();
  const QRect inside = window.geometry();
  // Equal rectangles mean that no frame is known yet. An owner with a 30 pixel title bar gives a
  // top offset of -30, which makes the estimate 30 pixels taller.
  if (frame == inside && window.parentWidget()) {
    const QWidget* owner = window.parentWidget()->window();
    const QRect of = owner->frameGeometry(), in = owner->geometry();
    frame =
        inside.adjusted(of.left() - in.left(), of.top() - in.top(), of.right() - in.right(), of.bottom() - in.bottom());
  }
  window.move(OnScreenCorner(corner, frame.size(), AreaAt(window, corner)));
}

void KeepFrameOnScreen(QWidget& window) {
  const QRect frame = window.frameGeometry();
  // Without a known frame there is nothing reliable to correct.
  if (frame == window.geometry()) return;
  const QRect area = AreaAt(window, frame.topLeft());
  if (area.isValid() && !area.contains(frame)) window.move(OnScreenCorner(frame.topLeft(), frame.size(), area));
}

int TitleBarWidth(const QWidget& window) {
  const QString title = window.windowTitle();
  if (title.isEmpty()) return 0;
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(title) + 6 * metrics.height() + 32;
}

void WidenToTitle(QWidget& window) {
  if (!window.isWindow() || !window.testAttribute(Qt::WA_Resized)) return;
  int need = TitleBarWidth(window);
  // The screen's free width caps the result, so a very long title may still be cut.
  if (const QScreen* screen = window.screen()) need = std::min(need, screen->availableGeometry().width());
  if (window.width() < need) window.resize(need, window.height());
}

}  // namespace korvane::ui
