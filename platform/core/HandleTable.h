// The process's table of HANDLE values. Handles are small multiples of 4, never null or INVALID_HANDLE_VALUE;
// an object lives while a handle (or a wait in progress) refers to it.
#pragma once

#include "platform/core/KernelObject.h"
#include "platform/core/WinTypes.h"

#include <memory>
#include <mutex>
#include <vector>

class HandleTable {
 public:
  static HandleTable& Instance();

  HANDLE Add(std::shared_ptr<KernelObject> object);
  // Null for a handle that is not open.
  std::shared_ptr<KernelObject> Get(HANDLE handle) const;
  template <typename T>
  std::shared_ptr<T> GetAs(HANDLE handle) const {
    return std::dynamic_pointer_cast<T>(Get(handle));
  }
  // The object the handle referred to (null if it was not open); the handle value becomes free.
  std::shared_ptr<KernelObject> Remove(HANDLE handle);

 private:
  bool IndexOf(HANDLE handle, size_t* index) const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<KernelObject>> slots_;
  std::vector<size_t> free_;
};
