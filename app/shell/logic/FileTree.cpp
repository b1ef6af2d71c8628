#include "app/shell/logic/FileTree.h"

#include "platform/core/Crt.h"
#include "platform/core/Text.h"

namespace korvane::shell {

namespace {

void AddLines(const FileTreeNode& node, int depth, int maxDepth, std::string& out) {
  if (depth >= maxDepth) return;
  out.append(static_cast<size_t>(depth), '\t');
  out += node.text;
  out += '\n';
  for (const FileTreeNode& child : node.children) AddLines(child, depth + 1, maxDepth, out);
}

}  // namespace

FileTreeNode BuildFileTree(const CFileInfo& file) {
  FileTreeNode root{file.m_path.empty() ? "Unknown-file" : file.m_path, file.m_open ? 1 : 2, {}};
  FileTreeNode info{"Information", 9, {}};
  if (!file.m_userName.empty()) info.children.push_back({"Username: " + file.m_userName, 5, {}});
  if (!file.m_sampleId.empty()) info.children.push_back({"Sample ID: " + file.m_sampleId, 5, {}});
  if (!file.m_dateTime.empty()) info.children.push_back({"Date/Time: " + file.m_dateTime, 5, {}});
  if (file.m_channels > 0) info.children.push_back({StringPrintf("Channels: %d", file.m_channels), 5, {}});
  FileTreeNode data{"Data", 9, {}};
  int index = 0;
  for (const CDataInfo& item : file.m_items) {
    FileTreeNode node{item.m_name.empty() ? "Unknown-data" : item.m_name, item.m_kind ? 11 : 10, {}};
    node.dataItem = index++;
    if (item.m_points > 0) node.children.push_back({StringPrintf("# Points: %d", item.m_points), 5, {}});
    if (item.m_max > item.m_min) {
      node.children.push_back({StringPrintf("Maximum: %f", item.m_max), 5, {}});
      node.children.push_back({StringPrintf("Minimum: %f", item.m_min), 5, {}});
    }
    if (item.m_samplePeriod > 0)
      node.children.push_back({StringPrintf("Sample Period: %f", static_cast<double>(item.m_samplePeriod)), 5, {}});
    if (!item.m_xLabel.empty()) node.children.push_back({"X-Axis: " + item.m_xLabel, 5, {}});
    if (!item.m_yLabel.empty()) node.children.push_back({"Y-Axis: " + item.m_yLabel, 5, {}});
    data.children.push_back(std::move(node));
  }
  root.children.push_back(std::move(info));
  root.children.push_back(std::move(data));
  return root;
}

std::string TreeCopyText(const FileTreeNode& root, int maxDepth) {
  std::string out;
  AddLines(root, 0, maxDepth, out);
  return out;
}

std::vector<OutputMenuItem> FileTreeMenu(const FileTreeMenuState& s) {
  std::vector<OutputMenuItem> items;
  switch (s.hit) {
    case TreeHit::None:
      if (s.anyFile) {
        items.push_back({0, "", true});
        items.push_back({5108, "Expand All", true});
        items.push_back({5109, "Collapse All", true});
      }
      items.push_back({0, "", true});
      items.push_back({5110, "Copy Text", s.itemHit});
      items.push_back({5111, "Copy All Trees As Text", s.anyFile});
      items.push_back({0, "", true});
      items.push_back({0xE101, "Open File ...", true});
      items.push_back({5095, "Close All", s.anyFile});
      items.push_back({5106, "Open Project ...", true});
      break;
    case TreeHit::File:
    case TreeHit::Data: {
      const bool file = s.hit == TreeHit::File;
      items.push_back({0, "", true});
      items.push_back({5108, "Expand File Tree", true});
      items.push_back({5109, "Collapse File Tree", s.fileExpanded});
      items.push_back({0, "", true});
      items.push_back({5110, "Copy Text", true});
      items.push_back({5111, file ? "Copy File Tree As Text" : "Copy Data Tree As Text", true});
      items.push_back({0, "", true});
      if (file) {
        items.push_back({5112, "Open File ...", false});
        items.push_back({5113, "Close File", true});
      } else {
        items.push_back({5114, "Display Data In Active Trace", !s.dataKindSet});
      }
      break;
    }
  }
  return items;
}

bool FileList::Add(const CFileInfo& file) {
  if (file.m_path.empty() && file.m_items.empty()) return false;
  if (Find(file.m_path) >= 0) return false;
  files_.push_back(file);
  files_.back().m_open = 1;
  return true;
}

int FileList::Find(const std::string& path) const {
  for (size_t i = 0; i < files_.size(); ++i)
    if (EqualsNoCase(files_[i].m_path, path)) return static_cast<int>(i);
  return -1;
}

std::vector<int> FileList::Remove(const std::string& path) {
  std::vector<int> removed;
  for (int i = static_cast<int>(files_.size()) - 1; i >= 0; --i) {
    if (!EqualsNoCase(files_[static_cast<size_t>(i)].m_path, path)) continue;
    files_.erase(files_.begin() + i);
    removed.push_back(i);
  }
  return removed;
}

}  // namespace korvane::shell
