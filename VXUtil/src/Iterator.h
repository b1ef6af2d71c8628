// Walks a framework object list from its head.
#pragma once

#include "platform/core/CObList.h"

class Iterator {
 public:
  explicit Iterator(fw::CObList& list) : list_(&list), pos_(list.GetHeadPosition()) {}

  // The object at the current position, then steps on; null when empty or past the last node.
  fw::CObject* operator()();
  fw::CObject* operator++() { return (*this)(); }
  // The n-th object counted from the head (1 is the head), without moving the walk; null for 0 or past the end.
  fw::CObject* operator+=(unsigned int n);
  fw::CObject* container() { return list_; }

 private:
  fw::CObList* list_;
  fw::POSITION pos_;
};
