/*
 * Waits up to the timeout for the parent's request event and signals its response event; without a
 * parent both calls return FALSE at once.
 */
#include "VXUtil/src/ChildInterlockSepThread.h"

#include "platform/core/Sync.h"
#include "VXUtil/src/ParentInterlockSepThread.h"

BOOLTYPE ChildInterlockSepThread::DetectRequest(const ULONG& timeout) {
  if (!parent_) return FALSE;
  return WaitForSingleObject(parent_->RequestEvent(), timeout) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

BOOLTYPE ChildInterlockSepThread::NotifyStateReached() {
  if (!parent_) return FALSE;
  return SetEvent(parent_->ResponseEvent()) ? TRUE : FALSE;
}
