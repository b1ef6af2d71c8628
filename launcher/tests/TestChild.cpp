// Started by the launcher's tests: writes its process id, arguments and show state to $LAUNCHER_CHILD_OUT, then
// optionally writes the ready marker after $LAUNCHER_CHILD_MARKER_MS and lives $LAUNCHER_CHILD_LIVE_MS in all.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/core/RuntimeMarker.h"
#include "platform/core/WholeFile.h"

namespace {
int Milliseconds(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Its output must not keep the test runner's pipes open.
  std::freopen("/dev/null", "w", stdout);
  std::freopen("/dev/null", "w", stderr);
  const char* out = std::getenv("LAUNCHER_CHILD_OUT");
  const char* show = std::getenv("KORVANE_SHOW_STATE");
  std::string report = std::to_string(::getpid()) + "\n" + (show ? show : "(unset)") + "\n";
  for (int i = 1; i < argc; ++i) report += std::string(argv[i]) + "\n";
  if (out) WriteFileAtomically(out, report);
  const auto start = std::chrono::steady_clock::now();
  if (std::getenv("LAUNCHER_CHILD_MARKER_MS")) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(Milliseconds("LAUNCHER_CHILD_MARKER_MS")));
    WriteRuntimeMarker("KorvaneClass");
  }
  std::this_thread::sleep_until(start + std::chrono::milliseconds(Milliseconds("LAUNCHER_CHILD_LIVE_MS")));
  RemoveRuntimeMarker("KorvaneClass");
  return 0;
}
