// The child of a ParentInterlockSepJob: reads and writes the parent's flags directly.
#pragma once

#include "VXUtil/src/ChildInterlock.h"

class ParentInterlockSepJob;

class ChildInterlockSepJob : public ChildInterlock {
 public:
  explicit ChildInterlockSepJob(ParentInterlockSepJob* parent = nullptr) : parent_(parent) {}

  BOOLTYPE DetectRequest(const ULONG& timeout) override;
  BOOLTYPE NotifyStateReached() override;
  ParentInterlockSepJob* GetParent() const { return parent_; }

 private:
  ParentInterlockSepJob* parent_;
};
