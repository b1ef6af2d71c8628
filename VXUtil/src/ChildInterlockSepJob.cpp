/*
 * Polls the parent's request flag without waiting, and answers through its response flag; it
 * clears neither.
 */
#include "VXUtil/src/ChildInterlockSepJob.h"

#include "VXUtil/src/ParentInterlockSepJob.h"

BOOLTYPE ChildInterlockSepJob::DetectRequest(const ULONG&) {
  return parent_ && *parent_->RequestFlag() == 1 ? TRUE : FALSE;
}

BOOLTYPE ChildInterlockSepJob::NotifyStateReached() {
  if (!parent_) return FALSE;
  *parent_->ResponseFlag() = 1;
  return TRUE;
}
