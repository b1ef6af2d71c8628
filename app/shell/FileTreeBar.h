// The project workspace bar: one tab, "Project", holding the file view, a tree of the open data files with
// their information and data items. The rules live in logic/FileTree; this tree only shows them.
#pragma once

#include "app/shell/logic/FileTree.h"

#include <QWidget>

class CKorvaneDoc;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane::shell {

class CGuidesWnd;
class CGuidesListWnd;

// What the file view needs of the program.
class FileViewHost {
 public:
  virtual ~FileViewHost() = default;
  // The open document of the data file at `path` (compared without regard to case), or null.
  virtual CKorvaneDoc* FindDocument(const std::string& path) const = 0;
  // Brings the frame of the document's first view to the front.
  virtual void ActivateDocument(CKorvaneDoc* document) = 0;
  // Restores every frame of the document.
  virtual void RestoreFrames(CKorvaneDoc* document) = 0;
  virtual void OpenFile(const std::string& path) = 0;
  virtual bool SetClipboard(const std::string& text) = 0;
  // The application's commands the menu offers (open, close all, open project).
  virtual void RunAppCommand(UINT id) = 0;
};

class FileView : public QWidget {
 public:
  explicit FileView(FileViewHost& host, QWidget* parent = nullptr);

  QTreeWidget* tree() const { return tree_; }
  const FileList& files() const { return files_; }

  void AddFile(CFileInfo* file);
  void RemoveFile(CFileInfo* file);
  // The window the person works in now belongs to the file at `path`: its node is selected (a node of it that is
  // already selected stays) without activating its windows again.
  void FollowActiveFile(const std::string& path);
  // The project part this program never fills: nothing to empty.
  void ClearProject() {}

  // The right-click state as if the user had clicked `item` (null: empty space).
  void SetHitItem(QTreeWidgetItem* item);
  std::vector<OutputMenuItem> ContextMenuItems() const;
  // 5108 expand, 5109 collapse, 5110 copy item text, 5111 copy tree as text, 5112 open, 5113 close file.
  void RunCommand(UINT id);
  // The double click on the selected node.
  void OnDoubleClick();

 private:
  void OnSelectionChanged();
  // Brings the window of the file at `path` forward, remembered as the file last activated.
  void ActivateFile(std::string path);
  void ShowContextMenu(const QPoint& pos);
  int FileIndexOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* DataNodeOf(QTreeWidgetItem* item) const;
  void DisplayDataInActiveTrace(int file, int dataItem);

  FileViewHost& host_;
  QTreeWidget* tree_;
  FileList files_;
  std::string lastActivated_;
  bool hasActivated_ = false;
  // The file whose node the tree itself selected last (a click, a new file), as against one selected because its
  // window came to the front.
  std::string chosen_;
  bool following_ = false;
  // The last right click.
  TreeHit hit_ = TreeHit::None;
  QTreeWidgetItem* hitItem_ = nullptr;
  int hitFile_ = -1;
  QTreeWidgetItem* hitData_ = nullptr;
};

class CProjWorkSpaceBar : public QWidget {
 public:
  explicit CProjWorkSpaceBar(FileViewHost& host, QWidget* parent = nullptr);
  FileView* fileView() const { return view_; }
  // The guides windows live with the bar; their windows are not created.
  CGuidesWnd* guides() const { return guides_; }
  CGuidesListWnd* guidesList() const { return guidesList_; }

 private:
  QTabWidget* tabs_;
  FileView* view_;
  CGuidesWnd* guides_;
  CGuidesListWnd* guidesList_;
};

}  // namespace korvane::shell
