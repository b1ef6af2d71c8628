// The Macros dialog: the project's macros ("Module.Macro", the runtime's listing) with the selected one's
// description (its first comment line); Run, Edit (the editor at the Sub), Delete (after a Yes/No question, the
// Sub's lines go) and Close. The first macro of the module named at opening is selected.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "platform/vba/MacroRuntime.h"

class QLabel;
class QListWidget;

namespace korvane::vba {

class MacrosWindow : public QDialog {
 public:
  struct Hooks {
    std::function<HRESULT(const std::string& fullName)> run;
    std::function<void(const std::string& module, int line)> edit;
    std::function<void()> help;  // F1
  };
  MacrosWindow(MacroRuntime& runtime, Hooks hooks, const std::string& module, QWidget* parent = nullptr);

  // The selected macro's description: the text of the first comment line inside its Sub.
  static std::string Description(const MacroRuntime& runtime, const std::string& fullName);

  // The host's dialog option: stored as given, with no effect on the window.
  void SetOption(int option) { option_ = option; }
  int option() const { return option_; }

  QListWidget* list() const { return list_; }
  QLabel* description() const { return description_; }
  std::string selected() const;
  void Run();
  void Edit();
  // Asks "Delete macro %s?" (Yes/No); true when the Sub went.
  bool Delete();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill(const std::string& select, const std::string& module);
  MacroRuntime& rt_;
  Hooks hooks_;
  QListWidget* list_ = nullptr;
  QLabel* description_ = nullptr;
  int option_ = 0;
};

}  // namespace korvane::vba
