/*
 * Runs a thread object's routine on a detached POSIX thread. CreateThread lends a record on its
 * own stack to Entry and waits for `started`; Entry takes what it needs, signals, then waits for
 * `mayContinue`. A thread created suspended waits once more, on the object's resume event, which
 * ResumeThread sets.
 */
#include "platform/core/CWinThread.h"

#include <pthread.h>

#include "platform/core/Sync.h"

namespace fw {

namespace {
thread_local CWinThread* t_current = nullptr;

struct StartRecord {
  CWinThread* thread;
  HANDLE started;
  HANDLE mayContinue;
  HANDLE resume;
  DWORD flags;
  DWORD threadId = 0;
  bool error = false;
};
}  // namespace

CWinThread::~CWinThread() {
  if (resume_) CloseHandle(resume_);
}

CWinThread* CWinThread::GetCurrentThreadObject() { return t_current; }

void* CWinThread::Entry(void* raw) {
  StartRecord* record = static_cast<StartRecord*>(raw);
  CWinThread* self = record->thread;
  t_current = self;
  record->threadId = GetCurrentThreadId();
  const bool suspended = record->flags & CREATE_SUSPENDED;
  // Both handles are copied out first, because the record may be gone as soon as `started` is set.
  HANDLE mayContinue = record->mayContinue;
  HANDLE resume = record->resume;
  SetEvent(record->started);  // the record belongs to the creator from here on
  // Holds the routine back until the creator has stored m_nThreadID, so code on the new thread can
  // read it.
  WaitForSingleObject(mayContinue, INFINITE);
  CloseHandle(mayContinue);
  if (suspended) WaitForSingleObject(resume, INFINITE);
  int result;
  if (self->m_pfnThreadProc)
    result = static_cast<int>(self->m_pfnThreadProc(self->m_pThreadParams));
  else if (self->InitInstance())
    result = self->Run();
  else
    result = self->ExitInstance();
  self->m_nExitCode = result;
  t_current = nullptr;
  return nullptr;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, void*) {
  StartRecord record{this, CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                     nullptr, flags};
  if (!record.started || !record.mayContinue) {
    if (record.started) CloseHandle(record.started);
    if (record.mayContinue) CloseHandle(record.mayContinue);
    return FALSE;
  }
  // The event is reused by later calls, so a signal left from an earlier ResumeThread must be
  // cleared. It is a manual-reset event: a ResumeThread that comes before the thread's wait is not
  // lost.
  if (!resume_) resume_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(resume_);
  record.resume = resume_;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) pthread_attr_setstacksize(&attr, stackSize);
  pthread_t thread;
  const int error = pthread_create(&thread, &attr, &CWinThread::Entry, &record);
  pthread_attr_destroy(&attr);
  if (error) {
    CloseHandle(record.started);
    CloseHandle(record.mayContinue);
    return FALSE;
  }
  WaitForSingleObject(record.started, INFINITE);
  CloseHandle(record.started);
  m_nThreadID = record.threadId;
  SetEvent(record.mayContinue);
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  if (resume_) SetEvent(resume_);
  return 1;
}

}  // namespace fw
