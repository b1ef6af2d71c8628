// The macro project document: the one project of the program, kept in "Korvane.vb6" in the user's configuration
// folder (~/.config/Korvane/, or KORVANE_MACRO_DIR), never in the program folder. It loads the project at
// start-up, saves it as a whole new file, owns the recorder's states, and runs and finds macros by
// "Module.Macro".
#pragma once

#include <functional>
#include <string>

#include "app/automation/CVBAHost.h"
#include "app/automation/CVBAProjectEventSink.h"
#include "platform/com/ComPtr.h"

namespace korvane::automation {

inline constexpr HRESULT kAlreadyRecording = static_cast<HRESULT>(0x8004050E);
inline constexpr HRESULT kNotRecording = static_cast<HRESULT>(0x80040595);

// The project file's path: $KORVANE_MACRO_DIR/Korvane.vb6, else the user's configuration folder.
std::string MacroProjectPath();

class CVBAKorvaneDoc {
 public:
  explicit CVBAKorvaneDoc(CVBAHost& host);
  // Releases the program's internal Application object, the recorder and the project, in that order.
  ~CVBAKorvaneDoc();
  CVBAKorvaneDoc(const CVBAKorvaneDoc&) = delete;
  CVBAKorvaneDoc& operator=(const CVBAKorvaneDoc&) = delete;

  // Loads the project, or starts a new one named "KorvaneProject" and writes it. A file that is not ours is
  // renamed to "Korvane.vb6.foreign" (".foreign2", ...) first, said once. FALSE after "Failed to open Korvane VBA
  // file:..." when the file cannot be written or read.
  BOOL OpenProject();
  // Writes the project (a whole new file put in place of the old one); TRUE, or a ComError when the save fails
  // (the old file stays).
  BOOL SaveProject();
  // The project-save event of the editor; the project-event connection calls it.
  void OnProjectSave() { SaveProject(); }
  BOOL IsModified() const;
  // The project state call: 0 succeeds.
  HRESULT ProjectState(long value);

  HRESULT StartRecording(const std::string& name, const std::string& description);
  HRESULT StopRecording();
  int RecordLine(const std::string& line);
  HRESULT RunMacro(const std::string& fullName);
  BOOL MacroExists(const std::string& fullName);

  // Closing while a macro runs would delete the runtime under it: the close waits for the outermost run to end
  // and then calls `closeNow`. Answers true when it may close at once.
  bool RequestClose(std::function<void()> closeNow);

  int m_nRecordState = 0;  // 0 idle, 2 recording
  std::string m_strProjectName;

 private:
  vba::MacroRuntime* Runtime() const { return host_.Runtime(); }
  void ConnectEvents();

  std::string path_;
  CVBAHost& host_;
  com::ComPtr<CVBAProjectEventSink> events_;
  DWORD eventsCookie_ = 0;
  std::function<void()> deferredClose_;
};

}  // namespace korvane::automation
