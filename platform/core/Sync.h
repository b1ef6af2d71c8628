// In-process synchronisation objects behind Win32-style handles: recursive, thread-owned mutexes that report an
// owner thread ending without releasing them (WAIT_ABANDONED), auto- and manual-reset events, and waits on one or
// several (up to 64) of them. Names give one object per process name space. Close with CloseHandle (File.h's
// handles share the same table).
#pragma once

#include "platform/core/LastError.h"
#include "platform/core/WinTypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// A named object that already exists is returned (a new handle to it) with GetLastError() == ERROR_ALREADY_EXISTS;
// initialOwner and the initial state are then ignored. Security attributes are ignored.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
// Open an existing named object (nullptr with ERROR_FILE_NOT_FOUND when there is none).
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting now (all of them for a manual-reset event, one for an auto-reset event) and
// leaves the event non-signalled.
BOOL PulseEvent(HANDLE event);

// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner ended without releasing it; the caller now owns it),
// WAIT_TIMEOUT, or WAIT_FAILED with GetLastError() (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// waitAll == FALSE: WAIT_OBJECT_0 + i (or WAIT_ABANDONED_0 + i) for the lowest signalled index i.
// waitAll == TRUE: all objects are acquired together; WAIT_ABANDONED_0 + i when one of them was abandoned.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

// Korvane extension: the thread id owning a mutex (0 when free) and its recursion count.
DWORD GetMutexOwnerThreadId(HANDLE mutex, LONG* recursionCount);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, wrapping at 2^32 as on the platform it stands in for.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);
