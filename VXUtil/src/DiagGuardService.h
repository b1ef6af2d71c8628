// The guard of a service thread: after an assertion it stops the service (from the service's diagnostic
// thread) or reports it stopped, then ends the process.
#pragma once

#include "VXUtil/src/DiagGuard.h"

class GenericService;
namespace fw {
class CWinThread;
}

class DiagGuardService : public DiagGuard {
 public:
  explicit DiagGuardService(const char* dumpFileName);
  DiagGuardService();

  void ExitAfterAssert() override;

 private:
  GenericService* service_;
  fw::CWinThread* diagThread_;
};
