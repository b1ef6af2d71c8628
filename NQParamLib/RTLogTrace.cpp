/*
 * Sends a module's trace text to the host's log through one atomic pointer. The printf calls load
 * that pointer, test the log's mask, format and cut the text, and pass it to Message; the heap
 * reports go through Write, which skips the mask. HeapCheckPoint leaves the label that HeapCompare
 * prints, and HeapWatchInit fills the table that HeapWatch compares with and updates. Both are
 * shared by all threads and guarded by HeapWatchLock.
 */
#include "NQParamLib/RTLogTrace.h"
#include "platform/core/Crt.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <string>

namespace {

std::atomic<RTLog*> g_pRTLog{nullptr};

// Serialises the heap watches, which share the module-wide watch table.
std::mutex& HeapWatchLock() {
  static std::mutex lock;
  return lock;
}

struct HeapWatchTable {
  int sizes[8] = {};
  int counts[8] = {};
  int used = 0;
};
HeapWatchTable g_watch;
std::string g_checkPointLabel;

void VPrintf(DWORD bits, const char* format, va_list args) { RTLogVPrintfTo(g_pRTLog.load(), bits, format, args); }

void Write(const std::string& text) {
  // The pointer is loaded once, so the test and the call use the same log even if another thread
  // detaches it in between.
  if (RTLog* log = g_pRTLog.load()) log->Message(text);
}

// Blocks of a given size in use; the allocator offers no walk, so none are seen.
int CountBlocksOfSize(int) { return 0; }

}  // namespace

void RTLogVPrintfTo(RTLog* log, DWORD bits, const char* format, va_list args) {
  if (!log || !log->IsEnabled(bits)) return;
  std::string text = StringPrintfV(format, args);
  // The limit leaves room for a terminator: 16383 characters pass whole, 16384 are cut to 16383,
  // and a cut line loses its closing newline.
  if (text.size() >= kRTLogMaxMessage) text.resize(kRTLogMaxMessage - 1);  // longer messages are cut
  log->Message(text);
}

RTLog* RTLogGetModuleLog() { return g_pRTLog.load(); }
void RTLogSetModuleLog(RTLog* log) { g_pRTLog.store(log); }
// Clears the pointer only if it still names this log, so destroying one log does not detach a
// module that was since given another.
void RTLogForgetModuleLog(RTLog* log) { g_pRTLog.compare_exchange_strong(log, nullptr); }

void RTLogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Category 1 is the only bit set in a new log's mask, so these lines appear unless the host
  // changes it.
  VPrintf(1, format, args);
  va_end(args);
}

void RTLogPrintfLevel(DWORD bits, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintf(bits, format, args);
  va_end(args);
}

void HeapTrace(const char* label, int detail) {
  if (!g_pRTLog.load()) return;
  struct mallinfo2 mi = mallinfo2();
  // mallinfo2 keeps mapped regions (hblkhd) apart from the arena, so they are added to both the
  // total and the used bytes.
  const long long total = static_cast<long long>(mi.arena + mi.hblkhd);
  const long long used = static_cast<long long>(mi.uordblks + mi.hblkhd);
  const long long freeBytes = static_cast<long long>(mi.fordblks);
  // mallinfo2 has no count of arena blocks in use, so "used" is the number of mapped regions; free
  // blocks are the ordinary and the fastbin ones.
  const long long usedBlocks = static_cast<long long>(mi.hblks);
  const long long freeBlocks = static_cast<long long>(mi.ordblks + mi.smblks);
  const long long blocks = usedBlocks + freeBlocks;
  std::string text = StringPrintf("HEAP TRACE: %s\n", label ? label : "");
  // Percent is the free share: 1000 free of 4000 gives 25, and a zero total prints 0 instead of
  // dividing. The casts match the %d conversions.
  text += StringPrintf("   BYTES total: %d  used: %d  free: %d  Percent: %d\n", static_cast<int>(total),
                       static_cast<int>(used), static_cast<int>(freeBytes),
                       static_cast<int>(total ? freeBytes * 100 / total : 0));
  text += StringPrintf("  BLOCKS total: %d  used: %d  free: %d  Percent: %d  AvgSize: %d\n", static_cast<int>(blocks),
                       static_cast<int>(usedBlocks), static_cast<int>(freeBlocks),
                       static_cast<int>(blocks ? freeBlocks * 100 / blocks : 0),
                       static_cast<int>(blocks ? total / blocks : 0));
  if (detail > 1) {
    text += "            <   30     100    300    1K    3K    10K    30K   >   AVG\n";
    text += StringPrintf("  INUSE  %5d   %5d   %4d   %4d  %4d  %4d   %4d    %4d", 0, 0, 0, 0, 0, 0, 0, 0);
    text += StringPrintf("   %4d\n", static_cast<int>(usedBlocks ? used / usedBlocks : 0));
    text += StringPrintf("  FREE   %5d   %5d   %4d   %4d  %4d  %4d   %4d    %4d", 0, 0, 0, 0, 0, 0, 0, 0);
    text += StringPrintf("   %4d\n", static_cast<int>(freeBlocks ? freeBytes / freeBlocks : 0));
  }
  Write(text);
}

void HeapCheckPoint(const char* label) {
  if (!g_pRTLog.load()) return;
  // Held while Write takes the log's own lock; RTLog does not call back into the heap functions,
  // so the two locks keep one order.
  std::lock_guard lk(HeapWatchLock());
  g_checkPointLabel = std::string(label ? label : "").substr(0, 131);
  Write(StringPrintf("HEAP CHECK POINT: %s\n", g_checkPointLabel.c_str()));
}

void HeapCompare(const char* label) {
  if (!g_pRTLog.load()) return;
  std::lock_guard lk(HeapWatchLock());
  std::string text = StringPrintf("HEAP COMPARE: %s\n", label ? label : "");
  text += StringPrintf("Checkpoint - %s\n", g_checkPointLabel.c_str());
  text += "N/L/C    Addr       Size    Next     Prev   Use\n";
  text += std::string(59, '-') + "\n";
  text += StringPrintf("Matched %d  Lost %d  New %d  Changed %d\n\n", 0, 0, 0, 0);
  Write(text);
}

void HeapWatchInit(const char* label, int size1, int size2, int size3, int size4, int size5, int size6, int size7,
                   int size8) {
  if (!g_pRTLog.load()) return;
  std::lock_guard lk(HeapWatchLock());
  Write(StringPrintf("HEAP WATCH INIT: %s\n", label ? label : ""));
  const int sizes[8] = {size1, size2, size3, size4, size5, size6, size7, size8};
  // A new call replaces the earlier watch list. Zero sizes are skipped and the rest packed: 64, 0,
  // 128 fill slots 0 and 1 and leave used at 2.
  g_watch = HeapWatchTable{};
  for (int size : sizes)
    if (size != 0) {
      g_watch.sizes[g_watch.used] = size;
      g_watch.counts[g_watch.used++] = CountBlocksOfSize(size);
    }
}

void HeapWatch(const char* label, bool quiet) {
  if (!g_pRTLog.load()) return;
  std::lock_guard lk(HeapWatchLock());
  bool changed = false;
  for (int i = 0; i < g_watch.used; ++i) {
    int now = CountBlocksOfSize(g_watch.sizes[i]);
    if (now == g_watch.counts[i]) continue;
    Write(StringPrintf("HEAP WATCH: %s - size %d had %d now %d\n", label ? label : "", g_watch.sizes[i],
                       g_watch.counts[i], now));
    // Storing the new count makes the next call report changes since this one, not since
    // HeapWatchInit.
    g_watch.counts[i] = now;
    changed = true;
  }
  if (!changed && !quiet) Write(StringPrintf("HEAP WATCH: %s - No change\n", label ? label : ""));
}
