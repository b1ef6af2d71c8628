// A recent-file list kept in the profile: a section, an entry format ("File%d", numbered from 1), a size and the
// longest name a menu shows. The newest file is first; a file opened again moves to the top.
#pragma once

#include "platform/core/Profile.h"
#include "platform/ui/core/Commands.h"

#include <string>
#include <vector>

namespace korvane::ui {

class RecentFileList {
 public:
  RecentFileList(UINT firstCommand, std::string section, std::string entryFormat, int size, int maxDisplayLength = 30);

  int GetSize() const { return size_; }
  int count() const { return static_cast<int>(files_.size()); }
  const std::string& operator[](int index) const { return files_[static_cast<size_t>(index)]; }
  UINT firstCommand() const { return first_; }

  // Adds at the top (an entry for the same path, ignoring case, moves there); the oldest beyond the size drops.
  void Add(const std::string& path);
  void Remove(int index);
  // The menu form of an entry: at most the display length, folders shortened to "..." before the file name.
  std::string GetDisplayName(int index) const;

  void ReadList(const AppProfile& profile);
  void WriteList(AppProfile& profile) const;
  // Replaces the entries in the menu (items with ids from the first command) by "&1 name" ... ; with no files a
  // single disabled item `emptyText` keeps the place.
  void UpdateMenu(Menu& menu, const std::string& emptyText = "Recent File") const;

 private:
  std::string entryName(int index) const;
  UINT first_;
  std::string section_;
  std::string format_;
  int size_;
  int maxDisplay_;
  std::vector<std::string> files_;
};

// Shortens a path to `maxLength` characters: the file name stays whole, leading folders are kept while they fit
// and the rest becomes "...".
std::string AbbreviatePath(const std::string& path, int maxLength);

}  // namespace korvane::ui
