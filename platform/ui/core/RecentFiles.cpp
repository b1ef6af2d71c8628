/*
 * Keeps a bounded list of paths, newest first, and copies it between the profile and a menu.
 * `ReadList` fills the list, `Add` and `Remove` change it in memory, and neither the profile nor
 * the menu follows until `WriteList` or `UpdateMenu` is called. Menu items are recognized by
 * command id, counted up from the first command, so item i stands for file i.
 */
#include "platform/ui/core/RecentFiles.h"

#include "platform/core/Crt.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace korvane::ui {

RecentFileList::RecentFileList(UINT firstCommand, std::string section, std::string entryFormat, int size,
                               int maxDisplayLength)
    : first_(firstCommand),
      section_(std::move(section)),
      format_(std::move(entryFormat)),
      size_(std::max(size, 0)),
      maxDisplay_(maxDisplayLength) {}

void RecentFileList::Add(const std::string& path) {
  if (path.empty() || size_ == 0) return;
  // File names are case-sensitive here: only the same path is the same file.
  auto it = std::find(files_.begin(), files_.end(), path);
  if (it != files_.end()) files_.erase(it);
  files_.insert(files_.begin(), path);
  if (static_cast<int>(files_.size()) > size_) files_.resize(static_cast<size_t>(size_));
}

void RecentFileList::Remove(int index) {
  if (index >= 0 && index < count()) files_.erase(files_.begin() + index);
}

std::string AbbreviatePath(const std::string& path, int maxLength) {
  if (maxLength <= 0 || static_cast<int>(path.size()) <= maxLength) return path;
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  // The 4 covers "..." and one separator. A name that leaves no room for them is returned alone
  // and uncut, even when it is longer than the limit.
  if (static_cast<int>(name.size()) + 4 > maxLength) return name;
  // Keep the root part ("C:\" or "/first/") while it fits, then "..." and the file name.
  const size_t root = path.find_first_of("/\\", path[0] == '/' || path[0] == '\\' ? 1 : 0);
  // For "C:\Work\Plans\a.txt" (19 characters) and a limit of 15, the head is "C:\" and the result
  // "C:\...\a.txt" has 12. With a limit of 10 the head is dropped, leaving "...\a.txt".
  std::string head = root == std::string::npos || root >= slash ? std::string() : path.substr(0, root + 1);
  if (static_cast<int>(head.size() + 3 + 1 + name.size()) > maxLength) head.clear();
  return head + "..." + path[slash] + name;
}

std::string RecentFileList::GetDisplayName(int index) const {
  return index >= 0 && index < count() ? AbbreviatePath(files_[static_cast<size_t>(index)], maxDisplay_)
                                       : std::string();
}

std::string RecentFileList::entryName(int index) const { return StringPrintf(format_.c_str(), index + 1); }

void RecentFileList::ReadList(const AppProfile& profile) {
  files_.clear();
  for (int i = 0; i < size_; ++i) {
    const std::string path = profile.GetProfileString(section_.c_str(), entryName(i).c_str(), "");
    // Empty entries are skipped and the rest close up: with only entries 1 and 3 filled, the files
    // get indexes 0 and 1.
    if (!path.empty()) files_.push_back(path);
  }
}

void RecentFileList::WriteList(AppProfile& profile) const {
  // Covers all slots rather than just the files present, passing null for those beyond the list,
  // so entries from a longer list are not passed over.
  for (int i = 0; i < size_; ++i) {
    const std::string entry = entryName(i);
    profile.WriteProfileString(section_.c_str(), entry.c_str(),
                               i < count() ? files_[static_cast<size_t>(i)].c_str() : nullptr);
  }
}

void RecentFileList::UpdateMenu(Menu& menu, const std::string& emptyText) const {
  int at = -1;
  // Going backwards keeps the indexes still to be visited valid after a removal, and leaves `at`
  // on the topmost removed position.
  for (int i = menu.count() - 1; i >= 0; --i) {
    const UINT id = menu.idAt(i);
    // The range holds at least one id, so the placeholder is found even with a size of 0.
    if (id >= first_ && id < first_ + static_cast<UINT>(std::max(size_, 1))) {
      menu.removeAt(i);
      at = i;
    }
  }
  // The old items mark the insertion point, so a menu without any is left alone.
  if (at < 0) return;
  if (files_.empty()) {
    // The placeholder takes the first command's id, which lets the next update find this place
    // again.
    menu.insertAt(at, first_, emptyText);
    menu.enableAt(at, false);
    return;
  }
  for (int i = 0; i < count(); ++i) {
    std::string name = GetDisplayName(i);
    // '&' in a name must show as itself.
    std::string escaped;
    for (char c : name) escaped += c == '&' ? std::string("&&") : std::string(1, c);
    // The leading '&' makes the number the access key: "a&b.txt" at index 0 becomes "&1 a&&b.txt".
    menu.insertAt(at + i, first_ + static_cast<UINT>(i), "&" + std::to_string(i + 1) + " " + escaped);
  }
}

}  // namespace korvane::ui
