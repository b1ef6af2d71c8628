/*
 * Exercises the request and response handshake between parents and children in two forms: SepJob,
 * which polls plain flags, and SepThread, whose calls block until signalled or timed out. A parent
 * makes a request, a child detects it and notifies, and the parent sees the response until it
 * resets the interlock. The multi-lock tests then wait on null-terminated lists of such interlocks
 * and check which one is reported. Where a test needs a thread to be waiting already, it watches
 * for that thread to fall asleep instead of relying on a delay.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "VXUtil/src/ChildInterlockSepJob.h"
#include "VXUtil/src/ChildInterlockSepThread.h"
#include "VXUtil/src/ChildMultiLockSepJob.h"
#include "VXUtil/src/ChildMultiLockSepThread.h"
#include "VXUtil/src/ChildResp1MultiLockSepThread.h"
#include "VXUtil/src/ParentInterlockSepJob.h"
#include "VXUtil/src/ParentInterlockSepThread.h"
#include "VXUtil/src/ParentMultiLockSepJob.h"
#include "VXUtil/src/ParentMultiLockSepThread.h"
#include "platform/core/testing/Asleep.h"

namespace {

const ULONG kNoWait = 0;
// The short value is for waits that are expected to run out, the long one for waits that another
// thread should end well before.
const ULONG kShort = 30;
const ULONG kLong = 5000;

TEST(InterlockSepJob, HandshakeWithPlainFlags) {
  ParentInterlockSepJob parent;
  ChildInterlockSepJob* child = parent.SpawnChildInterlockSepJob();
  // A second spawn returns the same child, so later tests can call it again wherever they need the
  // parent's child.
  EXPECT_EQ(parent.SpawnChildInterlockSepJob(), child);
  EXPECT_EQ(child->DetectRequest(kLong), FALSE);
  EXPECT_EQ(parent.MakeRequest(), TRUE);
  EXPECT_EQ(child->DetectRequest(kNoWait), TRUE);
  EXPECT_EQ(parent.WaitForResponse(kLong), FALSE);  // a poll: returns at once
  EXPECT_EQ(child->NotifyStateReached(), TRUE);
  EXPECT_EQ(parent.WaitForResponse(kNoWait), TRUE);
  // One reset clears both directions, the request as well as the response.
  EXPECT_EQ(parent.ResetInterlock(), TRUE);
  EXPECT_EQ(child->DetectRequest(kNoWait), FALSE);
  EXPECT_EQ(parent.WaitForResponse(kNoWait), FALSE);

  // A child without a parent has nothing to read or signal, so its calls report FALSE instead of
  // failing; the plain base class does the same.
  ChildInterlockSepJob orphan;
  EXPECT_EQ(orphan.DetectRequest(kNoWait), FALSE);
  EXPECT_EQ(orphan.NotifyStateReached(), FALSE);
  ParentInterlock base;
  EXPECT_EQ(base.MakeRequest(), FALSE);
}

TEST(InterlockSepJob, SecondParentSharesTheRequestButHasItsOwnResponse) {
  ParentInterlockSepJob first;
  ChildInterlockSepJob* child = first.SpawnChildInterlockSepJob();
  // A parent built from a child or from another parent joins the existing request flag. The child
  // still answers only the parent that spawned it, so second sees no response.
  ParentInterlockSepJob second(child);
  ParentInterlockSepJob third(&first);
  second.MakeRequest();
  EXPECT_EQ(child->DetectRequest(kNoWait), TRUE);
  child->NotifyStateReached();
  EXPECT_EQ(first.WaitForResponse(kNoWait), TRUE);
  EXPECT_EQ(second.WaitForResponse(kNoWait), FALSE);
  // The request is shared, so a reset through any of the three parents withdraws it for the child.
  third.ResetInterlock();
  EXPECT_EQ(child->DetectRequest(kNoWait), FALSE);
}

TEST(InterlockSepThread, ManualResetRequestIsSeenByEveryChildUntilReset) {
  ParentInterlockSepThread parent;
  ChildInterlockSepThread a(&parent), b(&parent);
  EXPECT_EQ(a.DetectRequest(kNoWait), FALSE);
  parent.MakeRequest();
  EXPECT_EQ(a.DetectRequest(kNoWait), TRUE);
  EXPECT_EQ(b.DetectRequest(kNoWait), TRUE);
  // Detecting does not use up a manual-reset request: the same child sees it twice.
  EXPECT_EQ(a.DetectRequest(kNoWait), TRUE);
  std::thread child([&] { EXPECT_EQ(a.NotifyStateReached(), TRUE); });
  EXPECT_EQ(parent.WaitForResponse(kLong), TRUE);
  child.join();
  EXPECT_EQ(parent.ResetInterlock(), TRUE);
  EXPECT_EQ(b.DetectRequest(kNoWait), FALSE);
  EXPECT_EQ(parent.WaitForResponse(kNoWait), FALSE);
}

TEST(InterlockSepThread, AutoResetRequestGoesToExactlyOneWaitingChild) {
  // FALSE makes the request auto-reset: the first wait that sees it also clears it.
  ParentInterlockSepThread parent(FALSE);
  ChildInterlockSepThread a(&parent), b(&parent);
  std::atomic<int> detected{0};
  std::atomic<pid_t> ida{0}, idb{0};
  std::thread ta([&] {
    ida = korvane::testing::CurrentThreadSystemId();
    // TRUE counts as 1, so the sum is the number of children that got a request. The time-out is
    // far longer than the test should take, so a wait does not end by itself.
    detected += a.DetectRequest(600000);
  });
  std::thread tb([&] {
    idb = korvane::testing::CurrentThreadSystemId();
    detected += b.DetectRequest(600000);
  });
  // Both children must be waiting before the request is made; otherwise the test would not show
  // that one request wakes just one of two waiters.
  korvane::testing::WaitUntilAsleep(ida);
  korvane::testing::WaitUntilAsleep(idb);
  parent.MakeRequest();
  while (detected < 1) std::this_thread::yield();
  EXPECT_EQ(detected, 1);
  parent.MakeRequest();  // for the other one
  ta.join();
  tb.join();
  EXPECT_EQ(detected, 2);
}

TEST(InterlockSepThread, WaitForResponseCompleteTakesBackAnUntakenAutoResetRequest) {
  ParentInterlockSepThread parent(FALSE);
  ChildInterlockSepThread* child = parent.SpawnChildInterlockSepThread();
  parent.MakeRequest();
  // No child took the request, so on time-out it is withdrawn and the child finds nothing
  // afterwards. Left standing, it could be taken after the parent had given up.
  EXPECT_EQ(parent.WaitForResponseComplete(kShort, TRUE), FALSE);
  EXPECT_EQ(child->DetectRequest(kNoWait), FALSE);
}

TEST(InterlockSepThread, WaitForResponseCompleteWaitsBeyondTheTimeOutForATakenRequest) {
  ParentInterlockSepThread parent(FALSE);
  ChildInterlockSepThread* child = parent.SpawnChildInterlockSepThread();
  parent.MakeRequest();
  ASSERT_EQ(child->DetectRequest(kNoWait), TRUE);
  // The child has already taken the request, so it cannot be withdrawn. With FALSE the call gives
  // up at the time-out; with TRUE, below, it goes on waiting for the answer.
  EXPECT_EQ(parent.WaitForResponseComplete(kShort, FALSE), FALSE);
  const auto start = std::chrono::steady_clock::now();
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    child->NotifyStateReached();
  });
  EXPECT_EQ(parent.WaitForResponseComplete(kShort, TRUE), TRUE);
  // The answer comes after at least 100 ms and the time-out is 30, so 90 or more proves that the
  // wait went past it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  late.join();
}

TEST(InterlockSepThread, ParentsBuiltFromOthersShareTheRequest) {
  ParentInterlockSepThread first;
  ChildInterlockSepThread* child = first.SpawnChildInterlockSepThread();
  {
    ParentInterlockSepThread viaChild(child, TRUE);
    ParentInterlockSepThread viaParent(&first, TRUE);
    viaChild.MakeRequest();
    EXPECT_EQ(child->DetectRequest(kNoWait), TRUE);
    child->NotifyStateReached();
    EXPECT_EQ(first.WaitForResponse(kNoWait), TRUE);
    // viaParent shares the request but has its own response, which nobody has signalled.
    EXPECT_EQ(viaParent.WaitForResponse(kNoWait), FALSE);
    viaParent.ResetInterlock();
  }
  // The request made through viaChild was reset through viaParent, and that result holds after
  // both are destroyed.
  EXPECT_EQ(child->DetectRequest(kNoWait), FALSE);
  first.MakeRequest();  // the sharers are gone, the owner's request still works
  EXPECT_EQ(child->DetectRequest(kNoWait), TRUE);
}

TEST(MultiLockSepJob, PollsInListOrder) {
  ParentInterlockSepJob p1, p2;
  ParentInterlockSepJob* parents[] = {&p1, &p2, nullptr};
  ParentMultiLockSepJob multi(parents);
  EXPECT_EQ(multi.GetInterlockCount(), 2);
  // Starts non-null to prove that a wait without a result clears it.
  ParentInterlock* which = &p1;
  EXPECT_EQ(multi.WaitForResponse(kNoWait, FALSE, &which), FALSE);
  EXPECT_EQ(which, nullptr);
  p2.SpawnChildInterlockSepJob()->NotifyStateReached();
  EXPECT_EQ(multi.WaitForResponse(kNoWait, FALSE, &which), TRUE);
  EXPECT_EQ(which, &p2);
  EXPECT_EQ(multi.WaitForResponse(kNoWait, FALSE, nullptr), FALSE);  // without which the scan reports nothing
  EXPECT_EQ(multi.WaitForResponse(kNoWait, TRUE, nullptr), FALSE);
  // p2 has answered, so a 2 treated like FALSE would give TRUE here.
  EXPECT_EQ(multi.WaitForResponse(kNoWait, 2, &which), FALSE);
  p1.SpawnChildInterlockSepJob()->NotifyStateReached();
  EXPECT_EQ(multi.WaitForResponse(kNoWait, TRUE, nullptr), TRUE);

  ChildInterlockSepJob* children[] = {p1.SpawnChildInterlockSepJob(), p2.SpawnChildInterlockSepJob(), nullptr};
  ChildMultiLockSepJob childMulti(children);
  ChildInterlock* found = children[0];
  EXPECT_EQ(childMulti.DetectRequest(&found, kNoWait), FALSE);
  EXPECT_EQ(found, nullptr);
  // The requests are made in reverse order, yet children[0] is found, because the list order
  // decides and not the time of the request.
  p2.MakeRequest();
  p1.MakeRequest();
  EXPECT_EQ(childMulti.DetectRequest(&found, kNoWait), TRUE);
  EXPECT_EQ(found, children[0]);

  ParentInterlockSepJob* none[] = {nullptr};
  multi.ReviseInterlocksSepJob(none);
  EXPECT_EQ(multi.GetInterlockCount(), 0);
  // An empty list gives FALSE even when waiting for all, so no answer is never taken for a
  // complete one.
  EXPECT_EQ(multi.WaitForResponse(kNoWait, TRUE, &which), FALSE);
}

TEST(MultiLockSepThread, ReportsTheFirstSignalledInListOrder) {
  ParentInterlockSepThread p1, p2, p3;
  ParentInterlockSepThread* parents[] = {&p1, &p2, &p3, nullptr};
  ParentMultiLockSepThread multi(parents);
  ParentInterlock* which = &p1;
  EXPECT_EQ(multi.WaitForResponse(kShort, FALSE, &which), FALSE);
  EXPECT_EQ(which, nullptr);
  // p3 answers before p2, but p2 stands earlier in the list and is the one reported.
  p3.SpawnChildInterlockSepThread()->NotifyStateReached();
  p2.SpawnChildInterlockSepThread()->NotifyStateReached();
  EXPECT_EQ(multi.WaitForResponse(kShort, FALSE, &which), TRUE);
  EXPECT_EQ(which, &p2);
  // Unlike the SepJob form, this one reports a response without being given a place to store
  // which.
  EXPECT_EQ(multi.WaitForResponse(kShort, FALSE, nullptr), TRUE);
  // p1 has not answered yet, so waiting for all runs out. The responses of p2 and p3 stay set, and
  // p1's alone then completes the set.
  EXPECT_EQ(multi.WaitForResponse(kShort, TRUE, nullptr), FALSE);
  std::thread last([&] { p1.SpawnChildInterlockSepThread()->NotifyStateReached(); });
  EXPECT_EQ(multi.WaitForResponse(kLong, TRUE, nullptr), TRUE);
  last.join();

  ParentInterlockSepThread* none[] = {nullptr};
  ParentMultiLockSepThread empty(none);
  // With no handles to wait on the call returns FALSE.
  EXPECT_EQ(empty.WaitForResponse(kNoWait, FALSE, &which), FALSE);
}

TEST(MultiLockSepThread, ChildMultiLockWakesOnAnyParentsRequest) {
  ParentInterlockSepThread p1, p2;
  ChildInterlockSepThread* children[] = {p1.SpawnChildInterlockSepThread(), p2.SpawnChildInterlockSepThread(), nullptr};
  ChildMultiLockSepThread multi(children);
  ChildInterlock* which = children[0];
  EXPECT_EQ(multi.DetectRequest(&which, kShort), FALSE);
  EXPECT_EQ(which, nullptr);
  // Taken before the thread starts, so that it watches this thread and not itself.
  const std::atomic<pid_t> me{korvane::testing::CurrentThreadSystemId()};
  std::thread parent([&] {
    korvane::testing::WaitUntilAsleep(me);  // the multi-lock waits
    p2.MakeRequest();
  });
  EXPECT_EQ(multi.DetectRequest(&which, kLong), TRUE);
  EXPECT_EQ(which, children[1]);
  parent.join();

  ChildInterlockSepThread* none[] = {nullptr};
  ChildMultiLockSepThread empty(none);
  EXPECT_EQ(empty.DetectRequest(&which, kNoWait), FALSE);
}

TEST(MultiLockSepThread, DeferredHandlesStillKeepTheList) {
  ParentInterlockSepThread p1, p2;
  ChildInterlockSepThread* children[] = {p1.SpawnChildInterlockSepThread(), p2.SpawnChildInterlockSepThread(), nullptr};
  // TRUE puts off collecting the handles: the interlocks are listed and counted, but a wait has
  // nothing to watch.
  ChildMultiLockSepThread deferred(children, TRUE);
  EXPECT_EQ(deferred.GetInterlockCount(), 2);
  p1.MakeRequest();
  ChildInterlock* which = children[0];
  EXPECT_EQ(deferred.DetectRequest(&which, kNoWait), FALSE);  // no handles yet: nothing to wait on
  EXPECT_EQ(which, nullptr);
  ChildResp1MultiLockSepThread resp1(children, nullptr);
  EXPECT_EQ(resp1.GetInterlockCount(), 2);
  // The request made before this lock existed is still set, so it is detected at once.
  EXPECT_EQ(resp1.DetectRequest(&which, kNoWait), TRUE);
  EXPECT_EQ(which, children[0]);
}

TEST(MultiLockSepThread, Resp1ParentsResponseWakesTheChildWithoutWhich) {
  ParentInterlockSepThread fromParent;
  ParentInterlockSepThread ownRequest;
  ChildInterlockSepThread* children[] = {fromParent.SpawnChildInterlockSepThread(), nullptr};
  ChildResp1MultiLockSepThread multi(children, &ownRequest);
  // One handle is the child's request, the other the response to ownRequest.
  EXPECT_EQ(multi.GetHandleCount(), 2);
  ChildInterlock* which = children[0];
  EXPECT_EQ(multi.DetectRequest(&which, kShort), FALSE);
  ownRequest.SpawnChildInterlockSepThread()->NotifyStateReached();
  EXPECT_EQ(multi.DetectRequest(&which, kShort), TRUE);
  // TRUE with a null which tells the caller that its own request was answered, not that a listed
  // child has a request.
  EXPECT_EQ(which, nullptr);
  fromParent.MakeRequest();
  EXPECT_EQ(multi.DetectRequest(&which, kShort), TRUE);
  // The response to ownRequest was not reset and is still set, yet the child's request is the one
  // reported.
  EXPECT_EQ(which, children[0]);
  multi.ReviseInterlocksResp1SepThread(children, nullptr);
  // Without a response parent only the child's handle remains.
  EXPECT_EQ(multi.GetHandleCount(), 1);
}

}  // namespace
