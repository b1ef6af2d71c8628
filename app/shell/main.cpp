// Korvane: the desktop program.
#include "app/shell/CKorvaneApp.h"
#include "platform/core/ProcessHeap.h"

#include <cstdio>

int main(int argc, char** argv) {
  korvane::ConfigureProcessHeap();
  // Checked before the application object is constructed, so a missing display ends in a message
  // and exit code 1.
  if (!korvane::ui::Application::DisplayAvailable()) {
    std::fprintf(stderr, "Korvane needs a graphical display, and none is available (DISPLAY is not set).\n");
    return 1;
  }
  korvane::shell::CKorvaneApp app(argc, argv);
  const korvane::shell::StartResult start = app.InitInstance(argc, argv);
  if (!start.run) {
    // Run is not reached on this path, so ExitInstance is called here.
    app.ExitInstance();
    return start.exitCode;
  }
  return app.Run();
}
