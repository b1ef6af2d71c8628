#include "platform/core/Sync.h"

#include "platform/core/HandleTable.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr DWORD kPending = 0xFFFFFFFEu;

// One lock for every synchronisation object: waits on several objects then see and take them atomically.
std::mutex& KernelLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

class MutexObject;
struct Waiter;

// What a thread owns, so its mutexes can be marked abandoned when it ends.
struct ThreadRecord {
  DWORD tid = static_cast<DWORD>(::syscall(SYS_gettid));
  std::vector<std::shared_ptr<MutexObject>> owned;
  ~ThreadRecord();
};

ThreadRecord& CurrentThread() {
  thread_local ThreadRecord record;
  return record;
}

class SyncObject : public KernelObject, public std::enable_shared_from_this<SyncObject> {
 public:
  // Whether `thread` could take the object now.
  virtual bool Available(const ThreadRecord* thread) const = 0;
  // Takes the object for `thread`; true when it was an abandoned mutex.
  virtual bool Take(ThreadRecord* thread) = 0;
  std::vector<Waiter*> waiters;  // in arrival order
};

struct Waiter {
  ThreadRecord* thread = nullptr;
  std::vector<SyncObject*> objects;
  bool waitAll = false;
  DWORD result = kPending;
  std::condition_variable wake;
};

class MutexObject : public SyncObject {
 public:
  bool Available(const ThreadRecord* thread) const override { return !owner || owner == thread; }
  bool Take(ThreadRecord* thread) override {
    if (owner == thread) {
      ++count;
      return false;
    }
    owner = thread;
    count = 1;
    thread->owned.push_back(std::static_pointer_cast<MutexObject>(shared_from_this()));
    const bool wasAbandoned = abandoned;
    abandoned = false;
    return wasAbandoned;
  }
  ThreadRecord* owner = nullptr;
  LONG count = 0;
  bool abandoned = false;
};

class EventObject : public SyncObject {
 public:
  explicit EventObject(bool manual, bool initial) : manualReset(manual), signaled(initial) {}
  bool Available(const ThreadRecord*) const override { return signaled; }
  bool Take(ThreadRecord*) override {
    if (!manualReset) signaled = false;
    return false;
  }
  const bool manualReset;
  bool signaled;
};

// Takes what a wait asks for if it can be had now; the wait result, or kPending.
DWORD TryTake(const std::vector<SyncObject*>& objects, bool waitAll, ThreadRecord* thread) {
  if (waitAll) {
    for (const SyncObject* o : objects)
      if (!o->Available(thread)) return kPending;
    DWORD result = WAIT_OBJECT_0;
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i]->Take(thread) && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    return result;
  }
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->Available(thread))
      return (objects[i]->Take(thread) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
  return kPending;
}

void Unregister(Waiter& w) {
  for (SyncObject* o : w.objects) std::erase(o->waiters, &w);
}

// After `object` became available: satisfy waiting threads, first come first served, while it stays available.
void WakeWaiters(SyncObject& object) {
  bool progress = true;
  while (progress) {
    progress = false;
    for (Waiter* w : object.waiters) {
      if (!object.Available(w->thread)) continue;
      const DWORD r = TryTake(w->objects, w->waitAll, w->thread);
      if (r == kPending) continue;
      w->result = r;
      Unregister(*w);
      w->wake.notify_one();
      progress = true;
      break;
    }
  }
}

ThreadRecord::~ThreadRecord() {
  std::lock_guard lock(KernelLock());
  for (const auto& m : owned) {
    m->owner = nullptr;
    m->count = 0;
    m->abandoned = true;
  }
  auto mutexes = std::move(owned);
  for (const auto& m : mutexes) WakeWaiters(*m);
}

void Disown(ThreadRecord& thread, MutexObject* m) {
  std::erase_if(thread.owned, [m](const std::shared_ptr<MutexObject>& p) { return p.get() == m; });
}

// Named objects of this process; a name lives while one of its objects does.
std::map<std::string, std::weak_ptr<SyncObject>>& Names() {
  static auto* names = new std::map<std::string, std::weak_ptr<SyncObject>>;
  return *names;
}

template <typename T>
HANDLE OpenNamed(LPCSTR name) {
  std::lock_guard lock(KernelLock());
  const auto it = Names().find(name ? name : "");
  std::shared_ptr<SyncObject> existing = it == Names().end() ? nullptr : it->second.lock();
  if (!existing) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!std::dynamic_pointer_cast<T>(existing)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return HandleTable::Instance().Add(existing);
}

// Creates an object, or returns a new handle to the existing one of that name (ERROR_ALREADY_EXISTS).
template <typename T>
HANDLE CreateNamed(LPCSTR name, const std::function<std::shared_ptr<T>()>& make) {
  std::unique_lock lock(KernelLock());
  if (name && *name) {
    if (auto existing = Names()[name].lock()) {
      lock.unlock();
      if (!std::dynamic_pointer_cast<T>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      const HANDLE h = HandleTable::Instance().Add(existing);
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
  }
  std::shared_ptr<T> object = make();
  if (name && *name) Names()[name] = object;
  lock.unlock();
  const HANDLE h = HandleTable::Instance().Add(object);
  SetLastError(0);
  return h;
}

template <typename T>
std::shared_ptr<T> Lookup(HANDLE h) {
  auto object = HandleTable::Instance().GetAs<T>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

DWORD Wait(const std::vector<std::shared_ptr<SyncObject>>& held, bool waitAll, DWORD milliseconds) {
  ThreadRecord& me = CurrentThread();
  Waiter w;
  w.thread = &me;
  w.waitAll = waitAll;
  for (const auto& o : held) w.objects.push_back(o.get());
  std::unique_lock lock(KernelLock());
  const DWORD now = TryTake(w.objects, waitAll, &me);
  if (now != kPending) return now;
  if (milliseconds == 0) return WAIT_TIMEOUT;
  for (SyncObject* o : w.objects) o->waiters.push_back(&w);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (w.result == kPending) {
    if (milliseconds == INFINITE) {
      w.wake.wait(lock);
    } else if (w.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
      break;
    }
  }
  if (w.result == kPending) Unregister(w);
  return w.result == kPending ? WAIT_TIMEOUT : w.result;
}

}  // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, LPCSTR name) {
  return CreateNamed<MutexObject>(name, [initialOwner] {
    auto m = std::make_shared<MutexObject>();
    if (initialOwner) m->Take(&CurrentThread());
    return m;
  });
}

BOOL ReleaseMutex(HANDLE mutex) {
  const auto m = Lookup<MutexObject>(mutex);
  if (!m) return FALSE;
  std::lock_guard lock(KernelLock());
  ThreadRecord& me = CurrentThread();
  if (m->owner != &me) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--m->count == 0) {
    m->owner = nullptr;
    Disown(me, m.get());
    WakeWaiters(*m);
  }
  return TRUE;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return CreateNamed<EventObject>(
      name, [=] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenNamed<MutexObject>(name); }
HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed<EventObject>(name); }

BOOL SetEvent(HANDLE event) {
  const auto e = Lookup<EventObject>(event);
  if (!e) return FALSE;
  std::lock_guard lock(KernelLock());
  e->signaled = true;
  WakeWaiters(*e);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  const auto e = Lookup<EventObject>(event);
  if (!e) return FALSE;
  std::lock_guard lock(KernelLock());
  e->signaled = false;
  return TRUE;
}

BOOL PulseEvent(HANDLE event) {
  const auto e = Lookup<EventObject>(event);
  if (!e) return FALSE;
  std::lock_guard lock(KernelLock());
  e->signaled = true;
  WakeWaiters(*e);
  e->signaled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<SyncObject>> held;
  for (DWORD i = 0; i < count; ++i) {
    auto o = Lookup<SyncObject>(objects[i]);
    if (!o) return WAIT_FAILED;
    if (waitAll && std::find(held.begin(), held.end(), o) != held.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);  // the same object twice cannot be waited on together
      return WAIT_FAILED;
    }
    held.push_back(std::move(o));
  }
  return Wait(held, waitAll != FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE object) {
  std::shared_ptr<KernelObject> o = HandleTable::Instance().Remove(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetMutexOwnerThreadId(HANDLE mutex, LONG* recursionCount) {
  const auto m = Lookup<MutexObject>(mutex);
  if (!m) return 0;
  std::lock_guard lock(KernelLock());
  if (recursionCount) *recursionCount = m->count;
  return m->owner ? m->owner->tid : 0;
}

DWORD GetCurrentThreadId() { return CurrentThread().tid; }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1'000'000);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace {
std::atomic_ref<LONG> Atomic(volatile LONG* v) { return std::atomic_ref<LONG>(*const_cast<LONG*>(v)); }
}  // namespace

LONG InterlockedIncrement(volatile LONG* value) { return Atomic(value).fetch_add(1) + 1; }
LONG InterlockedDecrement(volatile LONG* value) { return Atomic(value).fetch_sub(1) - 1; }
LONG InterlockedExchange(volatile LONG* target, LONG value) { return Atomic(target).exchange(value); }
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) { return Atomic(target).fetch_add(value); }
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  Atomic(target).compare_exchange_strong(comparand, exchange);
  return comparand;
}
