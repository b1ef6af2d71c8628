// The Setting Files submenu: the recent settings files (commands 5232 upwards; 5232-5241 are routed, four are
// listed), each restoring the processing settings of the active document.
#pragma once

#include "platform/ui/core/Document.h"
#include "platform/ui/core/RecentFiles.h"

#include <functional>
#include <string>

namespace korvane::shell {

inline constexpr UINT ID_SETTING_FILE1 = 5232, ID_SETTING_FILE_LAST = 5241;

// Restores a document's processing settings from a settings file; false when the file could not be used.
using SettingsRestorer = std::function<bool(korvane::ui::Document& document, const std::string& path)>;

// Command 5232 + `index` on the active document (nothing without one, or beyond the list): an existing file is
// restored from, and dropped from the list when that fails; a missing one says "%s file not found." and is dropped.
void OnSettingFile(korvane::ui::RecentFileList& list, int index, korvane::ui::Document* active,
                   const SettingsRestorer& restore);

// In a popup of the menu bar: the submenu holding the setting-file commands gets the list's entries and its item
// is enabled; with an empty list the item is disabled. False when the popup has no such submenu.
bool UpdateSettingFilesMenu(korvane::ui::Menu& popup, const korvane::ui::RecentFileList& list);

}  // namespace korvane::shell
