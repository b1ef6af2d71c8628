// The saved-trace lists of a document: full copies of up to 16 spectra (CSpecTraceList) or chromatograms
// (CChroTraceList), head first, each with a unique storage title ("Trace%d") and storage ID, kept in the ".sts"
// or ".cts" store beside the data file. Deletions reach the file at once; additions and changes only when the
// list is saved.
#pragma once

#include "data/analysis/CChroTrace.h"
#include "data/analysis/CSpecTrace.h"
#include "data/analysis/CTraceStorage.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

// What the document shows when a trace cannot enter a full list (Add gives null, Update FALSE for a new title);
// the list itself only reports the condition.
inline constexpr char kTraceListFullMessage[] =
    "The list of saved traces is full (16 traces). Remove a trace from the Processing History before adding "
    "another.";

class CTraceList {
 public:
  // A trace of the list; stable while it stays in the list. Null means none.
  using POSITION = CTrace*;
  static constexpr int kMaxTraces = 16;

  CTraceList(const CTraceList&) = delete;
  CTraceList& operator=(const CTraceList&) = delete;
  virtual ~CTraceList();

  virtual int DeleteItem(POSITION position) = 0;
  // FALSE when a title is empty or not in the list; the other titles are still deleted.
  virtual int DeleteItem(const std::vector<std::string>& titles) = 0;
  virtual int DeleteAll(int fromStorage) = 0;
  virtual int OpenStorage(VXStorage* storage, int readOnly);
  virtual VXStorage* GetStorage();
  virtual std::string GetStorageFileName();
  // Marks the store's file for removal when it is closed.
  virtual void DeleteStorage();
  // Loads the stored traces under their stored titles and IDs; of more than 16 the 16 with the highest IDs.
  virtual int LoadFromStorage(const std::string& dataFilePath, int readOnly) = 0;
  // Renumbers the IDs 1..n from the head, then saves every trace.
  virtual int SaveToStorage() = 0;
  virtual int GetSize() const = 0;
  virtual const std::vector<std::string>* GetTitles() const { return &m_titles; }
  // The first trace from the head whose display title matches, ignoring case.
  virtual POSITION Find(const char* title) = 0;

 protected:
  CTraceList() = default;
  virtual void SetTraceIDByListOrder() = 0;
  virtual void SortListByTraceID() = 0;
  // Empty for a full list.
  virtual std::string GenUniqueStorageTitle() = 0;
  // 0 for a full list.
  virtual unsigned long GenUniqueStorageID() = 0;

  std::unique_ptr<CTraceVXStorage> m_storage;
  std::vector<std::string> m_titles;
};

template <class Trace>
class CTraceListOf : public CTraceList {
 public:
  ~CTraceListOf() override { CTraceListOf::DeleteAll(0); }

  int DeleteItem(POSITION position) override;
  int DeleteItem(const std::vector<std::string>& titles) override;
  int DeleteAll(int fromStorage) override;
  int LoadFromStorage(const std::string& dataFilePath, int readOnly) override;
  int SaveToStorage() override;
  int GetSize() const override { return static_cast<int>(m_traces.size()); }
  POSITION Find(const char* title) override;

  // Gives the trace a new storage title and ID (the caller's object is changed) and puts a copy at the head.
  // Null for a full list: nothing is deleted to make room.
  virtual POSITION Add(Trace* trace);
  // Stores the trace under its display title: an entry of that title keeps its storage title and ID.
  virtual int Update(Trace* trace);
  virtual int GetTrace(POSITION position, Trace* out);
  // Not found: out is cleared and the result is FALSE.
  virtual int GetTrace(const std::string& title, Trace* out);

 protected:
  void SetTraceIDByListOrder() override;
  void SortListByTraceID() override;
  std::string GenUniqueStorageTitle() override;
  unsigned long GenUniqueStorageID() override;
  void UpdateTitles();
  typename std::list<Trace>::iterator Locate(POSITION position);

  std::list<Trace> m_traces;
};

class CSpecTraceList : public CTraceListOf<CSpecTrace> {
 public:
  CSpecTraceList();
};

class CChroTraceList : public CTraceListOf<CChroTrace> {
 public:
  CChroTraceList();
};
