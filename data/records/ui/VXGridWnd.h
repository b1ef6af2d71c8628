// The grid of the MS method dialogs: a table view over a GridModel. A button release sends 0x8B7 to the owner
// dialog (a reference to an int: 1 when the release lies in the current row's header cell and the grid has more
// than one row)
// and an edited cell sends 0x8B8 (a reference to a GridCellChange). VXMsMethodGridWnd is the editor's one-row
// segment or event grid: clicks and keys choose the current segment or event.
#pragma once

#include "data/records/ui/logic/GridModel.h"
#include "platform/ui/core/Dialog.h"

#include <QTableView>

class MsMethodEditDlg;
class GridModelAdapter;

class VXGridWnd : public QTableView {
 public:
  VXGridWnd(GridModel& model, korvane::ui::DialogBase& owner, QWidget* parent = nullptr);
  ~VXGridWnd() override;
  GridModel& grid() const { return model_; }
  // Shows the model again (counts, texts, widths, hidden columns, current cell).
  void Refresh();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

  GridModel& model_;
  korvane::ui::DialogBase& owner_;
  GridModelAdapter* adapter_;
  bool syncing_ = false;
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
