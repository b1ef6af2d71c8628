/*
 * Keeps copies of traces in a std::list and moves them to and from a store that the list owns. A
 * POSITION is the address of a trace inside its list node, and Locate turns it back into an
 * iterator before an entry is copied out or erased. m_titles mirrors the display titles in list
 * order, so code that reorders, replaces or removes entries has to bring it up to date. Loading
 * empties the list first and picks entries by stored ID; saving renumbers the IDs and then has
 * each trace write itself.
 */
#include "data/analysis/CTraceList.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// The number of a stored trace name "Trace<n>" (n > 0), or 0 for any other name.
unsigned long StoredTraceNumber(const std::string& name) {
  // The first digit must be 1 to 9 because strtoul would also take blanks, a sign or leading
  // zeros: "Trace12" gives 12, while "Trace012" and "Trace+3" give 0.
  if (name.size() < 6 || name.compare(0, 5, "Trace") != 0 || name[5] < '1' || name[5] > '9') return 0;
  // strtoul reports overflow through errno and does not clear it on success, so it is reset first.
  errno = 0;
  char* end = nullptr;
  const unsigned long n = std::strtoul(name.c_str() + 5, &end, 10);
  return errno == 0 && *end == '\0' && n <= INT_MAX ? n : 0;
}

}  // namespace

CTraceList::~CTraceList() = default;

int CTraceList::OpenStorage(VXStorage* storage, int readOnly) {
  return m_storage ? m_storage->OpenStorage(storage, readOnly) : FALSE;
}

VXStorage* CTraceList::GetStorage() { return m_storage && m_storage->IsOpen() ? m_storage->GetStorage() : nullptr; }

std::string CTraceList::GetStorageFileName() { return m_storage ? m_storage->GetFileName() : std::string(); }

void CTraceList::DeleteStorage() {
  if (m_storage && m_storage->GetStorage()) m_storage->GetStorage()->SetMarkForDelete(1);
}

// Compares addresses without dereferencing position, so null yields end().
template <class Trace>
typename std::list<Trace>::iterator CTraceListOf<Trace>::Locate(POSITION position) {
  for (auto it = m_traces.begin(); it != m_traces.end(); ++it)
    if (&*it == position) return it;
  return m_traces.end();
}

template <class Trace>
void CTraceListOf<Trace>::UpdateTitles() {
  m_titles.clear();
  for (const Trace& t : m_traces) m_titles.push_back(t.GetTraceTitle());
}

template <class Trace>
CTraceList::POSITION CTraceListOf<Trace>::Find(const char* title) {
  if (!title) return nullptr;
  for (Trace& t : m_traces)
    if (EqualsNoCase(t.GetTraceTitle(), title)) return &t;
  return nullptr;
}

// Counts up from the number of the last entry and takes the first free name. With Trace3, Trace2,
// Trace1 in the list, the tail gives 1, the names 2 and 3 are in use, and the result is "Trace4".
template <class Trace>
std::string CTraceListOf<Trace>::GenUniqueStorageTitle() {
  if (GetSize() >= kMaxTraces) return {};
  if (m_traces.empty()) return "Trace1";
  const std::string& tail = m_traces.back().GetStorageTitle();
  int n = tail.size() > 5 ? std::atoi(tail.c_str() + 5) : 0;
  if (n <= 0) n = 0;
  // The unsigned counter can step past INT_MAX without signed overflow, which ends the search with
  // an empty title.
  for (unsigned candidate = static_cast<unsigned>(n) + 1; candidate > 0 && candidate <= INT_MAX; ++candidate) {
    const std::string title = "Trace" + std::to_string(candidate);
    const bool used =
        std::any_of(m_traces.begin(), m_traces.end(), [&](const Trace& t) { return t.GetStorageTitle() == title; });
    // A stored trace that the list did not load keeps its name too.
    if (!used && !(m_storage && m_storage->IsOpen() && m_storage->IsStoredTrace(title.c_str()))) return title;
  }
  return {};
}

template <class Trace>
unsigned long CTraceListOf<Trace>::GenUniqueStorageID() {
  if (GetSize() >= kMaxTraces) return 0;
  if (m_traces.empty()) return 1;
  // Unsigned wrap-around brings the counter to 0, the value for "no ID", and so ends the search.
  for (unsigned long id = m_traces.back().GetStorageID() + 1; id != 0; ++id)
    if (std::none_of(m_traces.begin(), m_traces.end(), [&](const Trace& t) { return t.GetStorageID() == id; }))
      return id;
  return 0;
}

template <class Trace>
CTraceList::POSITION CTraceListOf<Trace>::Add(Trace* trace) {
  if (!trace || GetSize() >= kMaxTraces) return nullptr;
  const std::string title = GenUniqueStorageTitle();
  const unsigned long id = GenUniqueStorageID();
  // Both values are checked before the caller's trace is touched, so a refused Add leaves it
  // unchanged.
  if (title.empty() || id == 0) return nullptr;
  trace->SetStorageTitle(title);
  trace->SetStorageID(id);
  if (!trace->GetTraceStorage()) trace->SetTraceStorage(m_storage.get());
  m_traces.push_front(*trace);
  m_titles.insert(m_titles.begin(), trace->GetTraceTitle());
  return &m_traces.front();
}

// The entry is overwritten in place, so its position in the list and its POSITION stay valid. A
// title that is not in the list goes through Add and lands at the head.
template <class Trace>
int CTraceListOf<Trace>::Update(Trace* trace) {
  if (!trace) return FALSE;
  POSITION found = Find(trace->GetTraceTitle().c_str());
  if (!found) return Add(trace) != nullptr;
  Trace& entry = static_cast<Trace&>(*found);
  std::string title = entry.GetStorageTitle();
  if (title.empty()) title = GenUniqueStorageTitle();
  unsigned long id = entry.GetStorageID();
  if (id == 0) id = GenUniqueStorageID();
  if (id == 0 || title.empty()) return FALSE;
  trace->SetStorageTitle(title);
  trace->SetStorageID(id);
  if (!trace->GetTraceStorage()) trace->SetTraceStorage(m_storage.get());
  entry = *trace;
  // Find ignores case, so the new title may differ from the mirrored one in its letters' case.
  UpdateTitles();
  return TRUE;
}

template <class Trace>
int CTraceListOf<Trace>::GetTrace(POSITION position, Trace* out) {
  auto it = Locate(position);
  if (!out || it == m_traces.end()) return FALSE;
  *out = *it;
  return TRUE;
}

template <class Trace>
int CTraceListOf<Trace>::GetTrace(const std::string& title, Trace* out) {
  if (!out) return FALSE;
  POSITION found = Find(title.c_str());
  if (!found) {
    out->Init();
    return FALSE;
  }
  *out = static_cast<Trace&>(*found);
  return TRUE;
}

template <class Trace>
int CTraceListOf<Trace>::DeleteItem(POSITION position) {
  auto it = Locate(position);
  if (it == m_traces.end()) return FALSE;
  // The stored data is removed while the node still exists; erase destroys the trace and ends its
  // POSITION.
  it->DeleteFromStorage();
  m_traces.erase(it);
  UpdateTitles();
  return TRUE;
}

template <class Trace>
int CTraceListOf<Trace>::DeleteItem(const std::vector<std::string>& titles) {
  int result = TRUE;
  // A title given twice is searched for twice: if only one entry has it, that entry is deleted and
  // the result is still FALSE.
  for (const std::string& title : titles) {
    POSITION found = title.empty() ? nullptr : Find(title.c_str());
    if (!found || !DeleteItem(found)) result = FALSE;
  }
  return result;
}

template <class Trace>
int CTraceListOf<Trace>::DeleteAll(int fromStorage) {
  if (fromStorage)
    for (Trace& t : m_traces) t.DeleteFromStorage();
  m_traces.clear();
  m_titles.clear();
  return TRUE;
}

template <class Trace>
void CTraceListOf<Trace>::SetTraceIDByListOrder() {
  unsigned long id = 1;
  for (Trace& t : m_traces) t.SetStorageID(id++);
}

// Puts the highest ID at the head. std::list::sort relinks nodes without moving the traces, so
// every POSITION survives.
template <class Trace>
void CTraceListOf<Trace>::SortListByTraceID() {
  m_traces.sort([](const Trace& a, const Trace& b) { return a.GetStorageID() > b.GetStorageID(); });
  UpdateTitles();
}

// FALSE does not mean an empty list: whatever could be loaded stays, and FALSE also reports
// skipped entries. An empty path reads from the store that is already open.
template <class Trace>
int CTraceListOf<Trace>::LoadFromStorage(const std::string& dataFilePath, int readOnly) {
  if (!m_storage) return FALSE;
  DeleteAll(0);
  if (!dataFilePath.empty()) m_storage->Open(dataFilePath.c_str(), readOnly);
  if (!m_storage->IsOpen()) return FALSE;
  std::vector<std::string> names;
  if (!m_storage->GetListStoredTraces(&names, readOnly) || names.empty()) return FALSE;
  int result = TRUE;
  // Stored names and IDs are kept; the highest IDs win when more than the list can hold are stored. Only the IDs
  // are read to choose, so no more than the list holds is ever loaded.
  std::vector<std::pair<DWORD, const std::string*>> stored;
  for (const std::string& name : names) {
    DWORD id = 0;
    // Only "Trace<n>" names are traces of this list; anything else is left alone in the file.
    if (StoredTraceNumber(name) == 0 || !m_storage->Read(name.c_str(), "ID", &id, sizeof id, readOnly) || id == 0) {
      result = FALSE;
      continue;
    }
    // The pointers refer to elements of names, which must not change until loading ends.
    stored.emplace_back(id, &name);
  }
  std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [id, name] : stored) {
    // After the sort, the first of several equal IDs is tried first. With sound traces numbered 1
    // to 18, IDs 18 down to 3 fill the list, and 2 and 1 turn the result to FALSE.
    const bool duplicate =
        std::any_of(m_traces.begin(), m_traces.end(), [id = id](const Trace& in) { return in.GetStorageID() == id; });
    if (duplicate || GetSize() >= kMaxTraces) {
      result = FALSE;
      continue;
    }
    // Each trace is read straight into its place in the list: a trace can hold millions of points.
    Trace& t = m_traces.emplace_back(*name, m_storage.get());
    // A trace that fails to load or comes back with another ID gives up its place, which a lower
    // ID can then take.
    if (!t.LoadFromStorage(*name, readOnly) || t.GetStorageID() != id) {
      m_traces.pop_back();
      result = FALSE;
    }
  }
  SortListByTraceID();
  return result;
}

template <class Trace>
int CTraceListOf<Trace>::SaveToStorage() {
  if (!m_storage || !m_storage->IsOpen()) return FALSE;
  // Renumbering comes first so that the traces are saved with their new IDs.
  SetTraceIDByListOrder();
  int result = TRUE;
  for (Trace& t : m_traces)
    if (t.SaveToStorage() != TRUE) result = FALSE;
  return result;
}

// The member bodies are visible only in this source file, so each trace type needs an explicit
// instantiation here to link.
template class CTraceListOf<CSpecTrace>;
template class CTraceListOf<CChroTrace>;

CSpecTraceList::CSpecTraceList() { m_storage = std::make_unique<CSpecTraceStorage>(); }

CChroTraceList::CChroTraceList() { m_storage = std::make_unique<CChroTraceStorage>(); }
