#include "app/shell/logic/SettingFiles.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <filesystem>

namespace korvane::shell {

using namespace korvane::ui;

void OnSettingFile(RecentFileList& list, int index, Document* active, const SettingsRestorer& restore) {
  if (!active || index < 0 || index >= list.count()) return;
  const std::string path = list[index];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    ask(StringPrintf("%s file not found.", path.c_str()), MB_OK | MB_ICONEXCLAMATION);
    list.Remove(index);
    return;
  }
  if (!restore || !restore(*active, path)) list.Remove(index);
}

bool UpdateSettingFilesMenu(Menu& popup, const RecentFileList& list) {
  for (int i = 0; i < popup.count(); ++i) {
    if (popup.idAt(i) != Menu::kPopupId) continue;
    Menu* sub = popup.popupAt(i);
    if (!sub) continue;
    bool holds = false;
    for (int j = 0; j < sub->count() && !holds; ++j)
      holds = sub->idAt(j) >= ID_SETTING_FILE1 && sub->idAt(j) <= ID_SETTING_FILE_LAST;
    if (!holds) continue;
    list.UpdateMenu(*sub, "Setting Files");
    popup.enableAt(i, list.count() > 0);
    return true;
  }
  return false;
}

}  // namespace korvane::shell
