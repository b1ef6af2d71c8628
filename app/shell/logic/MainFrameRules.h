// The main window's rules that need no window: the toolbar sets by system type, tool tips, the first placement,
// and how a help context becomes the viewer's argument.
#pragma once

#include "platform/core/WinTypes.h"

#include <array>
#include <string>
#include <vector>

namespace korvane::shell {

inline constexpr UINT kSeparator = 0;

struct ToolbarSpec {
  UINT id;                    // 0xE800, 0xE805 ... 0xE808
  std::string title;          // "File", "Function", "Graph", "Window", "Macros"
  std::vector<UINT> buttons;  // kSeparator between groups
  bool visible;
};

// The five default toolbars of system type 1, 2 or any other value.
std::vector<ToolbarSpec> DefaultToolbars(int systemType);
// The full button lists the customisation offers per toolbar, in the order of DefaultToolbars.
std::vector<ToolbarSpec> CustomizeToolbars();

// The tip of a control: the text after the first line break of its string; empty when there is none. The macro
// buttons 5181-5190 are declined (false): their tips name the assigned macros.
bool ToolTipText(UINT id, std::string& tip);

// True when the saved rectangle (left, top, right, bottom) places the window; else it is centred.
bool UsesSavedPlacement(const std::array<int, 4>& rect);

// The help file's topic for `context`: the anchor named by the context in hex ("20083"); empty (the top of the file)
// for context 0.
std::string HelpTopic(UINT context);

}  // namespace korvane::shell
