/*
 * Stepping relies on GetNext advancing pos_, while indexed lookup turns n into a zero-based index.
 */
#include "VXUtil/src/Iterator.h"

fw::CObject* Iterator::operator()() {
  if (!pos_) return nullptr;
  return list_->GetNext(pos_);
}

fw::CObject* Iterator::operator+=(unsigned int n) {
  if (n == 0 || n > list_->GetCount()) return nullptr;
  return list_->GetAt(list_->FindIndex(n - 1));
}
