// Waits on the request events of the parents of several SepThread children (at most 64 handles).
#pragma once

#include "VXUtil/src/ChildInterlockSepThread.h"
#include "VXUtil/src/ChildMultiLock.h"

class ChildMultiLockSepThread : public ChildMultiLock {
 public:
  // With deferHandles nonzero the list is kept but the handle array is left for a subclass to build.
  explicit ChildMultiLockSepThread(ChildInterlockSepThread* const* list = nullptr, BOOLTYPE deferHandles = FALSE);
  void ReviseInterlocksSepThread(ChildInterlockSepThread* const* list) { InitSyncObjectsSepThread(list); }

  // The child whose parent's request satisfied the wait (first in list order) goes to which.
  BOOLTYPE DetectRequest(ChildInterlock** which, const ULONG& timeout) override;

 protected:
  void InitSyncObjectsSepThread(ChildInterlockSepThread* const* list);

  std::vector<HANDLE> handles_;
};
