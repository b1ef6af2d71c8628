// The per-thread last-error code that the Win32-named file and synchronisation calls set on failure.
#pragma once

#include "platform/core/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
