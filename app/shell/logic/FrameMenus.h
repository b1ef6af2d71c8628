// The menu bars of the main window: the frame's own while no file is open, and those of the spectrum and the
// chromatogram frames, which add the views' and the document's commands to the frame's own items.
#pragma once

#include "platform/ui/core/Commands.h"

#include <string>
#include <vector>

namespace korvane::shell {

enum class FrameMenuKind { Main, Spectrum, Chromatogram };

// The popup whose entries the document's processing history fills (its first item is the first entry's command).
inline constexpr const char* kHistoryPopupText = "Pro&cessing History";
// Greyed as a whole for data kinds without multiply-charged spectra.
inline constexpr const char* kMultipleChargePopupText = "Multi&ple Charge";
inline constexpr const char* kSettingFilesText = "Setting Files";

std::vector<korvane::ui::MenuItemSpec> FrameMenus(FrameMenuKind kind);

// Every command of a menu tree, popups' items included.
std::vector<UINT> MenuCommands(const std::vector<korvane::ui::MenuItemSpec>& menus);

}  // namespace korvane::shell
