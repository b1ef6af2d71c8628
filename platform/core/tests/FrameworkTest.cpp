/*
 * Tests an object list and a thread class through their public calls. The list tests link pointers
 * to items held in a local vector, remove from the head, the middle and the tail, and walk the
 * links both ways. The thread tests start threads that run either overridden methods or a plain
 * routine with a parameter, and learn the outcome by polling the exit code from the test's own
 * thread.
 */
#include "platform/core/CObList.h"
#include "platform/core/CWinApp.h"

#include "platform/core/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Item : fw::CObject {
  explicit Item(int v) : value(v) {}
  int value;
};

// The index must be below the count: FindIndex returns null past the end, and the result is used
// here without a check.
int ValueAt(const fw::CObList& list, size_t index) {
  return static_cast<Item*>(list.GetAt(list.FindIndex(index)))->value;
}

}  // namespace

TEST(Framework, ObjectListKeepsOrderAndNeverOwnsTheObjects) {
  // The list stores addresses of these elements, so the vector is filled first and must not grow
  // afterwards, which could move them.
  std::vector<Item> items{Item(1), Item(2), Item(3)};
  fw::CObList list;
  EXPECT_TRUE(list.IsEmpty());
  for (Item& item : items) list.AddTail(&item);
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(ValueAt(list, 2), 3);
  EXPECT_EQ(list.FindIndex(3), nullptr);
  std::vector<int> seen;
  // GetNext returns the object at pos and moves pos on by reference; a null pos ends the walk.
  for (fw::POSITION pos = list.GetHeadPosition(); pos;) seen.push_back(static_cast<Item*>(list.GetNext(pos))->value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(static_cast<Item*>(list.RemoveHead())->value, 1);
  list.AddTail(&items[0]);  // after emptying the head, the tail still links on
  EXPECT_EQ(ValueAt(list, 2), 1);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  list.AddTail(&items[1]);  // a list emptied by RemoveAll starts over
  EXPECT_EQ(ValueAt(list, 0), 2);
}

TEST(Framework, ObjectListWalksBackwardAndUnlinksAnywhere) {
  std::vector<Item> items{Item(1), Item(2), Item(3), Item(4)};
  fw::CObList list;
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  for (Item& item : items) list.AddTail(&item);
  // 1,2,3,4 loses index 1 and becomes 1,3,4, then loses its tail and becomes 1,3, so the backward
  // walk gives 3,1.
  list.RemoveAt(list.FindIndex(1));  // middle
  list.RemoveAt(list.GetTailPosition());
  std::vector<int> seen;
  for (fw::POSITION pos = list.GetTailPosition(); pos;) seen.push_back(static_cast<Item*>(list.GetPrev(pos))->value);
  EXPECT_EQ(seen, (std::vector<int>{3, 1}));
  list.RemoveAt(list.GetHeadPosition());
  // This node is head and tail at once, so its removal must clear both ends.
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  list.AddTail(&items[3]);
  EXPECT_EQ(ValueAt(list, 0), 4);
}

namespace {

// The distinct codes 7 and 9 show whether Run or ExitInstance supplied the exit code; ranOn stays
// null if Run was never entered.
struct Counting : fw::CWinApp {
  explicit Counting(bool init) : fw::CWinApp("Counting"), init_(init) {}
  BOOL InitInstance() override { return init_ ? TRUE : FALSE; }
  int Run() override {
    ranOn = GetCurrentThreadObject();
    return 7;
  }
  int ExitInstance() override { return 9; }
  bool init_;
  std::atomic<fw::CWinThread*> ranOn{nullptr};
};

// However long the thread takes: a thread that never gets there leaves the test to its time limit.
void WaitForExitCode(const fw::CWinThread& thread, int code) {
  while (thread.m_nExitCode != code) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(Framework, ThreadRunsItsRoutineOrItsInstanceOnItsOwnThread) {
  Counting app(true);
  EXPECT_EQ(app.m_pszAppName, "Counting");
  ASSERT_TRUE(app.CreateThread());
  EXPECT_NE(app.m_nThreadID, 0u);
  EXPECT_NE(app.m_nThreadID, GetCurrentThreadId());
  WaitForExitCode(app, 7);
  EXPECT_EQ(app.m_nExitCode, 7);  // InitInstance succeeded, so Run gave the code
  EXPECT_EQ(app.ranOn.load(), &app);
  EXPECT_EQ(fw::CWinThread::GetCurrentThreadObject(), nullptr);

  Counting refused(false);
  ASSERT_TRUE(refused.CreateThread());
  WaitForExitCode(refused, 9);
  EXPECT_EQ(refused.m_nExitCode, 9);  // InitInstance failed: ExitInstance's code
  EXPECT_EQ(refused.ranOn.load(), nullptr);

  // A suspended thread runs its routine only once resumed.
  static std::atomic<int> calls{0};
  // The first call raises the counter to 1 and returns 41; a second call would return 42.
  fw::CWinThread routine([](void* p) -> UINT { return ++*static_cast<std::atomic<int>*>(p) + 40; }, &calls);
  ASSERT_TRUE(routine.CreateThread(fw::CWinThread::CREATE_SUSPENDED));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), 0);
  routine.ResumeThread();
  WaitForExitCode(routine, 41);
  EXPECT_EQ(routine.m_nExitCode, 41);
}
