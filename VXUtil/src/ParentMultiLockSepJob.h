// Polls the response flags of several SepJob parents; time-outs are ignored.
#pragma once

#include "VXUtil/src/ParentInterlockSepJob.h"
#include "VXUtil/src/ParentMultiLock.h"

class ParentMultiLockSepJob : public ParentMultiLock {
 public:
  explicit ParentMultiLockSepJob(ParentInterlockSepJob* const* list = nullptr) { InitSyncObjectsSepJob(list); }
  void ReviseInterlocksSepJob(ParentInterlockSepJob* const* list) { InitSyncObjectsSepJob(list); }

  // waitAll TRUE: TRUE when every response is in. FALSE: the first parent (list order) whose response is in,
  // stored in which; without which the scan reports FALSE.
  BOOLTYPE WaitForResponse(const ULONG& timeout, BOOLTYPE waitAll, ParentInterlock** which) override;

 protected:
  void InitSyncObjectsSepJob(ParentInterlockSepJob* const* list);

 private:
  std::vector<int*> responses_;
};
