/*
 * Polls cached pointers to the parents' response flags, held in the same order as interlocks_ so
 * that an index found in one list names the parent in the other.
 */
#include "VXUtil/src/ParentMultiLockSepJob.h"

void ParentMultiLockSepJob::InitSyncObjectsSepJob(ParentInterlockSepJob* const* list) {
  InitSyncObjects(list);
  responses_.clear();
  // The flags stay owned by their parents, which must outlive this list.
  for (ParentInterlock* p : interlocks_) responses_.push_back(static_cast<ParentInterlockSepJob*>(p)->ResponseFlag());
}

BOOLTYPE ParentMultiLockSepJob::WaitForResponse(const ULONG&, BOOLTYPE waitAll, ParentInterlock** which) {
  if (count_ == 0) return FALSE;
  if (waitAll == TRUE) {
    for (int* flag : responses_)
      if (*flag != 1) return FALSE;
    return TRUE;
  }
  if (waitAll != FALSE) return FALSE;
  if (!which) return FALSE;
  *which = nullptr;
  for (size_t i = 0; i < responses_.size(); ++i) {
    if (*responses_[i] == 1) {
      *which = interlocks_[i];
      return TRUE;
    }
  }
  return FALSE;
}
