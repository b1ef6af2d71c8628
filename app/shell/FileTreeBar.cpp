/*
 * Shows the data files as a tree and ties it to the document windows through FileViewHost.
 * Top-level node i stands for entry i of files_, so adding and removing must change both in step.
 * Selecting a node brings its file's window forward, while FollowActiveFile selects the node of a
 * window that came forward; lastActivated_ and following_ keep these two directions from setting
 * each other off. A right click stores its target through SetHitItem, and the menu and its
 * commands then read that stored state.
 */
#include "app/shell/FileTreeBar.h"

#include "app/shell/GuidesWindows.h"

#include "app/document/CKorvaneDoc.h"
#include "platform/ui/QtText.h"

#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::shell {

using korvane::ui::FromQt;
using korvane::ui::ToQt;

namespace {

// The picture number is stored beside the icon because NodeOf needs it back when it turns items
// into nodes for copying.
constexpr int kImageRole = Qt::UserRole + 1;
// Position in the file's m_items; a negative value marks a node that is not a data item.
constexpr int kDataRole = Qt::UserRole + 2;

// The tree's twelve 16x16 pictures: 0 project, 1 open file, 2 closed file, 3-4 folders, 5 a value, 6-8 spare
// marks, 9 a group, 10 a chromatogram channel, 11 another data item.
const QIcon& TreeImage(int index) {
  // Built on the first call rather than at program start, since a QPixmap needs a running
  // QGuiApplication. `index` must lie in 0 to 11.
  static const std::vector<QIcon> images = [] {
    std::vector<QIcon> out;
    const QColor colors[12] = {Qt::darkBlue, Qt::darkGreen, Qt::gray,     Qt::darkYellow, Qt::darkYellow, Qt::black,
                               Qt::darkCyan, Qt::darkCyan,  Qt::darkCyan, Qt::darkRed,    Qt::blue,       Qt::magenta};
    for (int i = 0; i < 12; ++i) {
      QPixmap pixmap(16, 16);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      p.setPen(colors[i]);
      p.setBrush(colors[i].lighter(160));
      if (i == 5)
        p.drawEllipse(5, 5, 5, 5);
      else if (i == 1 || i == 2)
        p.drawRect(3, 1, 9, 13);
      else if (i == 10 || i == 11)
        p.drawPolyline(QPolygon({QPoint(1, 14), QPoint(5, 4), QPoint(9, 12), QPoint(14, 2)}));
      else
        p.drawRect(1, 4, 13, 9);
      out.emplace_back(pixmap);
    }
    return out;
  }();
  return images[static_cast<size_t>(index)];
}

// The returned item belongs to the caller until it is added to a tree; its children already belong
// to it.
QTreeWidgetItem* MakeItem(const FileTreeNode& node) {
  auto* item = new QTreeWidgetItem({ToQt(node.text)});
  item->setIcon(0, TreeImage(node.image));
  item->setData(0, kImageRole, node.image);
  item->setData(0, kDataRole, node.dataItem);
  for (const FileTreeNode& child : node.children) item->addChild(MakeItem(child));
  return item;
}

// Reads the displayed subtree back into nodes for TreeCopyText. Only text, picture and children
// are restored, not the data position.
FileTreeNode NodeOf(const QTreeWidgetItem* item) {
  FileTreeNode node{FromQt(item->text(0)), item->data(0, kImageRole).toInt(), {}};
  for (int i = 0; i < item->childCount(); ++i) node.children.push_back(NodeOf(item->child(i)));
  return node;
}

// `levels` counts the item itself: 3 reaches the item, its children and its grandchildren.
void SetExpanded(QTreeWidgetItem* item, bool expand, int levels) {
  if (!item || levels <= 0) return;
  item->setExpanded(expand);
  for (int i = 0; i < item->childCount(); ++i) SetExpanded(item->child(i), expand, levels - 1);
}

QTreeWidgetItem* TopOf(QTreeWidgetItem* item) {
  while (item && item->parent()) item = item->parent();
  return item;
}

}  // namespace

FileView::FileView(FileViewHost& host, QWidget* parent) : QWidget(parent), host_(host), tree_(new QTreeWidget(this)) {
  setObjectName("FileView");
  tree_->setObjectName("FileTree");
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setIconSize(QSize(16, 16));
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  QObject::connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
  QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { OnDoubleClick(); });
  QObject::connect(tree_, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& pos) { ShowContextMenu(pos); });
}

void FileView::AddFile(CFileInfo* file) {
  // Does nothing for null or for a file the list refuses, so no node appears without an entry.
  if (!file || !files_.Add(*file)) return;
  // The new entry is the last in the list and the node is appended last, which keeps their
  // positions equal.
  QTreeWidgetItem* node = MakeItem(BuildFileTree(files_.Files().back()));
  tree_->addTopLevelItem(node);
  // This fires OnSelectionChanged, which looks the file up by position; list entry and node must
  // both be in place by now.
  tree_->setCurrentItem(node);
}

void FileView::RemoveFile(CFileInfo* file) {
  if (!file) return;
  // A stale right-click state must not point into removed nodes.
  SetHitItem(nullptr);
  // Looked up before Remove shifts the entries. A negative result matches no removed position, so
  // the selection is then left alone.
  const int chosen = files_.Find(chosen_);
  // These positions are compared with a tree that still has all its nodes. The deletion loop below
  // needs them highest first: with 1 and 3 removed, taking 1 first would move 3 to position 2.
  const std::vector<int> removed = files_.Remove(file->m_path);
  const auto gone = [&](int index) { return std::find(removed.begin(), removed.end(), index) != removed.end(); };
  // When the file whose node the tree last selected goes, the selection falls on the next file's node, or on the
  // one before it when it was the last, and that file's window comes forward. A node selected only because its
  // window was in front leaves that choice to the window area.
  QTreeWidgetItem* next = nullptr;
  if (gone(chosen)) {
    chosen_.clear();
    // With four files and the chosen one at 1, node 2 is taken if it stays. With the chosen one at
    // 3, nothing follows and the second loop starts at 2.
    for (int i = chosen + 1; i < tree_->topLevelItemCount() && !next; ++i)
      if (!gone(i)) next = tree_->topLevelItem(i);
    for (int i = chosen - 1; i >= 0 && !next; --i)
      if (!gone(i)) next = tree_->topLevelItem(i);
  }
  {
    // The list is already shorter than the tree here: a selection change while nodes go would read past it.
    const QSignalBlocker quiet(tree_);
    // takeTopLevelItem hands the node over to the caller, which must delete it.
    for (int index : removed) delete tree_->takeTopLevelItem(index);
    if (next) tree_->setCurrentItem(next);
  }
  tree_->viewport()->update();
  if (next) {
    // List and tree match again, so the node's position is valid for files_. The blocked signal
    // skipped OnSelectionChanged, so its two steps are done here.
    chosen_ = files_.Files()[static_cast<size_t>(tree_->indexOfTopLevelItem(next))].m_path;
    ActivateFile(chosen_);
  }
}

void FileView::FollowActiveFile(const std::string& path) {
  const int index = files_.Find(path);
  if (index < 0) return;
  hasActivated_ = true;
  // Recorded before the selection moves, so that OnSelectionChanged finds the same path and does
  // not activate the window again.
  lastActivated_ = files_.Files()[static_cast<size_t>(index)].m_path;
  if (FileIndexOf(tree_->currentItem()) == index) return;
  // While this is set, OnSelectionChanged leaves chosen_ alone; RemoveFile depends on that
  // difference.
  following_ = true;
  tree_->setCurrentItem(tree_->topLevelItem(index));
  following_ = false;
}

// Works for a node at any depth by climbing to its top-level node; null gives -1.
int FileView::FileIndexOf(QTreeWidgetItem* item) const {
  QTreeWidgetItem* top = TopOf(item);
  return top ? tree_->indexOfTopLevelItem(top) : -1;
}

// A node directly below a data item counts as that item. The search goes up one level only, so
// deeper nodes give null.
QTreeWidgetItem* FileView::DataNodeOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  if (item->data(0, kDataRole).toInt() >= 0) return item;
  QTreeWidgetItem* parent = item->parent();
  return parent && parent->data(0, kDataRole).toInt() >= 0 ? parent : nullptr;
}

void FileView::OnSelectionChanged() {
  const int index = FileIndexOf(tree_->currentItem());
  if (index < 0) return;
  const std::string& path = files_.Files()[static_cast<size_t>(index)].m_path;
  if (!following_) chosen_ = path;
  // Moving between nodes of one file does not bring its window forward again.
  if (hasActivated_ && path == lastActivated_) return;
  ActivateFile(path);
}

// The path is taken by value because callers pass members and list entries that could change while
// the host activates a document. lastActivated_ is set first, so a selection change during
// activation already sees the new file.
void FileView::ActivateFile(std::string path) {
  hasActivated_ = true;
  lastActivated_ = path;
  if (CKorvaneDoc* doc = host_.FindDocument(path)) host_.ActivateDocument(doc);
}

void FileView::OnDoubleClick() {
  if (!hasActivated_) return;
  const int index = files_.Find(lastActivated_);
  QTreeWidgetItem* selected = tree_->currentItem();
  // The double click counts only when the current node belongs to the file last activated.
  if (index < 0 || !selected || FileIndexOf(selected) != index) return;
  const CFileInfo& file = files_.Files()[static_cast<size_t>(index)];
  if (selected == tree_->topLevelItem(index)) {
    if (file.m_open) {
      if (CKorvaneDoc* doc = host_.FindDocument(file.m_path)) host_.RestoreFrames(doc);
    } else {
      host_.OpenFile(file.m_path);
    }
    return;
  }
  // Only a node with its own data position reacts here; unlike a right click, a child of a data
  // item does not stand for it.
  if (selected->data(0, kDataRole).toInt() >= 0) {
    DisplayDataInActiveTrace(index, selected->data(0, kDataRole).toInt());
    if (CKorvaneDoc* doc = host_.FindDocument(file.m_path)) host_.RestoreFrames(doc);
  }
}

void FileView::DisplayDataInActiveTrace(int file, int dataItem) {
  const CFileInfo& info = files_.Files()[static_cast<size_t>(file)];
  auto item = info.m_items.begin();
  // The step is capped at the item count, so position 7 among 5 items lands on end() and the next
  // test returns.
  std::advance(item, std::min<size_t>(static_cast<size_t>(dataItem), info.m_items.size()));
  if (item == info.m_items.end() || item->m_kind != 0 || item->m_word < 1) return;
  CKorvaneDoc* doc = host_.FindDocument(info.m_path);
  if (!doc) return;
  const int trace = doc->GetActiveChroTrace(FALSE);
  doc->LoadChromatogram(doc->IsActiveTraceMS(TRUE) ? 1 : 0, item->m_word, trace, trace, FALSE, 0.0);
  // The update hint carries the trace number: trace 3 gives 0x20000003.
  doc->UpdateAllViews(nullptr, 0x20000000 + trace);
}

// All fields are reset before the early returns, so no part of an earlier click survives. The
// stored pointers refer to live nodes, which is why RemoveFile clears them first.
void FileView::SetHitItem(QTreeWidgetItem* item) {
  hit_ = TreeHit::None;
  hitItem_ = item;
  hitFile_ = -1;
  hitData_ = nullptr;
  if (!item) return;
  hitFile_ = FileIndexOf(item);
  if (hitFile_ < 0) return;
  hitData_ = DataNodeOf(item);
  hit_ = hitData_ ? TreeHit::Data : TreeHit::File;
}

std::vector<OutputMenuItem> FileView::ContextMenuItems() const {
  FileTreeMenuState state;
  state.hit = hit_;
  state.anyFile = !files_.Files().empty();
  state.itemHit = hitItem_ != nullptr;
  if (hitFile_ >= 0) {
    state.fileExpanded = tree_->topLevelItem(hitFile_)->isExpanded();
    if (hitData_) {
      const CFileInfo& info = files_.Files()[static_cast<size_t>(hitFile_)];
      auto item = info.m_items.begin();
      std::advance(item,
                   std::min<size_t>(static_cast<size_t>(hitData_->data(0, kDataRole).toInt()), info.m_items.size()));
      // Stays false for a kind of 0 and for a position past the end of the items.
      state.dataKindSet = item != info.m_items.end() && item->m_kind != 0;
    }
  }
  return FileTreeMenu(state);
}

void FileView::ShowContextMenu(const QPoint& pos) {
  // itemAt gives null over empty space, which makes the commands below work on the whole tree.
  SetHitItem(tree_->itemAt(pos));
  QMenu menu(this);
  for (const OutputMenuItem& item : ContextMenuItems()) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(ToQt(item.text));
    action->setData(item.id);
    action->setEnabled(item.enabled);
  }
  // The position is in viewport coordinates, hence the mapping. A dismissed menu returns null and
  // runs nothing.
  if (QAction* chosen = menu.exec(tree_->viewport()->mapToGlobal(pos))) RunCommand(chosen->data().toUInt());
}

void FileView::RunCommand(UINT id) {
  QTreeWidgetItem* fileNode = hitFile_ >= 0 ? tree_->topLevelItem(hitFile_) : nullptr;
  switch (id) {
    case 5108:
    case 5109: {
      const bool expand = id == 5108;
      if (fileNode) {
        // One file opens or closes three levels deep; without a file under the click, every file
        // does so to six.
        SetExpanded(fileNode, expand, 3);
      } else {
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) SetExpanded(tree_->topLevelItem(i), expand, 6);
      }
      break;
    }
    case 5110:
      if (hitItem_) host_.SetClipboard(FromQt(hitItem_->text(0)));
      break;
    case 5111: {
      std::string text;
      // A click on a child of a data item copies the whole data item. Otherwise the file's tree is
      // copied, or all trees joined in order when no file was hit.
      if (hit_ == TreeHit::Data && hitData_)
        text = TreeCopyText(NodeOf(hitData_));
      else if (fileNode)
        text = TreeCopyText(NodeOf(fileNode));
      else
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) text += TreeCopyText(NodeOf(tree_->topLevelItem(i)));
      host_.SetClipboard(text);
      break;
    }
    case 5112:
      // Opening and closing apply to file hits only; a data hit does nothing here.
      if (hit_ == TreeHit::File) host_.OpenFile(files_.Files()[static_cast<size_t>(hitFile_)].m_path);
      break;
    case 5113:
      if (hit_ == TreeHit::File) {
        if (CKorvaneDoc* doc = host_.FindDocument(files_.Files()[static_cast<size_t>(hitFile_)].m_path))
          doc->OnCloseDocument();
      }
      break;
    case 0xE101:
    case 5095:
    case 5106:
      host_.RunAppCommand(id);
      break;
    default:
      break;
  }
}

// Members are initialised in declaration order, so tabs_ exists before view_ takes it as parent.
CProjWorkSpaceBar::CProjWorkSpaceBar(FileViewHost& host, QWidget* parent)
    : QWidget(parent),
      tabs_(new QTabWidget(this)),
      view_(new FileView(host, tabs_)),
      guides_(new CGuidesWnd(this)),
      guidesList_(new CGuidesListWnd(this)) {
  // Hidden explicitly, since child widgets would otherwise appear together with the bar.
  guides_->hide();
  guidesList_->hide();
  setObjectName("ProjectWorkspacePanes");
  setWindowTitle("Project Workspace");
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->addTab(view_, TreeImage(0), "Project");
  tabs_->setCurrentIndex(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(tabs_);
}

}  // namespace korvane::shell
