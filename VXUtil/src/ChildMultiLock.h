// Watches the requests of the parents of several child interlocks at once. The list given ends with a
// null pointer; the multi-lock keeps a copy of it and never owns the interlocks.
#pragma once

#include <vector>

#include "VXUtil/src/ChildInterlock.h"

class ChildMultiLock {
public:
  explicit ChildMultiLock(ChildInterlock* const* list = nullptr) { InitSyncObjects(list); }
  ChildMultiLock(const ChildMultiLock&) = delete;
  ChildMultiLock& operator=(const ChildMultiLock&) = delete;
  virtual ~ChildMultiLock() = default;

  virtual BOOLTYPE DetectRequest(ChildInterlock** which, const ULONG& timeout) { return FALSE; }
  int GetInterlockCount() const { return count_; }

protected:
  void InitSyncObjects(ChildInterlock* const* list) {
    previousCount_ = count_;
    interlocks_.clear();
    for (; list && *list; ++list) interlocks_.push_back(*list);
    count_ = static_cast<int>(interlocks_.size());
  }

  std::vector<ChildInterlock*> interlocks_;
  int count_ = 0;
  int previousCount_ = 0;
};
