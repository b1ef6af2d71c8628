#include "platform/core/CObList.h"

namespace fw {

CObList::~CObList() { RemoveAll(); }

POSITION CObList::AddTail(CObject* object) {
  Node* node = new Node;
  node->data = object;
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
  head_ = node->next;
  if (!head_) tail_ = nullptr;
  --count_;
  CObject* object = node->data;
  delete node;
  return object;
}

void CObList::RemoveAll() {
  while (head_) RemoveHead();
}

CObject* CObList::GetNext(POSITION& pos) const {
  Node* node = static_cast<Node*>(pos);
  pos = node->next;
  return node->data;
}

POSITION CObList::FindIndex(size_t index) const {
  Node* node = head_;
  while (node && index--) node = node->next;
  return node;
}

CObject* CObList::GetAt(POSITION pos) const { return static_cast<Node*>(pos)->data; }

}  // namespace fw
