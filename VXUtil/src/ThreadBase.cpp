/*
 * Starts detached POSIX threads that call the object's run, and steers them through flags the
 * threads must check themselves. One Statics block serves all ThreadBase objects: its predicate is
 * 0 at first, 1 after Start and 2 after Stop, guarded by condMutex. Each object also has its own
 * state_, guarded by objectLock_, which kill sets to 2. waitToStart and stopSign look at both. The
 * remaining methods map priorities to nice values and processor masks to affinity sets.
 */
#include "VXUtil/src/ThreadBase.h"

#include <pthread.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>

#include "platform/core/Sync.h"
#include "platform/core/ThreadPriority.h"
#include "VXUtil/src/VXConsole.h"

namespace {

struct Statics {
  Mutex ptrLock;
  Mutex condMutex;
  Cond condVar;
  int predicate = 0;
  int onetime = 0;
  void* ptr = nullptr;
};

Statics& Shared() {
  static Statics* statics = new Statics;  // lives to the end of the process: threads may still use it
  return *statics;
}

// Linux error numbers lie below 0x100, so starting here lets a caller of create tell a handle from
// an error code.
std::atomic<int> g_nextHandle{0x100};

// The priority levels and the nice value each stands for: steps from the process's own value, and the two
// extremes at the ends of the system's range.
constexpr int kIdle = -15, kLowest = -2, kBelowNormal = -1, kAboveNormal = 1, kHighest = 2, kTimeCritical = 15;
constexpr int kLowestSteps = 2 * korvane::kBelowNormalNiceSteps;

// A higher nice value means a weaker priority, so levels below normal add steps and levels above
// subtract them. A level not listed, such as 3, has no value, and setPrio then returns FALSE.
std::optional<int> NiceFor(int priority) {
  const int base = korvane::ProcessNice();
  switch (priority) {
    case kIdle:
      return korvane::kLowestNice;
    case kLowest:
      return base + kLowestSteps;
    case kBelowNormal:
      return base + korvane::kBelowNormalNiceSteps;
    case 0:
      return base;
    case kAboveNormal:
      return base - korvane::kBelowNormalNiceSteps;
    case kHighest:
      return base - kLowestSteps;
    case kTimeCritical:
      return korvane::kHighestNice;
    default:
      return std::nullopt;
  }
}

// The level a nice value stands for; a value between two levels (set by another program) reads as the one nearer
// normal.
int PriorityOf(int nice) {
  const int base = korvane::ProcessNice();
  // The extremes are tested first. The comparison with base keeps a process that itself runs at
  // the end of the range reading as normal: there nice equals base, and the result is 0.
  if (nice >= korvane::kLowestNice && nice > base) return kIdle;
  if (nice <= korvane::kHighestNice && nice < base) return kTimeCritical;
  const int steps = nice - base;
  // Larger distances are tested before smaller ones. With a step of S, a nice value of base + 2S
  // gives kLowest, while base + 1.5S gives kBelowNormal.
  if (steps >= kLowestSteps) return kLowest;
  if (steps >= korvane::kBelowNormalNiceSteps) return kBelowNormal;
  if (steps <= -kLowestSteps) return kHighest;
  if (steps <= -korvane::kBelowNormalNiceSteps) return kAboveNormal;
  return 0;
}

// The threads library refuses a stack below its minimum or, on some systems, one that is not whole pages.
size_t UsableStackSize(size_t requested) {
  const long minimum = ::sysconf(_SC_THREAD_STACK_MIN);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const size_t floor = minimum > 0 ? static_cast<size_t>(minimum) : static_cast<size_t>(PTHREAD_STACK_MIN);
  const size_t page = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
  const size_t size = std::max(requested, floor);
  // Rounds up to whole pages: with 4096-byte pages and a minimum of 16384, a request for 20000
  // gives 24095 / 4096 = 5 pages, or 20480 bytes.
  return (size + page - 1) / page * page;
}

}  // namespace

Mutex& ThreadBase::m_ptr_lock_() { return Shared().ptrLock; }
Mutex& ThreadBase::m_condMutex() { return Shared().condMutex; }
Cond& ThreadBase::m_condVar() { return Shared().condVar; }
int ThreadBase::m_nPredicate() {
  Mutex& m = Shared().condMutex;
  m.lock();
  const int predicate = Shared().predicate;
  m.unlock();
  return predicate;
}
void* ThreadBase::m_pPtr_() { return Shared().ptr; }

ThreadBase::ThreadBase() : startRoutine_(&ThreadBase::StartRoutine) {}

ThreadBase::~ThreadBase() = default;

// The entry point handed to pthread_create; the object must outlive the thread, because run works
// on it.
void* ThreadBase::StartRoutine(void* object) {
  ThreadBase* self = static_cast<ThreadBase*>(object);
  self->run(self);
  return nullptr;
}

// Returns a handle number on success or the pthread error code on failure. The first two
// parameters are ignored, and a stackSize of 0 keeps the library's default.
int ThreadBase::create(void*, int, unsigned int stackSize) {
  Statics& s = Shared();
  s.ptrLock.lock();
  s.ptr = this;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A detached thread frees its resources when it ends and cannot be joined.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int error = 0;
  if (stackSize) error = pthread_attr_setstacksize(&attr, UsableStackSize(stackSize));
  pthread_t thread;
  if (!error) error = pthread_create(&thread, &attr, startRoutine_, this);
  pthread_attr_destroy(&attr);
  if (error) {
    VXConsole::Printf("Error %d: failed to create the thread\n", error);
    s.ptrLock.unlock();
    return error;
  }
  threadId_ = GetCurrentThreadId();
  s.ptrLock.unlock();
  return g_nextHandle.fetch_add(1);
}

// Holds the calling thread until Start has set the predicate to 1, or ends it when its object has
// been killed. Here objectLock_ is taken inside condMutex; code that needs both must keep that
// order to avoid a deadlock.
void ThreadBase::waitToStart() {
  Statics& s = Shared();
  s.condMutex.lock();
  while (s.predicate != 1) {
    objectLock_.lock();
    const int state = state_;
    objectLock_.unlock();
    if (state == 2) {
      // pthread_exit does not return, so the mutex has to be released first or it would stay
      // locked for the other threads.
      s.condMutex.unlock();
      pthread_exit(nullptr);
    }
    s.condVar.wait(s.condMutex);
  }
  s.condMutex.unlock();
}

void ThreadBase::Start() {
  Statics& s = Shared();
  s.condMutex.lock();
  s.predicate = 1;
  s.condVar.broadcast();
  s.condMutex.unlock();
}

// Reaches every thread that polls stopSign, since the predicate is shared; kill is the way to stop
// one object.
void ThreadBase::Stop() {
  Statics& s = Shared();
  s.condMutex.lock();
  s.predicate = 2;
  s.condMutex.unlock();
}

// TRUE after Stop for all objects, or after kill for this one. Nothing interrupts a running
// thread, so run has to call this regularly and return.
int ThreadBase::stopSign() {
  Statics& s = Shared();
  s.condMutex.lock();
  const bool stopped = s.predicate == 2;
  s.condMutex.unlock();
  if (stopped) return TRUE;
  objectLock_.lock();
  const int state = state_;
  objectLock_.unlock();
  return state == 2 ? TRUE : FALSE;
}

int ThreadBase::kill() {
  objectLock_.lock();
  state_ = 2;
  objectLock_.unlock();
  return 1;
}

void ThreadBase::die() { pthread_exit(nullptr); }

void ThreadBase::texit(void*) { pthread_exit(nullptr); }

// Runs one routine for the whole process, not one for each routine: after the first call others
// are skipped. It runs with ptrLock held, so concurrent callers return after it has finished.
int ThreadBase::once(void (*routine)()) {
  Statics& s = Shared();
  s.ptrLock.lock();
  if (!s.onetime) {
    if (routine) routine();
    s.onetime = 1;
  }
  s.ptrLock.unlock();
  return 1;
}

int ThreadBase::keyCreate(int& key) {
  pthread_key_t k;
  // No destructor is registered, so values stored under the key are not freed when a thread ends.
  if (pthread_key_create(&k, nullptr) != 0) return FALSE;
  key = static_cast<int>(k);
  return TRUE;
}

int ThreadBase::getSpecific(const int& key, void*& value) {
  value = pthread_getspecific(static_cast<pthread_key_t>(key));
  // A stored null cannot be told from a value that was never set; both give FALSE.
  return value ? TRUE : FALSE;
}

int ThreadBase::setSpecific(const int& key, const void*& value) {
  return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0 ? TRUE : FALSE;
}

int ThreadBase::getPrio() {
  const std::optional<int> nice = korvane::CurrentThreadNice();
  return nice ? PriorityOf(*nice) : kPriorityError;
}

int ThreadBase::setPrio(int priority) {
  const std::optional<int> nice = NiceFor(priority);
  return nice && korvane::SetCurrentThreadNice(*nice) ? TRUE : FALSE;
}

int ThreadBase::GetNumProcessors() { return get_nprocs_conf(); }

// Binds the calling thread to the processors in mask, bit 0 being processor 0. With a process set
// of 0x0F, mask 0x03 binds to processors 0 and 1, 0x10 returns TRUE without a change, and 0
// returns FALSE.
int ThreadBase::setProcessor(ULONG mask) {
  cpu_set_t process;
  CPU_ZERO(&process);
  if (sched_getaffinity(getpid(), sizeof process, &process) != 0) return 0;
  ULONG processMask = 0;
  // Only the first 32 processors can be expressed in the mask; higher ones are left out.
  for (int cpu = 0; cpu < 32; ++cpu)
    if (CPU_ISSET(cpu, &process)) processMask |= 1u << cpu;
  // A mask naming a processor outside the process's set changes nothing (the read succeeded: nonzero).
  if ((mask & ~processMask) != 0) return TRUE;
  if (mask == 0) return FALSE;
  cpu_set_t wanted;
  CPU_ZERO(&wanted);
  for (int cpu = 0; cpu < 32; ++cpu)
    if (mask & (1u << cpu)) CPU_SET(cpu, &wanted);
  return pthread_setaffinity_np(pthread_self(), sizeof wanted, &wanted) == 0 ? TRUE : FALSE;
}

int ThreadBase::delay(LONG sec, ULONG nsec) {
  Sleep(Cond::ToMilliseconds(sec, nsec));
  return 1;
}

void ThreadBase::yield() { Sleep(0); }

LONG ThreadBase::self() { return static_cast<LONG>(GetCurrentThreadId()); }

LONG ThreadBase::getThread() { return static_cast<LONG>(GetCurrentThreadId()); }

int ThreadBase::equal(ThreadBase&) { return threadId_ == GetCurrentThreadId() ? TRUE : FALSE; }
