// Whether processing history is kept and what happens to it when a data file closes. The application holds the
// live value (and its profile keys); documents and dialogs work on copies.
#pragma once

#include <cstdint>

class CProcHistoryOptions {
 public:
  CProcHistoryOptions() = default;
  CProcHistoryOptions(const CProcHistoryOptions&) = default;
  CProcHistoryOptions& operator=(const CProcHistoryOptions&) = default;
  virtual ~CProcHistoryOptions() = default;

  bool operator==(const CProcHistoryOptions& other) const {
    return enableState == other.enableState && actionOnClose == other.actionOnClose && showDialog == other.showDialog;
  }

  void SetDefaults() { Set(1, 0, 1); }
  void Set(int32_t enabled, int32_t action, int32_t show) {
    enableState = enabled;
    actionOnClose = action;
    showDialog = show;
  }
  void SetCloseAction(int32_t action, int32_t show) {
    actionOnClose = action;
    showDialog = show;
  }

  static constexpr int32_t kPurge = 0;
  static constexpr int32_t kSave = 1;

  int32_t enableState = 1;    // 1: history is recorded
  int32_t actionOnClose = 0;  // kPurge or kSave
  int32_t showDialog = 1;     // 1: the close prompt is shown (stored under "DontShowAgain")
};
