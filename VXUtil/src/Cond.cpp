/*
 * Builds a condition variable on a shared record. A waiter registers a flag on its own stack and
 * sleeps until it is set; signal sets the oldest flag, broadcast all of them. The caller's mutex
 * is released only after registration, so a signal sent after the release is not missed.
 */
#include "VXUtil/src/Cond.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

#include "platform/core/Sync.h"
#include "VXUtil/src/Mutex.h"

// Each waiter has its own wake-up flag, so a wake-up is given to a particular registered thread and a
// thread that registers later can never take it away.
struct Cond::Record {
  std::mutex lock;  // internal lock: guards the waiter list
  std::condition_variable wakeUp;
  std::list<bool*> waiters;  // registered, not yet woken, oldest first
};

Cond::Cond() : record_(std::make_shared<Record>()) {}

Cond::~Cond() = default;

int Cond::destroy() {
  record_.reset();
  return 1;
}

DWORD Cond::ToMilliseconds(LONG sec, ULONG nsec) {
  // Whole seconds within nsec are dropped: 2 s and 1500000000 ns give 2500 ms.
  return static_cast<DWORD>(static_cast<uint32_t>(sec) * 1000u + (nsec % 1000000000u) / 1000000u);
}

DWORD Cond::WaitRegistered(Mutex* m, DWORD ms) {
  // This copy keeps the record alive if destroy() runs during the wait.
  std::shared_ptr<Record> record = record_;
  if (!record) {
    if (m) m->unlock();
    if (m) m->lock();
    return WAIT_FAILED;
  }
  bool woken = false;
  std::unique_lock<std::mutex> hold(record->lock);
  const auto self = record->waiters.insert(record->waiters.end(), &woken);
  if (m) m->unlock();
  DWORD result = WAIT_OBJECT_0;
  if (ms == INFINITE) {
    record->wakeUp.wait(hold, [&] { return woken; });
  } else if (!record->wakeUp.wait_for(hold, std::chrono::milliseconds(ms), [&] { return woken; })) {
    // The flag dies with this call, so it must leave the list; a waker has already removed it
    // otherwise.
    record->waiters.erase(self);
    result = WAIT_TIMEOUT;
  }
  // Released before m is taken again: a thread holding m may be waiting for this lock in signal(),
  // and both would hang.
  hold.unlock();
  if (m) {
    const int locked = m->lock();
    if (ms == INFINITE) return static_cast<DWORD>(locked);
  }
  return result;
}

int Cond::wait(Mutex& m) { return static_cast<int>(WaitRegistered(&m, INFINITE)); }

int Cond::wait() {
  WaitRegistered(nullptr, INFINITE);
  return 0;
}

int Cond::timedwait(Mutex& m, LONG sec, ULONG nsec) {
  return static_cast<int>(WaitRegistered(&m, ToMilliseconds(sec, nsec)));
}

int Cond::timedwait(LONG sec, ULONG nsec) {
  return static_cast<int>(WaitRegistered(nullptr, ToMilliseconds(sec, nsec)));
}

int Cond::timedwait(LONG sec) { return static_cast<int>(WaitRegistered(nullptr, static_cast<DWORD>(sec) * 1000u)); }

int Cond::signal() {
  if (!record_) return 0;
  std::lock_guard<std::mutex> hold(record_->lock);
  if (!record_->waiters.empty()) {
    *record_->waiters.front() = true;
    record_->waiters.pop_front();
    // Wakes all, as notify_one could pick a thread whose flag is not set.
    record_->wakeUp.notify_all();
  }
  return 1;
}

int Cond::broadcast() {
  if (!record_) return 1;
  std::lock_guard<std::mutex> hold(record_->lock);
  if (record_->waiters.empty()) return 1;
  for (bool* woken : record_->waiters) *woken = true;
  record_->waiters.clear();
  record_->wakeUp.notify_all();
  return 1;
}
