// A program that runs as a service under the service control manager (ServiceControlManager) or as an
// ordinary console program. Start, stop, pause and continue are handed to the worker through interlocks;
// a derived class does its work in InitPrimaryService and CyclePrimaryService.
#pragma once

#include <string>

#include "VXUtil/src/ParentInterlockSepThread.h"
#include "VXUtil/src/ParentMultiLockSepThread.h"
#include "VXUtil/src/ServiceControlManager.h"
#include "VXUtil/src/VXUtilDefs.h"

namespace fw {
class CWinThread;
}

class GenericService {
 public:
  GenericService();
  GenericService(const char* shortName, const char* displayName, BOOLTYPE runAsService, ULONG cycleTimeout);
  GenericService(const GenericService&) = delete;
  GenericService& operator=(const GenericService&) = delete;
  virtual ~GenericService();

  virtual BOOLTYPE Install();
  BOOLTYPE Remove();
  // Runs the service; returns when it has stopped.
  virtual BOOLTYPE Begin();
  BOOLTYPE start_svc(ULONG argc, const char** argv);
  BOOLTYPE stop_svc();
  BOOLTYPE check_status(ULONG& state);
  void Conclude();
  void StopService();
  void PauseService();
  void ContinueService();

  BOOLTYPE IsRunningAsService() const { return runAsService_; }
  BOOLTYPE IsPaused() const;
  ULONG GetCurrentState() const;
  const char* GetShortNameByPtr() const { return shortName_.c_str(); }
  ULONG GetServiceStartTimeout() const { return startTimeout_; }
  ULONG GetServiceStopTimeout() const { return stopTimeout_; }
  ULONG GetServicePauseTimeout() const { return pauseTimeout_; }
  ULONG GetServiceContinueTimeout() const { return continueTimeout_; }
  ULONG GetDelayForThreadDeletion() const { return delayForThreadDeletion_; }
  const SERVICE_STATUS& GetStatus() const { return status_; }

  static void PrimaryServiceMain(ULONG argc, char** argv);
  static void PrimaryServiceControlHandler(ULONG control);
  static BOOL ConsoleControlHandler(ULONG event);
  static void CommonServiceMain(ULONG argc, char** argv, GenericService* service);
  static void CommonServiceControlHandler(ULONG control, GenericService* service);

  // Read and written only under the lock the control handlers hold (see GenericService.cpp).
  static GenericService* primaryServicePtr;
  static fw::CWinThread* serviceDiagExecThreadPtr;
  static DWORD serviceProcessPriorityClass;
  static int serviceThreadPriority;

 protected:
  virtual BOOLTYPE InitPrimaryService() { return FALSE; }
  // Returns FALSE to stop waiting for acknowledgements in this round.
  virtual BOOLTYPE CyclePrimaryService() { return FALSE; }
  BOOLTYPE InformSCMgr(ULONG state, ULONG waitHint, ULONG checkPoint);

  ParentInterlockSepThread* startInterlock_ = nullptr;
  ParentInterlockSepThread* stopInterlock_ = nullptr;
  ParentInterlockSepThread* pauseInterlock_ = nullptr;
  ParentInterlockSepThread* continueInterlock_ = nullptr;
  ParentMultiLockSepThread* acknowledgements_ = nullptr;
  int stopArmed_ = 1;
  int pauseArmed_ = 1;
  int continueArmed_ = 1;
  int paused_ = 0;
  SERVICE_STATUS_HANDLE statusHandle_ = nullptr;
  ULONG cycleTimeout_ = 0;
  std::string shortName_;
  std::string displayName_;
  SERVICE_STATUS status_;
  BOOLTYPE runAsService_ = FALSE;
  ULONG stopTimeout_ = 15000;
  ULONG startTimeout_ = 20000;
  ULONG pauseTimeout_ = 15000;
  ULONG continueTimeout_ = 20000;
  ULONG delayForThreadDeletion_ = 2000;

 private:
  BOOLTYPE GetServiceHandle();
  // Already there: report it and re-arm the opposite request. Otherwise make the request once (armed) and
  // report the pending state; without the interlock the service counts as stopped.
  void RequestTransition(bool alreadyThere, ULONG stateThere, int& rearm, ParentInterlockSepThread* interlock,
                         int& armed, ULONG pendingState, ULONG waitHint);
  bool serviceHandle_ = false;
};
