// Small general classes of the data library's exported interface: an object list with a cursor of its own that
// may own its elements, a separate cursor over such a list, and an abstract record whose field queries derived
// classes answer.
#pragma once

#include "platform/core/CObList.h"
#include "platform/core/WinTypes.h"

#include <string>

class List : public fw::CObList {
 public:
  explicit List(int ownsElements = TRUE) : owns_(ownsElements) {}
  ~List() override;

  virtual const char* GetRuntimeClass() const { return "List"; }

  BOOL Append(fw::CObject* element);
  // TRUE when the count grew by exactly the other list's count.
  BOOL Append(fw::CObList* other);
  fw::CObject* First();
  fw::CObject* Last();
  // One step; at either end the cursor becomes null and so does the result.
  fw::CObject* Next();
  fw::CObject* Prev();
  fw::CObject* Current() const;
  // Unlinks the current element and hands it to the caller; the cursor becomes null.
  fw::CObject* Remove();
  // Removes every element, deleting each when the list owns them.
  virtual void Purge();
  int OwnsElements() const { return owns_; }

 private:
  fw::POSITION cursor_ = nullptr;
  int owns_;
};

class ListItr : public fw::CObject {
 public:
  explicit ListItr(List* list = nullptr) : list_(list) {}

  virtual const char* GetRuntimeClass() const { return "ListItr"; }

  void setList(List* list) {
    list_ = list;
    cursor_ = nullptr;
  }
  fw::CObject* First();
  fw::CObject* Last();
  fw::CObject* Next();
  fw::CObject* Prev();
  fw::CObject* Current() const;
  size_t GetCount() const { return list_ ? list_->GetCount() : 0; }
  BOOL IsEmpty() const { return GetCount() == 0; }

 private:
  fw::POSITION cursor_ = nullptr;
  List* list_;
};

// Derived records answer the copy and field queries; the base versions tell the developer who forgot.
class DataObj : public fw::CObject {
 public:
  DataObj() = default;

  virtual const char* GetRuntimeClass() const { return "DataObj"; }

  virtual DataObj* Clone();
  virtual std::string* qryFieldStr(unsigned field);
  virtual void* qryFieldObj(unsigned field);
};
