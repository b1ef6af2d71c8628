/*
 * Pins down how messages reach their targets: post queues a message until drain runs, while send
 * runs the handler at once and returns its result. Targets are addressed through handles, which
 * Resolve turns into a pointer, or into null once the target is dead, so a queued message may
 * outlive its receiver. The tests cover order, threads, dead targets, typed references and
 * destruction in the middle of a handler.
 */
#include "platform/ui/core/Messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace korvane::ui;

namespace {

// Records a message before the base class runs the handler registered with on, so a handler
// already finds its own message in seen.
struct Recorder : MessageTarget {
  std::vector<Message> seen;
  LRESULT handleMessage(const Message& m) override {
    seen.push_back(m);
    return MessageTarget::handleMessage(m);
  }
};

// The queue is shared between tests, so it is emptied on both sides; a leftover message would
// upset the drain counts and the wakeup count.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { drain(); }
  void TearDown() override { drain(); }
};

TEST_F(MessagesTest, PostedMessagesArriveInOrderAfterTheRunningHandler) {
  Recorder r;
  r.on(WM_USER + 1, [&](const Message&) {
    post(r.handle(), WM_USER + 3);
    // Still inside the handler: the posted message waits.
    EXPECT_EQ(r.seen.size(), 2u);
    return 0;
  });
  post(r.handle(), WM_USER + 0, 10, 20);
  post(r.handle(), WM_USER + 1);
  post(r.handle(), WM_USER + 2);
  EXPECT_EQ(r.seen.size(), 0u);
  // Three messages were posted from here and one by the handler during the drain; the same drain
  // delivers that one too, last.
  EXPECT_EQ(drain(), 4u);
  ASSERT_EQ(r.seen.size(), 4u);
  EXPECT_EQ(r.seen[0].wParam, 10u);
  EXPECT_EQ(r.seen[0].lParam, 20);
  EXPECT_TRUE(r.seen[0].posted);
  for (UINT i = 0; i < 4; ++i) EXPECT_EQ(r.seen[i].id, WM_USER + i);
}

TEST_F(MessagesTest, PostsFromFourThreadsKeepEachThreadsOrder) {
  Recorder r;
  constexpr int kPerThread = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // wParam names the thread and lParam is its running number, so order can be checked per
      // thread however the threads interleave.
      for (int i = 0; i < kPerThread; ++i) post(r.handle(), WM_USER + 14, static_cast<WPARAM>(t), i);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(drain(), 4u * kPerThread);
  std::vector<LPARAM> next(4, 0);
  for (const Message& m : r.seen) {
    ASSERT_LT(m.wParam, 4u);
    // next[t] is the number due from thread t, so a lost, repeated or swapped message breaks the
    // match.
    EXPECT_EQ(m.lParam, next[m.wParam]++);
  }
  EXPECT_EQ(next, std::vector<LPARAM>(4, kPerThread));
}

TEST_F(MessagesTest, MessagesToDeadTargetsAreDroppedAndCounted) {
  TargetHandle stale;
  {
    Recorder r;
    stale = r.handle();
    post(stale, WM_USER);
  }
  const uint64_t before = droppedMessages();
  EXPECT_EQ(drain(), 1u);
  EXPECT_EQ(send(stale, WM_USER), 0);
  // One drop comes from the queued message, which drain still counts as handled, and one from the
  // send to the stale handle.
  EXPECT_EQ(droppedMessages(), before + 2);
  EXPECT_EQ(Resolve(stale), nullptr);
  EXPECT_EQ(send(TargetHandle{}, WM_USER), 0);
}

TEST_F(MessagesTest, WindowHandlesInLParamResolveOnlyWhileAlive) {
  Recorder receiver;
  TargetHandle carried;
  receiver.on(WM_USER, [&](const Message& m) {
    carried = HandleFromLParam(m.lParam);
    return Resolve(carried) ? 1 : 0;
  });
  // Allocated with new because destroy also frees the object; the test must not delete it.
  auto* window = new Recorder;
  post(receiver.handle(), WM_USER, 0, ToLParam(window->handle()));
  window->destroy();
  drain();
  EXPECT_EQ(Resolve(carried), nullptr);
}

TEST_F(MessagesTest, SendCarriesATypedReferenceForTheCall) {
  struct Settings {
    int width = 3;
  } settings;
  Recorder r;
  r.on(WM_USER + 17, [](const Message& m) {
    EXPECT_EQ(m.ref.get<int>(), nullptr);  // another type is refused
    Settings* s = m.ref.get<Settings>();
    if (!s) return LRESULT{0};
    s->width = 2001;
    return LRESULT{1};
  });
  // settings travels by reference, so the handler's write of 2001 shows in the caller's object
  // once send returns.
  EXPECT_EQ(send(r.handle(), WM_USER + 17, 0, settings), 1);
  EXPECT_EQ(settings.width, 2001);
}

// A dialog that asks its owner something, and the owner closes the dialog in its answer: the dialog must be dead
// at once but its memory must stay until its own handler returns.
TEST_F(MessagesTest, ASenderDestroyedByTheReceiverIsFreedAfterItsOwnHandler) {
  struct Dialog : MessageTarget {
    TargetHandle owner;
    bool* freed;
    bool aliveAfterSend = true;
    ~Dialog() override { *freed = true; }
  };
  bool freed = false;
  auto* dialog = new Dialog;
  dialog->freed = &freed;
  MessageTarget owner;
  dialog->owner = owner.handle();
  const TargetHandle dialogHandle = dialog->handle();
  // Runs nested inside the dialog's own handler, which is still on the stack when destroy is
  // called.
  owner.on(WM_USER + 23, [&](const Message&) {
    Resolve(dialogHandle)->destroy();
    return 0;
  });
  dialog->on(WM_USER + 1, [dialog, &freed](const Message&) {
    send(dialog->owner, WM_USER + 23);
    // freed is a local of the test, so it could be read even if the dialog's memory were already
    // gone.
    EXPECT_FALSE(freed);
    dialog->aliveAfterSend = dialog->alive();  // member access after the send must be valid memory
    return 0;
  });
  send(dialogHandle, WM_USER + 1);
  EXPECT_TRUE(freed);
  EXPECT_EQ(Resolve(dialogHandle), nullptr);
  EXPECT_EQ(send(dialogHandle, WM_USER + 1), 0);
}

TEST_F(MessagesTest, PostWakesTheLoopOncePerBatch) {
  int wakes = 0;
  setPostWakeup([&] { ++wakes; });
  Recorder r;
  post(r.handle(), WM_USER);
  post(r.handle(), WM_USER);
  // Only a post into an empty queue wakes the loop: the second post adds none, and the first one
  // after the drain wakes it again.
  EXPECT_EQ(wakes, 1);
  drain();
  post(r.handle(), WM_USER);
  EXPECT_EQ(wakes, 2);
  // The callback refers to the local wakes, so it must be removed before the test returns.
  setPostWakeup(nullptr);
}

}  // namespace
