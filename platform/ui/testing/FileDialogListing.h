// File dialog tests: what the dialog's folder listing shows.
#pragma once

#include <QAbstractItemView>
#include <QFileDialog>
#include <QString>
#include <QTreeView>
#include <algorithm>
#include <vector>

namespace korvane::ui::testing {

// The names the file dialog lists in its folder, sorted.
inline std::vector<QString> ListedNames(const QFileDialog& dialog) {
  std::vector<QString> names;
  const auto* listing = dialog.findChild<QTreeView*>("treeView");
  if (!listing) return names;
  const QModelIndex root = listing->rootIndex();
  for (int r = 0; r < listing->model()->rowCount(root); ++r)
    names.push_back(listing->model()->index(r, 0, root).data().toString());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace korvane::ui::testing
