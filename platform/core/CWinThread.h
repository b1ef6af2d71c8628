// The framework's thread object, as far as the library's thread classes rely on it: InitInstance, Run and
// ExitInstance, a thread routine, and creation with the framework's started/may-continue handshake.
// There is no message loop: Run ends the thread through ExitInstance.
#pragma once

#include "platform/core/CObject.h"
#include "platform/core/WinTypes.h"

namespace fw {

using AFX_THREADPROC = UINT (*)(void*);

class CWinThread : public CObject {
 public:
  static constexpr DWORD CREATE_SUSPENDED = 4;

  CWinThread() = default;
  CWinThread(AFX_THREADPROC proc, void* params) : m_pfnThreadProc(proc), m_pThreadParams(params) {}
  ~CWinThread() override;

  virtual BOOL InitInstance() { return FALSE; }
  virtual int Run() { return ExitInstance(); }
  virtual int ExitInstance() { return 0; }

  // Starts the thread: the creator waits until the new thread has set itself up, then lets it go on.
  // With CREATE_SUSPENDED in flags the thread waits for ResumeThread before its routine runs.
  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
  DWORD ResumeThread();
  // The thread object of the calling thread, or null.
  static CWinThread* GetCurrentThreadObject();

  DWORD m_nThreadID = 0;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  void* m_pThreadParams = nullptr;
  int m_nExitCode = 0;

 private:
  static void* Entry(void* record);
  HANDLE resume_ = nullptr;
};

}  // namespace fw
