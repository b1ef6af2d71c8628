// Who and where the program runs, as the platform's calls report it.
#pragma once

#include "platform/core/WinTypes.h"

// The login name of the user running the program. *size: the buffer's size in characters with the NUL; on
// success the length with the NUL. FALSE with ERROR_INSUFFICIENT_BUFFER (and *size the size needed).
BOOL GetUserNameA(LPSTR buffer, DWORD* size);
// The host name. *size as for GetUserNameA, but on success the length without the NUL (ERROR_BUFFER_OVERFLOW
// when short), as the platform's call does.
BOOL GetComputerNameA(LPSTR buffer, DWORD* size);
