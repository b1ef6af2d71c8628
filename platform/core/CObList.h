// The framework's list of object pointers, walked in both directions. The list owns its nodes, never the
// objects.
#pragma once

#include <cstddef>

#include "platform/core/CObject.h"

namespace fw {

using POSITION = void*;

class CObList : public CObject {
 public:
  CObList() = default;
  CObList(const CObList&) = delete;
  CObList& operator=(const CObList&) = delete;
  ~CObList() override;

  POSITION AddTail(CObject* object);
  // Precondition: not empty.
  CObject* RemoveHead();
  void RemoveAll();
  size_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  // The object at pos; pos moves to the next node (null after the last).
  CObject* GetNext(POSITION& pos) const;
  // The object at pos; pos moves to the previous node (null before the first).
  CObject* GetPrev(POSITION& pos) const;
  // Unlinks the node at pos (which must be valid); the object is left to the caller.
  void RemoveAt(POSITION pos);
  // Position of the zero-based index-th node, or null.
  POSITION FindIndex(size_t index) const;
  CObject* GetAt(POSITION pos) const;

 private:
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    CObject* data = nullptr;
  };
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  size_t count_ = 0;
};

}  // namespace fw
