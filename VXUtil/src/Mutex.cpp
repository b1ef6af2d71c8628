/*
 * Keeps the mutex handle in a Cell shared by copies and created on the first call that needs it.
 * The locking calls check for the cell first, since destroy empties it for this object alone, and
 * report failure when there is no handle.
 */
#include "VXUtil/src/Mutex.h"

#include "platform/core/Sync.h"

#include <mutex>

// The operating-system mutex is made when first used: most objects built on this one never lock.
struct Mutex::Cell {
  std::once_flag made;
  void* handle = nullptr;
  Cell() = default;
  void* get() {
    // Threads racing on first use all get one handle; a failed creation is not retried and leaves
    // it null.
    std::call_once(made, [this] { handle = CreateMutexA(nullptr, FALSE, nullptr); });
    return handle;
  }
  ~Cell() {
    if (handle) CloseHandle(handle);
  }
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
};

Mutex::Mutex() : cell_(std::make_shared<Cell>()) {}

Mutex::~Mutex() { destroy(); }

void** Mutex::getMutex() {
  if (!cell_) return nullptr;
  cell_->get();
  return &cell_->handle;
}

int Mutex::destroy() {
  cell_.reset();
  return 1;
}

int Mutex::lock() {
  if (!cell_ || !cell_->get()) return static_cast<int>(WAIT_FAILED);
  return static_cast<int>(WaitForSingleObject(cell_->get(), INFINITE));
}

int Mutex::trylock() {
  if (!cell_ || !cell_->get()) return static_cast<int>(WAIT_FAILED);
  const DWORD result = WaitForSingleObject(cell_->get(), 0);
  // An abandoned mutex has still been acquired, so callers see plain success and must unlock.
  return result == WAIT_ABANDONED ? 0 : static_cast<int>(result);
}

int Mutex::unlock() {
  if (!cell_ || !cell_->get()) return 0;
  return ReleaseMutex(cell_->get()) ? 1 : 0;
}

int Mutex::IsLocked() {
  if (!cell_ || !cell_->get()) return 1;
  const DWORD result = WaitForSingleObject(cell_->get(), 0);
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    // The test itself acquired the mutex, so this restores the earlier hold count.
    ReleaseMutex(cell_->get());
    return 0;
  }
  return 1;
}
