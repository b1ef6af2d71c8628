// The grid of the MS method dialogs: a table view over a GridModel. A button release sends 0x8B7 to the owner
// dialog (a reference to an int: 1 when the release lies in the current row's header cell and the grid has more
// than one row)
// and an edited cell sends 0x8B8 (a reference to a GridCellChange). VXMsMethodGridWnd is the editor's one-row
// segment or event grid: clicks and keys choose the current segment or event.
#pragma once

#include "data/records/ui/logic/GridModel.h"
#include "platform/ui/core/Dialog.h"

#include <QTableView>
#include <functional>

class MsMethodEditDlg;
class GridModelAdapter;

class VXGridWnd : public QTableView {
 public:
  VXGridWnd(GridModel& model, korvane::ui::DialogBase& owner, QWidget* parent = nullptr);
  ~VXGridWnd() override;
  GridModel& grid() const { return model_; }
  // Shows the model again (counts, texts, widths, hidden columns, current cell).
  void Refresh();
  // Lets the user drag a cell's right edge (the grid shows no header to drag): the column keeps at least 5
  // pixels, the model takes the new width, and `report` gets the column (from 1) and width once the drag ends.
  void SetColumnResizeReport(std::function<void(int column, int width)> report);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

  GridModel& model_;
  korvane::ui::DialogBase& owner_;
  GridModelAdapter* adapter_;
  bool syncing_ = false;

 private:
  int EdgeAt(int x) const;
  bool ResizeEvent(QEvent* event);
  std::function<void(int, int)> resizeReport_;
  int resizing_ = -1;  // the column being dragged (from 0), or -1
  int dragStart_ = 0, startWidth_ = 0;
};

class VXMsMethodGridWnd : public VXGridWnd {
 public:
  VXMsMethodGridWnd(MsMethodEditDlg& editor, bool segmentRow, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Select(int column);
  MsMethodEditDlg& editor_;
  bool segmentRow_;
};
