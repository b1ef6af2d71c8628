// Korvane: the desktop program.
#include "app/shell/Shell.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (!korvane::ui::Application::DisplayAvailable()) {
    std::fprintf(stderr, "Korvane needs a graphical display, and none is available (DISPLAY is not set).\n");
    return 1;
  }
  korvane::ui::Application app(argc, argv);
  // A second start brings the running copy forward and ends.
  if (!app.claimSingleInstance()) return 0;
  auto frame = korvane::shell::CreateShell(app);
  frame->show();
  for (int i = 1; i < argc; ++i) app.OpenDocumentFile(argv[i]);
  return app.Run();
}
