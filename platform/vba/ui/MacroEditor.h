// The macro editor: the project's modules in a list (add, rename, remove), one plain text editor per module,
// Save (Ctrl+S) through the project-save event, Check (every module compiled, errors listed, a double click goes to
// the line) and Run (F5: the Sub around the cursor, run through the host); Debug.Print writes below the errors. The module being recorded into is
// read-only and shows each recorded line as it arrives. Closing only hides the window, and is never refused: a
// refused close would keep the program from ending.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "platform/vba/MacroRuntime.h"

class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QLabel;

namespace korvane::vba {

class MacroEditor : public QMainWindow {
 public:
  struct Hooks {
    // The project-save event.
    std::function<void()> save;
    // Runs "Module.Macro" as every run goes (the host's rules); its answer.
    std::function<HRESULT(const std::string& fullName)> run;
  };
  MacroEditor(MacroRuntime& runtime, Hooks hooks, QWidget* parent = nullptr);
  ~MacroEditor() override;

  // Rebuilds the module list and editors from the project (after a load or a change made elsewhere).
  void Reload();
  // Shows module `module` with the cursor on line `line` (1-based).
  void GoTo(const std::string& module, int line);
  // Check: compiles every module; the errors as "Module: line L, column C: text".
  std::vector<std::string> Check();
  // Runs the Sub around the cursor of the shown module; its answer.
  HRESULT RunAtCursor();
  void Save();
  bool AddModule(const std::string& name);
  bool RenameModule(int index, const std::string& name);
  bool RemoveModule(int index);

  // A recorded line, as the runtime reports it.
  void OnRecordedLine(size_t module, std::string_view utf8Line);
  // Whether the module is being recorded into (its editor is read-only).
  void SetRecording(int module);

  QListWidget* moduleList() const { return modules_; }
  QListWidget* errorList() const { return errors_; }
  // Debug.Print's output.
  QPlainTextEdit* output() const { return output_; }
  QPlainTextEdit* editor(int module) const;
  int currentModule() const;
  QLabel* position() const { return position_; }

 private:
  QPlainTextEdit* MakeEditor(int module);
  void ShowModule(int module);
  void SelectError(const std::string& module, int line);
  MacroRuntime& rt_;
  Hooks hooks_;
  QListWidget* modules_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QListWidget* errors_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
  QLabel* position_ = nullptr;
  std::vector<QPlainTextEdit*> editors_;
  int recording_ = -1;
  bool syncing_ = false;
};

}  // namespace korvane::vba
