// The project workspace's file tree without a window: the nodes of an open file with their texts and pictures,
// the tree copied as text, the context-menu tables and the list of files (one per path, ignoring case).
#pragma once

#include "app/shell/logic/OutputPanes.h"
#include "data/analysis/CFileInfo.h"

#include <string>
#include <vector>

namespace korvane::shell {

struct FileTreeNode {
  std::string text;
  int image = 0;  // index in the 12-picture strip
  std::vector<FileTreeNode> children;
  int dataItem = -1;  // the data item a level-2 "Data" child stands for
};

// Level 0 the path ("Unknown-file"), level 1 "Information" and "Data", then the texts shown when set.
FileTreeNode BuildFileTree(const CFileInfo& file);

// One line per node from `root` down (six levels at most): a tab per level below the root, the text, LF.
std::string TreeCopyText(const FileTreeNode& root, int maxDepth = 6);

enum class TreeHit { None, File, Data };
struct FileTreeMenuState {
  TreeHit hit = TreeHit::None;
  bool anyFile = false;       // a file is listed
  bool itemHit = false;       // the click was on an item
  bool fileExpanded = false;  // the hit file's node is expanded
  bool dataKindSet = false;   // the hit data item is not a chromatogram channel
};
// The items the tree appends to its bar's menu after a right click.
std::vector<OutputMenuItem> FileTreeMenu(const FileTreeMenuState& state);

// The open files, one entry per path compared without regard to case.
class FileList {
 public:
  // False for an empty record or a listed path; else the copy is kept, marked open.
  bool Add(const CFileInfo& file);
  // The entries with that path go; their former indexes, last first.
  std::vector<int> Remove(const std::string& path);
  int Find(const std::string& path) const;
  const std::vector<CFileInfo>& Files() const { return files_; }

 private:
  std::vector<CFileInfo> files_;
};

}  // namespace korvane::shell
