/*
 * Waits on cached response events, held in the same order as interlocks_ so that the index of the
 * signalled event names its parent.
 */
#include "VXUtil/src/ParentMultiLockSepThread.h"

#include "platform/core/Sync.h"

void ParentMultiLockSepThread::InitSyncObjectsSepThread(ParentInterlockSepThread* const* list) {
  InitSyncObjects(list);
  responses_.clear();
  for (ParentInterlock* p : interlocks_)
    responses_.push_back(static_cast<ParentInterlockSepThread*>(p)->ResponseEvent());
}

BOOLTYPE ParentMultiLockSepThread::WaitForResponse(const ULONG& timeout, BOOLTYPE waitAll, ParentInterlock** which) {
  if (count_ == 0) return FALSE;
  if (!waitAll && which) *which = nullptr;
  const DWORD result =
      WaitForMultipleObjects(static_cast<DWORD>(responses_.size()), responses_.data(), waitAll ? TRUE : FALSE, timeout);
  // With three events, results 0 to 2 mean success; a time-out (258) or a failed wait lies above
  // that range.
  if (result >= WAIT_OBJECT_0 + responses_.size()) return FALSE;
  if (!waitAll && which) *which = interlocks_[result - WAIT_OBJECT_0];
  return TRUE;
}
