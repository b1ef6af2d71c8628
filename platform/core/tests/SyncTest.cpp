/*
 * Runs mutexes, events, waits, the last-error value and the interlocked functions against real
 * threads. A wait with timeout 0 serves as a probe that doesn't block, but a successful probe
 * still takes the mutex or resets an auto-reset event, so the order of the checks matters. Where a
 * test needs another thread to be blocked already, it passes that thread's system id to
 * WaitUntilAsleep before going on. Each test creates its own objects and releases what it took, so
 * the tests share no state.
 */
#include "platform/core/Sync.h"

#include "platform/core/testing/Asleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs `body` on a thread and waits for it to end.
template <typename F>
void OnOtherThread(F&& body) {
  std::thread t(std::forward<F>(body));
  // Joining here means the thread has really ended on return, which the abandoned-mutex checks
  // depend on.
  t.join();
}

}  // namespace

TEST(Sync, MutexIsRecursiveAndOwnedByItsThread) {
  const HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  // The timeout is infinite, yet the wait returns at once because the caller already owns the
  // mutex. Together with the wait above it makes the count 2.
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  LONG count = 0;
  EXPECT_EQ(GetMutexOwnerThreadId(m, &count), GetCurrentThreadId());
  EXPECT_EQ(count, 2);
  OnOtherThread([m] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);  // try-lock fails while another thread owns it
    // A release by a thread that isn't the owner must fail without touching the count; the two
    // successful releases further down would not both pass otherwise.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  });
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  // Two waits were balanced by two releases, so a third finds no owner.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetMutexOwnerThreadId(m, &count), 0u);
  OnOtherThread([m] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // Released inside the thread, because ending while still the owner would leave the mutex
    // abandoned.
    EXPECT_TRUE(ReleaseMutex(m));
  });
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_FALSE(CloseHandle(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Sync, AnOwnerThatEndsLeavesTheMutexAbandoned) {
  const HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  OnOtherThread([m] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_EQ(GetMutexOwnerThreadId(m, nullptr), GetCurrentThreadId());  // and now it is ours
  // Abandonment is reported once. The wait that reported it also took the mutex, so this one is an
  // ordinary recursive wait and two releases are due.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));

  // A thread already waiting when the owner ends gets the abandoned mutex too.
  std::atomic<bool> owned{false};
  // Taken before the thread starts, so the owner can watch this thread and end only once it is
  // blocked on the mutex.
  const std::atomic<pid_t> me{korvane::testing::CurrentThreadSystemId()};
  std::thread owner([&] {
    WaitForSingleObject(m, INFINITE);
    // Set only after the mutex is held. Set earlier, it would let the main thread win the mutex
    // first and see WAIT_OBJECT_0 instead.
    owned = true;
    korvane::testing::WaitUntilAsleep(me);
  });
  while (!owned) std::this_thread::yield();
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_ABANDONED);
  owner.join();
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Sync, InitialOwnerAndNamedObjects) {
  const HANDLE a = CreateMutexA(nullptr, TRUE, "Korvane.Test.Mutex");
  EXPECT_EQ(GetLastError(), 0u);
  // Asks for no ownership, and the existing object keeps the owner it has.
  const HANDLE b = CreateMutexA(nullptr, FALSE, "Korvane.Test.Mutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_NE(b, a);
  EXPECT_EQ(GetMutexOwnerThreadId(b, nullptr), GetCurrentThreadId());  // the same object
  // Mutexes and events share one set of names, so a name held by a mutex can't be used for an
  // event.
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "Korvane.Test.Mutex"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Ownership was taken once, at creation through the other handle, so one release through this
  // handle gives it up.
  EXPECT_TRUE(ReleaseMutex(b));
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_EQ(OpenMutexA(0, FALSE, "Korvane.Test.Mutex"), nullptr);  // gone with its last handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  const HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "Korvane.Test.Event");
  const HANDLE same = OpenEventA(0, FALSE, "Korvane.Test.Event");
  ASSERT_NE(same, nullptr);
  // Signalled through one handle and seen through the other, which shows that both refer to one
  // event.
  SetEvent(same);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  CloseHandle(e);
  CloseHandle(same);
}

// Three threads waiting on the event, each asleep in its wait before the test goes on.
struct Waiters {
  // All members are initialised before the body runs, so the threads find tids at its full size
  // and woken at zero. Each thread writes only its own slot.
  Waiters(HANDLE e, int count) : tids(count) {
    for (int i = 0; i < count; ++i)
      threads.emplace_back([this, e, i] {
        tids[i] = korvane::testing::CurrentThreadSystemId();
        if (WaitForSingleObject(e, INFINITE) == WAIT_OBJECT_0) ++woken;
      });
    for (const auto& tid : tids) korvane::testing::WaitUntilAsleep(tid);
  }
  // Blocks until each thread has returned from its wait, so a test must signal the event often
  // enough, and keep its handle open, before the object goes out of scope.
  ~Waiters() {
    for (auto& t : threads) t.join();
  }
  // Waits until `n` of them have woken.
  void WaitForWoken(int n) const {
    while (woken.load() < n) std::this_thread::yield();
  }
  std::vector<std::atomic<pid_t>> tids;
  std::vector<std::thread> threads;
  // Counts only waits that ended with WAIT_OBJECT_0; a failed wait leaves WaitForWoken spinning.
  std::atomic<int> woken{0};
};

TEST(Sync, AutoResetReleasesOneWaiterAndManualResetAll) {
  for (const BOOL manual : {FALSE, TRUE}) {
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    const HANDLE e = CreateEventA(nullptr, manual, FALSE, nullptr);
    {
      Waiters waiters(e, 3);
      EXPECT_TRUE(SetEvent(e));
      waiters.WaitForWoken(manual ? 3 : 1);
      // An auto-reset event is taken by the one it released; the others sleep on.
      EXPECT_EQ(WaitForSingleObject(e, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
      if (!manual) {
        // Checked after the probe timed out: one set has released one thread and left no signal
        // over.
        EXPECT_EQ(waiters.woken.load(), 1);
      }
      // With auto reset two threads still sleep and each needs a set of its own. The pair works
      // only if a set hands its signal to a sleeping thread at once; if the two merged into one,
      // WaitForWoken(3) would never return.
      SetEvent(e);
      SetEvent(e);
      waiters.WaitForWoken(3);
    }
    // The manual-reset event is still signalled here and needs the reset; the auto-reset one has
    // been used up by its waiters.
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
  }
}

TEST(Sync, PulseReleasesOnlyThreadsWaitingNow) {
  for (const BOOL manual : {FALSE, TRUE}) {
    const HANDLE e = CreateEventA(nullptr, manual, FALSE, nullptr);
    EXPECT_TRUE(PulseEvent(e));  // nobody waits: nothing stays signalled
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    {
      Waiters waiters(e, 2);
      // Both threads are already asleep in the wait, as a pulse leaves nothing behind for one that
      // arrives later.
      PulseEvent(e);
      waiters.WaitForWoken(manual ? 2 : 1);
      EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "manual " << manual;
      if (!manual) {
        EXPECT_EQ(waiters.woken.load(), 1);
        SetEvent(e);  // lets the one still waiting go
      }
    }
    CloseHandle(e);
  }
}

TEST(Sync, WaitingOnSeveralObjects) {
  HANDLE e[3];
  for (HANDLE& h : e) h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Set in the reverse of index order, so the result 1 below comes from the position in the array
  // and not from which was set first.
  SetEvent(e[2]);
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);  // the lowest signalled index
  // The wait before reset only the event it reported, so index 2 is still signalled.
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 20), WAIT_TIMEOUT);

  SetEvent(e[0]);
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_TIMEOUT);  // takes nothing while one is missing
  // The failed wait for all left this event set. The probe consumes it, so it has to be set again
  // before the next wait.
  EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_OBJECT_0);
  SetEvent(e[0]);
  const std::atomic<pid_t> me{korvane::testing::CurrentThreadSystemId()};
  std::thread late([&] {
    korvane::testing::WaitUntilAsleep(me);  // the wait for all three has begun
    SetEvent(e[2]);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, INFINITE), WAIT_OBJECT_0);
  late.join();
  // The wait for all consumed the three auto-reset events together.
  for (HANDLE h : e) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

  // A mutex abandoned by its owner reports its index.
  const HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  OnOtherThread([m] { WaitForSingleObject(m, 0); });
  const HANDLE mixed[2] = {e[0], m};
  // Event 0 is unsignalled, so the mutex at index 1 satisfies the wait and the result is the
  // abandoned base plus 1.
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_ABANDONED_0 + 1);
  ReleaseMutex(m);

  EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // One handle more than the 64 that a single wait accepts.
  std::vector<HANDLE> many(65, e[0]);
  EXPECT_EQ(WaitForMultipleObjects(65, many.data(), FALSE, 0), WAIT_FAILED);
  // The same handle twice is refused when waiting for all.
  const HANDLE twice[2] = {e[0], e[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  const HANDLE bogus[2] = {e[0], reinterpret_cast<HANDLE>(uintptr_t(0x7FFF0))};
  EXPECT_EQ(WaitForMultipleObjects(2, bogus, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  for (HANDLE h : e) CloseHandle(h);
  CloseHandle(m);
}

TEST(Sync, TimeoutsWaitTheirTime) {
  const HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 60), WAIT_TIMEOUT);
  // One millisecond of slack allows for the tick clock's rounding. The unsigned difference stays
  // right even if the tick count wraps in between.
  EXPECT_GE(GetTickCount() - start, 59u);
  CloseHandle(e);
}

TEST(Sync, LastErrorIsPerThreadAndInterlockedIsAtomic) {
  SetLastError(5);
  OnOtherThread([] {
    // A new thread starts with its own value of 0, and the 7 it sets must not reach the thread
    // that holds 5.
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(7);
  });
  EXPECT_EQ(GetLastError(), 5u);

  volatile LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each round adds 1 + 2 - 1 = 2, so 4 threads of 10000 rounds give 80000; a lost update
      // would change the total.
      for (int i = 0; i < 10000; ++i) {
        InterlockedIncrement(&counter);
        InterlockedExchangeAdd(&counter, 2);
        InterlockedDecrement(&counter);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 1, 80000), 80000);
  // The return value is the old content whether or not the swap happens. The call before stored 1,
  // so this comparison with 80000 fails and 1 stays.
  EXPECT_EQ(InterlockedCompareExchange(&counter, 2, 80000), 1);
  EXPECT_EQ(InterlockedExchange(&counter, 9), 1);
  EXPECT_EQ(counter, 9);
}
