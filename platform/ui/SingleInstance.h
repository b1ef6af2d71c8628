// One running copy per user: the first start holds a lock file and listens; a later start hands its files to it
// (which comes forward and opens them) and then ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace korvane::ui {

class SingleInstance {
 public:
  // The largest hand-over accepted: the files' absolute paths, each with its terminating NUL.
  static constexpr size_t kMaxHandOverBytes = 64 * 1024;

  explicit SingleInstance(std::string key);
  ~SingleInstance();
  // True when no other copy runs: this one now holds the lock and listens. False when a running copy exists: the
  // files (absolute paths) were handed to it, or `error()` says why they could not be.
  bool claim(const std::vector<std::string>& files = {});
  const std::string& error() const { return error_; }
  // Runs in the first copy whenever a later start knocks.
  void onRaise(std::function<void()> raise) { raise_ = std::move(raise); }
  // Runs in the first copy with the files of a later start, in their order (not called when it named none).
  void onOpen(std::function<void(const std::vector<std::string>&)> open) { open_ = std::move(open); }
  const std::string& serverName() const { return name_; }

  // The bytes a later start sends for `files`; empty when they exceed kMaxHandOverBytes.
  static std::string EncodeHandOver(const std::vector<std::string>& files);
  // The files of a received message; false when it is malformed or oversized (nothing is opened then).
  static bool DecodeHandOver(const std::string& message, std::vector<std::string>& files);

 private:
  void receive(QLocalSocket* socket);
  void deliver(const std::string& message);
  std::string name_;
  std::string lockPath_;
  int lockFd_ = -1;
  std::string error_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> raise_;
  std::function<void(const std::vector<std::string>&)> open_;
};

// Brings a main window forward with its last active popup (a modal dialog or box), as a second start asks.
void RaiseWithPopup(QWidget* mainWindow);

}  // namespace korvane::ui
