// A framework thread with its own diagnostic guard, writing to "defWDiag.txt" by default.
#pragma once

#include "platform/core/CWinThread.h"
#include "VXUtil/src/ThreadDiagSetup.h"

class WinThread : public fw::CWinThread {
 public:
  static constexpr int CLASS_INDEX = 6;

  WinThread();
  explicit WinThread(const char* dumpFileName);
  explicit WinThread(DiagGuard* guard);

  BOOL InitInstance() override;
  int ExitInstance() override;
  const ThreadDiagSetup& Diag() const { return diag_; }

 private:
  ThreadDiagSetup diag_;
};
