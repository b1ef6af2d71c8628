// The macro host: makes the macro runtime with the main window, the global object and the host options, keeps the
// main window disabled while the runtime asks (counted), refuses the program's close while a macro runs and
// closes the window it deferred once the outermost run ends. Qt's own loop serves the program, so the message
// loop, idle and pre-translation overrides of the Windows host have no counterpart here.
#pragma once

#include <functional>
#include <memory>

#include "platform/vba/MacroRuntime.h"

namespace korvane::automation {

class CVBAHost {
 public:
  using Window = void*;

  CVBAHost();
  ~CVBAHost();
  CVBAHost(const CVBAHost&) = delete;
  CVBAHost& operator=(const CVBAHost&) = delete;

  // Null or 0 arguments are not handed on. Sets the process-wide host on success.
  HRESULT Create(Window mainWindow, IDispatch* global, long options);
  // Releases the runtime and the global object; harmless when there is nothing left.
  void Shutdown();
  vba::MacroRuntime* Runtime() const { return runtime_.get(); }
  void SetMainWindow(Window window);

  // The runtime's requests to disable and enable the main window, counted.
  void DisableMainWindow();
  void EnableMainWindow();
  // The main frame's close query: FALSE while a run is on the stack, which records the window to close again when
  // the outermost run has ended.
  void QueryClose(BOOL* mayClose, Window window);
  // Called when a run ends; at the outermost one a deferred close is posted.
  void RunEnded();

  // How the host reaches the window system (the shell sets them; tests record them).
  std::function<void(Window, bool enable)> enableWindow;
  std::function<void(Window)> postClose;

  int m_nModelessCount = 0;
  Window m_hWndDeferredClose = nullptr;

 private:
  std::unique_ptr<vba::MacroRuntime> runtime_;
  Window mainWindow_ = nullptr;
  bool enabling_ = false;
};

// The host made by the application's macro start-up; null before and after.
CVBAHost* VBAHost();
void SetVBAHost(CVBAHost* host);

// The application's macro start-up: makes the global object and the host; on failure shuts the host down,
// clears the process-wide pointer, shows "Error initializing VBA!" and answers false (the frame then fails).
// `global` receives the global object (one reference) on success.
bool InitVBA(CVBAHost& host, CVBAHost::Window mainWindow, IDispatch** global);

}  // namespace korvane::automation
