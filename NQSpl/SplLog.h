// The server's run-time log: one module-wide pointer to a host's log, null until a host hands one in, and the
// trace calls that write through it. Without a log, or when the log's mask lacks the line's bit, a trace call
// returns before formatting anything.
#pragma once

#include "NQParamLib/RTLog.h"
#include "platform/com/HResult.h"

namespace nqspl {

RTLog* GetRTLog();
// Replaces the module's log for every object; null switches tracing off. The module neither keeps the log
// alive nor checks it: the host keeps it alive while the module may trace.
void SetRTLog(RTLog* log);

void RTLogTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RTLogTraceLevel(DWORD bits, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The symbolic name written for hr in a raised-failure line ("" for a code without one).
const char* HResultName(HRESULT hr);

// The three failure lines, at level 1; path names the reporting class ("NQSpl\\NQLCMSPrecursorPicker").
void TraceHr(HRESULT hr, long line, const char* path);             // "HRESULT: 0x%X at %ld in %s\n"
void TraceNamedHr(HRESULT hr, long line, const char* path);        // "HRESULT: %s(0x%X) at %ld in %s\n"
void TraceMessage(const char* text, long line, const char* path);  // "Message:%s at %ld in %s\n"

}  // namespace nqspl

#define SPL_TRACE_HR(hr, path) ::nqspl::TraceHr((hr), __LINE__, (path))
#define SPL_TRACE_NAMED(hr, path) ::nqspl::TraceNamedHr((hr), __LINE__, (path))
#define SPL_TRACE_MSG(text, path) ::nqspl::TraceMessage((text), __LINE__, (path))
