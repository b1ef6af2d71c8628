/*
 * Formats trace lines for a log that the host owns and can exchange at run time. The pointer is
 * atomic, and each trace call loads it once into a local, so the null test and the write use the
 * same log even if SetRTLog runs between them. A replaced log must therefore outlive the trace
 * calls already under way.
 */
#include "NQSpl/SplLog.h"

#include "NQParamLib/RTLogTrace.h"
#include "NQSpl/INQSpl.h"

#include <atomic>
#include <cstdarg>

namespace nqspl {

namespace {
std::atomic<RTLog*> g_pRTLog{nullptr};
}  // namespace

RTLog* GetRTLog() { return g_pRTLog.load(); }
void SetRTLog(RTLog* log) { g_pRTLog.store(log); }

void RTLogTrace(const char* format, ...) {
  RTLog* log = g_pRTLog.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  RTLogVPrintfTo(log, 1, format, args);
  va_end(args);
}

void RTLogTraceLevel(DWORD bits, const char* format, ...) {
  RTLog* log = g_pRTLog.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  RTLogVPrintfTo(log, bits, format, args);
  va_end(args);
}

const char* HResultName(HRESULT hr) {
  switch (hr) {
    case E_POINTER:
      return "E_POINTER";
    case E_INVALIDARG:
      return "E_INVALIDARG";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    case E_FAIL:
      return "E_FAIL";
    case S_FALSE:
      return "S_FALSE";
    case SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES:
      return "SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES";
    case SPL_E_NO_PASSING_ODEALG_PEAKS:
      return "SPL_E_NO_PASSING_ODEALG_PEAKS";
    default:
      return "";
  }
}

void TraceHr(HRESULT hr, long line, const char* path) {
  RTLogTrace("HRESULT: 0x%X at %ld in %s\n", static_cast<unsigned>(hr), line, path);
}

// A code that HResultName does not know leaves the name blank: 0x80070005 gives "HRESULT:
// (0x80070005) at ...".
void TraceNamedHr(HRESULT hr, long line, const char* path) {
  RTLogTrace("HRESULT: %s(0x%X) at %ld in %s\n", HResultName(hr), static_cast<unsigned>(hr), line, path);
}

void TraceMessage(const char* text, long line, const char* path) {
  RTLogTrace("Message:%s at %ld in %s\n", text, line, path);
}

}  // namespace nqspl
