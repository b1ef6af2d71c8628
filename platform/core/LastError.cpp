/*
 * Keeps one error code per thread, 0 until first set.
 */
#include "platform/core/LastError.h"

namespace {
thread_local DWORD tLastError = 0;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD error) { tLastError = error; }
