#include "platform/vba/ui/StopWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::vba {

StopWindowMonitor::StopWindowMonitor(std::function<void()> disableMainWindow, std::function<void()> enableMainWindow)
    : disable_(std::move(disableMainWindow)), enable_(std::move(enableMainWindow)) {}

StopWindowMonitor::~StopWindowMonitor() { delete window_; }

void StopWindowMonitor::RunStarting(std::string_view macro) {
  macro_.assign(macro);
  stop_requested_ = false;
  running_ = true;
  clock_.start();
  lastEvents_ = 0;
  if (disable_) disable_();
}

void StopWindowMonitor::RunFinished() {
  running_ = false;
  delete window_;
  window_ = nullptr;
  stop_ = nullptr;
  if (enable_) enable_();
}

void StopWindowMonitor::ShowWindow() {
  // A window of its own, not a child of the main window, which stays disabled during the run.
  auto* w = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->setWindowTitle("Korvane");
  auto* layout = new QVBoxLayout(w);
  layout->addWidget(new QLabel(QString::fromStdString("Running macro " + macro_ + "..."), w));
  stop_ = new QPushButton("Stop", w);
  stop_->setDefault(true);
  layout->addWidget(stop_);
  QObject::connect(stop_, &QPushButton::clicked, w, [this] { stop_requested_ = true; });
  // Esc and the window's close button stop the run too.
  QObject::connect(w, &QDialog::rejected, w, [this] { stop_requested_ = true; });
  window_ = w;
  ++shown_;
  w->show();
}

bool StopWindowMonitor::Poll() {
  if (!running_) return true;
  const qint64 now = clock_.elapsed();
  if (now - lastEvents_ >= kEventsEveryMs) {
    lastEvents_ = now;
    if (!window_ && now >= kShowAfterMs) ShowWindow();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return !stop_requested_;
}

}  // namespace korvane::vba
