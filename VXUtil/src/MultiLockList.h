// What both kinds of multi-lock keep: a copy of the null-terminated list of interlocks, in its order, and
// its count. The interlocks are never owned.
#pragma once

#include <vector>

template <typename Interlock>
class MultiLockList {
 public:
  MultiLockList() = default;
  MultiLockList(const MultiLockList&) = delete;
  MultiLockList& operator=(const MultiLockList&) = delete;
  int GetInterlockCount() const { return count_; }

 protected:
  ~MultiLockList() = default;
  template <typename Item>
  void InitSyncObjects(Item* const* list) {
    previousCount_ = count_;
    interlocks_.clear();
    for (; list && *list; ++list) interlocks_.push_back(*list);
    count_ = static_cast<int>(interlocks_.size());
  }

  std::vector<Interlock*> interlocks_;
  int count_ = 0;
  int previousCount_ = 0;
};
