// Macrosetup: installs or removes the macro runtime and removes the product, for installers and scripts.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/QtBoxes.h"
#include "platform/ui/core/MessageBox.h"
#include "setup/logic/LinuxSetupBackend.h"

namespace {

// The tool's one window: its line centred while the work runs; no event loop.
class SetupWindow : public QWidget {
 public:
  explicit SetupWindow(QString line) : line_(std::move(line)) {
    setWindowTitle("Macrosetup");
    setFixedSize(300, 100);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    // Without a primary screen the window keeps the position the platform gives it. 150 and 50 are
    // half the fixed size, so a 1920 by 1080 screen puts the corner at 810, 490.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      move(area.width() / 2 - 150, area.height() / 2 - 50);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, line_);
  }

 private:
  QString line_;
};

class ProgramBackend : public setup::LinuxSetupBackend {
 public:
  ProgramBackend(bool display) : LinuxSetupBackend(setup::UserDataHome()), display_(display) {}

  int Box(const std::string& text, const std::string& caption, unsigned type) override {
    if (display_) return korvane::ui::ask(text, caption, type);
    // Nobody to answer: the text goes to standard error and a question counts as No.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // The low four bits of type hold the button set; the mask drops the icon bits, so a question
    // is recognised whatever icon it carries.
    return (type & 0x0F) == setup::kYesNo ? korvane::ui::IDNO : korvane::ui::IDOK;
  }
  void ErrorText(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowWindow(const std::string& line) override {
    if (!display_) return;
    window_ = std::make_unique<SetupWindow>(QString::fromStdString(line));
    // With no event loop running, the window must be painted and pending events handled here, or
    // it could stay blank while the work blocks the thread.
    window_->show();
    window_->repaint();
    QCoreApplication::processEvents();
  }

 private:
  bool display_;
  std::unique_ptr<SetupWindow> window_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool display = korvane::ui::Application::DisplayAvailable();
  std::unique_ptr<QApplication> qt;
  korvane::ui::QtBoxPresenter presenter;
  if (display) {
    qt = std::make_unique<QApplication>(argc, argv);
    korvane::ui::SetBoxPresenter(&presenter);
  }
  // Copied after QApplication is built, because Qt takes the options it knows out of argc and
  // argv.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  int code = 0;
  {
    // The inner scope destroys the backend, and with it the window, while the QApplication and the
    // box presenter still exist.
    ProgramBackend backend(display);
    code = setup::RunSetup(arguments, backend);
  }
  // The presenter is a local, so its pointer is withdrawn before it goes out of scope.
  korvane::ui::SetBoxPresenter(nullptr);
  return code;
}
