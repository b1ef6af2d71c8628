// The child of a ParentInterlockSepThread: waits on the parent's request event, signals its response.
#pragma once

#include "VXUtil/src/ChildInterlock.h"

class ParentInterlockSepThread;

class ChildInterlockSepThread : public ChildInterlock {
 public:
  explicit ChildInterlockSepThread(ParentInterlockSepThread* parent = nullptr) : parent_(parent) {}

  BOOLTYPE DetectRequest(const ULONG& timeout) override;
  BOOLTYPE NotifyStateReached() override;
  ParentInterlockSepThread* GetParent() const { return parent_; }

 private:
  ParentInterlockSepThread* parent_;
};
