/*
 * Tells the service about a failed assertion before the process ends, using the service and
 * diagnostic thread pointers copied at construction, so both statics must be set earlier.
 */
#include "VXUtil/src/DiagGuardService.h"

#include <unistd.h>

#include <cstdio>

#include "platform/core/Sync.h"
#include "platform/core/CWinThread.h"
#include "VXUtil/src/GenericService.h"

DiagGuardService::DiagGuardService(const char* dumpFileName)
    : DiagGuard(dumpFileName),
      service_(GenericService::primaryServicePtr),
      diagThread_(GenericService::serviceDiagExecThreadPtr) {
  GetDumpContext().SetServiceFlag();
}

DiagGuardService::DiagGuardService() : DiagGuardService(nullptr) {}

void DiagGuardService::ExitAfterAssert() {
  if (service_ && service_->IsRunningAsService()) {
    if (diagThread_ && diagThread_->m_nThreadID == GetCurrentThreadId())
      service_->StopService();
    else
      service_->Conclude();
  }
  // _exit would skip buffered output, so flushing comes last before it.
  FlushDiagFile();
  std::fflush(nullptr);
  _exit(1);
}
