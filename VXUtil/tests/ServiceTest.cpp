/*
 * Runs TestService as a console program, as a service inside the test process and as a separate
 * host program, and checks the states that GenericService reports and ServiceControlManager
 * records. Begin blocks until the service ends, so it runs on a second thread or is stopped from
 * one. Controls and console events reach their service through the static primaryServicePtr, so a
 * test keeps one TestService alive at a time. The ThreadClasses tests cover WinThread, WinApp and
 * ServiceThread, which write their start and end through the DiagGuard of the thread.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "TestService.h"
#include "TestSupport.h"
#include "platform/core/LastError.h"
#include "VXUtil/src/DiagGuard.h"
#include "VXUtil/src/RegDB.h"
#include "VXUtil/src/RegistryKey.h"
#include "VXUtil/src/ServiceThread.h"
#include "VXUtil/src/WinApp.h"
#include "VXUtil/src/WinThread.h"

namespace {

const ::testing::Environment* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);
using SCM = ServiceControlManager;

// Polls about every 2 ms. The condition is tested before the deadline, so one that already holds
// succeeds even with a time-out of 0; false means that the time ran out.
template <typename Predicate>
bool WaitFor(Predicate done, int milliseconds = 60000) {  // generous: CI machines are busy
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The process id keeps two test programs running at once from sharing a service name in the
// registry.
std::string UniqueName(const char* stem) { return std::string(stem) + std::to_string(::getpid()); }

TEST(GenericService, ConsoleProgramRunsUntilCtrlC) {
  TestService service("console", FALSE);
  EXPECT_EQ(GenericService::primaryServicePtr, &service);
  // Written by the runner and read after join, which orders the two accesses, so it needs no lock.
  BOOLTYPE result = FALSE;
  std::thread runner([&] { result = service.Begin(); });
  // A few cycles prove that Begin has finished its start and the worker is running, so the events
  // below meet a service that can act on them.
  ASSERT_TRUE(WaitFor([&] { return service.cycles > 2; }));
  // Event 3 is not one the handler takes, so it returns FALSE and the program keeps running. Event
  // 0, which is Ctrl+C, is taken and ends it.
  EXPECT_EQ(GenericService::ConsoleControlHandler(3), FALSE);
  EXPECT_EQ(GenericService::ConsoleControlHandler(0), TRUE);
  runner.join();
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_STOPPED);  // a console program reports nothing
  EXPECT_EQ(service.IsRunningAsService(), FALSE);
}

// Ctrl+C, Ctrl+Break, closing the console and the system shutting down each end a console program through its
// own stop, so Begin returns, instead of the event's default action ending the process.
TEST(GenericService, ConsoleProgramStopsCleanlyForEachConsoleEvent) {
  for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
    TestService service("console", FALSE);
    BOOLTYPE result = FALSE;
    std::thread runner([&] { result = service.Begin(); });
    ASSERT_TRUE(WaitFor([&] { return service.cycles > 2; })) << signal;
    // The signal goes to the whole test process, so Begin must have its handling in place by now;
    // otherwise the default action would end the test run. The wait for cycles above ensures this.
    ASSERT_EQ(::kill(::getpid(), signal), 0);
    runner.join();
    EXPECT_EQ(result, TRUE) << signal;
    EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_STOPPED) << signal;
  }
}

TEST(GenericService, ControlsDriveTheStatesReportedToTheManager) {
  const std::string name = UniqueName("vxsvc");
  // The program /bin/true merely fills the record, as it is not started here. The service runs in
  // this process, and the environment variable tells it the name under which the manager would
  // have started it.
  ASSERT_EQ(SCM::CreateService(name, name, "/bin/true"), TRUE);
  ::setenv("KORVANE_SERVICE_NAME", name.c_str(), 1);
  TestService service(name.c_str(), TRUE);
  // Holds the stop back, so that SERVICE_STOP_PENDING lasts until the checks on it are done and
  // allowStop is set again.
  service.allowStop = false;
  std::thread runner([&] { service.Begin(); });
  ASSERT_TRUE(WaitFor([&] { return service.GetCurrentState() == SCM::SERVICE_RUNNING; }));
  SERVICE_STATUS status;
  ASSERT_EQ(SCM::QueryServiceStatus(name, &status), TRUE);
  EXPECT_EQ(status.dwCurrentState, SCM::SERVICE_RUNNING);

  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_PAUSE);
  const ULONG afterPause = service.GetCurrentState();  // the worker may already have acknowledged
  EXPECT_TRUE(afterPause == SCM::SERVICE_PAUSE_PENDING || afterPause == SCM::SERVICE_PAUSED) << afterPause;
  // The control is a request, and the pause counts once the worker has acknowledged it, hence the
  // wait before the state is compared.
  ASSERT_TRUE(WaitFor([&] { return service.IsPaused() == TRUE; }));
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_PAUSED);
  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_PAUSE);  // paused already: no request
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_PAUSED);
  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_CONTINUE);
  ASSERT_TRUE(WaitFor([&] { return service.IsPaused() == FALSE; }));
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_RUNNING);

  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_STOP);
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_STOP_PENDING);
  EXPECT_EQ(service.GetStatus().dwWaitHint, 15000u);  // a stop time-out of 1000 is raised
  // A second stop while one is pending leaves the state as it is but brings the wait hint down
  // from 15000 to 0.
  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_STOP);
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_STOP_PENDING);
  EXPECT_EQ(service.GetStatus().dwWaitHint, 0u);
  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_INTERROGATE);
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_STOP_PENDING);
  EXPECT_EQ(GenericService::ConsoleControlHandler(0), FALSE);  // a service leaves console events alone
  service.allowStop = true;
  runner.join();
  EXPECT_EQ(service.GetCurrentState(), SCM::SERVICE_STOPPED);
  // The manager's record is checked as well as the object: other programs see the record alone.
  ASSERT_EQ(SCM::QueryServiceStatus(name, &status), TRUE);
  EXPECT_EQ(status.dwCurrentState, SCM::SERVICE_STOPPED);
  ::unsetenv("KORVANE_SERVICE_NAME");
  EXPECT_EQ(SCM::DeleteService(name), TRUE);
}

// Controls and console events keep arriving while services start, stop, tear down their interlocks and are
// destroyed; a late one must find nothing to use rather than freed interlocks or a freed service.
TEST(GenericService, ControlsDuringTeardownAndAfterTheEndDoNothing) {
  const std::string name = UniqueName("vxlate");
  ASSERT_EQ(SCM::CreateService(name, name, "/bin/true"), TRUE);
  ::setenv("KORVANE_SERVICE_NAME", name.c_str(), 1);
  std::atomic<bool> done{false};
  // This thread pays no attention to what the service is doing, so its calls can land before
  // Begin, during the run, in the destructor or between two services.
  std::thread signals([&] {
    const ULONG controls[] = {SCM::SERVICE_CONTROL_STOP, SCM::SERVICE_CONTROL_PAUSE, SCM::SERVICE_CONTROL_CONTINUE,
                              SCM::SERVICE_CONTROL_INTERROGATE, SCM::SERVICE_CONTROL_SHUTDOWN};
    for (unsigned i = 0; !done; ++i) {
      GenericService::PrimaryServiceControlHandler(controls[i % 5]);
      // Alternates event 6 for even i with event 0 for odd i. A service leaves console events
      // alone, so the rounds that run as a service have to end through the controls above.
      GenericService::ConsoleControlHandler(i % 2 ? 0 : 6);
      std::this_thread::yield();  // the lock is not fair: leave the service thread its turn
    }
  });
  for (const auto& [asService, rounds] : {std::pair{FALSE, 150}, std::pair{TRUE, 15}}) {
    for (int round = 0; round < rounds; ++round) {
      auto service = std::make_unique<TestService>(name.c_str(), asService);
      EXPECT_EQ(service->Begin(), TRUE);  // until the signals stop it
    }
  }
  // Not earlier: the signals are what make Begin return, so the last round would hang if they
  // stopped before it ended.
  done = true;
  signals.join();
  // Destroying a service also takes it out of primaryServicePtr, so the handler has no target and
  // returns FALSE.
  EXPECT_EQ(GenericService::primaryServicePtr, nullptr);
  EXPECT_EQ(GenericService::ConsoleControlHandler(0), FALSE);

  // The other late case: the service has ended but its object still exists, so the handler finds
  // it and must notice that there is nothing left to signal.
  TestService last(name.c_str(), TRUE);
  std::thread runner([&] { last.Begin(); });
  ASSERT_TRUE(WaitFor([&] { return last.GetCurrentState() == SCM::SERVICE_RUNNING; }));
  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_STOP);
  runner.join();
  EXPECT_EQ(last.GetCurrentState(), SCM::SERVICE_STOPPED);
  GenericService::PrimaryServiceControlHandler(SCM::SERVICE_CONTROL_STOP);  // its interlocks are gone
  EXPECT_EQ(last.GetCurrentState(), SCM::SERVICE_STOPPED);
  ::unsetenv("KORVANE_SERVICE_NAME");
  EXPECT_EQ(SCM::DeleteService(name), TRUE);
}

// After a crash or a reboot the recorded process id may belong to another program: that process is neither
// taken for the service nor sent its controls.
TEST(ServiceControlManager, OnlyTheRecordedProcessItselfCountsAsTheService) {
  const std::string name = UniqueName("vxstale");
  ASSERT_EQ(SCM::CreateService(name, name, VXUTIL_SERVICE_HOST), TRUE);
  // A real child process that has nothing to do with the service, so its id is live while the rest
  // of the record does not fit it.
  const pid_t stranger = ::fork();
  ASSERT_GE(stranger, 0);
  if (stranger == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    // If exec fails, the forked copy must end at once; _Exit keeps it from running the exit
    // handlers of the test program.
    std::_Exit(127);
  }
  // Until exec has run, /proc shows the child as a copy of this test program, and the comparison
  // by program below would use the wrong name.
  ASSERT_TRUE(WaitFor([&] {  // exec has happened once the process runs the other program
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(stranger) + "/exe", error).filename() == "sleep";
  }));
  std::string key = SCM::ServiceKeyPath(name);
  auto set = [&](const char* value, ULONG word) {
    std::string n = value;
    ASSERT_EQ(SetRegDB(key, n, REG_DWORD, word, HKEY_LOCAL_MACHINE), TRUE);
  };
  auto setText = [&](const char* value, std::string text) {
    std::string n = value;
    ASSERT_EQ(SetRegDB(key, n, REG_SZ, text, HKEY_LOCAL_MACHINE), TRUE);
  };
  // The process stays the same sleep throughout and the record around it changes. To count as the
  // service, its program must match ImagePath and, when a start time is recorded, that must match
  // too.
  struct Case {
    const char* program;
    const char* startTime;  // empty: a record that names only the process id
    bool isService;
  } cases[] = {
      {VXUTIL_SERVICE_HOST, "", false},   // another program with that id
      {VXUTIL_SERVICE_HOST, "1", false},  // another start time
      {"/bin/sleep", "1", false},         // the same program, but started later under a reused id
      {"/bin/sleep", "", true},           // the service's own program, no start time to compare
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " / " + c.startTime);
    setText("ImagePath", c.program);
    setText("ProcessStartTime", c.startTime);
    set("ProcessId", static_cast<ULONG>(stranger));
    set("CurrentState", SCM::SERVICE_RUNNING);
    SERVICE_STATUS status;
    // The query itself succeeds for each row. For a process that is not the service, the recorded
    // SERVICE_RUNNING is answered as SERVICE_STOPPED.
    ASSERT_EQ(SCM::QueryServiceStatus(name, &status), TRUE);
    EXPECT_EQ(status.dwCurrentState, c.isService ? SCM::SERVICE_RUNNING : SCM::SERVICE_STOPPED);
    EXPECT_EQ(SCM::ControlService(name, SCM::SERVICE_CONTROL_INTERROGATE, &status), c.isService ? TRUE : FALSE);
    if (!c.isService) {
      EXPECT_EQ(SCM::ControlService(name, SCM::SERVICE_CONTROL_STOP, &status), FALSE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(SCM::ERROR_SERVICE_NOT_ACTIVE));
    }
    // With WNOHANG, waitpid returns 0 while the child has not ended and its id once it has.
    EXPECT_EQ(::waitpid(stranger, nullptr, WNOHANG), 0);  // never signalled: still running
  }

  // A stale record neither blocks a start nor keeps removal waiting.
  setText("ImagePath", "/bin/true");
  setText("ProcessStartTime", "1");
  GenericService client(name.c_str(), name.c_str(), TRUE, 100);
  ConsoleCapture console;
  // The record still says SERVICE_RUNNING from the loop above, yet the start goes through, because
  // the start time shows that the process is not the service.
  EXPECT_EQ(client.start_svc(0, nullptr), TRUE);
  ULONG state = 0;
  EXPECT_TRUE(WaitFor([&] { return client.check_status(state) && state == SCM::SERVICE_STOPPED; }));  // it ended
  // Builds a stop that no process will finish. Remove has to see that the recorded process is not
  // the service instead of waiting for it to stop.
  setText("ProcessStartTime", "1");
  set("ProcessId", static_cast<ULONG>(stranger));
  set("CurrentState", SCM::SERVICE_STOP_PENDING);
  EXPECT_EQ(client.Remove(), TRUE);
  EXPECT_EQ(::waitpid(stranger, nullptr, WNOHANG), 0);
  ::kill(stranger, SIGKILL);
  ::waitpid(stranger, nullptr, 0);
}

TEST(GenericService, BeginAsServiceFailsWhenNotStartedByTheManager) {
  // No manager has started this process under that name, so Begin must return instead of waiting
  // for controls.
  TestService service("not-started", TRUE);
  EXPECT_EQ(service.Begin(), FALSE);
}

TEST(GenericService, InstallRemoveAndTheirMessages) {
  ConsoleCapture console;
  const std::string name = UniqueName("vxinst");
  GenericService service(name.c_str(), "Display Name", TRUE, 100);
  ULONG state = 0;
  // There is no record before Install, so both calls fail. Their messages give the display name,
  // while those of start_svc and stop_svc for an installed service give the service name.
  EXPECT_EQ(service.check_status(state), FALSE);
  EXPECT_EQ(service.start_svc(0, nullptr), FALSE);
  EXPECT_EQ(console.Text(),
            "Unable to get service handle for Display Name\nUnable to get service handle for Display Name\n");
  EXPECT_EQ(service.Install(), TRUE);
  EXPECT_EQ(service.Install(), FALSE);
  EXPECT_NE(console.Text().find("Service is already installed.\n"), std::string::npos);
  EXPECT_EQ(service.check_status(state), TRUE);
  EXPECT_EQ(state, SCM::SERVICE_STOPPED);
  EXPECT_EQ(service.stop_svc(), FALSE);
  EXPECT_NE(console.Text().find("Unable to stop " + name + "\n"), std::string::npos);
  EXPECT_EQ(service.Remove(), TRUE);
  EXPECT_EQ(service.Remove(), FALSE);
  // A backslash separates the levels of a registry path, so it cannot be part of a service name.
  GenericService bad("bad\\name", "Bad", TRUE, 100);
  EXPECT_EQ(bad.Install(), FALSE);
  EXPECT_NE(console.Text().find("Invalid Service Name\n"), std::string::npos);
}

TEST(GenericService, ManagerStartsAndStopsTheServiceProgram) {
  ConsoleCapture console;
  const std::string name = UniqueName("vxhost");
  // Here the service is a separate program, so starting and stopping it cross a process boundary,
  // and the test sees its state through the manager alone.
  ASSERT_EQ(SCM::CreateService(name, "Host", VXUTIL_SERVICE_HOST), TRUE);
  GenericService client(name.c_str(), "Host", TRUE, 100);
  struct StopOnExit {  // a failed assertion must not leave the daemon running
    std::string name;
    // A failed ASSERT returns from the test body, which still runs this destructor. After a normal
    // run the service is already removed, and the result of the call is ignored.
    ~StopOnExit() {
      SERVICE_STATUS status;
      SCM::ControlService(name, SCM::SERVICE_CONTROL_STOP, &status);
    }
  } stopOnExit{name};
  ASSERT_EQ(client.start_svc(0, nullptr), TRUE);
  ULONG state = 0;
  // A successful start_svc does not mean that the service is up yet, so its state is polled; the
  // same holds for stop_svc below.
  ASSERT_TRUE(WaitFor([&] { return client.check_status(state) && state == SCM::SERVICE_RUNNING; }));
  EXPECT_EQ(client.start_svc(0, nullptr), FALSE);  // already running
  ASSERT_EQ(client.stop_svc(), TRUE);
  ASSERT_TRUE(WaitFor([&] { return client.check_status(state) && state == SCM::SERVICE_STOPPED; }));
  EXPECT_EQ(client.Remove(), TRUE);
  // The whole text is compared, so the many check_status calls made while polling must print
  // nothing for an installed service.
  EXPECT_EQ(console.Text(), name + " started...\nUnable to start " + name + "\n" + name + " stopped...\n");
}

// Turns diagnostics on through a registry key that all guards share, so that the thread classes
// write reports the tests can read back.
class ThreadClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string key = "SOFTWARE\\VXThreadTest", value = "AllowDiagnostics";
    ULONG on = 1;
    ASSERT_EQ(SetRegDB(key, value, REG_DWORD, on, HKEY_LOCAL_MACHINE), TRUE);
    key_ = new RegistryKey(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ, FALSE);
    DiagGuard::initDiagRegKeyPtr = key_;
  }
  void TearDown() override {
    // Both static pointers are cleared before key_ is deleted; otherwise a guard in a later test
    // could reach the freed key, or a thread a guard that is gone.
    DiagGuard::initDiagRegKeyPtr = nullptr;
    DiagGuard::SetThreadDiagGuardPtr(nullptr);
    delete key_;
  }
  RegistryKey* key_ = nullptr;
  TempFolder tmp;
};

TEST_F(ThreadClasses, WinThreadAndWinAppReportTheirStartAndEnd) {
  const std::string file = tmp / "w.txt";
  {
    WinThread thread(file.c_str());
    // FALSE is the normal result here, unlike in WinApp and ServiceThread, whose InitInstance
    // gives TRUE. The pointer checks show that InitInstance sets the guard of the thread and
    // ExitInstance clears it.
    EXPECT_EQ(thread.InitInstance(), FALSE);  // the framework's thread result
    EXPECT_NE(DiagGuard::GetThreadDiagGuardPtr(), nullptr);
    EXPECT_EQ(thread.ExitInstance(), 0);
    EXPECT_EQ(DiagGuard::GetThreadDiagGuardPtr(), nullptr);
  }
  EXPECT_EQ(ReadFile(file),
            "WinThread initializing -- InitInstance().\r\n   and WinThread exiting -- ExitInstance().\r\n");
  const std::string appFile = tmp / "a.txt";
  WinApp app(appFile.c_str(), "App");
  EXPECT_EQ(app.InitInstance(), TRUE);
  EXPECT_EQ(app.m_pszAppName, "App");
  app.ExitInstance();
  EXPECT_EQ(ReadFile(appFile),
            "WinApp initializing -- InitInstance().\r\n   and WinApp exiting -- ExitInstance().\r\n");
  // Without a file name each class falls back to a default of its own, which keeps the reports of
  // the two kinds of thread apart.
  EXPECT_STREQ(WinThread().Diag().GetDumpFileName(), "defWDiag.txt");
  EXPECT_STREQ(ServiceThread().Diag().GetDumpFileName(), "defSDiag.txt");
}

TEST_F(ThreadClasses, GivenGuardIsUsedAndKeptWithItsHandleReport) {
  const std::string file = tmp / "s.txt";
  DiagGuard guard(file.c_str());
  // The flags are stored under the index of the ServiceThread class and must be set before the
  // thread runs, as the handle line expected below is written ahead of its start message.
  guard.SetReportFlags(ServiceThread::CLASS_INDEX, 0xF3);
  {
    ServiceThread thread(&guard);
    EXPECT_EQ(thread.InitInstance(), TRUE);
    EXPECT_EQ(DiagGuard::GetThreadDiagGuardPtr(), &guard);
    EXPECT_EQ(thread.ExitInstance(), 0);
  }
  // The guard belongs to the test and not to the thread: it outlives the inner block, and its file
  // still takes text.
  guard.GetDumpContext() << "still usable";
  const std::string text = ReadFile(file);
  // Searching backwards from position 0 tests for a prefix. The handle changes from run to run, so
  // the text before and after it is checked in two pieces.
  EXPECT_EQ(text.rfind("ServiceThread diagnostic file handle: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n\r\nServiceThread (base class) initializing -- InitInstance().\r\n   and ServiceThread "
                      "(base class) exiting -- ExitInstance().\r\nstill usable"),
            std::string::npos)
      << text;
}

class CountingThread : public ServiceThread {
 public:
  using ServiceThread::ServiceThread;
  // Replaces the base Run, which ends the process, and calls ExitInstance itself so that the
  // thread finishes in the usual way.
  int Run() override {
    ran = true;
    return ExitInstance();
  }
  std::atomic<bool> ran{false};
};

TEST_F(ThreadClasses, ServiceCreateThreadCanStartSuspended) {
  // Takes the fixture's key away before the guard is made, so this test runs without the registry
  // switch.
  DiagGuard::initDiagRegKeyPtr = nullptr;
  DiagGuard guard;
  CountingThread thread(&guard);
  ASSERT_EQ(thread.ServiceCreateThread(fw::CWinThread::CREATE_SUSPENDED, 0, nullptr), TRUE);
  EXPECT_NE(thread.m_nThreadID, 0u);
  // A thread that was not suspended would most likely have run within 30 ms. A slow machine can
  // hide such a fault but cannot make the test fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(thread.ran);
  thread.ResumeThread();
  EXPECT_TRUE(WaitFor([&] { return thread.ran.load(); }));
  // Run sets ran before it calls ExitInstance, so the thread is still using the object when
  // WaitFor returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the thread finish with the object
}

TEST_F(ThreadClasses, ServiceThreadRunIsAnAssertion) {
  const std::string file = tmp / "run.txt";
  // The block runs in a child process, since Run ends the process with code 1. The child writes
  // the report file, and the parent reads it afterwards by the same path.
  EXPECT_EXIT(
      {
        ServiceThread thread(file.c_str());
        thread.InitInstance();
        thread.Run();
      },
      ::testing::ExitedWithCode(1), "");
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("\r\nERROR: Should not be in ServiceThread base class Run().\r\n\r\n"), std::string::npos);
  EXPECT_NE(text.find("     File: SvcThrd ,  Line: "), std::string::npos);
}

}  // namespace
