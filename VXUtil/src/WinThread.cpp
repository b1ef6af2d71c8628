/*
 * Ties a diagnostic guard to the framework thread's life: set up after the base InitInstance,
 * released before the base ExitInstance.
 */
#include "VXUtil/src/WinThread.h"

namespace {
constexpr const char* kDefaultDump = "defWDiag.txt";
}

WinThread::WinThread() : diag_(kDefaultDump, nullptr, nullptr) {}
WinThread::WinThread(const char* dumpFileName) : diag_(kDefaultDump, dumpFileName, nullptr) {}
WinThread::WinThread(DiagGuard* guard) : diag_(kDefaultDump, nullptr, guard) {}

BOOL WinThread::InitInstance() {
  const BOOL result = CWinThread::InitInstance();
  diag_.Init(CLASS_INDEX, "WinThread", "WinThread initializing -- InitInstance().\n",
             [](const char* name) { return new DiagGuard(name); });
  // A FALSE from the base start is passed on only after the diagnostics are set up.
  return result;
}

int WinThread::ExitInstance() {
  diag_.Exit(CLASS_INDEX, "   and WinThread exiting -- ExitInstance().\n");
  return CWinThread::ExitInstance();
}
