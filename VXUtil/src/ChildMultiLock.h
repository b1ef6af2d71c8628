// Watches the requests of the parents of several child interlocks at once.
#pragma once

#include "VXUtil/src/ChildInterlock.h"
#include "VXUtil/src/MultiLockList.h"

class ChildMultiLock : public MultiLockList<ChildInterlock> {
 public:
  explicit ChildMultiLock(ChildInterlock* const* list = nullptr) { InitSyncObjects(list); }
  virtual ~ChildMultiLock() = default;

  virtual BOOLTYPE DetectRequest(ChildInterlock** which, const ULONG& timeout) { return FALSE; }
};
