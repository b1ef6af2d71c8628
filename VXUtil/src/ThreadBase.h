// An abstract thread: creation, a process-wide start/stop gate, kill and stop flags, thread-local slots,
// priority, processor affinity and sleeping. The body is run(); the thread ends when it returns.
#pragma once

#include <climits>

#include "VXUtil/src/Cond.h"
#include "VXUtil/src/Mutex.h"
#include "VXUtil/src/VXUtilDefs.h"

class ThreadBase {
 public:
  ThreadBase();
  ThreadBase(const ThreadBase&) = default;
  ThreadBase& operator=(const ThreadBase&) = default;
  virtual ~ThreadBase();
  // The thread body; arg is the object itself.
  virtual void run(void* arg) = 0;

  // Starts the thread (stackSize 0: default). The thread handle (>= 0x100), or the C runtime error number.
  int create(void* unused1, int unused2, unsigned int stackSize);
  // Blocks until Start; a thread killed while waiting ends at its next wake-up if the gate is still shut.
  void waitToStart();
  static void Start();
  static void Stop();
  int stopSign();
  int kill();
  void die();
  void texit(void* unused);
  int once(void (*routine)());

  int keyCreate(int& key);
  int getSpecific(const int& key, void*& value);
  int setSpecific(const int& key, const void*& value);
  // The calling thread's priority as a Windows-style level: -15 idle, -2 lowest, -1 below normal, 0 normal,
  // 1 above normal, 2 highest, 15 time critical. Each stands for a nice value of the thread (normal is the
  // process's own), so the level read back is the one the system applies. kPriorityError when it cannot be read.
  static constexpr int kPriorityError = INT_MAX;
  int getPrio();
  // FALSE for another value, and when the system refuses: an unprivileged thread cannot raise its priority.
  int setPrio(int priority);
  int GetNumProcessors();
  int setProcessor(ULONG mask);
  int delay(LONG sec, ULONG nsec);
  void yield();
  LONG self();
  LONG getThread();
  // Compares the id recorded by create (the creating thread) with the calling thread's id.
  int equal(ThreadBase& other);
  int cancel() { return 1; }
  int setCancel(int) { return 1; }
  int setAsynccancel(int) { return 1; }
  int detach() { return 0; }
  int getScheduler() { return 0; }
  int join(void*&) { return 0; }
  static void lockGlobal() {}
  static void unlockGlobal() {}

  // Class-wide gate and locks, made on first use and kept until the library unloads.
  static Mutex& m_ptr_lock_();
  static Mutex& m_condMutex();
  static Cond& m_condVar();
  static int m_nPredicate();
  static void* m_pPtr_();

 private:
  static void* StartRoutine(void* object);

  DWORD threadId_ = 0;
  void* (*startRoutine_)(void*) = nullptr;
  int state_ = 0;
  Mutex objectLock_;
};
