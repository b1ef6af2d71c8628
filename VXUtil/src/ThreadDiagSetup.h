// What ServiceThread, WinThread and WinApp share: the dump file name, a guard given by the caller, and the
// guard in use for the thread, set up in InitInstance and released in ExitInstance.
#pragma once

#include <functional>
#include <string>

#include "VXUtil/src/DiagGuard.h"

class ThreadDiagSetup {
 public:
  ThreadDiagSetup(const char* defaultDumpName, const char* dumpName, DiagGuard* givenGuard);
  ThreadDiagSetup(const ThreadDiagSetup&) = delete;
  ThreadDiagSetup& operator=(const ThreadDiagSetup&) = delete;
  ~ThreadDiagSetup();

  // Uses the given guard or makes one (makeGuard), sets it as the thread's guard, and writes the handle and
  // progress reports of the class ("<className> diagnostic file handle: 0x..", then initText).
  void Init(int classIndex, const char* className, const char* initText,
            const std::function<DiagGuard*(const char* dumpName)>& makeGuard);
  // Writes exitText, flushes the dump, and deletes a guard that Init made.
  void Exit(int classIndex, const char* exitText);

  const char* GetDumpFileName() const { return dumpFileName_.empty() ? nullptr : dumpFileName_.c_str(); }
  DiagGuard* GetGuard() const { return guard_; }

 private:
  std::string dumpFileName_;
  DiagGuard* givenGuard_;
  DiagGuard* guard_ = nullptr;
  bool ownsGuard_ = false;
};
