/*
 * Gathers the request events of the children's parents in list order and waits for any one of
 * them, so the index of the satisfied wait leads back to the child.
 */
#include "VXUtil/src/ChildMultiLockSepThread.h"

#include "platform/core/Sync.h"
#include "VXUtil/src/ParentInterlockSepThread.h"

ChildMultiLockSepThread::ChildMultiLockSepThread(ChildInterlockSepThread* const* list, BOOLTYPE deferHandles) {
  // Deferred handles still keep the list, so the count and the child lookup hold from the start.
  if (deferHandles)
    InitSyncObjects(list);
  else
    InitSyncObjectsSepThread(list);
}

void ChildMultiLockSepThread::InitSyncObjectsSepThread(ChildInterlockSepThread* const* list) {
  InitSyncObjects(list);
  handles_.clear();
  for (ChildInterlock* c : interlocks_) {
    ParentInterlockSepThread* parent = static_cast<ChildInterlockSepThread*>(c)->GetParent();
    handles_.push_back(parent ? parent->RequestEvent() : nullptr);
  }
}

BOOLTYPE ChildMultiLockSepThread::DetectRequest(ChildInterlock** which, const ULONG& timeout) {
  if (which) *which = nullptr;
  if (handles_.empty()) return FALSE;
  const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles_.size()), handles_.data(), FALSE, timeout);
  // The codes for timeout and failure lie above the handle range, so both count as no request.
  if (result >= WAIT_OBJECT_0 + handles_.size()) return FALSE;
  const size_t index = result - WAIT_OBJECT_0;
  // A subclass may append handles beyond the children; such a one gives TRUE with which left null.
  if (which && index < interlocks_.size()) *which = interlocks_[index];
  return TRUE;
}
