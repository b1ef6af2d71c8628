// The "Customize" dialog's rules: the toolbars with their buttons and visibility (page "Toolbars") and the
// command groups whose buttons may be put on any toolbar (page "Commands"). The edited buttons are kept with the
// bar state as one "5249,0,57608"-style list per toolbar.
#pragma once

#include "app/shell/logic/MainFrameRules.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::shell {

std::string FormatButtons(const std::vector<UINT>& buttons);
// A saved list; none when it is malformed or names a command no group offers (0 is a separator).
std::optional<std::vector<UINT>> ParseButtons(const std::string& text);

class ToolbarCustomizer {
 public:
  // `bars` as they are now, `defaults` as the system type makes them (same order and ids).
  ToolbarCustomizer(std::vector<ToolbarSpec> bars, std::vector<ToolbarSpec> defaults);

  const std::vector<ToolbarSpec>& bars() const { return bars_; }
  void SetVisible(int bar, bool visible);
  // The bar's default buttons again.
  void Reset(int bar);

  // The command groups: "File", "Function", "Graph", "Window", "Macros" with their full button lists.
  static std::vector<std::string> GroupNames();
  static std::vector<UINT> GroupCommands(int group);
  // Appends a button to a bar; false when the bar holds it already or no group offers it.
  bool AddButton(int bar, UINT id);
  // Removes the button (or separator) at `index`; a separator left at either end or doubled goes too.
  void RemoveButton(int bar, int index);

 private:
  bool ValidBar(int bar) const { return bar >= 0 && bar < static_cast<int>(bars_.size()); }
  std::vector<ToolbarSpec> bars_;
  std::vector<ToolbarSpec> defaults_;
};

}  // namespace korvane::shell
