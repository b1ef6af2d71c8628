#include "platform/ui/SheetWindow.h"

#include "platform/ui/QtText.h"
#include "platform/ui/WindowPlace.h"
#include "platform/ui/core/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace korvane::ui {

namespace {

// A page's place in its tab: the page at its own size while the sheet fits a 1280 x 800 screen (or a smaller
// one), scrolled inside the tab beyond that, so OK, Cancel and Apply stay in reach.
class PageScroller : public QScrollArea {
 public:
  PageScroller() {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
  }
  QSize sizeHint() const override {
    QSize most(1280 - 60, 800 - 200);
    if (const QScreen* s = screen()) most = most.boundedTo(s->availableGeometry().size() - QSize(60, 200));
    const QWidget* page = widget();
    if (!page) return QScrollArea::sizeHint();
    QSize want = page->sizeHint().expandedTo(page->minimumSizeHint());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (want.height() > most.height()) want.rwidth() += bar;
    if (want.width() > most.width()) want.rheight() += bar;
    return want.boundedTo(most);
  }
  // A page made after the sheet is shown still widens the sheet, up to the screen's limit.
  QSize minimumSizeHint() const override { return widget() ? sizeHint() : QScrollArea::minimumSizeHint(); }
};

// A page shorter than the sheet keeps its rows together at the top, as they were laid out, rather than spread over
// the height; a page with a list or a text that grows takes the height there instead.
void KeepControlsAtTop(QWidget& page) {
  for (const QWidget* w : page.findChildren<QWidget*>())
    if (w->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) return;
  if (auto* grid = qobject_cast<QGridLayout*>(page.layout())) {
    for (int row = 0; row < grid->rowCount(); ++row)
      if (grid->rowStretch(row) > 0) return;
    grid->setRowStretch(grid->rowCount(), 1);
  } else if (auto* box = qobject_cast<QVBoxLayout*>(page.layout())) {
    box->addStretch(1);
  }
}

}  // namespace

SheetWindow::SheetWindow(PropertySheet& sheet, QWidget* parent)
    : QDialog(parent), sheet_(sheet), tabs_(new QTabWidget(this)) {
  setWindowTitle(ToQt(sheet.caption()));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  apply_ = buttons->addButton(QDialogButtonBox::Apply);
  layout->addWidget(buttons);
  // Enter in a page presses OK; Cancel discards, so a click on it leaves the focus (and its field unchecked) where it
  // is.
  ok_->setDefault(true);
  cancel_->setFocusPolicy(Qt::TabFocus);
  connect(ok_, &QPushButton::clicked, this, [this] { sheet_.PressOK(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { sheet_.PressCancel(); });
  connect(apply_, &QPushButton::clicked, this, [this] { sheet_.PressApply(); });
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (switching_) return;
    if (!sheet_.SetActivePage(index)) showPage(sheet_.GetActiveIndex());  // a failed leave keeps the page
  });
  // F1 anywhere in the sheet, on its tabs and buttons as on a page's controls, is the help of the page in front.
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(helpKey, &QShortcut::activated, this, [this] {
    if (PropertyPage* page = sheet_.GetActivePage()) page->OnHelp();
  });
  tabs_->tabBar()->installEventFilter(this);
  tabs_->installEventFilter(this);
  sheet_.attachHost(this);
}

bool SheetWindow::eventFilter(QObject* watched, QEvent* event) {
  QTabBar* bar = tabs_->tabBar();
  if (watched == bar && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    const int index = bar->tabAt(press->position().toPoint());
    if (press->button() == Qt::LeftButton && index >= 0 && index != bar->currentIndex() && bar->isTabEnabled(index)) {
      switchTo(index);
      return true;
    }
  }
  // Ctrl+Tab and Ctrl+PgDn (back with Shift or PgUp), which the tab widget would switch at once, take the same way.
  if (watched == tabs_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool forward = key->key() == Qt::Key_Tab || key->key() == Qt::Key_PageDown;
    const bool back = key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp;
    if ((key->modifiers() & Qt::ControlModifier) && (forward || back) && bar->count() > 1) {
      const int step = back || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
      int index = bar->currentIndex();
      for (int n = 1; n < bar->count(); ++n) {
        index = (index + step + bar->count()) % bar->count();
        if (bar->isTabEnabled(index)) break;
      }
      if (index != bar->currentIndex()) switchTo(index);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void SheetWindow::switchTo(int index) {
  // The page is left before its tab changes: the focus moves to the tabs first, so a field that refuses to be left
  // keeps its page with its one message, and the page's own check runs only on a field that let the focus go.
  QTabBar* bar = tabs_->tabBar();
  const QWidget* page = tabs_->currentWidget();
  const QWidget* focus = QApplication::focusWidget();
  if (page && focus && page->isAncestorOf(focus)) {
    bar->setFocus(Qt::MouseFocusReason);
    if (QApplication::focusWidget() != bar) return;
  }
  sheet_.SetActivePage(index);
}

SheetWindow::~SheetWindow() {
  // Page windows go first: they detach from their pages.
  windows_.clear();
}

void SheetWindow::setPageBuilder(PropertyPage* page, PageBuilder build) { builders_[page] = std::move(build); }

DialogWindow* SheetWindow::pageWindow(PropertyPage* page) const {
  if (!page || !page->created()) return nullptr;
  auto it = windows_.find(page);
  return it == windows_.end() ? nullptr : it->second.get();
}

void SheetWindow::addTabs() {
  if (tabs_->count() == sheet_.GetPageCount()) return;
  const QSignalBlocker block(tabs_);
  tabs_->clear();
  for (int i = 0; i < sheet_.GetPageCount(); ++i) {
    tabs_->addTab(new PageScroller, ToQt(sheet_.GetPage(i)->caption()));
  }
}

void SheetWindow::createPageWindow(PropertySheet& sheet, PropertyPage& page) {
  addTabs();
  if (windows_.count(&page)) return;
  int index = -1;
  for (int i = 0; i < sheet.GetPageCount(); ++i)
    if (sheet.GetPage(i) == &page) index = i;
  auto* holder = static_cast<QScrollArea*>(tabs_->widget(index));
  auto window = std::make_unique<DialogWindow>(page, holder);
  window->setWindowFlags(Qt::Widget);
  if (auto it = builders_.find(&page); it != builders_.end()) it->second(*window);
  // The page takes the look its first showing gives it (mnemonics, spin arrows inside their fields) now, so the
  // sheet sized for its pages keeps that size when a tab first shows.
  SettleLabelMnemonics(window.get());
  AttachSpinArrows(window.get());
  KeepControlsAtTop(*window);
  holder->setWidget(window.get());
  window->QDialog::show();
  windows_[&page] = std::move(window);
  holder->updateGeometry();
  // A page made while the sheet is shown may make it taller: it moves up as far as needed to stay on the screen.
  if (isVisible() && layout() && screen()) {
    layout()->activate();
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.bottom() > area.bottom()) move(x(), std::max(area.top(), y() - (frame.bottom() - area.bottom())));
  }
}

void SheetWindow::layOutPages() {
  addTabs();
  for (int i = 0; i < sheet_.GetPageCount(); ++i) {
    PropertyPage* page = sheet_.GetPage(i);
    if (!page || windows_.count(page)) continue;
    createPageWindow(sheet_, *page);
    // The page's lists are filled when it is first shown, after the sheet took its size: they take a width of their
    // own rather than their items', so that the sheet keeps its size; their drop-downs still widen to the items.
    for (QComboBox* combo : windows_[page]->findChildren<QComboBox*>()) {
      if (combo->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow) continue;
      combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      combo->setMinimumContentsLength(std::max(combo->minimumContentsLength(), 16));
    }
    // The controls of a page not shown yet do not tell their layouts of the new widths: the layouts measure again.
    for (QWidget* w : windows_[page]->findChildren<QWidget*>()) w->updateGeometry();
    for (QLayout* layout : windows_[page]->findChildren<QLayout*>()) layout->invalidate();
    if (QWidget* holder = windows_[page]->parentWidget()) holder->updateGeometry();
  }
}

void SheetWindow::showPage(int index) {
  switching_ = true;
  tabs_->setCurrentIndex(index);
  switching_ = false;
}

void SheetWindow::setTitle(const std::string& caption) { setWindowTitle(ToQt(caption)); }

void SheetWindow::updateButtons() {
  apply_->setEnabled(sheet_.applyEnabled());
  cancel_->setText(sheet_.cancelIsClose() ? "Close" : "Cancel");
}

int SheetWindow::runModal(PropertySheet& sheet) {
  addTabs();
  running_ = true;
  sheet.SetActivePage(sheet.startPage());
  updateButtons();
  const int code = sheet.ended() ? sheet.endCode() : exec();
  running_ = false;
  return code;
}

bool SheetWindow::createModeless(PropertySheet& sheet) {
  addTabs();
  setModal(false);
  if (!sheet.SetActivePage(sheet.startPage())) return false;
  updateButtons();
  QDialog::show();
  return true;
}

void SheetWindow::end(PropertySheet&, int code) {
  if (running_)
    done(code);
  else
    hide();
}

void SheetWindow::accept() { sheet_.PressOK(); }
void SheetWindow::reject() { sheet_.PressCancel(); }

void SheetWindow::placeAt(QPoint corner) {
  if (isVisible()) {
    move(corner);
    corner_.reset();
  } else {
    corner_ = corner;
  }
}

QSize SheetWindow::sizeHint() const {
  QSize hint = QDialog::sizeHint();
  if (isWindow()) hint.setWidth(std::max(hint.width(), TitleBarWidth(*this)));
  return hint;
}

void SheetWindow::setVisible(bool visible) {
  if (visible && !isVisible()) {
    layOutPages();
    WidenToTitle(*this);
  }
  const bool placed = visible && !isVisible() && corner_;
  if (placed) PlaceBeforeShow(*this, *std::exchange(corner_, std::nullopt));
  QDialog::setVisible(visible);
  if (placed) KeepFrameOnScreen(*this);
}

}  // namespace korvane::ui
