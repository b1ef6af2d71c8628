/*
 * Gives a thread the diagnostic guard it reports through, either the caller's or one made on the
 * first Init. Init registers it before reporting; Exit reports and flushes before it drops a guard
 * made here, and leaves a caller's guard undeleted.
 */
#include "VXUtil/src/ThreadDiagSetup.h"

#include <cstdio>

ThreadDiagSetup::ThreadDiagSetup(const char* defaultDumpName, const char* dumpName, DiagGuard* givenGuard)
    : givenGuard_(givenGuard) {
  // With a given guard no name is kept, so GetDumpFileName returns nullptr.
  if (!givenGuard) {
    dumpFileName_ = dumpName ? dumpName : defaultDumpName;
    if (dumpFileName_.size() > 255) dumpFileName_.resize(255);
  }
}

ThreadDiagSetup::~ThreadDiagSetup() {
  if (ownsGuard_) delete guard_;
}

void ThreadDiagSetup::Init(int classIndex, const char* className, const char* initText,
                           const std::function<DiagGuard*(const char* dumpName)>& makeGuard) {
  if (givenGuard_) {
    guard_ = givenGuard_;
  } else if (!guard_) {
    guard_ = makeGuard(GetDumpFileName());
    ownsGuard_ = true;
  }
  DiagGuard::SetThreadDiagGuardPtr(guard_);
  DiagGuard::ReportHandle(classIndex, (std::string(className) + " diagnostic file handle: ").c_str());
  DiagGuard::ReportMessage(classIndex, DiagGuard::FLAG_PROGRESS, initText);
}

void ThreadDiagSetup::Exit(int classIndex, const char* exitText) {
  DiagGuard::ReportMessage(classIndex, DiagGuard::FLAG_PROGRESS, exitText);
  if (guard_) guard_->FlushDiagFile();
  if (ownsGuard_) {
    // Another guard registered since Init stays in place.
    if (DiagGuard::GetThreadDiagGuardPtr() == guard_) DiagGuard::SetThreadDiagGuardPtr(nullptr);
    delete guard_;
    guard_ = nullptr;
    ownsGuard_ = false;
  }
}
