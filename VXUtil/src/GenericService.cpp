/*
 * Runs a service object under the service control manager or as a console program, and offers the
 * commands to install, remove, start, stop and query it. Begin leads to CommonServiceMain, which
 * builds four interlocks and then alternates between the service's work and waiting for one of
 * them. Control handlers do not change the paused state themselves: they report a pending state
 * and make a request, and the main loop completes the transition. Status reports to the manager go
 * through InformSCMgr, which does nothing in console mode.
 */
#include "VXUtil/src/GenericService.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/core/LastError.h"
#include "platform/core/Sync.h"
#include "VXUtil/src/VXConsole.h"

GenericService* GenericService::primaryServicePtr = nullptr;
fw::CWinThread* GenericService::serviceDiagExecThreadPtr = nullptr;
DWORD GenericService::serviceProcessPriorityClass = 0;
int GenericService::serviceThreadPriority = 0;

namespace {
using SCM = ServiceControlManager;

// The control handlers run on the signal router's thread at any moment, also while the service thread
// builds or tears down its interlocks and while the service object goes away. They, that setup and
// teardown, the destructor and every change of the status record hold this lock, so a late control finds
// the interlocks (or the service) gone and does nothing. Recursive: a handler reports through InformSCMgr.
// Never destroyed, as the router thread may still call in at process exit.
std::recursive_mutex& ControlLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}
using Hold = std::lock_guard<std::recursive_mutex>;

std::string Cut255(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > 255) s.resize(255);
  return s;
}
}  // namespace

GenericService::GenericService() {
  status_.dwServiceType = SCM::SERVICE_WIN32_OWN_PROCESS;
  status_.dwCurrentState = SCM::SERVICE_STOPPED;
  status_.dwControlsAccepted = 7;
  status_.dwCheckPoint = 1;
}

// The object constructed last through this constructor becomes the primary service, the one that
// Begin and the control handlers work on.
GenericService::GenericService(const char* shortName, const char* displayName, BOOLTYPE runAsService,
                               ULONG cycleTimeout)
    : GenericService() {
  cycleTimeout_ = cycleTimeout;
  shortName_ = Cut255(shortName);
  displayName_ = Cut255(displayName);
  runAsService_ = runAsService;
  Hold hold(ControlLock());
  primaryServicePtr = this;
}

GenericService::~GenericService() {
  // Waits for a control handler that is already running; later ones find a null pointer and
  // return.
  Hold hold(ControlLock());
  if (primaryServicePtr == this) primaryServicePtr = nullptr;
}

BOOLTYPE GenericService::IsPaused() const {
  Hold hold(ControlLock());
  return paused_ ? TRUE : FALSE;
}

ULONG GenericService::GetCurrentState() const {
  Hold hold(ControlLock());
  return status_.dwCurrentState;
}

BOOLTYPE GenericService::Install() {
  char program[256] = {};
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
  // readlink adds no terminating zero and cuts silently. A result of 256 may therefore be a cut
  // path and is refused, while up to 255 characters leave a zero from the initialization.
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof program)) return FALSE;
  if (SCM::CreateService(shortName_, displayName_, program)) return TRUE;
  switch (GetLastError()) {
    case 5:
      VXConsole::Printf("Access Denied\n");
      break;
    case 6:
      VXConsole::Printf("Invalid Service Handle.\n");
      break;
    case 52:
      VXConsole::Printf("Duplicate Service Name found.\n");
      break;
    case 87:
      VXConsole::Printf("Invalid Parameter supplied to CreateService()\n");
      break;
    case 123:
      VXConsole::Printf("Invalid Service Name\n");
      break;
    case 1057:
      VXConsole::Printf("Invalid Service Account.\n");
      break;
    case 1059:
      VXConsole::Printf("Circular Dependency found.\n");
      break;
    case 1073:
      VXConsole::Printf("Service is already installed.\n");
      break;
    default:
      break;
  }
  return FALSE;
}

BOOLTYPE GenericService::Remove() {
  if (!SCM::ServiceExists(shortName_)) return FALSE;
  // A stop request that is refused leads straight to deletion. An accepted one is polled every
  // second, without a limit, while the state is stop-pending; if it then settles on anything but
  // stopped, the service is kept.
  if (SCM::ControlService(shortName_, SCM::SERVICE_CONTROL_STOP, &status_)) {
    Sleep(1000);
    while (SCM::QueryServiceStatus(shortName_, &status_) && status_.dwCurrentState == SCM::SERVICE_STOP_PENDING)
      Sleep(1000);
    if (status_.dwCurrentState != SCM::SERVICE_STOPPED) return FALSE;
  }
  if (!SCM::DeleteService(shortName_)) return FALSE;
  serviceHandle_ = false;
  return TRUE;
}

BOOLTYPE GenericService::GetServiceHandle() {
  // Only a positive answer is remembered, so a service installed later is still found by the next
  // call.
  if (!serviceHandle_) serviceHandle_ = SCM::ServiceExists(shortName_);
  return serviceHandle_ ? TRUE : FALSE;
}

BOOLTYPE GenericService::start_svc(ULONG argc, const char** argv) {
  if (!GetServiceHandle()) {
    VXConsole::Printf("Unable to get service handle for %s\n", displayName_.c_str());
    return FALSE;
  }
  std::vector<std::string> args;
  // A null argv gives an empty list, and a null entry becomes an empty string so that later
  // arguments keep their positions.
  for (ULONG i = 0; argv && i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  if (SCM::StartService(shortName_, args)) {
    VXConsole::Printf("%s started...\n", shortName_.c_str());
    return TRUE;
  }
  VXConsole::Printf("Unable to start %s\n", shortName_.c_str());
  return FALSE;
}

BOOLTYPE GenericService::stop_svc() {
  if (!GetServiceHandle()) {
    VXConsole::Printf("Unable to get service handle for %s\n", displayName_.c_str());
    return FALSE;
  }
  // TRUE means that the stop request was accepted; unlike Remove, this does not wait for the
  // service to reach the stopped state.
  if (SCM::ControlService(shortName_, SCM::SERVICE_CONTROL_STOP, &status_)) {
    VXConsole::Printf("%s stopped...\n", shortName_.c_str());
    return TRUE;
  }
  VXConsole::Printf("Unable to stop %s\n", shortName_.c_str());
  return FALSE;
}

// state is written only on success, so the caller must test the result before using it.
BOOLTYPE GenericService::check_status(ULONG& state) {
  if (!GetServiceHandle()) {
    VXConsole::Printf("Unable to get service handle for %s\n", displayName_.c_str());
    return FALSE;
  }
  if (!SCM::QueryServiceStatus(shortName_, &status_)) return FALSE;
  state = status_.dwCurrentState;
  return TRUE;
}

void GenericService::Conclude() { InformSCMgr(SCM::SERVICE_STOPPED, 0, 0); }

// The interlocks exist only while CommonServiceMain runs, so a request made before or after that
// has no effect. The same holds for pausing and continuing.
void GenericService::StopService() {
  Hold hold(ControlLock());
  if (stopInterlock_) stopInterlock_->MakeRequest();
}
void GenericService::PauseService() {
  Hold hold(ControlLock());
  if (pauseInterlock_) pauseInterlock_->MakeRequest();
}
void GenericService::ContinueService() {
  Hold hold(ControlLock());
  if (continueInterlock_) continueInterlock_->MakeRequest();
}

BOOLTYPE GenericService::InformSCMgr(ULONG state, ULONG waitHint, ULONG checkPoint) {
  if (!runAsService_) return TRUE;
  Hold hold(ControlLock());
  status_.dwWaitHint = waitHint;
  status_.dwCheckPoint = checkPoint;
  status_.dwCurrentState = state;
  // Before the handler is registered the record is still updated, but nothing is sent and the call
  // counts as successful.
  if (!statusHandle_) return TRUE;
  if (state == SCM::SERVICE_START_PENDING || state == SCM::SERVICE_RUNNING) status_.dwWin32ExitCode = 0;
  return SCM::SetServiceStatus(statusHandle_, status_) ? TRUE : FALSE;
}

BOOLTYPE GenericService::Begin() {
  if (runAsService_) {
    if (!SCM::StartServiceCtrlDispatcher(shortName_)) return FALSE;
    std::vector<char*> argv{shortName_.data()};
    PrimaryServiceMain(1, argv.data());
  } else {
    PrimaryServiceMain(0, nullptr);
  }
  return TRUE;
}

void GenericService::PrimaryServiceMain(ULONG argc, char** argv) { CommonServiceMain(argc, argv, primaryServicePtr); }

void GenericService::PrimaryServiceControlHandler(ULONG control) {
  // Taken before primaryServicePtr is read, so the destructor cannot clear the pointer between the
  // read and its use.
  Hold hold(ControlLock());
  CommonServiceControlHandler(control, primaryServicePtr);
}

BOOL GenericService::ConsoleControlHandler(ULONG event) {
  Hold hold(ControlLock());
  GenericService* service = primaryServicePtr;
  if (!service) return FALSE;
  if (!service->runAsService_) {
    // In console mode these events request a stop and return TRUE as handled. As a service only
    // event 6 requests a stop, and FALSE is returned for all events.
    if (event == 0 || event == 1 || event == 2 || event == 5 || event == 6) {
      service->StopService();
      return TRUE;
    }
    return FALSE;
  }
  if (event == 6) service->StopService();
  return FALSE;
}

// Runs on the thread that called Begin and returns only after the interlocks have been torn down
// and the stopped state reported.
void GenericService::CommonServiceMain(ULONG, char**, GenericService* service) {
  if (!service) return;
  if (service->runAsService_) {
    Hold hold(ControlLock());  // a control may arrive as soon as the handler is registered
    service->statusHandle_ = SCM::RegisterServiceCtrlHandler(service->shortName_, &PrimaryServiceControlHandler);
  }
  SCM::SetConsoleCtrlHandler(&ConsoleControlHandler);
  service->InformSCMgr(SCM::SERVICE_START_PENDING, service->startTimeout_, 1);

  {
    // Built under one hold, so a control handler sees either none of the interlocks or all of
    // them.
    Hold hold(ControlLock());
    service->startInterlock_ = new ParentInterlockSepThread(TRUE);
    service->stopInterlock_ = new ParentInterlockSepThread(TRUE);
    service->pauseInterlock_ = new ParentInterlockSepThread(TRUE);
    service->continueInterlock_ = new ParentInterlockSepThread(TRUE);
    ParentInterlockSepThread* list[] = {service->startInterlock_, service->stopInterlock_, service->pauseInterlock_,
                                        service->continueInterlock_, nullptr};
    service->acknowledgements_ = new ParentMultiLockSepThread(list);
  }

  if (!service->InitPrimaryService()) {
    // The teardown below still runs after a failed initialization, so the interlocks are deleted
    // on this path too.
    service->InformSCMgr(SCM::SERVICE_STOPPED, 0, 0);
  } else {
    for (;;) {
      ParentInterlock* which = nullptr;
      // Each pass does one piece of service work and then waits with cycleTimeout_ for an
      // interlock. If the first call in a round returns false, which is still null, no branch
      // below matches and the outer loop starts again; only the stop interlock ends it.
      while (service->CyclePrimaryService()) {
        if (service->acknowledgements_->WaitForResponse(service->cycleTimeout_, FALSE, &which)) break;
      }
      Hold hold(ControlLock());
      if (which == service->startInterlock_) {
        service->InformSCMgr(SCM::SERVICE_RUNNING, 0, 0);
        service->startInterlock_->ResetInterlock();
      } else if (which == service->stopInterlock_) {
        break;
      } else if (which == service->pauseInterlock_) {
        service->InformSCMgr(SCM::SERVICE_PAUSED, 0, 0);
        // Finishing a pause arms the next continue, and finishing a continue arms the next pause.
        // The handler disarmed the request when it made it, so each transition is requested once.
        service->continueArmed_ = 1;
        service->pauseInterlock_->ResetInterlock();
        service->paused_ = 1;
      } else if (which == service->continueInterlock_) {
        service->InformSCMgr(SCM::SERVICE_RUNNING, 0, 0);
        service->pauseArmed_ = 1;
        service->continueInterlock_->ResetInterlock();
        service->paused_ = 0;
      }
    }
  }

  // The delay runs before the lock is taken, so control handlers are not blocked for its duration.
  Sleep(service->delayForThreadDeletion_);
  Hold hold(ControlLock());
  // The combined lock was built from the four interlocks, so it goes first. Each pointer is
  // cleared under the same hold, which is what late control handlers test.
  delete service->acknowledgements_;
  service->acknowledgements_ = nullptr;
  for (ParentInterlockSepThread** interlock :
       {&service->startInterlock_, &service->stopInterlock_, &service->pauseInterlock_, &service->continueInterlock_}) {
    delete *interlock;
    *interlock = nullptr;
  }
  service->InformSCMgr(SCM::SERVICE_STOPPED, 0, 0);
}

// Answers one control by the current situation. With pausing armed, a first pause reports
// pause-pending, makes the request and disarms; a second one before the main loop reacts only
// repeats the pending state; one that arrives once paused_ is set reports paused, arms continue
// and resets the pause interlock. Callers must hold ControlLock, since the flags and interlocks
// are shared with the main loop.
void GenericService::RequestTransition(bool alreadyThere, ULONG stateThere, int& rearm,
                                       ParentInterlockSepThread* interlock, int& armed, ULONG pendingState,
                                       ULONG waitHint) {
  if (alreadyThere) {
    InformSCMgr(stateThere, 0, 0);
    rearm = 1;
    if (interlock) interlock->ResetInterlock();
  } else if (!interlock) {
    // Without an interlock no main loop can take up the request, so stopped is reported.
    InformSCMgr(SCM::SERVICE_STOPPED, 0, 0);
  } else if (armed) {
    InformSCMgr(pendingState, waitHint, 1);
    interlock->MakeRequest();
    armed = 0;
  } else {
    InformSCMgr(pendingState, 0, 1);  // asked again while the first request is pending
  }
}

void GenericService::CommonServiceControlHandler(ULONG control, GenericService* service) {
  Hold hold(ControlLock());
  if (!service) return;
  GenericService& s = *service;
  int unused = 0;
  switch (control) {
    case SCM::SERVICE_CONTROL_STOP:
    case SCM::SERVICE_CONTROL_SHUTDOWN:  // shut-down gets the stop's wait hint
      // A stop has no opposite transition to arm, hence the unused variable. The wait hint is at
      // least 15000: a stopTimeout_ of 5000 gives 15000, while 20000 stays 20000.
      s.RequestTransition(false, 0, unused, s.stopInterlock_, s.stopArmed_, SCM::SERVICE_STOP_PENDING,
                          std::max<ULONG>(s.stopTimeout_, 15000));
      break;
    case SCM::SERVICE_CONTROL_PAUSE:
      // paused_ serves both directions: a pause counts as done when it is set, a continue when it
      // is clear.
      s.RequestTransition(s.paused_ != 0, SCM::SERVICE_PAUSED, s.continueArmed_, s.pauseInterlock_, s.pauseArmed_,
                          SCM::SERVICE_PAUSE_PENDING, s.pauseTimeout_);
      break;
    case SCM::SERVICE_CONTROL_CONTINUE:
      s.RequestTransition(s.paused_ == 0, SCM::SERVICE_RUNNING, s.pauseArmed_, s.continueInterlock_, s.continueArmed_,
                          SCM::SERVICE_CONTINUE_PENDING, s.continueTimeout_);
      break;
    default:
      // Other controls are answered by repeating the recorded state, with wait hint and check
      // point set to 0.
      s.InformSCMgr(s.status_.dwCurrentState, 0, 0);
      break;
  }
}
