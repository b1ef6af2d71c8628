// Window tests that act as a person on a desktop: mouse buttons pressed and released as separate window-system
// events on the window (so a box opened inside the press is there when the release comes), and real message boxes
// read and answered with the keyboard.
#pragma once

#include "platform/ui/QtBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::ui::testing {

// The left button goes down (and up) over `at` in `widget` (its middle by default), as the desktop reports it to the
// widget's window.
inline void PressOn(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
  QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {},
                    widget->mapTo(widget->window(), at.value_or(widget->rect().center())));
}
inline void ReleaseOn(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
  QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), at.value_or(widget->rect().center())));
}

// While in scope every box is a real modal QMessageBox. A person reads each one shown (its text is kept), does what
// `whileShown` says (once: letting go of a mouse button held since before the box came up), then presses and releases
// Enter on it.
class PersonAtBoxes {
 public:
  PersonAtBoxes() : previous_(SetBoxPresenter(&presenter_)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { read(); });
    timer_.start(0);
  }
  ~PersonAtBoxes() { SetBoxPresenter(previous_); }
  PersonAtBoxes(const PersonAtBoxes&) = delete;
  PersonAtBoxes& operator=(const PersonAtBoxes&) = delete;

  std::function<void()> whileShown;
  const std::vector<std::string>& texts() const { return texts_; }
  // The window that owned each box read (null for none), compared only.
  const std::vector<const QWidget*>& owners() const { return owners_; }
  void clear() {
    texts_.clear();
    owners_.clear();
  }

 private:
  void read() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A person answers a box once it is up and has the keyboard.
    if (!box || !box->isVisible() || !box->isActiveWindow() || box == last_) return;
    last_ = box;
    texts_.push_back(box->text().toStdString());
    owners_.push_back(box->parentWidget() ? box->parentWidget()->window() : nullptr);
    if (whileShown) std::exchange(whileShown, nullptr)();
    QTest::keyPress(box, Qt::Key_Return);
    QTest::keyRelease(box, Qt::Key_Return);
  }
  QtBoxPresenter presenter_;
  BoxPresenter* previous_;
  QTimer timer_;
  QPointer<QMessageBox> last_;  // a later box may be made where a closed one was
  std::vector<std::string> texts_;
  std::vector<const QWidget*> owners_;
};

// A person clicks `widget` in a window that is not the active one: the desktop hands that window the activation, and
// the button goes down and up over `widget` once it has it, each as its own event; when the activation opens a box,
// they come while the box is up, as on a desktop (through `person`, which answers the box).
inline void ClickInAnotherWindow(QWidget* widget, PersonAtBoxes& person) {
  bool clicked = false;
  const auto click = [widget, &clicked] {
    clicked = true;
    PressOn(widget);
    ReleaseOn(widget);
  };
  person.whileShown = click;
  const size_t read = person.texts().size();
  widget->window()->activateWindow();
  (void)QTest::qWaitFor([&] { return clicked || widget->isActiveWindow(); });
  person.whileShown = nullptr;
  if (!clicked) click();
  // The box was answered: the desktop hands the activation to a window other than the box, however long it takes.
  if (person.texts().size() != read) {
    (void)QTest::qWaitFor([] {
      QWidget* active = QApplication::activeWindow();
      return active && !qobject_cast<QMessageBox*>(active) &&
             !qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    });
  }
  QApplication::processEvents();
}

}  // namespace korvane::ui::testing
