// Walks a framework object list from its head.
#pragma once

#include "VXUtil/src/CObList.h"

class Iterator {
 public:
  explicit Iterator(vxfw::CObList& list) : list_(&list), pos_(list.GetHeadPosition()) {}

  // The object at the current position, then steps on; null when empty or past the last node.
  vxfw::CObject* operator()();
  vxfw::CObject* operator++() { return (*this)(); }
  // The n-th object counted from the head (1 is the head), without moving the walk; null for 0 or past the end.
  vxfw::CObject* operator+=(unsigned int n);
  vxfw::CObject* container() { return list_; }

 private:
  vxfw::CObList* list_;
  vxfw::POSITION pos_;
};
