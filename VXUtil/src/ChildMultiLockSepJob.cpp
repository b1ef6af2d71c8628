/*
 * Caches pointers to the parents' request flags in the order of interlocks_, so one index serves
 * both lists; a child without a parent keeps its place as null. Polling ignores the timeout and
 * returns at once.
 */
#include "VXUtil/src/ChildMultiLockSepJob.h"

#include "VXUtil/src/ParentInterlockSepJob.h"

void ChildMultiLockSepJob::InitSyncObjectsSepJob(ChildInterlockSepJob* const* list) {
  InitSyncObjects(list);
  requests_.clear();
  for (ChildInterlock* c : interlocks_) {
    ParentInterlockSepJob* parent = static_cast<ChildInterlockSepJob*>(c)->GetParent();
    requests_.push_back(parent ? parent->RequestFlag() : nullptr);
  }
}

BOOLTYPE ChildMultiLockSepJob::DetectRequest(ChildInterlock** which, const ULONG&) {
  if (which) *which = nullptr;
  for (size_t i = 0; i < requests_.size(); ++i) {
    if (requests_[i] && *requests_[i] == 1) {
      if (which) *which = interlocks_[i];
      return TRUE;
    }
  }
  return FALSE;
}
