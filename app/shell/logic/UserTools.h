// The user tools of the Tools menu: programs the user lists with their arguments, kept in "Tools.dat" of the
// program's configuration folder (never a path relative to the current folder). A tool runs as a program with an
// argument list; no shell ever reads the command or the arguments.
#pragma once

#include "platform/ui/core/Commands.h"

#include <string>
#include <vector>

namespace korvane::shell {

inline constexpr UINT ID_USER_TOOL1 = 43044;
inline constexpr int kMaxUserTools = 9;  // commands 43044-43052

struct UserTool {
  std::string menuText;   // "&Notes"
  std::string command;    // the program
  std::string arguments;  // blank-separated; double quotes keep blanks inside one argument
  std::string folder;     // the tool's working folder; empty: the program's own
  bool operator==(const UserTool&) const = default;
};

// $XDG_CONFIG_HOME/Korvane/Tools.dat ($HOME/.config when XDG_CONFIG_HOME is unset or relative).
std::string UserToolsPath();

// Reads the tools; a missing file is an empty list. False (with `error`) when the file cannot be read.
bool LoadUserTools(const std::string& path, std::vector<UserTool>& tools, std::string& error);
// Writes the tools (whole-file replace); an empty list removes the file. False (with `error`) on failure.
bool SaveUserTools(const std::string& path, const std::vector<UserTool>& tools, std::string& error);

// The argument list of a tool: blanks separate, a double quote starts or ends a quoted part, and "" inside a
// quoted part is one quote. Nothing else is special.
std::vector<std::string> SplitArguments(const std::string& text);

// Puts the tools at the end of the Tools popup (commands from 43044), after one separator, replacing what an
// earlier call put there.
void FillToolsMenu(korvane::ui::Menu& menu, const std::vector<UserTool>& tools);

}  // namespace korvane::shell
