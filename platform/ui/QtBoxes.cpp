/*
 * Turns message-box requests into modal QMessageBox dialogs and lets the Qt event loop drain the
 * program's own message queue. The request's type bits are split by mask into a button set, an
 * icon and a default button, and the pressed button is mapped back to its ID code. The parent
 * window comes from the innermost owner scope, with fallbacks down to the main window. That owner
 * and the box counter are file-wide state without locking.
 */
#include "platform/ui/QtBoxes.h"

#include "platform/ui/QtText.h"
#include "platform/ui/WindowPlace.h"
#include "platform/ui/core/Messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

namespace korvane::ui {

namespace {
struct ButtonAnswer {
  QMessageBox::StandardButton button;
  int answer;
};

// The order matters: the default-button index in show() counts into this list.
std::vector<ButtonAnswer> ButtonsOf(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
      return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
      return {{QMessageBox::Ok, IDOK}};
  }
}

// A box sizes itself to its text and buttons when shown; a short text left the window manager no room to draw the
// title. A spacer across the box's layout keeps it as wide as its title bar needs.
void ReserveTitleWidth(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  int need = TitleBarWidth(box);
  if (const QScreen* screen = box.screen()) need = std::min(need, screen->availableGeometry().width());
  const QMargins margins = grid->contentsMargins();
  // The spacer lies inside the margins, so they come off the width: 600 with margins of 10 and 10
  // leaves 580.
  need -= margins.left() + margins.right();
  if (need <= 0) return;
  // Beside the last row's items, so that the box grows no taller.
  grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), std::max(grid->rowCount() - 1, 0),
                0, 1, grid->columnCount());
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}
}  // namespace

namespace {
unsigned g_boxesShown = 0;
// A QPointer turns null when its widget is destroyed, so show() then falls back to another parent.
QPointer<QWidget>& ScopedOwner() {
  static QPointer<QWidget> owner;
  return owner;
}
}  // namespace

unsigned BoxesShown() { return g_boxesShown; }

// Scopes nest by putting back the owner they found, so they must end in reverse order.
BoxOwnerScope::BoxOwnerScope(QWidget* window) : previous_(ScopedOwner()) { ScopedOwner() = window; }
BoxOwnerScope::~BoxOwnerScope() { ScopedOwner() = previous_; }

int QtBoxPresenter::show(const BoxRequest& request) {
  ++g_boxesShown;
  QWidget* owner = ScopedOwner();
  if (!owner || !owner->isVisible()) owner = QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  if (!owner) owner = mainWindow_;
  QMessageBox box(IconOf(request.type), ToQt(request.caption), ToQt(request.text), QMessageBox::NoButton, owner);
  const std::vector<ButtonAnswer> buttons = ButtonsOf(request.type);
  for (const ButtonAnswer& b : buttons) box.addButton(b.button);
  // 0x100 gives index 1, which is No for MB_YESNO; 0x200 gives 2, past its two buttons, so the
  // first becomes the default.
  const size_t defaultIndex = (request.type & 0xF00) >> 8;
  box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].button);
  ReserveTitleWidth(box);
  const int pressed = box.exec();
  for (const ButtonAnswer& b : buttons)
    if (pressed == b.button) return b.answer;
  // Closed without a button: Cancel where there is one, otherwise the only button's answer.
  for (const ButtonAnswer& b : buttons)
    if (b.answer == IDCANCEL) return IDCANCEL;
  // MB_YESNO closed without a press yields IDCANCEL, an answer none of its buttons gives.
  return buttons.size() == 1 ? buttons[0].answer : IDCANCEL;
}

// Needs the application object to exist already; otherwise the captured pointer stays null and
// wakeups do nothing. The queued call makes drain() run later from the event loop, not inside the
// post.
void InstallQtMessagePump() {
  QPointer<QCoreApplication> app = QCoreApplication::instance();
  setPostWakeup([app] {
    if (app)
      QMetaObject::invokeMethod(
          app, [] { drain(); }, Qt::QueuedConnection);
  });
}

}  // namespace korvane::ui
