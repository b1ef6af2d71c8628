#include "VXUtil/src/Mutex.h"

#include "platform/core/Sync.h"

struct Mutex::Cell {
  void* handle = nullptr;
  Cell() : handle(CreateMutexA(nullptr, FALSE, nullptr)) {}
  ~Cell() {
    if (handle) CloseHandle(handle);
  }
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
};

Mutex::Mutex() : cell_(std::make_shared<Cell>()) {}

Mutex::~Mutex() { destroy(); }

void** Mutex::getMutex() { return cell_ ? &cell_->handle : nullptr; }

int Mutex::destroy() {
  cell_.reset();
  return 1;
}

int Mutex::lock() {
  if (!cell_ || !cell_->handle) return static_cast<int>(WAIT_FAILED);
  return static_cast<int>(WaitForSingleObject(cell_->handle, INFINITE));
}

int Mutex::trylock() {
  if (!cell_ || !cell_->handle) return static_cast<int>(WAIT_FAILED);
  const DWORD result = WaitForSingleObject(cell_->handle, 0);
  return result == WAIT_ABANDONED ? 0 : static_cast<int>(result);
}

int Mutex::unlock() {
  if (!cell_ || !cell_->handle) return 0;
  return ReleaseMutex(cell_->handle) ? 1 : 0;
}

int Mutex::IsLocked() {
  if (!cell_ || !cell_->handle) return 1;
  const DWORD result = WaitForSingleObject(cell_->handle, 0);
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    ReleaseMutex(cell_->handle);
    return 0;
  }
  return 1;
}
