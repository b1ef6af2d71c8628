// The test seam onto a trace's store operations and storage identity, which only the saved-trace lists use.
#pragma once

#include "data/analysis/CChroTrace.h"
#include "data/analysis/CSpecTrace.h"

#include <string>

template <class Kind>
class TraceSeam : public Kind {
 public:
  using Kind::Kind;
  TraceSeam() = default;
  TraceSeam(const Kind& other) : Kind(other) {}  // NOLINT: a seam stands in for the trace it copies

  using Kind::DeleteFromStorage;
  using Kind::GetStorageID;
  using Kind::GetStorageTitle;
  using Kind::GetTraceStorage;
  using Kind::Init;
  using Kind::LoadFromStorage;
  using Kind::SaveToStorage;
  using Kind::SetStorageID;
  using Kind::SetStorageTitle;
  using Kind::SetTraceStorage;
};

using SpecSeam = TraceSeam<CSpecTrace>;
using ChroSeam = TraceSeam<CChroTrace>;

// The storage identity of any trace, such as one held by a list.
inline std::string StorageTitleOf(const CTrace& t) { return (t.*&SpecSeam::GetStorageTitle)(); }
inline unsigned long StorageIdOf(const CTrace& t) { return (t.*&SpecSeam::GetStorageID)(); }
inline void SetStorageIdOf(CTrace& t, unsigned long id) { (t.*&SpecSeam::SetStorageID)(id); }
