// The automatic macros: one run after a data file opens, one when a document closes, each a "Module.Macro" name
// with its switch, kept in the profile section "MainFrame".
#pragma once

#include <string>
#include <vector>

#include "platform/core/Profile.h"

namespace korvane::automation {

class CAutoMacroSettings {
 public:
  CAutoMacroSettings() = default;
  virtual ~CAutoMacroSettings() = default;

  // Reads "AutoMacroOpen", "AutoMacroOpenOn", "AutoMacroClose", "AutoMacroCloseOn" (names "", switches 0).
  void Read(const AppProfile& profile);
  // Writes the four keys in that order; nothing before `Read` ran (a start that ended early never read them).
  void Write(AppProfile& profile) const;

  // Entry 0 or 1 of the list, null when the list is shorter.
  const char* GetOpenMacro() const { return list_.size() >= 1 ? list_[0].c_str() : nullptr; }
  const char* GetCloseMacro() const { return list_.size() >= 2 ? list_[1].c_str() : nullptr; }
  // Replaces the entry, or appends the name when the list is shorter.
  void SetOpenMacro(const char* name) { Set(0, name); }
  void SetCloseMacro(const char* name) { Set(1, name); }
  bool IsOpenOn() const { return openOn_ != 0; }
  bool IsCloseOn() const { return closeOn_ != 0; }
  void SetOpenOn(int on) { openOn_ = on; }
  void SetCloseOn(int on) { closeOn_ = on; }
  const std::vector<std::string>& list() const { return list_; }

  // Switches off a macro whose name is empty, and also empties one that is not among `macroNames` (exact case);
  // FALSE when a named macro was missing.
  bool Validate(const std::vector<std::string>& macroNames);

 private:
  void Set(size_t index, const char* name);
  std::vector<std::string> list_;
  int openOn_ = 0;
  int closeOn_ = 0;
  bool read_ = false;
};

}  // namespace korvane::automation
