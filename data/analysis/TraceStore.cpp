// How each kind of trace writes itself into its store and reads itself back. Every array stream must hold
// exactly count values, checked in 64 bits before anything is allocated.
#include "data/analysis/CChroTrace.h"
#include "data/analysis/CSpecTrace.h"
#include "data/analysis/CTraceStorage.h"

#include <initializer_list>
#include <new>
#include <utility>

namespace {

// The largest count whose arrays a stream size can describe.
constexpr int64_t kMaxStoredPoints = 0xFFFFFFFFll / 8;

// Writes the raw bytes of the value, so T must be a plain type and its width becomes part of the
// stored format. That is why callers first copy members into DWORD or int32_t variables.
template <typename T>
int Put(CTraceStorage& s, const char* key, const T& value) {
  return s.Write(key, &value, sizeof value);
}
// The terminator is stored too, so an empty text still makes a stream of one byte.
int PutText(CTraceStorage& s, const char* key, const std::string& text) {
  return s.Write(key, text.c_str(), static_cast<DWORD>(text.size() + 1));
}
// Reads into a temporary, so a failed read leaves value as it was. The loaders rely on this for
// streams they treat as optional.
template <typename T>
int Get(CTraceStorage& s, const char* key, T& value, int readOnly) {
  T v{};
  if (!s.Read(key, &v, sizeof v, readOnly)) return FALSE;
  value = v;
  return TRUE;
}
template <typename T>
int PutArray(CTraceStorage& s, const char* key, const T* values, int n) {
  return s.Write(key, values, static_cast<DWORD>(static_cast<uint64_t>(n) * sizeof(T)));
}
// The vector must already have its final size, which sets the number of bytes expected: 1000
// doubles need a stream of exactly 8000 bytes.
template <typename T>
int GetArray(CTraceStorage& s, const char* key, std::vector<T>& values, int readOnly) {
  const uint64_t bytes = static_cast<uint64_t>(values.size()) * sizeof(T);
  if (s.GetSize(key, readOnly) != bytes) return FALSE;
  return s.Read(key, values.data(), static_cast<DWORD>(bytes), readOnly);
}
bool Usable(CTraceStorage* s) { return s != nullptr && s->IsOpen(); }
// Every array stream holds exactly count values: checked before anything is allocated for them.
bool Sized(CTraceStorage& s, std::initializer_list<std::pair<const char*, size_t>> arrays, int32_t count,
           int readOnly) {
  // The limit is 536870911 points, since eight bytes for each must still fit a 32-bit stream size.
  // Zero is refused as well, so a load succeeds only with at least one point.
  if (count <= 0 || count > kMaxStoredPoints) return false;
  for (const auto& [key, width] : arrays)
    if (s.GetSize(key, readOnly) != static_cast<uint64_t>(count) * width) return false;
  return true;
}

}  // namespace

int CTrace::DeleteFromStorage() {
  return m_storage != nullptr ? m_storage->Delete(m_storageTitle.c_str(), nullptr) : 0;
}

// The first failed write makes ok false and skips the required writes after it, but control still
// reaches CloseTrace, which must follow each successful OpenTrace.
int CSpecTrace::SaveToStorage() {
  CTraceStorage* s = m_storage;
  if (!Usable(s) || !s->OpenTrace(m_storageTitle.c_str(), 0)) return FALSE;
  const DWORD id = static_cast<DWORD>(m_storageID);
  const int32_t count = m_count, centroid = m_centroid;
  int ok = Put(*s, "ID", id);
  ok = ok && PutText(*s, "SpecTitle", m_title);
  ok = ok && Put(*s, "SpecSize", count);
  ok = ok && Put(*s, "SpecBaseX", m_baseX);
  ok = ok && Put(*s, "SpecBaseY", m_baseY);
  ok = ok && Put(*s, "Centroid", centroid);
  // A stitched spectrum's calibrations live in its segments: the store gets an empty context, the trace keeps its own.
  ok = ok && PutText(*s, "CalEngines", m_stitched ? std::string() : m_calContext);
  if (ok && m_count > 0) {
    ok = PutArray(*s, "SpecX", m_x, m_count) && PutArray(*s, "SpecY", m_y.data(), m_count);
  } else if (ok) {
    // Saving an empty trace over a longer one would otherwise leave the old arrays beside a size
    // of 0.
    s->Delete("SpecX");
    s->Delete("SpecY");
  }
  if (ok) ok = Put(*s, "OrigMinX", m_origMin) && Put(*s, "OrigMaxX", m_origMax);
  s->CloseTrace();
  return ok ? TRUE : FALSE;
}

// The sizes are checked first, then the arrays are read into local vectors and swapped in only
// when each required read has worked. Title, base units and calibration text go straight into
// members, so a failure calls Init again to drop what was half read.
int CSpecTrace::LoadFromStorage(const std::string& storageTitle, int readOnly) {
  CTraceStorage* s = m_storage;
  if (!Usable(s) || !s->OpenTrace(storageTitle.c_str(), readOnly)) return FALSE;
  Init();
  int32_t count = 0;
  int ok = Get(*s, "SpecSize", count, readOnly) &&
           Sized(*s, {{"SpecX", sizeof(double)}, {"SpecY", sizeof(double)}}, count, readOnly);
  std::vector<double> x, y;
  if (ok) {
    try {
      x.resize(static_cast<size_t>(count));
      y.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      ok = FALSE;
    }
  }
  DWORD id = 0;
  int32_t centroid = 0;
  ok = ok && Get(*s, "ID", id, readOnly);
  ok = ok && ReadTraceText(*s, "SpecTitle", m_title, readOnly);
  ok = ok && Get(*s, "SpecBaseX", m_baseX, readOnly) && Get(*s, "SpecBaseY", m_baseY, readOnly);
  ok = ok && Get(*s, "Centroid", centroid, readOnly);
  // The result is not checked: a trace without this stream still loads.
  if (ok) ReadTraceText(*s, "CalEngines", m_calContext, readOnly);
  ok = ok && GetArray(*s, "SpecX", x, readOnly) && GetArray(*s, "SpecY", y, readOnly);
  if (ok) {
    m_xStore.swap(x);
    m_y.swap(y);
    m_count = count;
    // Must follow the swap, because m_x points into the buffer that m_xStore now owns.
    m_x = m_xStore.data();
    m_storageID = id;
    m_centroid = centroid;
    // The original range is optional, and a missing value leaves the member as it was.
    Get(*s, "OrigMinX", m_origMin, readOnly);
    Get(*s, "OrigMaxX", m_origMax, readOnly);
  }
  m_storageTitle = storageTitle;
  if (!ok) Init();
  s->CloseTrace();
  return ok ? TRUE : FALSE;
}

int CChroTrace::SaveToStorage() {
  CTraceStorage* s = m_storage;
  if (!Usable(s) || !s->OpenTrace(m_storageTitle.c_str(), 0)) return FALSE;
  const DWORD id = static_cast<DWORD>(m_storageID), event = static_cast<DWORD>(m_event),
              type = static_cast<DWORD>(m_traceType);
  // The stored flag is the reverse of the member: m_xUnits 0 is written as 1, and any other value
  // as 0. The load turns 1 back into 0 and everything else into 1.
  const int32_t count = m_count, toZero = m_baselineToZero, inTime = m_xUnits == 0 ? 1 : 0;
  int ok = Put(*s, "ID", id);
  ok = ok && PutText(*s, "ChroTitle", m_title);
  ok = ok && Put(*s, "ChroSize", count);
  ok = ok && Put(*s, "ChroEvent", event);
  ok = ok && Put(*s, "ChroMax", m_maxY) && Put(*s, "ChroMin", m_minY);
  ok = ok && Put(*s, "ChroBaseLineToZero", toZero) && Put(*s, "ChroXInTime", inTime);
  if (ok && m_count > 0) {
    // The events are expanded to one DWORD for each point, because the load expects ChroE to hold
    // exactly count values.
    ok = PutArray(*s, "ChroXScan", m_scan.data(), m_count) && PutArray(*s, "ChroXTime", m_time.data(), m_count) &&
         PutArray(*s, "ChroY", m_y.data(), m_count) &&
         PutArray(*s, "ChroE", m_events.Expand(static_cast<size_t>(m_count)).data(), m_count);
  } else if (ok) {
    s->Delete("ChroXScan");
    s->Delete("ChroXTime");
    s->Delete("ChroY");
    s->Delete("ChroE");
  }
  if (ok) {
    // A failed type write fails the save, while the results of the two range writes are dropped.
    ok = Put(*s, "ChroType", type);
    Put(*s, "OrigMinX", m_origMin);
    Put(*s, "OrigMaxX", m_origMax);
  }
  s->CloseTrace();
  return ok ? TRUE : FALSE;
}

int CChroTrace::LoadFromStorage(const std::string& storageTitle, int readOnly) {
  CTraceStorage* s = m_storage;
  if (!Usable(s) || !s->OpenTrace(storageTitle.c_str(), readOnly)) return FALSE;
  Init();
  int32_t count = 0;
  // With a count of 100, the three double streams must hold 800 bytes each and ChroE 400.
  int ok = Get(*s, "ChroSize", count, readOnly) && Sized(*s,
                                                         {{"ChroXScan", sizeof(double)},
                                                          {"ChroXTime", sizeof(double)},
                                                          {"ChroY", sizeof(double)},
                                                          {"ChroE", sizeof(DWORD)}},
                                                         count, readOnly);
  // Local arrays keep a failed read from leaving the trace with columns of different lengths.
  std::vector<double> scan, time, y;
  std::vector<DWORD> events;
  if (ok) {
    try {
      scan.resize(static_cast<size_t>(count));
      time.resize(static_cast<size_t>(count));
      y.resize(static_cast<size_t>(count));
      events.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      ok = FALSE;
    }
  }
  DWORD id = 0, event = 0;
  int32_t toZero = 1, inTime = 0;
  ok = ok && Get(*s, "ID", id, readOnly);
  ok = ok && ReadTraceText(*s, "ChroTitle", m_title, readOnly);
  ok = ok && Get(*s, "ChroEvent", event, readOnly);
  ok = ok && Get(*s, "ChroMax", m_maxY, readOnly) && Get(*s, "ChroMin", m_minY, readOnly);
  ok = ok && Get(*s, "ChroBaseLineToZero", toZero, readOnly);
  ok = ok && Get(*s, "ChroXInTime", inTime, readOnly);
  ok = ok && GetArray(*s, "ChroXScan", scan, readOnly) && GetArray(*s, "ChroXTime", time, readOnly) &&
       GetArray(*s, "ChroY", y, readOnly) && GetArray(*s, "ChroE", events, readOnly);
  m_storageTitle = storageTitle;
  if (ok) {
    m_scan.swap(scan);
    m_time.swap(time);
    m_y.swap(y);
    // The events are assigned from the plain array that was read, the counterpart of Expand in the
    // save.
    m_events.Assign(events.data(), events.size());
    m_count = count;
    m_xUnits = inTime == 1 ? 0 : 1;
    // Runs after the swaps, which change the buffers, and after m_xUnits is set.
    PointX();
    m_storageID = id;
    m_event = event;
    m_baselineToZero = toZero;
    DWORD type = 0;
    // Optional, unlike the streams above: without it the trace keeps the type it has after Init.
    if (Get(*s, "ChroType", type, readOnly)) m_traceType = type;
    Get(*s, "OrigMinX", m_origMin, readOnly);
    Get(*s, "OrigMaxX", m_origMax, readOnly);
  } else {
    Init();
  }
  s->CloseTrace();
  return ok ? TRUE : FALSE;
}
