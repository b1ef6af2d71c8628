// The parameter set's trace lines, written to the module's trace log (nothing while no host handed one in).
// Their trailing fields name the reporting statement: its line and source file.
#pragma once

#include "platform/com/HResult.h"

void TraceHr(HRESULT hr, long line, const char* file);
void TraceNamedHr(HRESULT hr, long line, const char* file);
void TraceMessage(const char* text, long line, const char* file);

// "HRESULT: 0x%X at %ld in %s\n" for a failure passed on from a call.
#define NQ_TRACE_HR(hr) TraceHr((hr), __LINE__, __FILE_NAME__)
// "HRESULT: %s(0x%X) at %ld in %s\n" for a failure the set raises itself.
#define NQ_TRACE_NAMED(hr) TraceNamedHr((hr), __LINE__, __FILE_NAME__)
// "Message:%s at %ld in %s\n".
#define NQ_TRACE_MSG(text) TraceMessage((text), __LINE__, __FILE_NAME__)
