// A condition variable that works with the library's Mutex. Copies share one record.
// A wake-up reaches every thread registered when signal (one of them) or broadcast (all) was called;
// a thread is registered before it releases the caller's mutex, so no wake-up given to it is lost.
#pragma once

#include <memory>

#include "platform/core/WinTypes.h"

class Mutex;

class Cond {
 public:
  Cond();
  Cond(const Cond&) = default;
  Cond& operator=(const Cond&) = default;
  ~Cond();

  int destroy();
  int wait(Mutex& m);
  int wait();
  // 0 woken, 0x102 timed out, 0xFFFFFFFF failed; m is locked again in every case.
  int timedwait(Mutex& m, LONG sec, ULONG nsec);
  int timedwait(LONG sec, ULONG nsec);
  int timedwait(LONG sec);
  int signal();
  int broadcast();

  // seconds * 1000 + (nanoseconds mod 1e9) / 1e6, in unsigned 32-bit arithmetic.
  static DWORD ToMilliseconds(LONG sec, ULONG nsec);

 private:
  struct Record;
  DWORD WaitRegistered(Mutex* m, DWORD ms);
  std::shared_ptr<Record> record_;
};
