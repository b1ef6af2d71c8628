// Launcher starts a program as a separate process, hidden on request, and when the program is Korvane returns
// only once Korvane's main window exists, so scripts and installers go on when it is ready.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace launcher {

// The name of the marker Korvane writes once its main window exists.
inline constexpr char kReadyMarker[] = "KorvaneClass";

// The whole program: `args` are the command-line arguments after the program's own name; texts go to `out`.
// Answers the exit code: 0 once the command started (and, for Korvane, its main window exists), 1 otherwise.
int Run(const std::vector<std::string>& args, std::ostream& out);

}  // namespace launcher
