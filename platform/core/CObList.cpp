/*
 * Keeps a doubly linked chain in which a POSITION is the node's own address, so it becomes invalid
 * once that node is removed.
 */
#include "platform/core/CObList.h"

namespace fw {

CObList::~CObList() { RemoveAll(); }

POSITION CObList::AddTail(CObject* object) {
  Node* node = new Node;
  node->data = object;
  node->prev = tail_;
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  ++count_;
  return node;
}

CObject* CObList::RemoveHead() {
  Node* node = head_;
  CObject* object = node->data;
  RemoveAt(node);
  return object;
}

// A missing neighbour means the node is at that end, so head_ or tail_ is updated instead;
// removing the only node leaves both null.
void CObList::RemoveAt(POSITION pos) {
  Node* node = static_cast<Node*>(pos);
  (node->prev ? node->prev->next : head_) = node->next;
  (node->next ? node->next->prev : tail_) = node->prev;
  --count_;
  delete node;
}

void CObList::RemoveAll() {
  while (head_) RemoveHead();
}

CObject* CObList::GetNext(POSITION& pos) const {
  Node* node = static_cast<Node*>(pos);
  // pos moves on first, so a caller may remove the node it just visited and keep walking.
  pos = node->next;
  return node->data;
}

CObject* CObList::GetPrev(POSITION& pos) const {
  Node* node = static_cast<Node*>(pos);
  pos = node->prev;
  return node->data;
}

POSITION CObList::FindIndex(size_t index) const {
  Node* node = head_;
  while (node && index--) node = node->next;
  // Null when index is at or past the count.
  return node;
}

CObject* CObList::GetAt(POSITION pos) const { return static_cast<Node*>(pos)->data; }

}  // namespace fw
