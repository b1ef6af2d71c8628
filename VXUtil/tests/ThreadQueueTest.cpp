/*
 * Tests the condition variable, the queue with its iterator, and the thread base class, mostly by
 * running real threads against them. Items travel from InsertBroadcast to the consumers and carry
 * a number and an optional deletion counter, which show what arrived and who deleted it. Worker
 * threads pass a process-wide start gate and then poll for a stop, so a test can watch them
 * through atomic flags. Tests that change priority, capabilities or processor affinity do so in
 * short-lived threads, because those settings belong to a thread and end with it.
 */
#include <linux/capability.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "VXUtil/src/Cond.h"
#include "VXUtil/src/Iterator.h"
#include "VXUtil/src/Mutex.h"
#include "VXUtil/src/SngLinkQue.h"
#include "VXUtil/src/ThreadBase.h"
#include "platform/core/ThreadPriority.h"
#include "platform/core/testing/Asleep.h"

namespace {

using Clock = std::chrono::steady_clock;

// The counter, when given, is raised by the destructor, so it has to outlive the item. Tests use
// it to tell deletion by the queue from mere removal.
struct Item : fw::CObject {
  explicit Item(int v, std::atomic<int>* deleted = nullptr) : value(v), deletedCount(deleted) {}
  ~Item() override {
    if (deletedCount) ++*deletedCount;
  }
  int value;
  std::atomic<int>* deletedCount;
};

// Null gives -1, so a missing object fails a value comparison instead of crashing. The cast is
// unchecked: the object must be an Item.
int ValueOf(fw::CObject* object) { return object ? static_cast<Item*>(object)->value : -1; }

TEST(Cond, ConvertsSecondsAndNanosecondsToMilliseconds) {
  EXPECT_EQ(Cond::ToMilliseconds(2, 500000000), 2500u);
  // The expected value keeps just the part below a second: 1500 ms becomes 500.
  EXPECT_EQ(Cond::ToMilliseconds(0, 1500000000), 500u);
  // 4294968 s is 4294968000 ms, which leaves 704 after the wrap.
  EXPECT_EQ(Cond::ToMilliseconds(4294968, 0), 4294968000u - 4294967296u);  // wraps in 32 bits
}

TEST(Cond, SignalWithoutWaiterIsLostAndTimedWaitTimesOut) {
  Cond c;
  Mutex m;
  // The signal reports success with nobody waiting, yet it is not stored: the wait below would
  // otherwise return 0 at once.
  EXPECT_NE(c.signal(), 0);
  // lock reports success with 0, while unlock at the end reports it with a nonzero value.
  ASSERT_EQ(m.lock(), 0);
  const auto start = Clock::now();
  EXPECT_EQ(c.timedwait(m, 0, 50000000), 0x102);
  // The 50 ms wait gets 5 ms of tolerance downwards and no upper bound, so a slow machine cannot
  // fail it.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(m.IsLocked(), 0);  // locked again by the caller
  EXPECT_NE(m.unlock(), 0);
}

TEST(Cond, WakeUpsReachTheThreadsRegisteredWhenGiven) {
  Cond c;
  Mutex m;
  std::atomic<int> registered{0};
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      m.lock();
      ++registered;
      // A timeout returns 0x102 rather than 0, so woken counts real wake-ups alone.
      if (c.timedwait(m, 120, 0) == 0) ++woken;
      m.unlock();
    });
  // A waiter counts as registered once it has released m inside timedwait: once m is had after the third one
  // counted itself, all three wait.
  while (registered < 3) std::this_thread::yield();
  m.lock();
  m.unlock();
  m.lock();
  c.signal();
  m.unlock();
  while (woken < 1) std::this_thread::yield();
  // Gives a second waiter, if the signal had wrongly released one, time to show up in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken, 1);
  // The two remaining waiters are already registered, so this broadcast needs no lock to reach
  // them.
  EXPECT_EQ(c.broadcast(), 1);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken, 3);
}

TEST(Cond, CopiesShareTheRecord) {
  Cond a;
  Cond b;
  b = a;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    a.wait();
    done = true;
  });
  // Nothing tells when the waiter has entered wait, and a broadcast before that is lost, so it is
  // repeated until one arrives. It goes through b while the thread waits on a.
  while (!done) {
    b.broadcast();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waiter.join();
  EXPECT_EQ(a.destroy(), 1);
}

TEST(SngLinkQue, NoWaitAndClosedQueueResults) {
  ConsoleCapture console;
  SngLinkQue q;
  // The odd start value proves that the call writes the count even when it returns null.
  unsigned int remaining = 99;
  // A second argument of 1 means do not wait; with 0 an open, empty queue blocks the caller.
  EXPECT_EQ(q.GetWait(remaining, 1), nullptr);
  EXPECT_EQ(remaining, 0u);
  q.InsertBroadcast(new Item(1));
  q.InsertBroadcast(new Item(2));
  fw::CObject* first = q.GetWait(remaining, 1);
  EXPECT_EQ(ValueOf(first), 1);
  EXPECT_EQ(remaining, 1u);
  delete first;
  EXPECT_EQ(q.CloseBroadcast(), 1);
  fw::CObject* second = q.GetWait(remaining, 0);  // a closed queue still hands out what it holds
  EXPECT_EQ(ValueOf(second), 2);
  EXPECT_EQ(remaining, 0u);
  delete second;
  EXPECT_EQ(q.GetWait(remaining, 0), nullptr);
  // Null with this count means closed and drained, whereas null with 0 above meant empty for now.
  EXPECT_EQ(remaining, 0xFFFFFFFFu);
  ULONG waitResult = 7;
  EXPECT_EQ(q.GetTimedWait(5, 0, waitResult), nullptr);  // at once
  // The result 0 beside a null object tells a closed queue from a timeout, which gives 0x102.
  EXPECT_EQ(waitResult, 0u);
  // No call had to wait, so the waiting message was never printed.
  EXPECT_EQ(console.Text(), "");
}

TEST(SngLinkQue, TimedWaitTimesOutOnAnOpenEmptyQueue) {
  SngLinkQue q;
  ULONG waitResult = 0;
  EXPECT_EQ(q.GetTimedWait(0, 30000000, waitResult), nullptr);
  EXPECT_EQ(waitResult, 0x102u);
  // Taken here because the producer needs the id of the consuming thread, not its own.
  const std::atomic<pid_t> me{korvane::testing::CurrentThreadSystemId()};
  std::thread producer([&] {
    korvane::testing::WaitUntilAsleep(me);  // the consumer waits
    q.InsertBroadcast(new Item(5));
  });
  // The long limit is a bound for failure; normally the insert ends the wait much earlier.
  fw::CObject* got = q.GetTimedWait(120, 0, waitResult);
  producer.join();
  EXPECT_EQ(ValueOf(got), 5);
  EXPECT_EQ(waitResult, 0u);
  delete got;
}

TEST(SngLinkQue, WaitingConsumerIsWokenByACloseAndSaysItWaits) {
  ConsoleCapture console;
  SngLinkQue q;
  unsigned int remaining = 0;
  // A non-null marker, never dereferenced, so that null afterwards must have come from GetWait.
  fw::CObject* got = reinterpret_cast<fw::CObject*>(1);
  std::thread consumer([&] { got = q.GetWait(remaining, 0); });
  while (console.Text().empty()) std::this_thread::yield();
  q.CloseBroadcast();
  consumer.join();
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(remaining, 0xFFFFFFFFu);
  EXPECT_EQ(console.Text(), "Will Wait on DATA\n");
}

TEST(SngLinkQue, EveryObjectGoesToExactlyOneOfManyConsumers) {
  FILE* discard = std::fopen("/dev/null", "w");
  // Consumers print a line when they wait, so the output is discarded. The stream is set back to
  // null before the file is closed, so the console never holds a closed file.
  VXConsole::SetStream(discard);
  SngLinkQue q;
  constexpr int kProducers = 3;
  constexpr int kPerProducer = 3000;
  std::vector<std::vector<int>> received(4);
  std::vector<std::thread> threads;
  for (int c = 0; c < 4; ++c)
    threads.emplace_back([&, c] {
      unsigned int remaining = 0;
      // Null arrives once the queue is closed and drained, which ends the loop. Each consumer
      // writes its own vector, so no lock is needed.
      while (fw::CObject* object = q.GetWait(remaining, 0)) {
        received[c].push_back(ValueOf(object));
        delete object;
      }
    });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      // Each producer has its own range, for example 3000 to 5999 for producer 1, so all 9000
      // values differ.
      for (int i = 0; i < kPerProducer; ++i) q.InsertBroadcast(new Item(p * kPerProducer + i));
    });
  for (auto& p : producers) p.join();
  // Closing after the producers are joined guarantees that nothing is inserted into a closed
  // queue.
  q.CloseBroadcast();
  for (auto& t : threads) t.join();
  VXConsole::SetStream(nullptr);
  std::fclose(discard);
  std::set<int> all;
  size_t total = 0;
  for (const auto& r : received) {
    total += r.size();
    all.insert(r.begin(), r.end());
  }
  // A total of 9000 shows that nothing was lost or added; an equally large set shows that no value
  // was delivered twice.
  EXPECT_EQ(total, static_cast<size_t>(kProducers * kPerProducer));
  EXPECT_EQ(all.size(), total);
}

TEST(SngLinkQue, FlushDeletesTheObjectsAndTheDestructorDoesNot) {
  std::atomic<int> deleted{0};
  // Lives on the stack and is declared before the queue, so it is still valid when the queue is
  // destroyed with it inside.
  Item kept(9, &deleted);
  {
    SngLinkQue q;
    q.InsertBroadcast(new Item(1, &deleted));
    q.InsertBroadcast(new Item(2, &deleted));
    q.Flush();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(q.IsEmpty());
    q.InsertBroadcast(&kept);
  }
  EXPECT_EQ(deleted, 2);
}

TEST(Iterator, WalksFromTheHeadAndPicksTheNthWithoutMoving) {
  SngLinkQue q;
  Item a(1), b(2), c(3);
  Iterator empty(q);
  EXPECT_EQ(empty(), nullptr);
  EXPECT_EQ(empty += 1, nullptr);
  q.InsertBroadcast(&a);
  q.InsertBroadcast(&b);
  q.InsertBroadcast(&c);
  Iterator it(q);
  // Positions count from 1 at the head; 0 and anything past the end give null.
  EXPECT_EQ(it += 1, &a);
  EXPECT_EQ(it += 3, &c);
  EXPECT_EQ(it += 0, nullptr);
  EXPECT_EQ(it += 4, nullptr);
  EXPECT_EQ(it(), &a);
  // Both it() and ++it step to the next object and return it: a, b, c, then null. The += 1 in
  // between returns a without disturbing that order.
  EXPECT_EQ(++it, &b);
  EXPECT_EQ(it += 1, &a);
  EXPECT_EQ(it(), &c);
  EXPECT_EQ(it(), nullptr);
  EXPECT_EQ(it.container(), &q);
  // The items are on the stack, so they are unlinked with RemoveAll; Flush would delete them.
  q.RemoveAll();
}

// The join makes the result ready to read, and -1 would show that equal never answered.
int InOtherThreadEqual(ThreadBase& t) {
  int result = -1;
  std::thread([&] { result = t.equal(t); }).join();
  return result;
}

// A thread body with observable stages: ran is set after the gate lets it through, finished after
// a stop or kill ends its 1 ms polling loop.
class Worker : public ThreadBase {
 public:
  void run(void* arg) override {
    // Written before ran is set, so a test that has seen ran may read this plain pointer.
    self_ = arg;
    waitToStart();
    ran = true;
    while (!stopSign()) delay(0, 1000000);
    finished = true;
  }
  void* self_ = nullptr;
  std::atomic<bool> ran{false};
  std::atomic<bool> finished{false};
};

// TearDown reopens the gate even when a failed assertion leaves a test between its Stop and Start.
class StartGate : public ::testing::Test {
 protected:
  void SetUp() override { ThreadBase::Start(); }  // the gate is process-wide: leave it open for others
  void TearDown() override { ThreadBase::Start(); }
};

TEST_F(StartGate, ThreadsWaitForStartAndEndOnKill) {
  // The gate must be shut before create, or the worker could run straight through it.
  ThreadBase::Stop();
  Worker w;
  const int handle = w.create(nullptr, 0, 0);
  EXPECT_GE(handle, 0x100);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(w.ran);
  EXPECT_EQ(ThreadBase::m_nPredicate(), 2);
  ThreadBase::Start();
  while (!w.ran) std::this_thread::yield();
  // create was given null as its first argument, yet run receives the object itself.
  EXPECT_EQ(w.self_, &w);
  EXPECT_FALSE(w.finished);
  EXPECT_EQ(w.stopSign(), FALSE);
  w.kill();
  EXPECT_EQ(w.stopSign(), TRUE);
  while (!w.finished) std::this_thread::yield();
  EXPECT_EQ(w.equal(w), TRUE);  // create recorded the creating thread
  EXPECT_EQ(InOtherThreadEqual(w), FALSE);
}

// Waits for a flag however long a busy machine takes; one that never comes is left to the test's time limit.
bool Eventually(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::yield();
  return flag;
}

TEST_F(StartGate, StopIsSeenByEveryRunningThread) {
  Worker workers[3];
  for (Worker& w : workers) ASSERT_GE(w.create(nullptr, 0, 64 * 1024), 0x100);
  // All workers must be past the gate before the stop; one still waiting there would be held
  // instead of seeing the stop in its loop.
  for (Worker& w : workers) {
    ASSERT_TRUE(Eventually(w.ran));
    EXPECT_EQ(w.stopSign(), FALSE);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (Worker& w : workers) EXPECT_FALSE(w.finished) << "a worker ended before the stop";
  ThreadBase::Stop();
  for (Worker& w : workers) {
    EXPECT_EQ(w.stopSign(), TRUE);
    EXPECT_TRUE(Eventually(w.finished)) << "a running worker did not see the stop";
  }
  ThreadBase::Start();
  EXPECT_EQ(workers[0].stopSign(), FALSE);  // the stop was the gate's, not a kill of the thread
}

TEST_F(StartGate, SmallOrOddStackSizesStillStartTheThread) {
  // One byte, one more than 4096, one below the system minimum, and a size that is no multiple of
  // 4096: pthreads may refuse such values if they are passed on unchanged.
  for (unsigned int stackSize : {1u, 4097u, static_cast<unsigned int>(PTHREAD_STACK_MIN) - 1u, 200000u}) {
    SCOPED_TRACE(stackSize);
    Worker w;
    EXPECT_GE(w.create(nullptr, 0, stackSize), 0x100);
    while (!w.ran) std::this_thread::yield();
    w.kill();
    while (!w.finished) std::this_thread::yield();
  }
}

TEST_F(StartGate, AKilledThreadWaitingAtTheGateEndsAtItsNextWakeUp) {
  ThreadBase::Stop();
  Worker w;
  w.create(nullptr, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  w.kill();
  // Broadcasting under the gate's mutex keeps the wake-up from falling between a waiter's check
  // and its sleep.
  ThreadBase::m_condMutex().lock();
  ThreadBase::m_condVar().broadcast();  // a wake-up with the gate still shut
  ThreadBase::m_condMutex().unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Had the worker gone back to waiting, the open gate would now let it through and set ran.
  ThreadBase::Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(w.ran);
}

int g_onceCalls = 0;
void First() { g_onceCalls += 1; }
// The differing amounts identify the faulty case: 2 would mean First ran twice, 101 that both ran.
void Second() { g_onceCalls += 100; }

TEST(ThreadBase, OnceRunsOnlyTheFirstRoutine) {
  Worker w;
  EXPECT_EQ(w.once(&First), 1);
  // The return value is 1 here too, though Second does not run.
  EXPECT_EQ(w.once(&Second), 1);
  EXPECT_EQ(g_onceCalls, 1);
}

TEST(ThreadBase, ThreadLocalSlotsAndTrivialCalls) {
  Worker w;
  int key = -1;
  ASSERT_EQ(w.keyCreate(key), TRUE);
  void* value = nullptr;
  // A slot that was never set reads as FALSE.
  EXPECT_EQ(w.getSpecific(key, value), FALSE);
  int here = 0;
  const void* set = &here;
  EXPECT_EQ(w.setSpecific(key, set), TRUE);
  EXPECT_EQ(w.getSpecific(key, value), TRUE);
  EXPECT_EQ(value, &here);
  std::thread([&] {
    // Starts non-null, so the check rests on the return value: the slot set by the main thread is
    // empty in this one.
    void* other = &here;
    EXPECT_EQ(w.getSpecific(key, other), FALSE);
  }).join();
  EXPECT_GE(w.GetNumProcessors(), 1);
  EXPECT_EQ(w.self(), w.getThread());
  void* joined = nullptr;
  EXPECT_EQ(w.join(joined), 0);
  EXPECT_EQ(w.cancel(), 1);
}

// On Linux the nice value belongs to each thread, and getpriority accepts a thread id here.
int ThreadNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

// Takes the privilege to raise priorities from the calling thread alone (capabilities are per thread), so that a
// raise meets the refusal an ordinary user gets. False when the thread would still be allowed to raise to `nice`.
bool LoseTheRightToRaise(int nice) {
  // Process id 0 means the calling thread. Version 3 of the interface spreads the capability bits
  // over two 32-bit records, hence the array of two.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2] = {};
  if (::syscall(SYS_capget, &header, caps) != 0) return false;
  caps[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  if (::syscall(SYS_capset, &header, caps) != 0) return false;
  // With a limit of 0 the highest reachable nice is 20 - 0 = 20, above every real value, so any
  // raise is refused. With a limit of 20 it is 0, and a thread may return to nice 0, so the result
  // for nice 0 is false.
  rlimit limit{};
  // The nice limit lets an unprivileged thread go as high as 20 - limit.
  return ::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<long>(20 - limit.rlim_cur) > nice;
}

// Every lower level is applied to the calling thread alone and read back from the system; going back to normal
// succeeds exactly when the system let the thread raise itself.
TEST(ThreadBase, PriorityIsTheCallingThreadsOwnSchedulingPriority) {
  Worker w;
  const int base = ThreadNice();
  ASSERT_EQ(base, korvane::ProcessNice());
  const struct {
    int level, nice;
  } cases[] = {{-1, base + korvane::kBelowNormalNiceSteps},
               {-2, base + 2 * korvane::kBelowNormalNiceSteps},
               {-15, korvane::kLowestNice}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Without privilege a lowered thread cannot come back up, so each case spends a thread of its
    // own.
    std::thread([&] {
      EXPECT_EQ(w.getPrio(), 0);
      ASSERT_EQ(w.setPrio(c.level), TRUE);
      // A larger nice is a lower priority, and the system stops at the lowest one, so the expected
      // value is clipped there.
      const int lowered = std::min(c.nice, korvane::kLowestNice);
      EXPECT_EQ(ThreadNice(), lowered);
      // A level clipped at the lowest value reads as idle.
      const bool distinct = lowered > base && (c.nice < korvane::kLowestNice || c.level == -15);
      if (distinct) {
        EXPECT_EQ(w.getPrio(), c.level);
      }
      const int raised = w.setPrio(0);
      // Either outcome is accepted, but the return value must agree with what the system now
      // reports.
      EXPECT_EQ(ThreadNice(), raised ? base : lowered);
      if (raised) {
        EXPECT_EQ(w.getPrio(), 0);
      }
    }).join();
    EXPECT_EQ(ThreadNice(), base) << "the starting thread keeps its priority";
  }
  std::thread([&] {
    EXPECT_EQ(w.setPrio(7), FALSE);  // not a level
    EXPECT_EQ(ThreadNice(), base);
  }).join();
}

TEST(ThreadBase, ARaiseTheSystemRefusesIsReportedAndChangesNothing) {
  Worker w;
  const int base = ThreadNice();
  bool refusable = false;
  // An ASSERT or return here leaves just the lambda, so refusable carries the outcome to the test
  // body, where the skip has to happen.
  std::thread([&] {
    ASSERT_EQ(w.setPrio(-2), TRUE);
    // The lowered value must also stay above the clipping point, since a clipped level would read
    // as idle instead of -2.
    refusable = base + 2 * korvane::kBelowNormalNiceSteps < korvane::kLowestNice && LoseTheRightToRaise(base);
    if (!refusable) return;
    // Every one of these levels is higher than the current -2, so each is a raise.
    for (int level : {-1, 0, 2, 15}) {
      EXPECT_EQ(w.setPrio(level), FALSE) << level;
      EXPECT_EQ(w.getPrio(), -2) << level;
    }
    EXPECT_EQ(w.setPrio(-15), TRUE);  // lowering needs no privilege
    EXPECT_EQ(w.getPrio(), -15);
  }).join();
  if (!refusable) GTEST_SKIP() << "this system lets every thread raise its priority";
}

TEST(ThreadBase, SetProcessorLeavesTheAffinityAloneForProcessorsOutsideTheProcess) {
  Worker w;
  std::thread([&] {
    cpu_set_t before;
    pthread_getaffinity_np(pthread_self(), sizeof before, &before);
    int outside = -1;
    // Counting down without stopping leaves the lowest excluded processor. The range ends at 31
    // because the mask has 32 bits.
    for (int cpu = 31; cpu >= 0; --cpu)
      if (!CPU_ISSET(cpu, &before)) outside = cpu;
    // When the process may use all of 0 to 31 there is nothing to try, and this half is passed
    // over.
    if (outside >= 0) {
      // The call still returns nonzero, so the affinity itself has to be compared to see that
      // nothing changed.
      EXPECT_NE(w.setProcessor(1u << outside), 0);
      cpu_set_t after;
      pthread_getaffinity_np(pthread_self(), sizeof after, &after);
      EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }
    int inside = -1;
    for (int cpu = 0; cpu < 32 && inside < 0; ++cpu)
      if (CPU_ISSET(cpu, &before)) inside = cpu;
    ASSERT_GE(inside, 0);
    // A mask with one permitted processor pins the thread to it; the pin ends with this thread.
    EXPECT_EQ(w.setProcessor(1u << inside), TRUE);
    cpu_set_t pinned;
    pthread_getaffinity_np(pthread_self(), sizeof pinned, &pinned);
    EXPECT_EQ(CPU_COUNT(&pinned), 1);
    EXPECT_TRUE(CPU_ISSET(inside, &pinned));
  }).join();
}

}  // namespace
