// Watches the acknowledgements of several parent interlocks at once. The list given ends with a null
// pointer; the multi-lock keeps a copy of it and never owns the interlocks.
#pragma once

#include <vector>

#include "VXUtil/src/ParentInterlock.h"

class ParentMultiLock {
public:
  explicit ParentMultiLock(ParentInterlock* const* list = nullptr) { InitSyncObjects(list); }
  ParentMultiLock(const ParentMultiLock&) = delete;
  ParentMultiLock& operator=(const ParentMultiLock&) = delete;
  virtual ~ParentMultiLock() = default;

  virtual BOOLTYPE WaitForResponse(const ULONG& timeout, BOOLTYPE waitAll, ParentInterlock** which) {
    return FALSE;
  }
  int GetInterlockCount() const { return count_; }

protected:
  // Copies the null-terminated list, in its order.
  void InitSyncObjects(ParentInterlock* const* list) {
    previousCount_ = count_;
    interlocks_.clear();
    for (; list && *list; ++list) interlocks_.push_back(*list);
    count_ = static_cast<int>(interlocks_.size());
  }

  std::vector<ParentInterlock*> interlocks_;
  int count_ = 0;
  int previousCount_ = 0;
};
