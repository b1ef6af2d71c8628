// Waits on the response events of several SepThread parents (at most 64).
#pragma once

#include "VXUtil/src/ParentInterlockSepThread.h"
#include "VXUtil/src/ParentMultiLock.h"

class ParentMultiLockSepThread : public ParentMultiLock {
 public:
  explicit ParentMultiLockSepThread(ParentInterlockSepThread* const* list = nullptr) { InitSyncObjectsSepThread(list); }
  void ReviseInterlocksSepThread(ParentInterlockSepThread* const* list) { InitSyncObjectsSepThread(list); }

  // TRUE when all (waitAll) or any response arrived within the time-out; in any-mode which receives the
  // first parent in list order whose response is signalled.
  BOOLTYPE WaitForResponse(const ULONG& timeout, BOOLTYPE waitAll, ParentInterlock** which) override;

 protected:
  void InitSyncObjectsSepThread(ParentInterlockSepThread* const* list);

 private:
  std::vector<HANDLE> responses_;
};
