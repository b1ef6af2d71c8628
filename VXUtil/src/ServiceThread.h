// A framework thread of a service: its guard is a DiagGuardService writing to "defSDiag.txt" by default.
#pragma once

#include "platform/core/CWinThread.h"
#include "VXUtil/src/ThreadDiagSetup.h"

class ServiceThread : public fw::CWinThread {
 public:
  static constexpr int CLASS_INDEX = 5;

  ServiceThread();
  explicit ServiceThread(const char* dumpFileName);
  explicit ServiceThread(DiagGuard* guard);

  BOOL InitInstance() override;
  // Not meant to be reached: reports an error and an assertion; with those reports off, ExitInstance().
  int Run() override;
  int ExitInstance() override;
  // TRUE when the thread runs (CREATE_SUSPENDED: it waits for ResumeThread).
  virtual int ServiceCreateThread(ULONG createFlags, unsigned int stackSize, void* security);

  const ThreadDiagSetup& Diag() const { return diag_; }

 private:
  ThreadDiagSetup diag_;
};
