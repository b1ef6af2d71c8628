#include "launcher/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/RuntimeMarker.h"

extern char** environ;

namespace launcher {

namespace {

constexpr char kUsage[] =
    "Launcher\t- Launches an application as a separate process\n\n-h\t\tLaunches the application hidden.\n-Returns "
    "errorlevel 1 if an error occurs, otherwise 0\n\n(e.g. Launcher -h Quillet /s /Hello <cr>\nLaunches Quillet "
    "hidden, and passes /s /Hello as command line arguments to Quillet\n";

bool IsSwitch(const std::string& arg, char letter) {
  return arg.size() >= 2 && (arg[0] == '-' || arg[0] == '/') &&
         std::tolower(static_cast<unsigned char>(arg[1])) == letter;
}

// The hidden switch is only the whole word: "/home/..." and every other path starting so is a command.
bool IsHiddenSwitch(const std::string& arg) { return arg.size() == 2 && IsSwitch(arg, 'h'); }

// Korvane is waited for when the started program's own file name says so; a folder named Korvane on the way to
// another program does not.
bool IsMainProgram(const std::string& program) {
  const std::string name = program.substr(program.rfind('/') + 1);
  return name.find("Korvane") != std::string::npos || name.find("ZURidEzize") != std::string::npos;
}

// The caller's environment with the first show state a Windows process would get at start.
std::vector<char*> EnvironmentWithShowState(bool hidden, std::string& setting) {
  setting = std::string("KORVANE_SHOW_STATE=") + (hidden ? "0" : "5");
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "KORVANE_SHOW_STATE=", 19) != 0) env.push_back(*e);
  env.push_back(setting.data());
  env.push_back(nullptr);
  return env;
}

// Looks at once, then every 100 ms: a live marker ends the wait; the started process ending first fails it.
int WaitForMainWindow(pid_t child, std::ostream& out) {
  for (;;) {
    if (LiveRuntimeMarker(kReadyMarker)) return 0;
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno == ECHILD)) {
      // It may have written the marker just before it ended (a later copy handing over writes none).
      if (LiveRuntimeMarker(kReadyMarker)) return 0;
      out << "Korvane ended before its main window appeared.\n";
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty() || IsSwitch(args[0], '?') || (!args[0].empty() && args[0][0] == '?')) {
    out << kUsage;
    return 1;
  }
  const bool hidden = IsHiddenSwitch(args[0]);
  const std::size_t first = hidden ? 1 : 0;
  if (first >= args.size()) {
    out << "Must specify something to launch.\n";
    return 1;
  }
  const std::vector<std::string> command(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
  if (command.front().empty()) return 1;

  // The arguments go over as they came, so one holding a blank stays one; no shell reads them.
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string setting;
  std::vector<char*> env = EnvironmentWithShowState(hidden, setting);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) {
    std::string joined;
    for (const std::string& a : command) joined += (joined.empty() ? "" : " ") + a;
    out << "Failed to launch: " << joined << "\n";
    return 1;
  }
  return IsMainProgram(command.front()) ? WaitForMainWindow(child, out) : 0;
}

}  // namespace launcher
