// The Qt window of a dialog: it hosts a DialogBase, holds its controls under their ids and reports their
// notifications, among them each control's gaining and losing the keyboard focus. Supported controls: QLineEdit,
// QPlainTextEdit, QLabel, QGroupBox, buttons (push, check, radio, BitmapButton), QComboBox, QListWidget (list box),
// ReportList, SpinArrows and QSlider.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

class QToolButton;

namespace korvane::ui {
class PressDropper;
}

namespace korvane::ui {

// A spin's arrows. The dialog sees each step as Notify::deltaPos and may take it over (`handled`); otherwise the
// position moves within the range.
class SpinArrows : public QWidget {
  Q_OBJECT
 public:
  explicit SpinArrows(QWidget* parent = nullptr);
  void setRange(int minimum, int maximum);
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int pos() const { return pos_; }
  void setPos(int pos);
  // Presses an arrow: +1 up, -1 down.
  void step(int delta);
  QSize sizeHint() const override;

 signals:
  // `handled` set by a receiver suppresses the spin's own change.
  void deltaPos(int delta, bool* handled);

 private:
  QToolButton* up_;
  QToolButton* down_;
  int min_ = 0, max_ = 100, pos_ = 0;
};

// A report list: columns, rows with item data, single or multiple selection. It starts with no column. Its columns
// are never narrower than their titles at the list's font (the last one fills the room left), and it asks for room to
// show three rows.
class ReportList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ReportList(QWidget* parent = nullptr);
  void setMultipleSelection(bool multiple);
  // Widens the columns whose titles do not fit and lets the last fill the list's width, or, when some columns
  // stretch, shares the width the others leave among those in proportion to their weights.
  void fitColumns();
  // A column of weight > 0 takes its share of the client width the other columns leave (0: the width given).
  void setColumnStretch(int column, int weight);
  // The stretching columns leave this many pixels of the client width free at its right end.
  void setStretchReserve(int pixels);
  // A column as wide as its title's length in average characters of the list's font, plus `extra` pixels.
  void setColumnTitleWidth(int column, int extra);
  // The alignment of a column's title and cells.
  void setColumnAlignment(int column, Qt::Alignment alignment);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 signals:
  // Spin arrows under `root` beside a field in their layout (the edit in the cell to their left, or the item before them
  // in a row) join it as one control: they sit inside the field's right end, as tall as the field, and the field's text
  // stops short of them.
  void AttachSpinArrows(QWidget* root);

  // Windows virtual-key code of a key pressed in the list.
  void keyPressed(int virtualKey);
  // The left button went up over the list after going down in it, as the desktop's list views report a click: once
  // for a click on a row, on no row or at the end of a drag over rows; `row` and `column` are under the mouse (-1:
  // none).
  void clickedAt(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

 private:
  struct ColumnLook {
    int stretch = 0;
    int titleExtra = -1;  // -1: the width given
    Qt::Alignment alignment;
  };
  const ColumnLook* look(int column) const;
  int givenWidth(int column) const;
  void alignHeader();
  int rowHeightHint() const;
  std::map<int, ColumnLook> looks_;
  std::vector<int> widths_;  // per column, the width last given to it (-1: none)
  bool fitting_ = false;
  int usedBefore_ = -1;  // the width of the columns before the last at the last fitting
  int stretchReserve_ = 0;
  bool leftDown_ = false;  // the left button went down in the list and has not gone up
};

// A push button with our own three images: normal, pressed (or focused) and disabled.
class BitmapButton : public QPushButton {
 public:
  explicit BitmapButton(QWidget* parent = nullptr) : QPushButton(parent) {}
  void setImages(const QPixmap& normal, const QPixmap& pressed, const QPixmap& disabled);
};

// Takes a window out of sight while a dialog opened from it shows, and brings it back to its place after. Only its
// native window hides: hiding a dialog as a widget would end a modal run of its own.
class AsideWindow {
 public:
  ~AsideWindow() { restore(); }
  // Nothing when `window` is not shown or another window is aside already.
  void hide(QWidget* window);
  void restore();

 private:
  QPointer<QWidget> window_;
  QPoint place_;
};

class DialogWindow : public QDialog, public DialogHost, public Controls {
 public:
  // The window attaches itself to `dialog`; `parent` is the owner window (may be null).
  explicit DialogWindow(DialogBase& dialog, QWidget* parent = nullptr);
  ~DialogWindow() override;

  using QDialog::setFocus;
  using QDialog::setToolTip;
  using QDialog::show;
  DialogBase& dialog() { return dialog_; }
  // Puts a control under an id and reports its notifications to the dialog. Returns the widget.
  template <class W>
  W* add(int id, W* widget) {
    addControl(id, widget);
    return widget;
  }
  void addControl(int id, QWidget* widget);
  QWidget* control(int id) const;
  void setToolTip(int id, std::string_view text);

  // DialogHost
  int runModal(DialogBase& dialog) override;
  bool createModeless(DialogBase& dialog) override;
  void end(DialogBase& dialog, int code) override;
  void destroyWindow(DialogBase& dialog) override;
  bool hasWindow() const override { return hasWindow_; }
  void setVisible(bool visible) override;
  bool isVisible() const override { return QDialog::isVisible(); }
  void setAside(bool aside) override;
  void centerWindow(bool onOwner) override;
  ScreenPoint position() const override;
  void move(int x, int y) override;
  ScreenPoint screenSize() const override;
  void setTitle(std::string_view title) override;
  Controls& controls() override { return *this; }

  // Controls
  bool exists(int id) const override { return control(id) != nullptr; }
  std::string text(int id) const override;
  void setText(int id, std::string_view text) override;
  void limitText(int id, int maxChars) override;
  void setReadOnly(int id, bool readOnly) override;
  bool isEnabled(int id) const override;
  void enable(int id, bool on) override;
  bool isVisible(int id) const override;
  void show(int id, bool on) override;
  void setFocus(int id) override;
  int focusId() const override;
  bool focusBesideControls() const override;
  int check(int id) const override;
  void setCheck(int id, int state) override;
  int itemCount(int id) const override;
  int insertItem(int id, int index, std::string_view text) override;
  void deleteItem(int id, int index) override;
  void clearItems(int id) override;
  std::string itemText(int id, int index, int column = 0) const override;
  void setItemText(int id, int index, int column, std::string_view text) override;
  intptr_t itemData(int id, int index) const override;
  void setItemData(int id, int index, intptr_t data) override;
  void insertColumn(int id, int column, std::string_view title, int width) override;
  int columnCount(int id) const override;
  void deleteColumn(int id, int column) override;
  void setColumnTitle(int id, int column, std::string_view title) override;
  int curSel(int id) const override;
  void setCurSel(int id, int index) override;
  std::vector<int> selectedItems(int id) const override;
  void setSelected(int id, int index, bool selected) override;
  void setRange(int id, int minimum, int maximum) override;
  int rangeMin(int id) const override;
  int rangeMax(int id) const override;
  int pos(int id) const override;
  void setPos(int id, int pos) override;

  void accept() override;
  void reject() override;
  // A top-level dialog is at least as wide as its title bar needs.
  QSize sizeHint() const override;

 protected:
  // F1 asks for help; a dialog inside another window (a sheet's page) leaves Enter and Escape to that window.
  void keyPressEvent(QKeyEvent* event) override;
  // Shown: static texts show their mnemonics (SettleLabelMnemonics) and spin arrows join their fields
  // (AttachSpinArrows).
  void showEvent(QShowEvent* event) override;

 private:
  void connectNotifications(int id, QWidget* widget);
  // The control holding `widget` (itself or its nearest registered ancestor in this window), 0 for none.
  int controlHolding(const QWidget* widget) const;
  // The keyboard focus is now on `now`: in every dialog window the control that had it hears killFocus, then the
  // one that has it hears setFocus, so a dialog left hears it before a dialog entered.
  static void focusChanged(QWidget* now);
  // The leave step: true when this window's control holding `now` may hear that it gained the focus.
  bool focusLeft(QWidget* now);
  void focusEntered(QWidget* now);
  DialogBase& dialog_;
  std::map<int, QWidget*> controls_;
  std::map<const QWidget*, int> ids_;
  // The control last reported as having gained the focus and not yet as having lost it (0: none).
  int focused_ = 0;
  // Drops the mouse press that moved the focus out of a control that refused to be left (or whose leave showed a
  // box): what it pressed is neither clicked nor left down.
  PressDropper* pressDropper_;
  // A control refused to be left for another window and this window asked for the activation back: until the focus
  // is in this window again, a move to another window is no new leave.
  bool reclaiming_ = false;
  bool hasWindow_ = false;
  bool running_ = false;
  // A place asked for before the window is shown, taken when it is.
  std::optional<QPoint> corner_;
  AsideWindow aside_;
};

// Static texts under `root` as the dialogs' desktop shows them: a label's "&x" underlines x and its key moves to
// the next control that takes the focus; "&&" shows one "&". A label with no such control shows its text without
// the marks.
void SettleLabelMnemonics(QWidget* root);

// Spin arrows under `root` beside a field in their layout (the edit in the cell to their left, or the item before them
// in a row) join it as one control: they sit inside the field's right end, as tall as the field, and the field's text
// stops short of them.
void AttachSpinArrows(QWidget* root);

// Windows virtual-key code for a Qt key (letters and digits as their upper-case characters), 0 when unknown.
int VirtualKeyFromQt(int qtKey);

}  // namespace korvane::ui
