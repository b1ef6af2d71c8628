// Watches the acknowledgements of several parent interlocks at once.
#pragma once

#include "VXUtil/src/MultiLockList.h"
#include "VXUtil/src/ParentInterlock.h"

class ParentMultiLock : public MultiLockList<ParentInterlock> {
 public:
  explicit ParentMultiLock(ParentInterlock* const* list = nullptr) { InitSyncObjects(list); }
  virtual ~ParentMultiLock() = default;

  virtual BOOLTYPE WaitForResponse(const ULONG& timeout, BOOLTYPE waitAll, ParentInterlock** which) { return FALSE; }
};
