/*
 * Keeps a chromatogram as parallel time, scan and y columns plus a compact event column, with the
 * inherited m_x aimed at one of the two x columns. Data enters through UpdateTraceData: the
 * pointer form copies its input and hands it to the moving form, which resets the trace, stores
 * the columns, shifts them and then selects the axis. Since m_x is a raw pointer into a vector,
 * PointX has to run again whenever the x columns or m_count are replaced. Methods that change y
 * finish with CalcMinMax, because peak detection reads m_maxY.
 */
#include "data/analysis/CChroTrace.h"

#include "peakutil/VXPeakTable.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first i in [from, n), from at least 1, where the event differs from the one before; n when none does.
// Four points a comparison: runs are long, changes few.
size_t NextEventChange(const DWORD* events, size_t from, size_t n) {
  // A start of 0 is not allowed, since the point before i is read as well.
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(events + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(events + i - 1));
    const unsigned same = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(now, before))));
    // The mask has one bit per point, lowest first, set where the event equals its predecessor.
    // Counting the trailing ones gives the first change: 0b1011 has two, so the answer is i + 2.
    if (same != 0xFu) return i + static_cast<size_t>(std::countr_one(same));
  }
#endif
  // Handles the last points that do not fill a group of four, or the whole column without SSE2.
  for (; i < n; ++i)
    if (events[i] != events[i - 1]) return i;
  return n;
}

}  // namespace

CChroTrace::CChroTrace() {
  CChroTrace::Init();
  SetPeakDefaults();
}

CChroTrace::CChroTrace(const std::string& storageTitle, CTraceStorage* storage) : CTrace(storageTitle, storage) {
  CChroTrace::Init();
  SetPeakDefaults();
}

CChroTrace::CChroTrace(const CChroTrace& other) : CChroTrace() { *this = other; }

CChroTrace::~CChroTrace() = default;

void CChroTrace::SetPeakDefaults() {
  // The relative intensities are single-precision constants widened.
  m_peakResults.SetDefaults(20.0, -DBL_MAX, 0, 3, 1, 0.0, 0.1, 3, 10000, 1, 0.0, 1, 1, -1.0, 0, 6, 40,
                            static_cast<double>(0.05f), static_cast<double>(0.99f), 0.0, 0, 0);
}

void CChroTrace::EventColumn::Clear() {
  // Swapping with an empty temporary releases the memory, which clear() would keep.
  std::vector<DWORD>().swap(plain_);
  std::vector<Run>().swap(runs_);
  size_ = 0;
}

void CChroTrace::EventColumn::Assign(const DWORD* events, size_t n) {
  Clear();
  size_ = n;
  if (n == 0) return;
  if (events == nullptr) {
    // A single zero run stands for the whole column, however long it is.
    runs_.push_back({0, 0});
    return;
  }
  // Runs while they stay under a quarter of the points (each run takes four times a point's room).
  size_t changes = 1;
  for (size_t i = NextEventChange(events, 1, n); i < n && changes * 4 < n; i = NextEventChange(events, i + 1, n))
    ++changes;
  // The count starts at 1 for the run at point 0, so it is the number of runs. With 12 points, two
  // runs are stored as runs (8 < 12) and three go point by point (12 >= 12). The search above
  // stops once that limit is reached, so the count may then be short of the real total.
  if (changes * 4 >= n) {
    plain_.assign(events, events + n);
    return;
  }
  runs_.reserve(changes);
  runs_.push_back({0, events[0]});
  for (size_t i = NextEventChange(events, 1, n); i < n; i = NextEventChange(events, i + 1, n))
    runs_.push_back({i, events[i]});
}

// Points past the stored column stay zero. An empty runs_ means that the events, if there are
// some, are in plain_.
std::vector<DWORD> CChroTrace::EventColumn::Expand(size_t n) const {
  std::vector<DWORD> out(n, 0);
  if (runs_.empty()) {
    std::copy(plain_.begin(), plain_.begin() + std::min(n, plain_.size()), out.begin());
    return out;
  }
  for (size_t k = 0; k < runs_.size(); ++k) {
    // A run ends where the next begins, and the last one ends at size_. The cut at n also makes a
    // run starting at or after n copy nothing.
    const size_t end = std::min(n, k + 1 < runs_.size() ? runs_[k + 1].first : size_);
    for (size_t i = runs_[k].first; i < end; ++i) out[i] = runs_[k].value;
  }
  return out;
}

void CChroTrace::Init() {
  m_scan = {};
  m_time = {};
  CTrace::Init();
  m_minY = m_maxY = 0.0;
  m_event = 0;
  m_xUnits = 1;
  m_events.Clear();
}

CChroTrace& CChroTrace::operator=(const CChroTrace& other) {
  // Without this check, Init would empty the source before it is copied.
  if (this == &other) return *this;
  Init();
  m_history = other.m_history;
  try {
    const auto n = static_cast<size_t>(other.m_count);
    // The copies are built in locals and swapped in afterwards, so m_count is set only once the
    // columns and events are all in place.
    std::vector<double> scan(other.m_scan.begin(), other.m_scan.begin() + n);
    std::vector<double> time(other.m_time.begin(), other.m_time.begin() + n);
    std::vector<double> y(other.m_y.begin(), other.m_y.begin() + n);
    const std::vector<DWORD> events = other.m_events.Expand(n);
    m_scan.swap(scan);
    m_time.swap(time);
    m_y.swap(y);
    m_events.Assign(events.data(), n);
    m_count = other.m_count;
  } catch (const std::bad_alloc&) {
    // A zero count makes PointX set m_x to null, so the trace reads as empty whatever the columns
    // hold.
    m_count = 0;
  }
  m_xUnits = other.m_xUnits;
  // Aims m_x at this object's own column; the other trace's pointer would refer to storage owned
  // by that trace.
  PointX();
  AssignBase(other);
  m_minY = other.m_minY;
  m_maxY = other.m_maxY;
  m_event = other.m_event;
  m_baselineToZero = other.m_baselineToZero;
  return *this;
}

int CChroTrace::UpdateTraceData(const double* time, const double* scan, const double* y, const DWORD* events, int n,
                                double minY, double maxY, VXUserPkLabels* labels, const std::string& title,
                                unsigned long traceType, int baselineToZero, int inScan, double timeOffset,
                                long scanOffset) {
  // The events may be null, which counts as all zeros; the other three columns are required once n
  // is above 0. Refused input still empties the trace.
  if (n < 0 || (n > 0 && (time == nullptr || scan == nullptr || y == nullptr))) {
    Init();
    return FALSE;
  }
  // These copies exist before the moving overload calls Init, so time, scan and y may point into
  // this trace's own columns.
  std::vector<double> timeColumn, scanColumn, yColumn;
  try {
    timeColumn.assign(time, time + n);
    scanColumn.assign(scan, scan + n);
    yColumn.assign(y, y + n);
  } catch (const std::bad_alloc&) {
    Init();
    return FALSE;
  }
  return UpdateTraceData(std::move(timeColumn), std::move(scanColumn), std::move(yColumn), events, n, minY, maxY,
                         labels, title, traceType, baselineToZero, inScan, timeOffset, scanOffset);
}

int CChroTrace::UpdateTraceData(std::vector<double>&& time, std::vector<double>&& scan, std::vector<double>&& y,
                                const DWORD* events, int n, double minY, double maxY, VXUserPkLabels* labels,
                                const std::string& title, unsigned long traceType, int baselineToZero, int inScan,
                                double timeOffset, long scanOffset) {
  // Everything held is dropped first, so the vectors passed in must not be this trace's own
  // members. A refusal further down therefore leaves an empty trace, not the previous data.
  Init();
  const size_t count = n < 0 ? 0 : static_cast<size_t>(n);
  if (n < 0 || time.size() < count || scan.size() < count || y.size() < count) return FALSE;
  try {
    // Encoding the events can run out of memory, so it comes before the columns are taken over.
    m_events.Assign(events, count);
  } catch (const std::bad_alloc&) {
    Init();
    return FALSE;
  }
  // The sizes were checked above, so these calls can only shorten a column.
  time.resize(count);
  scan.resize(count);
  y.resize(count);
  m_time.swap(time);
  m_scan.swap(scan);
  m_y.swap(y);
  m_count = n;
  m_title = title;
  m_minY = minY;
  m_maxY = maxY;
  m_traceType = traceType;
  m_baselineToZero = baselineToZero;
  // A zero time offset skips the scan shift too, whatever scanOffset is. The shift has to precede
  // ChangeXAxisUnits, which records the original x range from the end points.
  if (timeOffset != 0.0) ApplyXOffset(timeOffset, scanOffset);
  ChangeXAxisUnits(inScan, labels);
  return TRUE;
}

// Shifts both x columns, so they stay in step whichever axis is shown. An offset of -0.5 with a
// scan offset of 10 lowers each time by 0.5 and each scan by 10.
void CChroTrace::ApplyXOffset(double timeOffset, long scanOffset) {
  // The scan offset is a magnitude that follows the sign of the time offset.
  const double scanShift = timeOffset >= 0.0 ? static_cast<double>(scanOffset) : -static_cast<double>(scanOffset);
  for (int i = 0; i < m_count; ++i) {
    m_time[i] += timeOffset;
    m_scan[i] += scanShift;
  }
}

void CChroTrace::ChangeXAxisUnits(int inScan, VXUserPkLabels* /*labels*/) {
  m_xUnits = inScan != 0 ? 1 : 0;
  PointX();
  if (m_count > 0)
    SetOrigXRange(m_x[0], m_x[m_count - 1]);
  else
    SetOrigXRange(0.0, 0.0);
}

// Moves each detection range to the other scale by way of point indices: a range end becomes its
// nearest point, then that point's value in the target column. Ends therefore land on existing
// points. The axis itself is not switched here; that takes ChangeXAxisUnits.
int CChroTrace::ConvertPeakDetectSegments(int toTime) {
  const double* target = toTime ? m_time.data() : m_scan.data();
  if (m_x == nullptr || target == nullptr || m_count == 0) return FALSE;
  const int32_t n = m_peakResults.GetNumDetectionSettings();
  for (int32_t s = 0; s < n; ++s) {
    double a = 0.0, b = 0.0;
    m_peakResults.GetDetectionRange(s, a, b);
    const int32_t ia = NearestIndex(a), ib = NearestIndex(b);
    m_peakResults.SetDetectionRange(s, target[ia], target[ib]);
  }
  return TRUE;
}

void CChroTrace::CalcMinMax() {
  m_minY = m_maxY = 0.0;
  if (m_count == 0) return;
  m_minY = m_maxY = m_y[0];
  for (int i = 1; i < m_count; ++i) {
    if (m_y[i] < m_minY) m_minY = m_y[i];
    if (m_y[i] > m_maxY) m_maxY = m_y[i];
  }
}

// Bits 16-23 are left out of the comparison, so 0x01120005 and 0x01340005 count as the same event.
int CChroTrace::IsEventAvailable(DWORD code) const {
  constexpr DWORD kCompared = 0xFF00FFFFu;
  return m_events.Any(static_cast<size_t>(m_count), [&](DWORD e) { return (e & kCompared) == (code & kCompared); });
}

// Only the lowest and highest bytes count: 0x00120300 alone does not make the trace evented.
int CChroTrace::IsChroEvented() const {
  constexpr DWORD kEventBits = 0xFF0000FFu;
  return m_events.Any(static_cast<size_t>(m_count), [](DWORD e) { return (e & kEventBits) != 0; });
}

DWORD CChroTrace::GetAllChroEvents() const {
  DWORD all = 0;
  // Returning false keeps Any going to the end. Seeing a run's value once is enough, as OR-ing it
  // again changes nothing.
  m_events.Any(static_cast<size_t>(m_count), [&](DWORD e) {
    all |= e;
    return false;
  });
  return all;
}

// On success the caller owns the new array and releases it with delete[]. An empty source or
// failed allocation gives 0 and a null *out.
template <typename T>
static int CopyArrayOut(const T* src, int n, T** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (n <= 0 || src == nullptr) return 0;
  T* p = new (std::nothrow) T[static_cast<size_t>(n)];
  if (p == nullptr) return 0;
  std::copy(src, src + n, p);
  *out = p;
  return n;
}

int CChroTrace::GetXScanArr(double** out) const { return CopyArrayOut(m_scan.data(), m_count, out); }
int CChroTrace::GetXTimeArr(double** out) const { return CopyArrayOut(m_time.data(), m_count, out); }
int CChroTrace::GetEventArr(DWORD** out) const {
  const std::vector<DWORD> events = m_events.Expand(static_cast<size_t>(std::max(m_count, 0)));
  return CopyArrayOut(events.data(), m_count, out);
}

template <typename T>
int CChroTrace::SetY(const T* y, int n) {
  // Only y is replaced, so the new values must match the existing x points one for one.
  if (n != m_count || (n > 0 && y == nullptr)) return FALSE;
  for (int i = 0; i < n; ++i) m_y[i] = static_cast<double>(y[i]);
  CalcMinMax();
  return TRUE;
}

int CChroTrace::SetYdataPointsArr(float* y, int n) { return SetY(y, n); }
int CChroTrace::SetYdataPointsArr(double* y, int n) { return SetY(y, n); }

int CChroTrace::DoPeakDetection(VXUserPkLabels* labels, double factor) {
  m_areaFactor = factor;
  if (m_peakResults.GetPeakTableFromList(-1) == nullptr) return 0;
  // Chromatogram areas are never scaled by the detector.
  m_peakResults.FindPeaks(m_x, m_y.data(), static_cast<uint32_t>(m_count), m_maxY, 1.0, -1);
  // Labels are matched after FindPeaks because they are assigned to the peaks it has just put in
  // the table.
  VXPeakTable* table = m_peakResults.GetPeakTableFromList(-1);
  table->MatchUserPeakLabels(labels, 0, 1, nullptr);
  return table->GetNumPeaks();
}

int CChroTrace::AdjustTraceBaseline(double x1, double y1, double x2, double y2, int inRange, VXUserPkLabels*, double) {
  if (m_count == 0) return FALSE;
  if (x2 >= 0.0 && x1 <= 0.0 && x2 == 0.0) return FALSE;
  // Two equal x give no line: refused rather than guessed.
  if (x2 >= 0.0 && x1 == x2) return FALSE;
  int32_t first = 0, last = m_count - 1;
  if (inRange) {
    first = NearestIndex(x1);
    last = NearestIndex(x2);
  }
  for (int32_t i = first; i <= last; ++i) {
    // A negative x2 means a constant baseline of y1. Otherwise the line through both points is
    // subtracted: from (1, 10) to (3, 20) the base at x = 2 is 15, so a y of 12 becomes -3, or 0
    // when m_baselineToZero is set.
    const double base = x2 < 0.0 ? y1 : y1 + (y2 - y1) * (m_x[i] - x1) / (x2 - x1);
    double v = m_y[i] - base;
    if (m_baselineToZero && v < 0.0) v = 0.0;
    m_y[i] = v;
  }
  CalcMinMax();
  // Each successful call adds the mark again, so the title shows how many adjustments were made.
  m_title += "=>BO";
  return TRUE;
}
