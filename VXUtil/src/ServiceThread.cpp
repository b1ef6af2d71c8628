/*
 * Gives a service's thread its diagnostics: the constructors choose the guard or dump file,
 * InitInstance sets it up and ExitInstance ends it. Derived classes supply the real Run.
 */
#include "VXUtil/src/ServiceThread.h"

#include "VXUtil/src/DiagGuardService.h"

namespace {
constexpr const char* kDefaultDump = "defSDiag.txt";
}

ServiceThread::ServiceThread() : diag_(kDefaultDump, nullptr, nullptr) {}
ServiceThread::ServiceThread(const char* dumpFileName) : diag_(kDefaultDump, dumpFileName, nullptr) {}
ServiceThread::ServiceThread(DiagGuard* guard) : diag_(kDefaultDump, nullptr, guard) {}

BOOL ServiceThread::InitInstance() {
  CWinThread::InitInstance();
  // The function passed last makes the DiagGuardService for this class of thread.
  diag_.Init(CLASS_INDEX, "ServiceThread", "ServiceThread (base class) initializing -- InitInstance().\n",
             [](const char* name) -> DiagGuard* { return new DiagGuardService(name); });
  return TRUE;
}

int ServiceThread::Run() {
  DiagGuard::ReportError(CLASS_INDEX, "\nERROR: Should not be in ServiceThread base class Run().\n\n");
  DiagGuard::ReportAssertion(CLASS_INDEX, "SvcThrd", __LINE__, __DATE__ " " __TIME__, "FALSE");
  // Called here so that the diagnostics are still closed when Run was not overridden.
  return ExitInstance();
}

int ServiceThread::ExitInstance() {
  // Teardown reverses InitInstance: diagnostics first, then the framework's part.
  diag_.Exit(CLASS_INDEX, "   and ServiceThread (base class) exiting -- ExitInstance().\n");
  CWinThread::ExitInstance();
  return 0;
}

int ServiceThread::ServiceCreateThread(ULONG createFlags, unsigned int stackSize, void* security) {
  return CreateThread(createFlags, stackSize, security) ? TRUE : FALSE;
}
