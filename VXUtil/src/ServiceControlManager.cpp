/*
 * Keeps services as registry keys and runs them as ordinary processes steered by signals. On the
 * controlling side, a service is created, started by fork and exec, queried and signalled; the pid
 * and start time in its key tell whether its process is still the same one. On the service's side,
 * registering a handler installs signal catching, and SetServiceStatus writes the state that the
 * controlling side reads. Caught signals travel through one pipe to one router thread, which calls
 * the service or console handler held in the globals.
 */
#include "VXUtil/src/ServiceControlManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/core/LastError.h"
#include "platform/core/Registry.h"
#include "VXUtil/src/RegValueIO.h"

namespace {

constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

// What a SERVICE_STATUS_HANDLE points to: just the service name, from which SetServiceStatus finds
// the key to write.
struct StatusHandle {
  std::string name;
};

// The handlers and the mode flag are set by the registering thread and read by the router thread,
// hence atomic.
std::atomic<void (*)(DWORD)> g_serviceHandler{nullptr};
std::atomic<BOOL (*)(DWORD)> g_consoleHandler{nullptr};
std::atomic<bool> g_asService{false};
// OnSignal writes to end 1 and the router thread reads from end 0; both are -1 until StartRouter
// has made the pipe.
int g_pipe[2] = {-1, -1};
std::once_flag g_routerOnce;

// Signals become bytes on a pipe; a thread of its own turns them into controls and console events, so the
// handlers run outside signal context as the platform's handler threads do.
void OnSignal(int signal) {
  const unsigned char code = static_cast<unsigned char>(signal);
  // The signal may interrupt code that is about to look at errno, and write can change it, so the
  // old value is put back.
  const int saved = errno;
  if (::write(g_pipe[1], &code, 1) < 0) {}
  errno = saved;
}

void Route(int signal) {
  // In service mode the five control signals end here. SIGINT, SIGQUIT and SIGHUP leave control at
  // 0 and fall through to the console events below.
  if (g_asService) {
    DWORD control = 0;
    switch (signal) {
      case SIGTERM:
        control = ServiceControlManager::SERVICE_CONTROL_STOP;
        break;
      case SIGUSR1:
        control = ServiceControlManager::SERVICE_CONTROL_PAUSE;
        break;
      case SIGUSR2:
        control = ServiceControlManager::SERVICE_CONTROL_CONTINUE;
        break;
      case SIGWINCH:
        control = ServiceControlManager::SERVICE_CONTROL_INTERROGATE;
        break;
      case SIGPWR:
        control = ServiceControlManager::SERVICE_CONTROL_SHUTDOWN;
        break;
      default:
        break;
    }
    if (control) {
      // The pointer is loaded once, so the null test and the call see the same handler even if
      // another thread replaces it in between.
      if (auto handler = g_serviceHandler.load()) handler(control);
      // A shutdown is also offered to the console handler as event 6; its answer is ignored here,
      // so the process is not ended by this path.
      if (control == ServiceControlManager::SERVICE_CONTROL_SHUTDOWN)
        if (auto console = g_consoleHandler.load()) console(6);
      return;
    }
  }
  // Event 0 is a real event (Ctrl+C), so "no event" needs a value outside the range in use.
  DWORD event = 0xFFFFFFFFu;
  switch (signal) {
    case SIGINT:
      event = 0;
      break;
    case SIGQUIT:
      event = 1;
      break;
    case SIGHUP:
      event = 2;
      break;
    case SIGTERM:
      event = 6;
      break;
    default:
      break;
  }
  if (event == 0xFFFFFFFFu) return;
  auto console = g_consoleHandler.load();
  // A missing handler and one that returns FALSE are treated alike. The exit code follows the
  // shell's convention: SIGINT, signal 2, gives 130, and SIGTERM, signal 15, gives 143.
  if (!console || !console(event)) {
    // Not handled: the default action of the event ends the process, as it would on the platform.
    std::_Exit(128 + signal);
  }
}

void StartRouter() {
  std::call_once(g_routerOnce, [] {
    // Close-on-exec keeps both pipe ends out of the programs that StartService launches.
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;
    // The thread takes one byte at a time, so handlers run one after another in the order the
    // signals were written, and a slow handler holds up the next event.
    std::thread([] {
      unsigned char code = 0;
      while (::read(g_pipe[0], &code, 1) == 1) Route(code);
    }).detach();
  });
}

void Catch(std::initializer_list<int> signals) {
  // The router must be up before the first sigaction, because OnSignal writes to its pipe.
  StartRouter();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Lets system calls interrupted by these signals resume where the system supports it, instead of
  // failing with EINTR in unrelated code.
  action.sa_flags = SA_RESTART;
  for (int s : signals) sigaction(s, &action, nullptr);
}

// Returns an open key that the caller must close, or null on failure. The name is not checked
// here; callers taking a name from outside run ValidName or a method that does so first.
HKEY OpenServiceKey(const std::string& name, bool create) {
  HKEY key = nullptr;
  const std::string path = ServiceControlManager::ServiceKeyPath(name);
  const LONG result =
      create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
             : RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  return result == ERROR_SUCCESS ? key : nullptr;
}

struct ProcessState {
  char state = 0;         // 'Z' once it has ended and waits to be reaped
  std::string startTime;  // clock ticks since boot; empty when there is no such process
};

// What /proc tells about pid: its state and its start time, which no later process with the same id shares.
ProcessState ReadProcessState(pid_t pid) {
  ProcessState result;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return result;
  const size_t nameEnd = line.rfind(')');  // the program name may hold spaces and parentheses
  if (nameEnd == std::string::npos) return result;
  // For "12 (a (b) c) S 1 ..." the text after the last parenthesis is " S 1 ...", so the first
  // field read is the state, field 3.
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  // After the name: the state is field 3 of the line, the start time field 22.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 3) result.state = field[0];
    if (index == 22) result.startTime = field;
  }
  return result;
}

std::string OwnStartTime() { return ReadProcessState(::getpid()).startTime; }

// The process recorded for the service, when it still is the service: the same start time as recorded
// (or, for a record without one, the service's own program). After a crash or a reboot the id may belong
// to an unrelated process, which must neither keep the service "running" nor receive its controls.
pid_t RecordedServiceProcess(HKEY key) {
  const DWORD recordedPid = RegValueIO::GetDword(key, "ProcessId");
  // A larger number would turn negative as a pid_t, and kill takes 0 and negative ids as process
  // groups: 0xFFFFFFFF would become -1, which addresses every process the caller may signal.
  if (recordedPid == 0 || recordedPid > static_cast<DWORD>(INT_MAX)) return 0;
  const pid_t pid = static_cast<pid_t>(recordedPid);
  const ProcessState process = ReadProcessState(pid);
  if (process.startTime.empty()) return 0;
  const std::string recordedStart = RegValueIO::GetText(key, "ProcessStartTime");
  if (!recordedStart.empty()) {
    if (recordedStart != process.startTime) return 0;
  } else {
    // Without a recorded start time the running program is compared with ImagePath as files, not
    // as text, so two paths to one file still match. A link that cannot be read, an empty path or
    // a failed comparison counts as no match.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    const std::string image = RegValueIO::GetText(key, "ImagePath");
    if (error || image.empty() || !std::filesystem::equivalent(program, image, error) || error) return 0;
  }
  // An ended but unreaped child still has its /proc entry and start time, so it passes the tests
  // above and has to be sorted out by its state.
  if (process.state == 'Z') {
    ::waitpid(pid, nullptr, WNOHANG);  // our own child has ended: reap it so it does not linger
    return 0;
  }
  return pid;
}

// The two values are one identity and must change together; a new pid beside an old start time
// would make RecordedServiceProcess reject the live service.
void RecordProcess(HKEY key, pid_t pid, const std::string& startTime) {
  RegValueIO::SetDword(key, "ProcessId", static_cast<DWORD>(pid));
  RegValueIO::SetText(key, "ProcessStartTime", startTime);
}

// Accepts 1 to 256 bytes without a slash or backslash. A separator would make the path name a
// deeper key instead of a direct child of the Services key.
bool ValidName(const std::string& name) {
  return !name.empty() && name.size() <= 256 && name.find_first_of("\\/") == std::string::npos;
}

}  // namespace

std::string ServiceControlManager::ServiceKeyPath(const std::string& name) {
  return std::string(kServicesKey) + "\\" + name;
}

// Existence means that the service's key can be opened, so an invalid name and a key that fails to
// open both give FALSE.
BOOL ServiceControlManager::ServiceExists(const std::string& name) {
  if (!ValidName(name)) return FALSE;
  HKEY key = OpenServiceKey(name, false);
  if (!key) return FALSE;
  RegCloseKey(key);
  return TRUE;
}

BOOL ServiceControlManager::CreateService(const std::string& name, const std::string& displayName,
                                          const std::string& program) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // RegCreateKeyExA also opens a key that already exists, so without this test the writes below
  // would overwrite an installed service.
  if (ServiceExists(name)) {
    SetLastError(ERROR_SERVICE_EXISTS);
    return FALSE;
  }
  HKEY key = OpenServiceKey(name, true);
  if (!key) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  RegValueIO::SetText(key, "DisplayName", displayName);
  RegValueIO::SetText(key, "ImagePath", program);
  RegValueIO::SetText(key, "ObjectName", "LocalSystem");
  RegValueIO::SetDword(key, "Type", SERVICE_WIN32_OWN_PROCESS);
  RegValueIO::SetDword(key, "Start", SERVICE_AUTO_START);
  RegValueIO::SetDword(key, "ErrorControl", SERVICE_ERROR_NORMAL);
  RegValueIO::SetDword(key, "CurrentState", SERVICE_STOPPED);
  RegCloseKey(key);
  return TRUE;
}

// Removes the key with everything under it. A running process is not signalled; its next
// SetServiceStatus fails because the key can no longer be opened.
BOOL ServiceControlManager::DeleteService(const std::string& name) {
  if (!ServiceExists(name)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  return RegDeleteTreeA(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str()) == ERROR_SUCCESS ? TRUE : FALSE;
}

// Builds the status from the stored values, then corrects the state against the live process. The
// correction is made in the returned copy alone; the registry keeps what the service last
// reported. status may be null when the caller needs just the result.
BOOL ServiceControlManager::QueryServiceStatus(const std::string& name, SERVICE_STATUS* status) {
  HKEY key = ValidName(name) ? OpenServiceKey(name, false) : nullptr;
  if (!key) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  SERVICE_STATUS s;
  s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  s.dwCurrentState = RegValueIO::GetDword(key, "CurrentState");
  s.dwControlsAccepted = RegValueIO::GetDword(key, "ControlsAccepted");
  s.dwWin32ExitCode = RegValueIO::GetDword(key, "Win32ExitCode");
  s.dwCheckPoint = RegValueIO::GetDword(key, "CheckPoint");
  s.dwWaitHint = RegValueIO::GetDword(key, "WaitHint");
  // A service that crashed leaves its last state behind, for example SERVICE_RUNNING (4); with no
  // matching process it is reported as SERVICE_STOPPED (1).
  if (s.dwCurrentState != SERVICE_STOPPED && RecordedServiceProcess(key) == 0) {
    s.dwCurrentState = SERVICE_STOPPED;
  }
  // 0 is none of the SERVICE_ states, so a key without a usable state reads as stopped.
  if (s.dwCurrentState == 0) s.dwCurrentState = SERVICE_STOPPED;
  RegCloseKey(key);
  if (status) *status = s;
  return TRUE;
}

// Launches the program from ImagePath with args after it and records the child in the key. TRUE
// means that the process was forked, not that the program runs: if exec fails the child exits with
// 127, and a later query finds it ended and reports it stopped.
BOOL ServiceControlManager::StartService(const std::string& name, const std::vector<std::string>& args) {
  SERVICE_STATUS status;
  if (!QueryServiceStatus(name, &status)) return FALSE;
  if (status.dwCurrentState != SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  HKEY key = OpenServiceKey(name, false);
  const std::string program = RegValueIO::GetText(key, "ImagePath");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers refer to the strings inside argv, so argv must not change or go away before the
  // exec. The closing null ends the list, as execve requires.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  // The environment is built before the fork: the child of a threaded process only calls exec.
  std::string own = "KORVANE_SERVICE_NAME=" + name;
  // An inherited service name is dropped, so a service that starts another one does not pass on
  // its own name beside the new one.
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e)
    if (std::string(*e).rfind("KORVANE_SERVICE_NAME=", 0) != 0) envp.push_back(*e);
  envp.push_back(own.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    RegCloseKey(key);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (pid == 0) {
    // A daemon: its own session and no terminal, so it never holds its starter's output open.
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      // With a standard stream closed beforehand, open can return 0, 1 or 2; closing that number
      // would close the stream just set up.
      if (devNull > 2) ::close(devNull);
    }
    ::execve(program.c_str(), raw.data(), envp.data());
    std::_Exit(127);
  }
  // The child exists until it is reaped, so its start time can be read even when its program failed.
  RecordProcess(key, pid, ReadProcessState(pid).startTime);
  RegValueIO::SetDword(key, "CurrentState", SERVICE_START_PENDING);
  RegCloseKey(key);
  return TRUE;
}

// Sends a control as a signal to the recorded process. TRUE means that the signal was sent, not
// that the service acted on it, and status holds the state from before the control.
BOOL ServiceControlManager::ControlService(const std::string& name, DWORD control, SERVICE_STATUS* status) {
  SERVICE_STATUS current;
  if (!QueryServiceStatus(name, &current)) return FALSE;
  if (status) *status = current;
  if (current.dwCurrentState == SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  int signal = 0;
  // This mapping is the reverse of the one in Route, and the two must be changed together.
  switch (control) {
    case SERVICE_CONTROL_STOP:
      signal = SIGTERM;
      break;
    case SERVICE_CONTROL_PAUSE:
      signal = SIGUSR1;
      break;
    case SERVICE_CONTROL_CONTINUE:
      signal = SIGUSR2;
      break;
    case SERVICE_CONTROL_INTERROGATE:
      signal = SIGWINCH;
      break;
    case SERVICE_CONTROL_SHUTDOWN:
      signal = SIGPWR;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  HKEY key = OpenServiceKey(name, false);
  // The process is looked up again just before the signal, since it may have ended after the query
  // above.
  const pid_t pid = key ? RecordedServiceProcess(key) : 0;
  if (key) RegCloseKey(key);
  if (pid == 0 || ::kill(pid, signal) != 0) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  return TRUE;
}

// Just compares the name with the environment entry set by StartService, and returns at once. A
// program run by hand normally has no such entry and gets FALSE, which tells it to run as a
// console program.
BOOL ServiceControlManager::StartServiceCtrlDispatcher(const std::string& name) {
  const char* started = std::getenv("KORVANE_SERVICE_NAME");
  if (!started || name != started) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  return TRUE;
}

SERVICE_STATUS_HANDLE ServiceControlManager::RegisterServiceCtrlHandler(const std::string& name,
                                                                        void (*handler)(DWORD control)) {
  if (!ServiceExists(name)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // Handles are kept in a static list and are not released one by one. Each lives in its own
  // allocation, so a returned pointer stays valid when the vector grows.
  static std::mutex handlesLock;
  static std::vector<std::unique_ptr<StatusHandle>> handles;
  std::lock_guard<std::mutex> hold(handlesLock);
  handles.push_back(std::make_unique<StatusHandle>(StatusHandle{name}));
  // The handler and the mode are set before the signals are caught, so the first control already
  // finds them. From then on SIGTERM means stop instead of the console's shut-down event.
  g_serviceHandler = handler;
  g_asService = true;
  Catch({SIGTERM, SIGUSR1, SIGUSR2, SIGWINCH, SIGPWR});
  return handles.back().get();
}

BOOL ServiceControlManager::SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS& status) {
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HKEY key = OpenServiceKey(static_cast<StatusHandle*>(handle)->name, false);
  if (!key) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RegValueIO::SetDword(key, "CurrentState", status.dwCurrentState);
  RegValueIO::SetDword(key, "ControlsAccepted", status.dwControlsAccepted);
  RegValueIO::SetDword(key, "Win32ExitCode", status.dwWin32ExitCode);
  RegValueIO::SetDword(key, "CheckPoint", status.dwCheckPoint);
  RegValueIO::SetDword(key, "WaitHint", status.dwWaitHint);
  // Each report also records the caller as the service's process, so later controls go to the
  // process that reported last, even if it is not the one StartService forked.
  RecordProcess(key, ::getpid(), OwnStartTime());
  RegCloseKey(key);
  return TRUE;
}

// There is one handler, and a new one replaces it; with null, a console event ends the process.
// SIGTERM is caught for services too, but through the same OnSignal, so the order of the two
// registrations does not matter.
BOOL ServiceControlManager::SetConsoleCtrlHandler(BOOL (*handler)(DWORD event)) {
  g_consoleHandler = handler;
  Catch({SIGINT, SIGQUIT, SIGHUP, SIGTERM});
  return TRUE;
}
