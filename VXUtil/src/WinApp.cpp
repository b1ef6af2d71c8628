/*
 * Wraps the framework's application start and end in the diagnostic setup: the guard is set up
 * after the base InitInstance and released before the base ExitInstance.
 */
#include "VXUtil/src/WinApp.h"

namespace {
constexpr const char* kDefaultDump = "defWDiag.txt";
}

WinApp::WinApp(const char* appName) : CWinApp(appName), diag_(kDefaultDump, nullptr, nullptr) {}
WinApp::WinApp(const char* dumpFileName, const char* appName)
    : CWinApp(appName), diag_(kDefaultDump, dumpFileName, nullptr) {}
WinApp::WinApp(DiagGuard* guard, const char* appName) : CWinApp(appName), diag_(kDefaultDump, nullptr, guard) {}

BOOL WinApp::InitInstance() {
  const BOOL result = CWinApp::InitInstance();
  diag_.Init(CLASS_INDEX, "WinApp", "WinApp initializing -- InitInstance().\n",
             [](const char* name) { return new DiagGuard(name); });
  // The diagnostics are set up even when the base start returned FALSE.
  return result;
}

int WinApp::ExitInstance() {
  diag_.Exit(CLASS_INDEX, "   and WinApp exiting -- ExitInstance().\n");
  return CWinApp::ExitInstance();
}
