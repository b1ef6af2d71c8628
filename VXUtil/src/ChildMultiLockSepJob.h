// Polls the request flags of the parents of several SepJob children.
#pragma once

#include "VXUtil/src/ChildInterlockSepJob.h"
#include "VXUtil/src/ChildMultiLock.h"

class ChildMultiLockSepJob : public ChildMultiLock {
 public:
  explicit ChildMultiLockSepJob(ChildInterlockSepJob* const* list = nullptr) { InitSyncObjectsSepJob(list); }
  void ReviseInterlocksSepJob(ChildInterlockSepJob* const* list) { InitSyncObjectsSepJob(list); }

  // The first child (list order) whose parent's request is pending goes to which.
  BOOLTYPE DetectRequest(ChildInterlock** which, const ULONG& timeout) override;

 protected:
  void InitSyncObjectsSepJob(ChildInterlockSepJob* const* list);

 private:
  std::vector<int*> requests_;
};
