// The module's side of the trace log: one module-wide pointer to the host's log and the printf-style calls,
// heap diagnostics and stopwatches that write through it. While no log was handed in, every call returns at once.
#pragma once

#include "NQParamLib/RTLog.h"

#include <cstdarg>
#include <cstdint>

RTLog* RTLogGetModuleLog();
// Hands the module a host's log (null detaches it). The module never closes or frees it, and it does not keep it
// alive: the host must not destroy the log while any thread may still be tracing through the module. Destroying
// it detaches it for later calls, but a call already writing to it would then use freed memory.
void RTLogSetModuleLog(RTLog* log);
// Detaches the module from a log that is being destroyed.
void RTLogForgetModuleLog(RTLog* log);

inline constexpr size_t kRTLogMaxMessage = 16384;

void RTLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The formatting step of every module's trace calls: writes to log when it is set and its mask shares a bit with
// bits; otherwise returns before formatting anything. Lines longer than kRTLogMaxMessage are cut.
void RTLogVPrintfTo(RTLog* log, DWORD bits, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
void RTLogPrintfLevel(DWORD bits, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Heap diagnostics. Only the allocator's totals are available here, so the walks see no individual
// blocks: checkpoints and comparisons report no blocks and the watches count none; the line formats stay.
void HeapTrace(const char* label, int detail);
void HeapCheckPoint(const char* label);
void HeapCompare(const char* label);
void HeapWatchInit(const char* label, int size1, int size2 = 0, int size3 = 0, int size4 = 0, int size5 = 0,
                   int size6 = 0, int size7 = 0, int size8 = 0);
void HeapWatch(const char* label, bool quiet);
