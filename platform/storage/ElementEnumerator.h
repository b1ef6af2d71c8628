// The direct elements of a storage, in the file's name order, as they were when the enumerator was made.
#pragma once

#include <vector>

#include "platform/storage/StorageTypes.h"

class ElementEnumerator {
 public:
  explicit ElementEnumerator(std::vector<STATSTG> elements) : elements_(std::move(elements)) {}
  // STG_OK with the next element, STG_S_FALSE when none is left.
  HRESULT Next(STATSTG& out) {
    if (next_ >= elements_.size()) return STG_S_FALSE;
    out = elements_[next_++];
    return STG_OK;
  }
  HRESULT Skip(ULONG count) {
    next_ += count;
    return next_ <= elements_.size() ? STG_OK : STG_S_FALSE;
  }
  void Reset() { next_ = 0; }

 private:
  std::vector<STATSTG> elements_;
  size_t next_ = 0;
};
