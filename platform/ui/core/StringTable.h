// The program's string resources: id -> text (cp1252). Modules register their tables at start; an id registered
// with two different texts is refused.
#pragma once

#include "platform/core/WinTypes.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::ui {

// Adds one string; false (and the first text kept) when the id already holds another text.
bool RegisterString(UINT id, std::string_view text);
// Adds a table; false when any id conflicts (the others are still added).
bool RegisterStrings(std::initializer_list<std::pair<UINT, const char*>> table);
// The text of an id, or empty when none is registered.
std::string LoadString(UINT id);
bool HasString(UINT id);

// A document template's string: seven fields separated by '\n' (missing ones empty).
enum DocStringIndex {
  windowTitle = 0,
  docName = 1,
  fileNewName = 2,
  filterName = 3,
  filterExt = 4,
  regFileTypeId = 5,
  regFileTypeName = 6
};
std::array<std::string, 7> SplitDocString(std::string_view text);

// A command's string: the status-bar prompt before the first '\n', the tooltip after it.
struct CommandString {
  std::string prompt;
  std::string tooltip;
};
CommandString SplitCommandString(std::string_view text);

}  // namespace korvane::ui
