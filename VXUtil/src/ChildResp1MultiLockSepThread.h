// A child multi-lock that also waits for the acknowledgement of a request the child made itself through
// its response-1 parent; that parent's response event is the last handle waited on.
#pragma once

#include "VXUtil/src/ChildMultiLockSepThread.h"
#include "VXUtil/src/ParentInterlockSepThread.h"

class ChildResp1MultiLockSepThread : public ChildMultiLockSepThread {
 public:
  explicit ChildResp1MultiLockSepThread(ChildInterlockSepThread* const* list = nullptr,
                                        ParentInterlockSepThread* resp1 = nullptr)
      : ChildMultiLockSepThread(list, TRUE) {
    InitSyncObjectsResp1SepThread(list, resp1);
  }
  void ReviseInterlocksResp1SepThread(ChildInterlockSepThread* const* list, ParentInterlockSepThread* resp1) {
    InitSyncObjectsResp1SepThread(list, resp1);
  }
  // TRUE with which null when the response-1 parent's response satisfied the wait.
  using ChildMultiLockSepThread::DetectRequest;
  int GetHandleCount() const { return static_cast<int>(handles_.size()); }

 protected:
  void InitSyncObjectsResp1SepThread(ChildInterlockSepThread* const* list, ParentInterlockSepThread* resp1) {
    InitSyncObjectsSepThread(list);
    resp1_ = resp1;
    if (resp1_) handles_.push_back(resp1_->ResponseEvent());
  }

 private:
  ParentInterlockSepThread* resp1_ = nullptr;
};
