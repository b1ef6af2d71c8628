/*
 * Checks the pointer list List, its separate iterator ListItr and the base class DataObj. A list
 * carries one cursor, moved by First, Last, Next and Prev, and Remove takes out the element under
 * it. Whether Purge and the destructor delete the elements depends on the flag given at
 * construction, which the tests observe through a shared deletion counter.
 */
#include "data/records/List.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts its deletions, so ownership shows.
struct Counted : fw::CObject {
  // The counter is borrowed, so it has to be declared before the objects that count into it and
  // outlive them.
  Counted(int v, int* deaths) : value(v), deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int value;
  int* deaths;
};

// The cast is unchecked and holds because the lists in these tests contain nothing but Counted. A
// null pointer gives -1, a value no element uses.
int ValueOf(fw::CObject* o) { return o ? static_cast<Counted*>(o)->value : -1; }

TEST(List, CursorWalksBothWaysAndFallsOffTheEnds) {
  int deaths = 0;
  List list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Prev(), nullptr);
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.Remove(), nullptr);
  for (int v = 1; v <= 3; ++v) EXPECT_TRUE(list.Append(new Counted(v, &deaths)));
  EXPECT_EQ(ValueOf(list.Last()), 3);
  // Stepping past the end drops the cursor instead of leaving it on the last element, so Prev
  // cannot return to 3 and a new First or Last is needed.
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.Prev(), nullptr);  // no cursor any more
  EXPECT_EQ(ValueOf(list.First()), 1);
  EXPECT_EQ(ValueOf(list.Next()), 2);
  EXPECT_EQ(ValueOf(list.Prev()), 1);
  EXPECT_EQ(list.Prev(), nullptr);

  // Removing the head hands it over; First finds the new head.
  list.First();
  // Remove deletes nothing, even in an owning list: the caller gets the object and must delete it.
  // The cursor is gone afterwards.
  fw::CObject* removed = list.Remove();
  EXPECT_EQ(ValueOf(removed), 1);
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(ValueOf(list.First()), 2);
  delete removed;
  EXPECT_EQ(deaths, 1);

  // Appending another list takes all its elements (it keeps them as well: only this list owns them).
  List other(FALSE);
  Counted four(4, &deaths), five(5, &deaths);
  other.Append(&four);
  other.Append(&five);
  EXPECT_TRUE(list.Append(&other));
  EXPECT_EQ(list.GetCount(), 4u);
  // The cast picks the overload that takes a whole list. Appending a list to itself is refused,
  // and the count stays as it was.
  EXPECT_FALSE(list.Append(static_cast<fw::CObList*>(&list)));
  other.Purge();
  EXPECT_EQ(deaths, 1);  // a list built with FALSE deletes nothing
  // Remove leaves no cursor, so Last is called again before the second one.
  list.Last();
  list.Remove();
  list.Last();
  list.Remove();  // the stack objects leave before the owning list purges
  list.Purge();
  // One deletion came from the removed head, and the purge adds those of 2 and 3.
  EXPECT_EQ(deaths, 3);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(List, OwnershipDecidesWhatTheDestructorDeletes) {
  int deaths = 0;
  Counted kept(1, &deaths);
  {
    List borrowed(FALSE);
    borrowed.Append(&kept);
  }
  EXPECT_EQ(deaths, 0);
  {
    List owning;
    owning.Append(new Counted(2, &deaths));
    owning.Append(new Counted(3, &deaths));
  }
  // Only the two heap objects have died, since kept lives until the end of the test.
  EXPECT_EQ(deaths, 2);
}

TEST(List, IteratorKeepsACursorOfItsOwn) {
  int deaths = 0;
  List list;
  ListItr none;
  EXPECT_EQ(none.First(), nullptr);
  EXPECT_EQ(none.Current(), nullptr);
  EXPECT_EQ(none.GetCount(), 0u);
  EXPECT_TRUE(none.IsEmpty());
  // The iterator is bound while the list is empty and still finds the elements appended later,
  // because it works on the list itself and not on a snapshot.
  ListItr it(&list);
  EXPECT_EQ(it.Last(), nullptr);
  for (int v = 1; v <= 3; ++v) list.Append(new Counted(v, &deaths));
  list.First();
  EXPECT_EQ(ValueOf(it.Last()), 3);
  EXPECT_EQ(ValueOf(it.Prev()), 2);
  EXPECT_EQ(ValueOf(list.Current()), 1);  // the list's own cursor did not move
  EXPECT_EQ(it.GetCount(), 3u);
  EXPECT_FALSE(it.IsEmpty());
  List second;
  second.Append(new Counted(9, &deaths));
  // A new list clears the iterator's cursor, so First or Last has to come before Current gives an
  // element.
  it.setList(&second);
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(ValueOf(it.First()), 9);
  EXPECT_EQ(it.Next(), nullptr);
}

TEST(List, DataObjTellsWhoForgotToOverride) {
  // The recorder has to exist before the calls, as it collects the message each default method
  // raises besides returning null.
  recordtest::MessageRecorder recorder;
  DataObj base;
  EXPECT_EQ(base.Clone(), nullptr);
  EXPECT_EQ(base.qryFieldStr(1), nullptr);
  EXPECT_EQ(base.qryFieldObj(2), nullptr);
  ASSERT_EQ(recorder.messages.size(), 3u);
  EXPECT_EQ(recorder.messages[0].second, "You (or someone) forgot to override DataObj::Clone()");
  EXPECT_EQ(recorder.messages[1].second, "You (or someone) forgot to override DataObj::qryFieldStr(UINT)");
  EXPECT_EQ(recorder.messages[2].second, "You (or someone) forgot to override DataObj::qryFieldObj(UINT)");
  EXPECT_STREQ(base.GetRuntimeClass(), "DataObj");
  EXPECT_STREQ(List().GetRuntimeClass(), "List");
}

}  // namespace
