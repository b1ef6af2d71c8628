// The monitor of runs that have a main window: pending window events are handled while a macro runs (at most 20
// times a second), so the program keeps painting; after one second a small "Running macro ..." window offers Stop
// (also Esc), which ends the run as the user's stop. The main window is disabled for the run and enabled again
// however it ends.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <string>

#include "platform/vba/MacroRuntime.h"

class QPushButton;

namespace korvane::vba {

class StopWindowMonitor : public RunMonitor {
 public:
  static constexpr int kShowAfterMs = 1000;
  static constexpr int kEventsEveryMs = 50;

  // `disableMainWindow` and `enableMainWindow` are the host's counted requests.
  StopWindowMonitor(std::function<void()> disableMainWindow, std::function<void()> enableMainWindow);
  ~StopWindowMonitor() override;
  StopWindowMonitor(const StopWindowMonitor&) = delete;
  StopWindowMonitor& operator=(const StopWindowMonitor&) = delete;

  bool Poll() override;
  void RunStarting(std::string_view macro) override;
  void RunFinished() override;

  // The Stop window while it is shown (null before one second of a run and after it).
  QDialog* window() const { return window_; }
  QPushButton* stopButton() const { return stop_; }
  // Every Stop window this monitor has shown (for tests of short runs).
  int windowsShown() const { return shown_; }

 private:
  void ShowWindow();
  std::function<void()> disable_, enable_;
  QElapsedTimer clock_;
  qint64 lastEvents_ = 0;
  std::string macro_;
  bool stop_requested_ = false;
  bool running_ = false;
  QPointer<QDialog> window_;
  QPushButton* stop_ = nullptr;
  int shown_ = 0;
};

}  // namespace korvane::vba
