// One running copy per user: the first start listens; a later start asks it to come forward and then ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QWidget;

namespace korvane::ui {

class SingleInstance {
 public:
  explicit SingleInstance(std::string key);
  ~SingleInstance();
  // True when no other copy runs: this one now listens. False when a running copy was asked to come forward.
  bool claim();
  // Runs in the first copy whenever a later start knocks.
  void onRaise(std::function<void()> raise) { raise_ = std::move(raise); }
  const std::string& serverName() const { return name_; }

 private:
  std::string name_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> raise_;
};

// Brings a main window forward with its last active popup (a modal dialog or box), as a second start asks.
void RaiseWithPopup(QWidget* mainWindow);

}  // namespace korvane::ui
