/*
 * Walks a pointer list with a cursor, either the list's own or one kept by a separate iterator;
 * both go through the same three helpers and so behave alike. First or Last must place the cursor
 * before Next, Prev or Current can give an element. The record base class at the end answers its
 * queries with a message and null.
 */
#include "data/records/List.h"

#include "data/records/VXRDataMessages.h"

namespace {

// The cursor steps shared by the list and its iterator.
fw::CObject* Step(const fw::CObList* list, fw::POSITION& cursor, bool forward) {
  // A null cursor stays null, so a walk that ran off one end does not wrap round; it takes First
  // or Last to restart it.
  if (!list || list->IsEmpty() || !cursor) return nullptr;
  if (forward)
    list->GetNext(cursor);
  else
    list->GetPrev(cursor);
  return cursor ? list->GetAt(cursor) : nullptr;
}

fw::CObject* MoveTo(const fw::CObList* list, fw::POSITION& cursor, bool head) {
  if (!list || list->IsEmpty()) return nullptr;
  cursor = head ? list->GetHeadPosition() : list->GetTailPosition();
  return list->GetAt(cursor);
}

fw::CObject* At(const fw::CObList* list, fw::POSITION cursor) {
  return list && cursor && !list->IsEmpty() ? list->GetAt(cursor) : nullptr;
}

}  // namespace

List::~List() {
  // In a destructor this call reaches List's own Purge, even if a derived class overrides it.
  if (owns_) Purge();
}

BOOL List::Append(fw::CObject* element) { return AddTail(element) != nullptr; }

BOOL List::Append(fw::CObList* other) {
  if (!other) return FALSE;
  if (other == this) return FALSE;  // would never end
  const size_t before = GetCount();
  const size_t adding = other->GetCount();
  // Only pointers are added, so both lists then hold the same elements and at most one of them may
  // own them.
  for (fw::POSITION pos = other->GetHeadPosition(); pos;) AddTail(other->GetNext(pos));
  return GetCount() == before + adding;
}

fw::CObject* List::First() { return MoveTo(this, cursor_, true); }
fw::CObject* List::Last() { return MoveTo(this, cursor_, false); }
fw::CObject* List::Next() { return Step(this, cursor_, true); }
fw::CObject* List::Prev() { return Step(this, cursor_, false); }
fw::CObject* List::Current() const { return At(this, cursor_); }

fw::CObject* List::Remove() {
  if (!cursor_) return nullptr;
  fw::CObject* element = GetAt(cursor_);
  RemoveAt(cursor_);
  cursor_ = nullptr;
  return element;
}

void List::Purge() {
  cursor_ = nullptr;
  while (!IsEmpty()) {
    // Unlinked before the delete, so the list never holds a deleted element.
    fw::CObject* element = RemoveHead();
    if (owns_) delete element;
  }
}

fw::CObject* ListItr::First() { return MoveTo(list_, cursor_, true); }
fw::CObject* ListItr::Last() { return MoveTo(list_, cursor_, false); }
fw::CObject* ListItr::Next() { return Step(list_, cursor_, true); }
fw::CObject* ListItr::Prev() { return Step(list_, cursor_, false); }
fw::CObject* ListItr::Current() const { return At(list_, cursor_); }

DataObj* DataObj::Clone() {
  VXRDataMessages::Show(0, "You (or someone) forgot to override DataObj::Clone()");
  return nullptr;
}

std::string* DataObj::qryFieldStr(unsigned) {
  VXRDataMessages::Show(0, "You (or someone) forgot to override DataObj::qryFieldStr(UINT)");
  return nullptr;
}

void* DataObj::qryFieldObj(unsigned) {
  VXRDataMessages::Show(0, "You (or someone) forgot to override DataObj::qryFieldObj(UINT)");
  return nullptr;
}
