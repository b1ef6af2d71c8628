/*
 * Turns shared objects into HANDLE values and back through a vector of slots, where a null slot
 * means a closed handle. One mutex guards the slots and the free list. Get hands out its own
 * reference, so an object stays alive in use even if another thread removes the handle.
 */
#include "platform/core/HandleTable.h"

HandleTable& HandleTable::Instance() {
  static HandleTable* table = new HandleTable;  // outlives every static destructor that closes a handle
  return *table;
}

HANDLE HandleTable::Add(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(mutex_);
  size_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
    slots_[index] = std::move(object);
  } else {
    index = slots_.size();
    slots_.push_back(std::move(object));
  }
  // Slot 0 gives 4 and slot 2 gives 12; adding one keeps slot 0 from looking like a null handle.
  return reinterpret_cast<HANDLE>((index + 1) * 4);
}

// Call with mutex_ held, since it reads slots_.
bool HandleTable::IndexOf(HANDLE handle, size_t* index) const {
  const auto v = reinterpret_cast<uintptr_t>(handle);
  if (v == 0 || v % 4 != 0) return false;
  *index = v / 4 - 1;
  return *index < slots_.size() && slots_[*index];
}

std::shared_ptr<KernelObject> HandleTable::Get(HANDLE handle) const {
  std::lock_guard lock(mutex_);
  size_t index;
  return IndexOf(handle, &index) ? slots_[index] : nullptr;
}

std::shared_ptr<KernelObject> HandleTable::Remove(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard lock(mutex_);
    size_t index;
    if (!IndexOf(handle, &index)) return nullptr;
    object = std::move(slots_[index]);
    free_.push_back(index);
  }
  return object;  // destroyed by the caller, outside the table's lock
}
