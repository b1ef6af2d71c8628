/*
 * Two panes that each build one child widget on the first Create and stretch it over their whole
 * area on every resize. Until Create runs, the child pointer is null and resizing or looking up a
 * button does nothing with it.
 */
#include "app/shell/GuidesWindows.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::shell {

namespace {
constexpr struct {
  int id;
  const char* text;
} kGuideButtons[] = {{1012, "Guide 1"}, {1014, "Guide 2"}, {1016, "Guide 3"}, {1018, "Guide 4"}};
}  // namespace

bool CGuidesWnd::Create() {
  // A repeated call keeps the existing child instead of adding a second one.
  if (dialog_) return true;
  dialog_ = new QWidget(this);
  auto* column = new QVBoxLayout(dialog_);
  for (const auto& b : kGuideButtons) {
    auto* button = new QPushButton(b.text, dialog_);
    button->setProperty("controlId", b.id);  // the buttons carry no command
    column->addWidget(button);
  }
  column->addStretch();
  dialog_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown.
  dialog_->show();
  return true;
}

QPushButton* CGuidesWnd::button(int id) const {
  if (!dialog_) return nullptr;
  // Buttons are found by the controlId property set in Create; an unknown id gives null.
  for (QPushButton* b : dialog_->findChildren<QPushButton*>())
    if (b->property("controlId").toInt() == id) return b;
  return nullptr;
}

void CGuidesWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (dialog_) dialog_->setGeometry(rect());
}

bool CGuidesListWnd::Create() {
  if (list_) return true;
  list_ = new QListWidget(this);
  list_->setFrameShape(QFrame::StyledPanel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  for (const char* name : {"OSPREY User's Guide", "OSPREY Reference Guide", "Software User's Guide"}) {
    auto* item = new QListWidgetItem(name, list_);
    // The list scrolls sideways over at least the fixed extent.
    QSize size = list_->fontMetrics().size(0, name) + QSize(8, 4);
    // A text 120 pixels wide becomes 128 with its margin and is raised to 200; one of 230 keeps
    // 238.
    size.setWidth(std::max(size.width(), kHorizontalExtent));
    item->setSizeHint(size);
  }
  list_->setGeometry(rect());
  list_->show();
  return true;
}

void CGuidesListWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (list_) list_->setGeometry(rect());
}

}  // namespace korvane::shell
