#include "data/records/ui/VXGridWnd.h"

#include "data/records/ui/logic/MsMethodEditDlg.h"
#include "platform/ui/DialogWindow.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

using namespace korvane::ui;

class GridModelAdapter : public QAbstractTableModel {
 public:
  GridModelAdapter(GridModel& model, DialogBase& owner, QObject* parent)
      : QAbstractTableModel(parent), model_(model), owner_(owner) {}
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : model_.GetRowCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : model_.GetColCount(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return QString::fromLatin1(model_.GetValue(index.row() + 1, index.column() + 1));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QString::fromLatin1(orientation == Qt::Horizontal ? model_.GetValue(0, section + 1)
                                                             : model_.GetValue(section + 1, 0));
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractTableModel::flags(index) | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    GridCellChange change{static_cast<UINT>(index.row() + 1), static_cast<UINT>(index.column() + 1),
                          value.toString().toLatin1().toStdString()};
    model_.SetValue(index.row() + 1, index.column() + 1, change.text);
    send(owner_.handle(), WM_GRID_CELLCHANGED, 0, change);
    return true;
  }
  bool editable = true;

 private:
  GridModel& model_;
  DialogBase& owner_;
};

VXGridWnd::VXGridWnd(GridModel& model, DialogBase& owner, QWidget* parent)
    : QTableView(parent), model_(model), owner_(owner), adapter_(new GridModelAdapter(model, owner, this)) {
  setModel(adapter_);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  model_.onChanged = [this] {
    if (!syncing_) Refresh();
  };
  verticalHeader()->viewport()->installEventFilter(this);
  Refresh();
}

VXGridWnd::~VXGridWnd() { model_.onChanged = nullptr; }

void VXGridWnd::Refresh() {
  syncing_ = true;
  adapter_->Reset();
  for (int c = 1; c <= model_.GetColCount(); ++c) {
    setColumnHidden(c - 1, model_.IsColHidden(c));
    if (model_.GetColWidth(c) > 0) setColumnWidth(c - 1, model_.GetColWidth(c));
  }
  int row = 0, col = 0;
  if (model_.GetCurrentCell(row, col)) setCurrentIndex(adapter_->index(row - 1, col - 1));
  syncing_ = false;
}

void VXGridWnd::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  syncing_ = true;
  model_.SetCurrentCell(current.row() + 1, current.column() + 1);
  syncing_ = false;
}

void VXGridWnd::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  if (syncing_) return;
  syncing_ = true;
  model_.ClearSelection();
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) model_.SelectRow(i.row() + 1);
  syncing_ = false;
}

void VXGridWnd::mouseReleaseEvent(QMouseEvent* event) {
  int flag = 0;  // a release among the cells is never in a row header
  send(owner_.handle(), WM_GRID_BUTTONUP, 0, flag);
  QTableView::mouseReleaseEvent(event);
}

void VXGridWnd::SetColumnResizeReport(std::function<void(int column, int width)> report) {
  resizeReport_ = std::move(report);
  viewport()->setMouseTracking(static_cast<bool>(resizeReport_));
  viewport()->installEventFilter(this);
}

int VXGridWnd::EdgeAt(int x) const {
  // A column whose right edge lies within 3 pixels of x.
  for (int c = 0; c < model_.GetColCount(); ++c) {
    if (isColumnHidden(c)) continue;
    const int edge = columnViewportPosition(c) + columnWidth(c);
    if (std::abs(x - edge) <= 3) return c;
  }
  return -1;
}

bool VXGridWnd::ResizeEvent(QEvent* event) {
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const int x = mouse->position().toPoint().x();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton || (resizing_ = EdgeAt(x)) < 0) return false;
      dragStart_ = x;
      startWidth_ = columnWidth(resizing_);
      return true;
    case QEvent::MouseMove:
      if (resizing_ < 0) {
        viewport()->setCursor(EdgeAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return false;
      }
      setColumnWidth(resizing_, std::max(5, startWidth_ + x - dragStart_));
      return true;
    case QEvent::MouseButtonRelease: {
      if (resizing_ < 0) return false;
      const int column = resizing_ + 1;
      const int width = std::max(5, startWidth_ + x - dragStart_);
      resizing_ = -1;
      model_.SetColWidth(column, width);
      if (resizeReport_) resizeReport_(column, width);
      return true;  // a drag selects nothing
    }
    default:
      return false;
  }
}

bool VXGridWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && resizeReport_ &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease) &&
      ResizeEvent(event))
    return true;
  if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    // 1 when the release lies in the current row's header cell and there is more than one row.
    const int row = verticalHeader()->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    int flag = row >= 0 && row == currentIndex().row() && model_.GetRowCount() > 1 ? 1 : 0;
    send(owner_.handle(), WM_GRID_BUTTONUP, 0, flag);
  }
  return QTableView::eventFilter(watched, event);
}

VXMsMethodGridWnd::VXMsMethodGridWnd(MsMethodEditDlg& editor, bool segmentRow, QWidget* parent)
    : VXGridWnd(segmentRow ? editor.SegmentGrid() : editor.EventGrid(), editor, parent),
      editor_(editor),
      segmentRow_(segmentRow) {
  adapter_->editable = false;
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
  horizontalHeader()->hide();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFixedHeight(verticalHeader()->defaultSectionSize() + 2 * frameWidth() + 18);
}

void VXMsMethodGridWnd::Select(int column) {
  if (column < 1) return;
  if (segmentRow_)
    editor_.SetCurrentSegment(static_cast<UINT>(column), FALSE);
  else
    editor_.SetCurrentEvent(static_cast<UINT>(column));
}

void VXMsMethodGridWnd::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  const QModelIndex at = currentIndex();
  if (at.isValid()) Select(at.column() + 1);
}

void VXMsMethodGridWnd::keyPressEvent(QKeyEvent* event) {
  const int key = VirtualKeyFromQt(event->key());
  int row = 0, col = 0;
  model_.GetCurrentCell(row, col);
  int next = 0;
  const int code = event->key() == Qt::Key_Backtab ? 9 : key;
  if (MsMethodGridKey(code, event->modifiers() & Qt::ShiftModifier, col, model_.GetColCount(), next)) {
    Select(next);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}
