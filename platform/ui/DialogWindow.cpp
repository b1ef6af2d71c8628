#include "platform/ui/DialogWindow.h"

#include "platform/ui/ColumnWidths.h"
#include "platform/ui/DialogHelp.h"
#include "platform/ui/QtBoxes.h"
#include "platform/ui/QtText.h"
#include "platform/ui/WindowPlace.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WindowBehaviour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSlider>
#include <QToolButton>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

namespace korvane::ui {

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(up_);
  layout->addWidget(down_);
  // The arrows share the height they are given, however small: beside a field they are as tall as it is.
  for (QToolButton* arrow : {up_, down_}) arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  up_->setAutoRepeat(true);
  down_->setAutoRepeat(true);
  connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

QSize SpinArrows::sizeHint() const {
  const int width = std::max(12, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  return {width, 2 * std::max(10, fontMetrics().height() / 2 + 2)};
}

void SpinArrows::setRange(int minimum, int maximum) {
  min_ = minimum;
  max_ = maximum;
  setPos(pos_);
}

void SpinArrows::setPos(int pos) { pos_ = std::clamp(pos, std::min(min_, max_), std::max(min_, max_)); }

void SpinArrows::step(int delta) {
  bool handled = false;
  emit deltaPos(delta, &handled);
  if (!handled) setPos(pos_ + (min_ <= max_ ? delta : -delta));
}

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
  // The dialogs insert every column themselves; the toolkit's default column (titled "1") would stay beside them.
  setColumnCount(0);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  header()->setSectionsClickable(true);
  // The last column fills the rest by fitColumns, which never makes it narrower than its title.
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (fitting_) return;
    // A width the program or the person gives is kept for the column whenever it is not the last one.
    if (logical >= static_cast<int>(widths_.size())) widths_.resize(static_cast<size_t>(logical) + 1, -1);
    widths_[static_cast<size_t>(logical)] = size;
    fitColumns();
  });
  connect(header(), &QHeaderView::sectionCountChanged, this, [this](int, int count) {
    widths_.resize(static_cast<size_t>(std::max(count, 0)), -1);
    alignHeader();
    fitColumns();
    updateGeometry();
  });
}

namespace {
// A stretching column is never narrower than its title nor than the width the program gave it.
int StretchMinimum(const QHeaderView* header, const std::vector<int>& widths, int column) {
  const size_t i = static_cast<size_t>(column);
  return std::max(i < widths.size() ? widths[i] : -1, header->sectionSizeHint(column));
}
}  // namespace

const ReportList::ColumnLook* ReportList::look(int column) const {
  const auto it = looks_.find(column);
  return it == looks_.end() ? nullptr : &it->second;
}

int ReportList::givenWidth(int column) const {
  const ColumnLook* l = look(column);
  if (l && l->titleExtra >= 0)
    return static_cast<int>(headerItem()->text(column).size()) * fontMetrics().averageCharWidth() + l->titleExtra;
  const size_t i = static_cast<size_t>(column);
  return i < widths_.size() && widths_[i] >= 0 ? widths_[i] : header()->defaultSectionSize();
}

void ReportList::setColumnStretch(int column, int weight) {
  looks_[column].stretch = std::max(weight, 0);
  fitColumns();
}

void ReportList::setStretchReserve(int pixels) {
  stretchReserve_ = std::max(pixels, 0);
  fitColumns();
  updateGeometry();
}

void ReportList::setColumnTitleWidth(int column, int extra) {
  looks_[column].titleExtra = std::max(extra, 0);
  fitColumns();
}

void ReportList::setColumnAlignment(int column, Qt::Alignment alignment) {
  looks_[column].alignment = alignment;
  alignHeader();
  for (int row = 0; row < topLevelItemCount(); ++row) topLevelItem(row)->setTextAlignment(column, alignment);
}

void ReportList::alignHeader() {
  for (const auto& [column, l] : looks_)
    if (l.alignment && column < columnCount()) headerItem()->setTextAlignment(column, l.alignment | Qt::AlignVCenter);
}

void ReportList::rowsInserted(const QModelIndex& parent, int start, int end) {
  QTreeWidget::rowsInserted(parent, start, end);
  if (parent.isValid()) return;
  for (const auto& [column, l] : looks_) {
    if (!l.alignment) continue;
    for (int row = start; row <= end; ++row)
      if (QTreeWidgetItem* item = topLevelItem(row)) item->setTextAlignment(column, l.alignment | Qt::AlignVCenter);
  }
}

void ReportList::fitColumns() {
  if (fitting_) return;
  fitting_ = true;
  QHeaderView* h = header();
  std::vector<int> shown, stretching;
  int weights = 0;
  for (int visual = 0; visual < h->count(); ++visual) {
    const int logical = h->logicalIndex(visual);
    if (h->isSectionHidden(logical)) continue;
    shown.push_back(logical);
    if (const ColumnLook* l = look(logical); l && l->stretch > 0) {
      stretching.push_back(logical);
      weights += l->stretch;
    }
  }
  // Columns set to stretch leave the reserve free; without them the last one fills the rest.
  const int reserve = stretching.empty() ? 0 : stretchReserve_;
  if (stretching.empty() && !shown.empty()) {
    stretching.push_back(shown.back());
    weights = 1;
  }
  int used = 0;
  for (int logical : shown) {
    if (std::find(stretching.begin(), stretching.end(), logical) != stretching.end()) continue;
    const int width = std::max(givenWidth(logical), h->sectionSizeHint(logical));
    if (h->sectionSize(logical) != width) h->resizeSection(logical, width);
    used += width;
  }
  int room = std::max(viewport()->width() - used - reserve, 0);
  for (size_t i = 0; i < stretching.size(); ++i) {
    const int logical = stretching[i];
    const ColumnLook* l = look(logical);
    const int weight = l && l->stretch > 0 ? l->stretch : 1;
    // The last stretching column takes what the divisions leave.
    const int share = i + 1 == stretching.size() ? room : room * weight / std::max(weights, 1);
    room -= share;
    weights -= weight;
    h->resizeSection(logical, std::max(StretchMinimum(h, widths_, logical), share));
  }
  fitting_ = false;
  if (used != usedBefore_) {
    usedBefore_ = used;
    updateGeometry();
  }
}

int ReportList::rowHeightHint() const {
  if (topLevelItemCount() > 0) return std::max(sizeHintForRow(0), 1);
  // An empty list's rows are as high as a row of text would be.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.text = QStringLiteral("0");
  option.features |= QStyleOptionViewItem::HasDisplay;
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
}

QSize ReportList::minimumSizeHint() const {
  // Every column at its given width and the last at its title's, beside a vertical scroll bar; three rows below
  // the header, with room for a horizontal scroll bar.
  const int frame = 2 * frameWidth();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QHeaderView* h = header();
  int columns = 0, last = -1;
  bool stretching = false;
  for (int visual = 0; visual < h->count(); ++visual) {
    const int logical = h->logicalIndex(visual);
    if (h->isSectionHidden(logical)) continue;
    const ColumnLook* l = look(logical);
    if (l && l->stretch > 0) {
      stretching = true;
      columns += StretchMinimum(h, widths_, logical);
      continue;
    }
    if (last >= 0) columns += h->sectionSize(last);
    last = logical;
  }
  if (last >= 0) columns += stretching ? h->sectionSize(last) : h->sectionSizeHint(last);
  if (stretching) columns += stretchReserve_;
  const int width = frame + columns + scrollBar;
  const int height = frame + (h->isHidden() ? 0 : h->sizeHint().height()) + 3 * rowHeightHint() + scrollBar;
  const QSize base = QTreeWidget::minimumSizeHint();
  return QSize(std::max(base.width(), width), std::max(base.height(), height));
}

QSize ReportList::sizeHint() const { return QTreeWidget::sizeHint().expandedTo(minimumSizeHint()); }

void ReportList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  fitColumns();
}

void ReportList::changeEvent(QEvent* event) {
  QTreeWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    fitColumns();
    updateGeometry();
  }
}

void ReportList::setMultipleSelection(bool multiple) {
  setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ReportList::keyPressEvent(QKeyEvent* event) {
  if (const int vk = VirtualKeyFromQt(event->key())) emit keyPressed(vk);
  QTreeWidget::keyPressEvent(event);
}

void ReportList::mousePressEvent(QMouseEvent* event) {
  leftDown_ = event->button() == Qt::LeftButton;
  QTreeWidget::mousePressEvent(event);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is no click of its own.
  leftDown_ = false;
  QTreeWidget::mouseDoubleClickEvent(event);
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !std::exchange(leftDown_, false)) return;
  const QModelIndex at = indexAt(event->position().toPoint());
  emit clickedAt(at.isValid() ? at.row() : -1, at.isValid() ? at.column() : -1);
}

void BitmapButton::setImages(const QPixmap& normal, const QPixmap& pressed, const QPixmap& disabled) {
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(pressed, QIcon::Active);
  icon.addPixmap(pressed, QIcon::Selected);
  icon.addPixmap(disabled, QIcon::Disabled);
  setIcon(icon);
  setIconSize(normal.size());
}

int VirtualKeyFromQt(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

namespace {

// Every dialog window, in the order they were made.
std::vector<DialogWindow*>& FocusWatchers() {
  static std::vector<DialogWindow*> windows;
  return windows;
}

// Qt would make every radio of one parent a single group; a dialog's groups are the ones its logic names.
void WindowGroupRadios(Controls& controls, const std::vector<int>& ids) {
  auto* window = dynamic_cast<DialogWindow*>(&controls);
  if (!window) return;
  std::vector<QRadioButton*> radios;
  for (int id : ids)
    if (auto* radio = qobject_cast<QRadioButton*>(window->control(id))) radios.push_back(radio);
  if (radios.empty()) return;
  QButtonGroup* current = radios.front()->group();
  if (current && current->buttons().size() == static_cast<qsizetype>(radios.size()) &&
      std::all_of(radios.begin(), radios.end(), [current](QRadioButton* r) { return r->group() == current; }))
    return;
  auto* group = new QButtonGroup(window);
  for (QRadioButton* radio : radios) {
    // A checked radio joining an exclusive group would clear the group's other checks; the checks stay as they are.
    const bool checked = radio->isChecked();
    if (QButtonGroup* old = radio->group()) {
      old->removeButton(radio);
      if (old->buttons().isEmpty()) old->deleteLater();
    }
    group->setExclusive(false);
    group->addButton(radio);
    radio->setChecked(checked);
  }
  group->setExclusive(true);
}

void WindowSetDigitsOnly(Controls& controls, int id, bool on) {
  auto* window = dynamic_cast<DialogWindow*>(&controls);
  auto* e = window ? qobject_cast<QLineEdit*>(window->control(id)) : nullptr;
  if (!e) return;
  if (!on) {
    e->setValidator(nullptr);
    return;
  }
  if (e->validator()) return;
  e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  QObject::connect(e, &QLineEdit::inputRejected, e, [e] {
    if (e->validator()) QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())), kDigitsOnlyText, e);
  });
}

}  // namespace

// Drops the next mouse press on a widget of the owner's window, until the event loop runs again: a press that moved
// the focus is delivered before it does. A filter object of its own, so the application's events never reach the
// filters of the dialog windows' own classes.
class PressDropper : public QObject {
 public:
  explicit PressDropper(QWidget* owner) : QObject(owner) {}
  ~PressDropper() override { disarm(); }
  // Drops the next press on a widget of `window`.
  void arm(QWidget* window) {
    target_ = window;
    if (armed_) return;
    armed_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { disarm(); });
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWidgetType() &&
        target_ && static_cast<QWidget*>(watched)->window() == target_) {
      disarm();
      return true;
    }
    return false;
  }

 private:
  void disarm() {
    if (!std::exchange(armed_, false)) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }
  QPointer<QWidget> target_;
  bool armed_ = false;
};

DialogWindow::DialogWindow(DialogBase& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog), pressDropper_(new PressDropper(this)) {
  dialog_.attachHost(this);
  static const bool installed = [] {
    SetWindowBehaviour({WindowGroupRadios, WindowSetDigitsOnly});
    return true;
  }();
  (void)installed;
  static QPointer<QApplication> watched;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && watched != app) {
    watched = app;
    connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) { focusChanged(now); });
  }
  FocusWatchers().push_back(this);
}

DialogWindow::~DialogWindow() {
  // Destroying the controls moves the focus: nothing is reported to a dialog that is closing.
  std::erase(FocusWatchers(), this);
  if (dialog_.host() == this) dialog_.attachHost(nullptr);
}

void DialogWindow::addControl(int id, QWidget* widget) {
  if (QWidget* before = control(id); before && before != widget) {
    if (auto it = ids_.find(before); it != ids_.end() && it->second == id) ids_.erase(it);
  }
  controls_[id] = widget;
  ids_[widget] = id;
  connectNotifications(id, widget);
}

int DialogWindow::controlHolding(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto it = ids_.find(w); it != ids_.end()) return it->second;
    if (w == this || w->isWindow()) break;
  }
  return 0;
}

void DialogWindow::focusChanged(QWidget* now) {
  std::vector<QPointer<DialogWindow>> windows(FocusWatchers().begin(), FocusWatchers().end());
  std::vector<QPointer<DialogWindow>> entering;
  for (const QPointer<DialogWindow>& w : windows)
    if (w && w->focusLeft(now)) entering.push_back(w);
  for (const QPointer<DialogWindow>& w : entering)
    if (w) w->focusEntered(now);
}

bool DialogWindow::focusLeft(QWidget* now) {
  if (now && now->window() == window()) reclaiming_ = false;
  const int entered = controlHolding(now);
  if (entered == focused_) return false;
  if (!entered) {
    // A closing window reports nothing; the next showing starts afresh.
    if (!window()->isVisible()) {
      focused_ = 0;
      reclaiming_ = false;
      return false;
    }
    // A box this dialog (or any modal window over it) shows, or a popup such as a combo's list, only borrows the
    // focus: the control keeps it, as the desktop's dialogs keep it. With no window of the program active the
    // focus is between windows (or with another program): where it lands next decides.
    const QWidget* modal = QApplication::activeModalWidget();
    if (QApplication::activePopupWidget() || (modal && modal != window())) return false;
    if (!now && !QApplication::activeWindow()) return false;
    // A field refused for another window holds until this window has the activation back: the desktop may hand
    // it to the other window first, which is no new leave.
    if (reclaiming_ && now && now->window() != window()) return false;
  }
  if (const int left = std::exchange(focused_, 0)) {
    const unsigned boxes = BoxesShown();
    QWidget* other = now && now->window() != window() ? now->window() : nullptr;
    {
      // A box the leave shows for another window is this window's: closing it comes back here.
      std::optional<BoxOwnerScope> owner;
      if (other) owner.emplace(window());
      dialog_.notify(left, Notify::killFocus);
    }
    // The leave ran inside the event that moved the focus. When it kept the focus, or showed a box (which took the
    // mouse's release on a real desktop), a mouse press must not go on to press what it was aimed at, here or in
    // the other window.
    if (QApplication::focusWidget() != now || BoxesShown() != boxes || (other && focused_ != 0)) {
      pressDropper_->arm(other ? other : window());
      // Refused for another window (the dialog took the focus back to one of its controls): the person is brought
      // back to the field, with this window active, and can go on from there.
      if (other && focused_ != 0 && window()->isVisible() && !window()->isActiveWindow()) {
        reclaiming_ = true;
        window()->raise();
        window()->activateWindow();
      }
    }
  }
  return entered != 0;
}

void DialogWindow::focusEntered(QWidget* now) {
  const int entered = controlHolding(now);
  // A leave's handler may have moved the focus on itself (back to a field it refused); that move has been reported.
  if (!entered || focused_ != 0 || controlHolding(QApplication::focusWidget()) != entered) return;
  focused_ = entered;
  dialog_.notify(entered, Notify::setFocus);
}

QWidget* DialogWindow::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void DialogWindow::setToolTip(int id, std::string_view text) {
  if (QWidget* w = control(id)) w->setToolTip(ToQt(text));
}

void DialogWindow::connectNotifications(int id, QWidget* widget) {
  DialogBase* d = &dialog_;
  auto notify = [d, id](Notify code, int item = -1, int column = -1) {
    Notification n{id, code};
    n.item = item;
    n.column = column;
    d->notify(n);
  };
  if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
    connect(b, &QAbstractButton::clicked, this, [notify] { notify(Notify::clicked); });
    if (auto* push = qobject_cast<QPushButton*>(b); push && id == IDOK) push->setDefault(true);
    // Cancel discards: a click on it leaves the focus where it is, so no field checks what is being thrown away.
    if (qobject_cast<QPushButton*>(b) && id == IDCANCEL) b->setFocusPolicy(Qt::TabFocus);
  } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
    connect(e, &QLineEdit::textEdited, this, [notify] { notify(Notify::changed); });
  } else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget)) {
    connect(pe, &QPlainTextEdit::textChanged, this, [notify] { notify(Notify::changed); });
  } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
    connect(c, &QComboBox::activated, this, [notify] { notify(Notify::selChange); });
    if (c->isEditable()) connect(c, &QComboBox::editTextChanged, this, [notify] { notify(Notify::changed); });
  } else if (auto* l = qobject_cast<QListWidget*>(widget)) {
    connect(l, &QListWidget::itemSelectionChanged, this, [notify] { notify(Notify::selChange); });
    connect(l, &QListWidget::itemDoubleClicked, this,
            [notify, l](QListWidgetItem* item) { notify(Notify::doubleClicked, l->row(item)); });
  } else if (auto* r = qobject_cast<ReportList*>(widget)) {
    connect(r, &QTreeWidget::itemSelectionChanged, this, [notify] { notify(Notify::selChange); });
    connect(r, &QTreeWidget::currentItemChanged, this, [notify] { notify(Notify::selChange); });
    connect(r, &ReportList::clickedAt, this, [notify](int row, int column) { notify(Notify::clicked, row, column); });
    connect(r, &QTreeWidget::itemDoubleClicked, this, [notify, r](QTreeWidgetItem* item, int column) {
      notify(Notify::doubleClicked, r->indexOfTopLevelItem(item), column);
    });
    connect(r->header(), &QHeaderView::sectionClicked, this,
            [notify](int column) { notify(Notify::headerClick, -1, column); });
    connect(r, &ReportList::keyPressed, this, [d, id](int key) {
      Notification n{id, Notify::key};
      n.key = key;
      d->notify(n);
    });
  } else if (auto* s = qobject_cast<SpinArrows*>(widget)) {
    connect(s, &SpinArrows::deltaPos, this, [d, id](int delta, bool* handled) {
      Notification n{id, Notify::deltaPos};
      n.delta = delta;
      d->notify(n);
      *handled = n.handled;
    });
  } else if (auto* sl = qobject_cast<QSlider*>(widget)) {
    connect(sl, &QSlider::valueChanged, this, [notify](int value) { notify(Notify::scroll, value); });
  }
}

int DialogWindow::runModal(DialogBase& dialog) {
  hasWindow_ = true;
  running_ = true;
  dialog.OnInitDialog();
  int code = dialog.ended() ? dialog.endCode() : exec();
  running_ = false;
  hasWindow_ = false;
  return code;
}

bool DialogWindow::createModeless(DialogBase& dialog) {
  hasWindow_ = true;
  setModal(false);
  dialog.OnInitDialog();
  if (!dialog.ended()) QDialog::show();
  return true;
}

void DialogWindow::end(DialogBase&, int code) {
  if (running_)
    done(code);
  else
    hide();
}

void DialogWindow::destroyWindow(DialogBase&) {
  hide();
  hasWindow_ = false;
}

namespace {
// "&x" marks a mnemonic, "&&" shows one "&".
bool HasMnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return true;
    ++i;
  }
  return false;
}

QString WithoutMnemonic(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The control a static text's mnemonic reaches: the next one after it that takes the focus.
QWidget* NextFocusControl(QLabel* label) {
  QWidget* parent = label->parentWidget();
  if (!parent) return nullptr;
  const QObjectList& siblings = parent->children();
  for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
    auto* w = qobject_cast<QWidget*>(siblings[i]);
    if (w && !w->isWindow() && !qobject_cast<QLabel*>(w) && (w->focusPolicy() & Qt::TabFocus)) return w;
  }
  return nullptr;
}
}  // namespace

void SettleLabelMnemonics(QWidget* root) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->buddy() || label->textFormat() == Qt::RichText || !label->text().contains('&')) continue;
    QWidget* next = HasMnemonic(label->text()) ? NextFocusControl(label) : nullptr;
    if (next)
      label->setBuddy(next);
    else
      label->setText(WithoutMnemonic(label->text()));
  }
}

namespace {

// The layout under `layout` that holds `widget` as one of its own items.
QLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
  if (!layout) return nullptr;
  if (layout->indexOf(widget) >= 0) return layout;
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* found = LayoutHolding(layout->itemAt(i)->layout(), widget)) return found;
  return nullptr;
}

// The edit that spin arrows in `layout` belong to: the one in the nearest cell to their left in their row, or the
// item just before them in a row of items.
QLineEdit* FieldOfArrows(QLayout* layout, QWidget* arrows) {
  const int index = layout->indexOf(arrows);
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    for (int c = column - 1; c >= 0; --c)
      if (QLayoutItem* item = grid->itemAtPosition(row, c)) return qobject_cast<QLineEdit*>(item->widget());
    return nullptr;
  }
  auto* box = qobject_cast<QBoxLayout*>(layout);
  if (!box || box->direction() != QBoxLayout::LeftToRight || index < 1) return nullptr;
  return qobject_cast<QLineEdit*>(box->itemAt(index - 1)->widget());
}

// Keeps a field's arrows inside its right end wherever the layout puts the field.
class ArrowsOnField : public QObject {
 public:
  ArrowsOnField(QLineEdit* field, SpinArrows* arrows) : QObject(field), field_(field), arrows_(arrows) {
    field->installEventFilter(this);
    place();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) place();
    return false;
  }

 private:
  void place() {
    if (!arrows_) return;
    const QRect f = field_->geometry();
    const int width = arrows_->sizeHint().width();
    const QPoint at = field_->parentWidget()->mapTo(arrows_->parentWidget(), QPoint(f.right() + 1 - width, f.top()));
    arrows_->setGeometry(at.x(), at.y(), width, f.height());
    arrows_->raise();
    QMargins margins = field_->textMargins();
    margins.setRight(width);
    field_->setTextMargins(margins);
  }
  QLineEdit* field_;
  QPointer<SpinArrows> arrows_;
};

}  // namespace

void AttachSpinArrows(QWidget* root) {
  for (SpinArrows* arrows : root->findChildren<SpinArrows*>()) {
    QWidget* parent = arrows->parentWidget();
    if (!parent || arrows->property("korvaneField").isValid()) continue;
    QLayout* layout = LayoutHolding(parent->layout(), arrows);
    QLineEdit* field = layout ? FieldOfArrows(layout, arrows) : nullptr;
    if (!field || field->parentWidget() != parent) continue;
    arrows->setProperty("korvaneField", true);
    layout->removeWidget(arrows);
    new ArrowsOnField(field, arrows);
  }
}

namespace {
std::function<bool()>& HelpCheck() {
  static std::function<bool()> check;
  return check;
}
}  // namespace

void SetHelpAvailable(std::function<bool()> available) { HelpCheck() = std::move(available); }
bool HelpAvailable() { return !HelpCheck() || HelpCheck()(); }

QSize DialogWindow::sizeHint() const {
  QSize hint = QDialog::sizeHint();
  if (isWindow()) hint.setWidth(std::max(hint.width(), TitleBarWidth(*this)));
  return hint;
}

void DialogWindow::showEvent(QShowEvent* event) {
  SettleLabelMnemonics(this);
  AttachSpinArrows(this);
  // A Help button may carry the dialog's own id or one of the framework's help commands.
  if (!HelpAvailable())
    for (const UINT id : {static_cast<UINT>(IDHELP), ID_HELP, ID_HELP_INDEX})
      if (QWidget* help = control(static_cast<int>(id))) help->setEnabled(false);
  QDialog::showEvent(event);
}

void DialogWindow::accept() { dialog_.notify(IDOK, Notify::clicked); }
void DialogWindow::reject() { dialog_.notify(IDCANCEL, Notify::clicked); }

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    dialog_.OnHelp();
    return;
  }
  const int key = event->key();
  if (!isWindow() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void DialogWindow::centerWindow(bool onOwner) {
  corner_.reset();
  adjustSize();
  QRect area;
  if (onOwner && parentWidget())
    area = parentWidget()->window()->frameGeometry();
  else if (QScreen* screen = this->screen())
    area = screen->availableGeometry();
  if (area.isValid()) QDialog::move(area.center() - rect().center());
}

void DialogWindow::move(int x, int y) {
  QDialog::move(x, y);
  if (isVisible())
    corner_.reset();
  else
    corner_ = QPoint(x, y);
}

void DialogWindow::setVisible(bool visible) {
  if (!visible && isWindow()) {
    focused_ = 0;
    reclaiming_ = false;
  }
  if (visible && !isVisible()) WidenToTitle(*this);
  const bool placed = visible && !isVisible() && corner_;
  if (placed) PlaceBeforeShow(*this, *std::exchange(corner_, std::nullopt));
  QDialog::setVisible(visible);
  if (placed) KeepFrameOnScreen(*this);
}

void DialogWindow::setAside(bool aside) {
  if (aside)
    aside_.hide(this);
  else
    aside_.restore();
}

void AsideWindow::hide(QWidget* window) {
  if (window_ || !window || !window->isVisible() || !window->windowHandle()) return;
  window_ = window;
  place_ = window->pos();
  window->windowHandle()->hide();
}

void AsideWindow::restore() {
  QWidget* window = std::exchange(window_, nullptr);
  if (!window || !window->windowHandle()) return;
  window->windowHandle()->show();
  // Shown again, the window manager would place it anew.
  window->move(place_);
}

ScreenPoint DialogWindow::position() const {
  const QPoint p = QDialog::pos();
  return {p.x(), p.y()};
}

ScreenPoint DialogWindow::screenSize() const {
  const QScreen* screen = this->screen();
  if (!screen) return {0, 0};
  const QSize s = screen->size();
  return {s.width(), s.height()};
}

void DialogWindow::setTitle(std::string_view title) { setWindowTitle(ToQt(title)); }

std::string DialogWindow::text(int id) const {
  QWidget* w = control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQt(e->text());
  if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return FromQt(pe->toPlainText());
  if (auto* l = qobject_cast<QLabel*>(w)) return FromQt(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQt(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQt(g->title());
  if (auto* c = qobject_cast<QComboBox*>(w)) return FromQt(c->currentText());
  if (w) return FromQt(w->windowTitle());
  return {};
}

void DialogWindow::setText(int id, std::string_view text) {
  QWidget* w = control(id);
  const QString t = ToQt(text);
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);
  else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
    pe->setPlainText(t);
  else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(t);
    if (isVisible()) SettleLabelMnemonics(l->parentWidget() ? l->parentWidget() : l);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(t);
  else if (auto* c = qobject_cast<QComboBox*>(w))
    c->setEditText(t);
}

void DialogWindow::limitText(int id, int maxChars) {
  if (auto* e = qobject_cast<QLineEdit*>(control(id))) e->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

void DialogWindow::setReadOnly(int id, bool readOnly) {
  if (auto* e = qobject_cast<QLineEdit*>(control(id))) e->setReadOnly(readOnly);
  if (auto* pe = qobject_cast<QPlainTextEdit*>(control(id))) pe->setReadOnly(readOnly);
}

bool DialogWindow::isEnabled(int id) const {
  QWidget* w = control(id);
  return w && w->isEnabled();
}
void DialogWindow::enable(int id, bool on) {
  if (QWidget* w = control(id)) w->setEnabled(on);
}
bool DialogWindow::isVisible(int id) const {
  QWidget* w = control(id);
  return w && !w->isHidden();
}
void DialogWindow::show(int id, bool on) {
  if (QWidget* w = control(id)) w->setVisible(on);
}
void DialogWindow::setFocus(int id) {
  QWidget* w = control(id);
  if (!w) return;
  w->setFocus(Qt::OtherFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  // A window that is hidden or not active gives the control the focus once it is activated; the dialog hears of
  // the move now, as it does in an active window.
  if (!w->isActiveWindow() && w->isEnabled() && focused_ != id) {
    const int left = std::exchange(focused_, 0);
    if (left) dialog_.notify(left, Notify::killFocus);
    if (focused_ != 0) return;
    focused_ = id;
    dialog_.notify(id, Notify::setFocus);
  }
}
int DialogWindow::focusId() const {
  // In the active window the focus is where the application has it: a sheet's page still names its last focused
  // control after the focus moved to the sheet's buttons or tabs, but no longer holds it.
  const QWidget* f = isActiveWindow() ? QApplication::focusWidget() : focusWidget();
  for (const auto& [id, w] : controls_)
    if (w == f || (f && w->isAncestorOf(f))) return id;
  return 0;
}

bool DialogWindow::focusBesideControls() const {
  const QWidget* f = QApplication::focusWidget();
  return f && isActiveWindow() && f->window() == window() && focusId() == 0;
}

int DialogWindow::check(int id) const {
  if (auto* c = qobject_cast<QCheckBox*>(control(id))) {
    const Qt::CheckState s = c->checkState();
    return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(control(id))) return b->isChecked() ? 1 : 0;
  return 0;
}

void DialogWindow::setCheck(int id, int state) {
  if (auto* c = qobject_cast<QCheckBox*>(control(id))) {
    c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
  } else if (auto* b = qobject_cast<QAbstractButton*>(control(id))) {
    // The dialog's own calls may clear a group's checked radio, which a click never does.
    if (QButtonGroup* group = b->group()) {
      const bool exclusive = group->exclusive();
      group->setExclusive(false);
      b->setChecked(state != 0);
      group->setExclusive(exclusive);
    } else {
      const bool exclusive = b->autoExclusive();
      b->setAutoExclusive(false);
      b->setChecked(state != 0);
      b->setAutoExclusive(exclusive);
    }
  }
}

namespace {
QTreeWidgetItem* Row(QWidget* w, int index) {
  auto* r = qobject_cast<QTreeWidget*>(w);
  return r && index >= 0 && index < r->topLevelItemCount() ? r->topLevelItem(index) : nullptr;
}
QListWidgetItem* ListRow(QWidget* w, int index) {
  auto* l = qobject_cast<QListWidget*>(w);
  return l && index >= 0 && index < l->count() ? l->item(index) : nullptr;
}
}  // namespace

int DialogWindow::itemCount(int id) const {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
  if (auto* r = qobject_cast<QTreeWidget*>(w)) return r->topLevelItemCount();
  return 0;
}

int DialogWindow::insertItem(int id, int index, std::string_view text) {
  QWidget* w = control(id);
  const int n = itemCount(id);
  if (index < 0 || index > n) index = n;
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->insertItem(index, ToQt(text));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    l->insertItem(index, ToQt(text));
  } else if (auto* r = qobject_cast<QTreeWidget*>(w)) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQt(text));
    r->insertTopLevelItem(index, item);
  } else {
    return -1;
  }
  return index;
}

void DialogWindow::deleteItem(int id, int index) {
  QWidget* w = control(id);
  if (index < 0 || index >= itemCount(id)) return;
  if (auto* c = qobject_cast<QComboBox*>(w)) c->removeItem(index);
  if (auto* l = qobject_cast<QListWidget*>(w)) delete l->takeItem(index);
  if (auto* r = qobject_cast<QTreeWidget*>(w)) delete r->takeTopLevelItem(index);
}

void DialogWindow::clearItems(int id) {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) c->clear();
  if (auto* l = qobject_cast<QListWidget*>(w)) l->clear();
  if (auto* r = qobject_cast<QTreeWidget*>(w)) r->clear();
}

std::string DialogWindow::itemText(int id, int index, int column) const {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return index >= 0 && index < c->count() ? FromQt(c->itemText(index)) : "";
  if (QListWidgetItem* li = ListRow(w, index)) return FromQt(li->text());
  if (QTreeWidgetItem* ti = Row(w, index)) return FromQt(ti->text(column));
  return {};
}

void DialogWindow::setItemText(int id, int index, int column, std::string_view text) {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w); c && index >= 0 && index < c->count()) c->setItemText(index, ToQt(text));
  if (QListWidgetItem* li = ListRow(w, index)) li->setText(ToQt(text));
  if (QTreeWidgetItem* ti = Row(w, index)) ti->setText(column, ToQt(text));
}

intptr_t DialogWindow::itemData(int id, int index) const {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w))
    return index >= 0 && index < c->count() ? c->itemData(index).value<qlonglong>() : 0;
  if (QListWidgetItem* li = ListRow(w, index)) return li->data(Qt::UserRole).value<qlonglong>();
  if (QTreeWidgetItem* ti = Row(w, index)) return ti->data(0, Qt::UserRole).value<qlonglong>();
  return 0;
}

void DialogWindow::setItemData(int id, int index, intptr_t data) {
  QWidget* w = control(id);
  const QVariant v = QVariant::fromValue<qlonglong>(data);
  if (auto* c = qobject_cast<QComboBox*>(w); c && index >= 0 && index < c->count()) c->setItemData(index, v);
  if (QListWidgetItem* li = ListRow(w, index)) li->setData(Qt::UserRole, v);
  if (QTreeWidgetItem* ti = Row(w, index)) ti->setData(0, Qt::UserRole, v);
}

void DialogWindow::insertColumn(int id, int column, std::string_view title, int width) {
  auto* r = qobject_cast<QTreeWidget*>(control(id));
  if (!r) return;
  QStringList titles;
  for (int i = 0; i < r->columnCount(); ++i) titles << r->headerItem()->text(i);
  if (column < 0 || column > titles.size()) column = static_cast<int>(titles.size());
  titles.insert(column, ToQt(title));
  r->setColumnCount(static_cast<int>(titles.size()));
  r->setHeaderLabels(titles);
  if (width > 0) r->setColumnWidth(column, width);
  if (auto* list = qobject_cast<ReportList*>(r)) list->fitColumns();
}

void SetColumnWidthFittingTitle(QHeaderView* header, int column, int width) {
  header->resizeSection(column, std::max(width, header->sectionSizeHint(column)));
}

void DialogWindow::deleteColumn(int id, int column) {
  auto* r = qobject_cast<QTreeWidget*>(control(id));
  if (!r || column < 0 || column >= r->columnCount()) return;
  QStringList titles;
  for (int i = 0; i < r->columnCount(); ++i)
    if (i != column) titles << r->headerItem()->text(i);
  // Items keep their texts by position: move the later columns' texts down first.
  for (int row = 0; row < r->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = r->topLevelItem(row);
    for (int c = column; c + 1 < r->columnCount(); ++c) item->setText(c, item->text(c + 1));
  }
  r->setColumnCount(static_cast<int>(titles.size()));
  r->setHeaderLabels(titles);
  if (auto* list = qobject_cast<ReportList*>(r)) list->fitColumns();
}

void DialogWindow::setColumnTitle(int id, int column, std::string_view title) {
  auto* r = qobject_cast<QTreeWidget*>(control(id));
  if (!r || column < 0 || column >= r->columnCount()) return;
  r->headerItem()->setText(column, ToQt(title));
  if (auto* list = qobject_cast<ReportList*>(r)) list->fitColumns();
}

int DialogWindow::columnCount(int id) const {
  auto* r = qobject_cast<QTreeWidget*>(control(id));
  return r ? r->columnCount() : 0;
}

int DialogWindow::curSel(int id) const {
  QWidget* w = control(id);
  // Text typed into a combo's edit selects the item of that text, or none.
  if (auto* c = qobject_cast<QComboBox*>(w))
    return c->isEditable() && c->currentText() != c->itemText(c->currentIndex())
               ? c->findText(c->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive)
               : c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
  if (auto* r = qobject_cast<QTreeWidget*>(w)) return r->currentItem() ? r->indexOfTopLevelItem(r->currentItem()) : -1;
  return -1;
}

void DialogWindow::setCurSel(int id, int index) {
  QWidget* w = control(id);
  if (index < 0 || index >= itemCount(id)) index = -1;
  if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(index);
  if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(index);
  if (auto* r = qobject_cast<QTreeWidget*>(w)) {
    if (index < 0) {
      r->setCurrentItem(nullptr);
      r->clearSelection();
    } else {
      r->setCurrentItem(r->topLevelItem(index));
    }
  }
}

std::vector<int> DialogWindow::selectedItems(int id) const {
  std::vector<int> out;
  QWidget* w = control(id);
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) out.push_back(i);
  } else if (auto* r = qobject_cast<QTreeWidget*>(w)) {
    for (int i = 0; i < r->topLevelItemCount(); ++i)
      if (r->topLevelItem(i)->isSelected()) out.push_back(i);
  } else if (const int sel = curSel(id); sel >= 0) {
    out.push_back(sel);
  }
  return out;
}

void DialogWindow::setSelected(int id, int index, bool selected) {
  QWidget* w = control(id);
  if (QListWidgetItem* li = ListRow(w, index)) li->setSelected(selected);
  if (QTreeWidgetItem* ti = Row(w, index)) ti->setSelected(selected);
}

void DialogWindow::setRange(int id, int minimum, int maximum) {
  QWidget* w = control(id);
  if (auto* s = qobject_cast<SpinArrows*>(w)) s->setRange(minimum, maximum);
  if (auto* sl = qobject_cast<QSlider*>(w)) sl->setRange(minimum, maximum);
}

int DialogWindow::rangeMin(int id) const {
  QWidget* w = control(id);
  if (auto* s = qobject_cast<SpinArrows*>(w)) return s->minimum();
  if (auto* sl = qobject_cast<QSlider*>(w)) return sl->minimum();
  return 0;
}

int DialogWindow::rangeMax(int id) const {
  QWidget* w = control(id);
  if (auto* s = qobject_cast<SpinArrows*>(w)) return s->maximum();
  if (auto* sl = qobject_cast<QSlider*>(w)) return sl->maximum();
  return 0;
}

int DialogWindow::pos(int id) const {
  QWidget* w = control(id);
  if (auto* s = qobject_cast<SpinArrows*>(w)) return s->pos();
  if (auto* sl = qobject_cast<QSlider*>(w)) return sl->value();
  return 0;
}

void DialogWindow::setPos(int id, int p) {
  QWidget* w = control(id);
  if (auto* s = qobject_cast<SpinArrows*>(w)) s->setPos(p);
  if (auto* sl = qobject_cast<QSlider*>(w)) {
    const QSignalBlocker block(sl);  // a programmatic move is not the user's scroll
    sl->setValue(p);
  }
}

}  // namespace korvane::ui
