// The online-guides pane of the project workspace bar: a window holding a small dialog of four guide buttons and
// a window holding the list of manuals. Each keeps its one child over its whole client area. The bar constructs
// both with itself but does not create their windows; nothing opens a guide.
#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace korvane::shell {

class CGuidesWnd : public QWidget {
 public:
  explicit CGuidesWnd(QWidget* parent = nullptr) : QWidget(parent) {}
  // Creates the guides dialog as the window's child; false when it cannot be made.
  bool Create();
  QWidget* dialog() const { return dialog_; }
  // The buttons 1012, 1014, 1016 and 1018, or null.
  QPushButton* button(int id) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* dialog_ = nullptr;
};

class CGuidesListWnd : public QWidget {
 public:
  static constexpr int kHorizontalExtent = 200;
  explicit CGuidesListWnd(QWidget* parent = nullptr) : QWidget(parent) {}
  // Creates the list of manuals.
  bool Create();
  QListWidget* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QListWidget* list_ = nullptr;
};

}  // namespace korvane::shell
