/*
 * Keeps one macro project file behind the runtime that the host owns. OpenProject fixes the path,
 * loads or starts the project and then connects the event sink, whose save requests come back to
 * SaveProject. Recording and running go through the same runtime, fetched from the host on each
 * use because it can be null. m_nRecordState gates the recorder calls, and a close requested
 * during a run is kept in deferredClose_ until RunMacro sees that the runtime is idle. The
 * document must be destroyed before the host shuts the runtime down, since the destructor still
 * stops recording and disconnects events through it.
 */
#include "app/automation/CVBAKorvaneDoc.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/automation/CAutoApp.h"
#include "platform/com/ComError.h"
#include "platform/core/Crt.h"
#include "platform/storage/StorageTypes.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::automation {
namespace {

const char kProjectFile[] = "Korvane.vb6";
const char kMacroModule[] = "Macros";

// Splits "Module.Macro" at the first dot; false when either part is empty.
bool SplitName(const std::string& fullName, std::string& module, std::string& macro) {
  // Only the first dot splits: "Macros.A.B" gives module "Macros" and macro "A.B", while "Macros."
  // and ".A" are refused.
  const size_t dot = fullName.find('.');
  if (dot == std::string::npos) return false;
  module = fullName.substr(0, dot);
  macro = fullName.substr(dot + 1);
  return !module.empty() && !macro.empty();
}

// lstat does not follow links, so a dangling link counts as existing and its name is not taken for
// the renamed file.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// A variable that is set but empty counts as unset. With only HOME=/home/u the result is
// /home/u/.config/Korvane/Korvane.vb6; KORVANE_MACRO_DIR gets no "Korvane" subfolder.
std::string MacroProjectPath() {
  if (const char* dir = std::getenv("KORVANE_MACRO_DIR"); dir && *dir) return std::string(dir) + "/" + kProjectFile;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    base = ".";
  return base + "/Korvane/" + kProjectFile;
}

CVBAKorvaneDoc::CVBAKorvaneDoc(CVBAHost& host) : host_(host) {}

CVBAKorvaneDoc::~CVBAKorvaneDoc() {
  ReleaseAutoApp();
  if (m_nRecordState == 2 && Runtime()) Runtime()->StopRecording();
  m_nRecordState = 0;
  if (events_) {
    if (Runtime()) Runtime()->Unadvise(eventsCookie_);
    // The save callback captures this document, so it must be cleared before the members go.
    events_->SetSave(nullptr);
    events_.Reset();
  }
}

void CVBAKorvaneDoc::ConnectEvents() {
  // A second call keeps the existing connection, so one save event does not save twice.
  if (events_ || !Runtime()) return;
  events_ = CVBAProjectEventSink::Create();
  if (!events_) return;
  events_->SetSave([this] { SaveProject(); });
  eventsCookie_ = Runtime()->Advise(events_.Get());
}

BOOL CVBAKorvaneDoc::OpenProject() {
  vba::MacroRuntime* rt = Runtime();
  path_ = MacroProjectPath();
  const auto cannotOpen = [this] {
    ui::ask(StringPrintf("Failed to open Korvane VBA file:%s\nPlease make sure the file is writeable.", path_.c_str()),
            ui::MB_OK | ui::MB_ICONHAND);
    return FALSE;
  };
  if (!rt) return cannotOpen();
  std::error_code ec;
  // The error code overload does not throw; a folder that could not be made shows up in the Load
  // or Save that follows.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  HRESULT hr = rt->Load(path_);
  if (hr == vba::kNotAProjectFile) {
    // Another program's file or a damaged one: keep it aside rather than overwrite it at the first save.
    std::string aside = path_ + ".foreign";
    // With ".foreign" and ".foreign2" both taken, the name becomes ".foreign3".
    for (int n = 2; Exists(aside); ++n) aside = path_ + ".foreign" + std::to_string(n);
    if (std::rename(path_.c_str(), aside.c_str()) != 0) return cannotOpen();
    ui::ask(StringPrintf("The file %s is not a Korvane macro project; it was renamed to %s and a new project was "
                         "started.",
                         path_.c_str(), aside.c_str()),
            ui::MB_OK | ui::MB_ICONEXCLAMATION);
    // The path is free again, so the code goes on as if no file had been found and writes a new
    // project.
    hr = STG_E_FILENOTFOUND;
  }
  if (hr == STG_E_FILENOTFOUND) {
    m_strProjectName = "KorvaneProject";
    rt->SetProjectName(m_strProjectName);
    if (FAILED(rt->Save(path_))) return cannotOpen();
  } else if (FAILED(hr)) {
    return cannotOpen();
  }
  if (FAILED(ProjectState(0))) throw com::ComError(E_FAIL);
  ConnectEvents();
  return TRUE;
}

BOOL CVBAKorvaneDoc::SaveProject() {
  vba::MacroRuntime* rt = Runtime();
  // TRUE also covers the case with nothing to write to: no runtime, or no path because OpenProject
  // has not run.
  if (!rt || path_.empty()) return TRUE;
  const HRESULT hr = rt->Save(path_);
  if (FAILED(hr)) throw com::ComError(hr);
  return TRUE;
}

BOOL CVBAKorvaneDoc::IsModified() const { return Runtime() && Runtime()->Changed() ? TRUE : FALSE; }

HRESULT CVBAKorvaneDoc::ProjectState(long value) { return value == 0 ? S_OK : E_INVALIDARG; }

HRESULT CVBAKorvaneDoc::StartRecording(const std::string& name, const std::string&) {
  if (m_nRecordState != 0) return kAlreadyRecording;
  vba::MacroRuntime* rt = Runtime();
  if (!rt) return E_FAIL;
  // A negative index means the module is absent; it is added only then, so later recordings share
  // it.
  if (rt->FindModule(kMacroModule) < 0 && FAILED(rt->AddModule(kMacroModule))) return E_FAIL;
  // The description is not kept: the first recorded line carries it.
  const HRESULT hr = rt->BeginRecording(kMacroModule, name);
  if (FAILED(hr)) return hr;
  m_nRecordState = 2;
  return S_OK;
}

HRESULT CVBAKorvaneDoc::StopRecording() {
  if (m_nRecordState == 0 || !Runtime()) return kNotRecording;
  const HRESULT hr = Runtime()->StopRecording();
  // The state returns to idle even when the runtime reports a failure, so a new recording can be
  // started.
  m_nRecordState = 0;
  return hr;
}

// Answers 1 for a recorded line and 0 otherwise. A failed line ends the whole recording, which
// callers can notice by the change in m_nRecordState.
int CVBAKorvaneDoc::RecordLine(const std::string& line) {
  if (m_nRecordState != 2 || !Runtime()) return 0;
  if (SUCCEEDED(Runtime()->RecordLine(line))) return 1;
  ui::ask("Error recording macro!", ui::MB_OK);
  StopRecording();
  return 0;
}

HRESULT CVBAKorvaneDoc::RunMacro(const std::string& fullName) {
  std::string module, macro;
  if (!SplitName(fullName, module, macro)) return E_FAIL;
  vba::MacroRuntime* rt = Runtime();
  if (!rt) return E_FAIL;
  HRESULT hr = rt->Run(module, macro);
  // A run that was stopped counts as success and is not reported as an error.
  if (hr == vba::kRunStopped) hr = S_OK;
  if (FAILED(hr)) rt->ReportError(hr);
  // A macro started from another one returns here with the runtime still running, so only the
  // outermost run goes on to the deferred closes.
  if (!rt->Running()) {
    host_.RunEnded();
    if (deferredClose_) {
      // The callback is moved to a local because it may destroy this document and the member with
      // it; afterwards only the local hr is used.
      auto close = std::move(deferredClose_);
      deferredClose_ = nullptr;
      close();  // may delete this document
    }
  }
  return hr;
}

BOOL CVBAKorvaneDoc::MacroExists(const std::string& fullName) {
  std::string module, macro;
  if (!SplitName(fullName, module, macro) || !Runtime()) return FALSE;
  return Runtime()->HasProcedure(module, macro) ? TRUE : FALSE;
}

bool CVBAKorvaneDoc::RequestClose(std::function<void()> closeNow) {
  if (Runtime() && Runtime()->Running()) {
    // A later request during the same run replaces the earlier callback.
    deferredClose_ = std::move(closeNow);
    return false;
  }
  return true;
}

}  // namespace korvane::automation
