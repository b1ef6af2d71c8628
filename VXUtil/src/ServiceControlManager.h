// The stand-in for the Windows service control manager. Installed services are recorded in the registry store
// under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name> (display name, program, start type and the
// status the running service last reported with its process id and that process's start time, so a later
// process that happens to get the same id is never taken for the service). Starting a service launches its
// program as a daemon process with KORVANE_SERVICE_NAME=<name> in its environment; controls reach it as signals
// (stop SIGTERM, pause SIGUSR1, continue SIGUSR2, interrogate SIGWINCH, shutdown SIGPWR). A program not
// started that way runs as a console program, whose events come from SIGINT (Ctrl+C, 0), SIGQUIT (Ctrl+Break,
// 1), SIGHUP (close, 2) and SIGTERM (shut-down, 6).
// Results are BOOL with GetLastError() codes as the platform gives them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

struct SERVICE_STATUS {
  DWORD dwServiceType = 0;
  DWORD dwCurrentState = 0;
  DWORD dwControlsAccepted = 0;
  DWORD dwWin32ExitCode = 0;
  DWORD dwServiceSpecificExitCode = 0;
  DWORD dwCheckPoint = 0;
  DWORD dwWaitHint = 0;
};
using SERVICE_STATUS_HANDLE = void*;

class ServiceControlManager {
 public:
  static constexpr DWORD SERVICE_STOPPED = 1;
  static constexpr DWORD SERVICE_START_PENDING = 2;
  static constexpr DWORD SERVICE_STOP_PENDING = 3;
  static constexpr DWORD SERVICE_RUNNING = 4;
  static constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
  static constexpr DWORD SERVICE_PAUSE_PENDING = 6;
  static constexpr DWORD SERVICE_PAUSED = 7;
  static constexpr DWORD SERVICE_CONTROL_STOP = 1;
  static constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
  static constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
  static constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
  static constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;
  static constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
  static constexpr DWORD SERVICE_AUTO_START = 2;
  static constexpr DWORD SERVICE_ERROR_NORMAL = 1;
  static constexpr LONG ERROR_SERVICE_ALREADY_RUNNING = 1056;
  static constexpr LONG ERROR_SERVICE_DOES_NOT_EXIST = 1060;
  static constexpr LONG ERROR_SERVICE_NOT_ACTIVE = 1062;
  static constexpr LONG ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;
  static constexpr LONG ERROR_SERVICE_EXISTS = 1073;

  static BOOL CreateService(const std::string& name, const std::string& displayName, const std::string& program);
  static BOOL ServiceExists(const std::string& name);
  static BOOL DeleteService(const std::string& name);
  static BOOL StartService(const std::string& name, const std::vector<std::string>& args);
  static BOOL ControlService(const std::string& name, DWORD control, SERVICE_STATUS* status);
  // A service whose process has ended counts as stopped.
  static BOOL QueryServiceStatus(const std::string& name, SERVICE_STATUS* status);

  // In the service's own process: TRUE when this process was started as service name.
  static BOOL StartServiceCtrlDispatcher(const std::string& name);
  static SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const std::string& name, void (*handler)(DWORD control));
  static BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS& status);
  // handler returns TRUE when it handled the console event.
  static BOOL SetConsoleCtrlHandler(BOOL (*handler)(DWORD event));

  static std::string ServiceKeyPath(const std::string& name);
};
