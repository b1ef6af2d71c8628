// A thin object around an unnamed, recursive operating-system mutex. Copies share one mutex, which is
// closed when the last object referring to it goes.
#pragma once

#include <memory>

#include "platform/core/WinTypes.h"

class Mutex {
 public:
  Mutex();
  Mutex(const Mutex&) = default;
  Mutex& operator=(const Mutex&) = default;
  virtual ~Mutex();

  // Address of the shared cell holding the mutex handle; null after destroy.
  void** getMutex();
  // Drops this object's reference to the mutex; returns 1.
  int destroy();
  // 0 acquired, 0x80 acquired from an owner that ended without unlocking, 0xFFFFFFFF failed.
  int lock();
  // 0 when acquired (held once); 0x102 at once when another thread holds it.
  int trylock();
  // Nonzero on success; 0 when the calling thread does not hold the mutex.
  int unlock();
  // 1 when another thread holds the mutex (or the test fails); 0 when free or held by the caller.
  int IsLocked();

 private:
  struct Cell;
  std::shared_ptr<Cell> cell_;
};
