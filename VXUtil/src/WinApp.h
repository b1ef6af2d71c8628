// A framework application with its own diagnostic guard, writing to "defWDiag.txt" by default.
#pragma once

#include "platform/core/CWinApp.h"
#include "VXUtil/src/ThreadDiagSetup.h"

class WinApp : public fw::CWinApp {
 public:
  static constexpr int CLASS_INDEX = 7;

  explicit WinApp(const char* appName = nullptr);
  WinApp(const char* dumpFileName, const char* appName);
  WinApp(DiagGuard* guard, const char* appName);

  BOOL InitInstance() override;
  int ExitInstance() override;
  const ThreadDiagSetup& Diag() const { return diag_; }

 private:
  ThreadDiagSetup diag_;
};
