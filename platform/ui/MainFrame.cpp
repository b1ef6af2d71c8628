#include "platform/ui/MainFrame.h"

#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"
#include "platform/ui/core/CommandCode.h"
#include "platform/ui/core/StringTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cstdint>

namespace korvane::ui {

namespace {
QAction* ActionAt(const QMenu* menu, int index) {
  const QList<QAction*> actions = menu->actions();
  return index >= 0 && index < actions.size() ? actions[index] : nullptr;
}
UINT IdOf(const QAction* a) {
  if (!a) return 0;
  if (a->menu()) return Menu::kPopupId;
  return a->isSeparator() ? 0 : a->data().toUInt();
}
constexpr const char* kViaShortcut = "korvaneViaShortcut";
constexpr const char* kButtonKeys = "korvaneButtonKeys";  // the key a button's command has, kept or given up

void MenuShortcuts(const QList<QAction*>& actions, QList<QKeySequence>& keys) {
  for (const QAction* a : actions) {
    if (a->menu()) MenuShortcuts(a->menu()->actions(), keys);
    if (!a->shortcut().isEmpty()) keys.push_back(a->shortcut());
  }
}

// Marks an action whose shortcut was pressed; the action triggers right after the event.
class ShortcutMarker : public QObject {
 public:
  explicit ShortcutMarker(QObject* owner) : QObject(owner) { setObjectName(kMarkerName); }
  static constexpr const char* kMarkerName = "korvaneShortcutMarker";
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) watched->setProperty(kViaShortcut, true);
    return false;
  }
};

// The owner's marker, made with its first action.
QObject* ShortcutMarkerOf(QObject* owner) {
  if (QObject* marker = owner->findChild<QObject*>(ShortcutMarker::kMarkerName, Qt::FindDirectChildrenOnly))
    return marker;
  return new ShortcutMarker(owner);
}

// "&Open...\tCtrl+O": the text and, after the tab, the shortcut Qt shows.
QString MenuText(std::string_view text) {
  const size_t tab = text.find('\t');
  return ToQt(tab == std::string_view::npos ? text : text.substr(0, tab));
}
}  // namespace

int QtMenu::count() const { return static_cast<int>(menu_->actions().size()); }
UINT QtMenu::idAt(int index) const { return IdOf(ActionAt(menu_, index)); }
std::string QtMenu::textAt(int index) const {
  const QAction* a = ActionAt(menu_, index);
  return a ? FromQt(a->text()) : std::string();
}
Menu* QtMenu::popupAt(int index) {
  const QAction* a = ActionAt(menu_, index);
  if (!a || !a->menu()) return nullptr;
  popups_.push_back(std::make_unique<QtMenu>(a->menu()));
  return popups_.back().get();
}
bool QtMenu::enabledAt(int index) const {
  const QAction* a = ActionAt(menu_, index);
  return a && a->isEnabled();
}
void QtMenu::enableAt(int index, bool enable) {
  if (QAction* a = ActionAt(menu_, index)) a->setEnabled(enable);
}
bool QtMenu::checkedAt(int index) const {
  const QAction* a = ActionAt(menu_, index);
  return a && a->isChecked();
}
void QtMenu::checkAt(int index, bool check) {
  if (QAction* a = ActionAt(menu_, index)) {
    a->setCheckable(true);
    a->setChecked(check);
  }
}
void QtMenu::setTextAt(int index, std::string_view text) {
  if (QAction* a = ActionAt(menu_, index)) a->setText(MenuText(text));
}
void QtMenu::insertAt(int index, UINT id, std::string_view text) {
  QAction* before = ActionAt(menu_, index);
  QAction* a = new QAction(MenuText(text), menu_);
  if (id == 0) {
    a->setSeparator(true);
  } else {
    a->setData(id);
    // Items added later (tools lists, recent files) run through the same window's route, and only when enabled.
    QObject::connect(a, &QAction::triggered, menu_, [id] {
      if (Application* app = Application::instance(); app && app->mainFrame()) app->mainFrame()->executeIfEnabled(id);
    });
  }
  menu_->insertAction(before, a);
}
void QtMenu::removeAt(int index) {
  if (QAction* a = ActionAt(menu_, index)) {
    menu_->removeAction(a);
    if (a->parent() == menu_) delete a;
  }
}

MainFrame::MainFrame(Application* app) : app_(app), mdi_(new QMdiArea(this)), message_(new QLabel(this)) {
  setObjectName("MainFrame");
  setCentralWidget(mdi_);
  mdi_->setViewMode(QMdiArea::SubWindowView);
  // Closing a window, also one behind that its close box brought forward, gives the front back to the window
  // worked in before it rather than to the next one opened.
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  statusBar()->addWidget(message_, 1);
  setAcceptDrops(true);
  if (app_) app_->setMainFrame(this);
}

MainFrame::~MainFrame() {
  if (app_ && app_->mainFrame() == this) app_->setMainFrame(nullptr);
}

QAction* MainFrame::commandAction(UINT id, const std::string& text, QObject* parent) {
  auto* a = new QAction(MenuText(text), parent);
  a->setData(id);
  if (const CommandInfo* info = FindCommand(id)) {
    if (!info->shortcut.empty()) a->setShortcut(QKeySequence(ToQt(info->shortcut)));
    if (!info->icon.empty()) a->setIcon(QIcon(ToQt(info->icon)));
  } else if (const size_t tab = text.find('\t'); tab != std::string::npos) {
    a->setShortcut(QKeySequence(ToQt(text.substr(tab + 1))));
  }
  const CommandString s = SplitCommandString(LoadString(id));
  if (!s.prompt.empty()) a->setStatusTip(ToQt(s.prompt));
  if (!s.tooltip.empty()) a->setToolTip(ToQt(s.tooltip));
  // A shortcut reaches the action as a Shortcut event just before it triggers: the command then runs with the
  // accelerator's notification code.
  a->installEventFilter(ShortcutMarkerOf(this));
  connect(a, &QAction::triggered, this, [this, a, id] {
    const bool viaShortcut = a->property(kViaShortcut).toBool();
    a->setProperty(kViaShortcut, false);
    const CommandCodeScope code(viaShortcut ? kCodeAccelerator : 0);
    executeIfEnabled(id);
  });
  return a;
}

QMenu* MainFrame::buildMenu(QMenu* into, const std::vector<MenuItemSpec>& items) {
  // A greyed item shows its state only while its popup is open; once the popup is gone its key must stay live, for
  // the state may change before the key is pressed. The command's update handler decides when the key comes.
  connect(into, &QMenu::aboutToHide, this, [into] {
    for (QAction* a : into->actions())
      if (!a->menu() && !a->isSeparator()) a->setEnabled(true);
  });
  for (const MenuItemSpec& item : items) {
    if (item.id == Menu::kPopupId || !item.items.empty()) {
      QMenu* popup = buildMenu(into->addMenu(MenuText(item.text)), item.items);
      // A submenu's items are brought up to date when it opens, as the menu bar's popups are.
      connect(popup, &QMenu::aboutToShow, this, [this, popup] {
        QtMenu wrapper(popup);
        updateMenu(wrapper, -1);
      });
    } else if (item.id == 0) {
      into->addSeparator();
    } else {
      into->addAction(commandAction(item.id, item.text, into));
    }
  }
  return into;
}

void MainFrame::setMenus(const std::vector<MenuItemSpec>& menus) {
  // The old popups go once control returns to the event loop: the menu bar may change from one of their items.
  for (QAction* a : menuBar()->actions())
    if (QMenu* old = a->menu()) old->deleteLater();
  menuBar()->clear();
  int index = 0;
  for (const MenuItemSpec& popup : menus) {
    QMenu* menu = buildMenu(menuBar()->addMenu(MenuText(popup.text)), popup.items);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, index] {
      QtMenu wrapper(menu);
      updateMenu(wrapper, index);
    });
    ++index;
  }
  settleShortcuts();
}

void MainFrame::updateMenu(Menu& menu, int popupIndex) {
  route().updateMenu(menu);
  if (popupHook_) popupHook_(menu, popupIndex);
}

void MainFrame::showContextMenu(const std::vector<MenuItemSpec>& items, CmdTarget* owner, const QPoint& globalPos) {
  QMenu menu;
  std::function<void(QMenu*, const std::vector<MenuItemSpec>&)> build = [&](QMenu* into, const auto& specs) {
    for (const MenuItemSpec& item : specs) {
      if (!item.items.empty()) {
        build(into->addMenu(MenuText(item.text)), item.items);
      } else if (item.id == 0) {
        into->addSeparator();
      } else {
        QAction* a = into->addAction(MenuText(item.text));
        a->setData(item.id);
        const UINT id = item.id;
        connect(a, &QAction::triggered, this, [this, owner, id] {
          if (!(owner && owner->OnCmdMsg(id, nullptr))) executeCommand(id);
        });
      }
    }
  };
  build(&menu, items);
  QtMenu wrapper(&menu);
  CommandRoute r;
  r.then(owner);
  for (int i = 0; i < wrapper.count(); ++i) {
    CmdUI ui(wrapper.idAt(i), &wrapper, i);
    if (ui.id() == 0 || ui.id() == Menu::kPopupId) continue;
    if (!r.update(ui)) {
      const CommandRoute frameRoute = route();
      if (!frameRoute.update(ui))
        ui.Enable((owner && owner->hasCommandHandler(ui.id())) || frameRoute.hasHandler(ui.id()));
    }
    ui.applyToMenu();
  }
  menu.exec(globalPos);
}

QToolBar* MainFrame::addCommandBar(const std::string& objectName, const std::string& title,
                                   const std::vector<UINT>& ids) {
  QToolBar* bar = addToolBar(ToQt(title));
  bar->setObjectName(ToQt(objectName));
  setCommandBarButtons(bar, ids);
  toolbars_.push_back(bar);
  return bar;
}

void MainFrame::setCommandBarButtons(QToolBar* bar, const std::vector<UINT>& ids) {
  for (QAction* a : bar->actions()) {
    bar->removeAction(a);
    if (a->parent() == bar) delete a;
  }
  for (UINT id : ids) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    const CommandInfo* info = FindCommand(id);
    QAction* a = commandAction(id, info ? info->menuText : std::to_string(id), bar);
    a->setProperty(kButtonKeys, a->shortcut());
    bar->addAction(a);
  }
  settleShortcuts();
}

void MainFrame::settleShortcuts() {
  QList<QKeySequence> taken;
  MenuShortcuts(menuBar()->actions(), taken);
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    for (QAction* a : bar->actions()) {
      const QKeySequence keys = a->property(kButtonKeys).value<QKeySequence>();
      const bool free = !keys.isEmpty() && !taken.contains(keys);
      a->setShortcut(free ? keys : QKeySequence());
      if (free) taken.push_back(keys);
    }
  }
}

QDockWidget* MainFrame::addDockBar(const std::string& objectName, const std::string& title, QWidget* content,
                                   Qt::DockWidgetArea area) {
  auto* dock = new QDockWidget(ToQt(title), this);
  dock->setObjectName(ToQt(objectName));
  dock->setWidget(content);
  addDockWidget(area, dock);
  return dock;
}

void MainFrame::setStatusPanes(const std::vector<std::string>& texts) {
  for (QLabel* p : panes_) delete p;
  panes_.clear();
  for (const std::string& t : texts) {
    auto* pane = new QLabel(ToQt(t), this);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addPermanentWidget(pane);
    panes_.push_back(pane);
  }
}

void MainFrame::setPaneText(int pane, const std::string& text) {
  if (pane >= 0 && pane < static_cast<int>(panes_.size())) panes_[static_cast<size_t>(pane)]->setText(ToQt(text));
}

void MainFrame::setMessageText(const std::string& text) { message_->setText(ToQt(text)); }

std::string MainFrame::paneText(int pane) const {
  if (pane < 0) return FromQt(message_->text());
  return pane < static_cast<int>(panes_.size()) ? FromQt(panes_[static_cast<size_t>(pane)]->text()) : std::string();
}

bool MainFrame::saveBarState(const std::string& section) const {
  AppProfile* profile = CurrentAppProfile();
  if (!profile) return false;
  const QByteArray state = saveState();
  return profile->WriteProfileBinary(section.c_str(), "BarState", reinterpret_cast<const BYTE*>(state.constData()),
                                     static_cast<UINT>(state.size())) != FALSE;
}

bool MainFrame::loadBarState(const std::string& section) {
  AppProfile* profile = CurrentAppProfile();
  std::vector<BYTE> data;
  if (!profile || !profile->GetProfileBinary(section.c_str(), "BarState", &data) || data.empty()) return false;
  return restoreState(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
}

void MainFrame::setTabbedView(bool tabs, bool icons) {
  mdi_->setViewMode(tabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  if (!tabs) return;
  mdi_->setTabsClosable(true);
  mdi_->setTabsMovable(true);
  for (QTabBar* bar : mdi_->findChildren<QTabBar*>()) bar->setIconSize(icons ? QSize(16, 16) : QSize(0, 0));
}

std::vector<QRect> TileRects(int count, const QRect& area, bool horizontal) {
  std::vector<QRect> out;
  if (count <= 0) return out;
  int root = 1;
  while ((root + 1) * (root + 1) <= count) ++root;
  const int columns = horizontal ? root : count / root;
  const int perColumn = horizontal ? count / root : root;
  const auto edge = [](int from, int extent, int i, int n) { return from + static_cast<int>(int64_t(extent) * i / n); };
  for (int c = 0; c < columns; ++c) {
    const int rows = c == columns - 1 ? count - perColumn * (columns - 1) : perColumn;
    const int left = edge(area.left(), area.width(), c, columns);
    const int right = edge(area.left(), area.width(), c + 1, columns);
    for (int r = 0; r < rows; ++r) {
      const int top = edge(area.top(), area.height(), r, rows);
      const int bottom = edge(area.top(), area.height(), r + 1, rows);
      out.emplace_back(left, top, right - left, bottom - top);
    }
  }
  return out;
}

std::vector<QRect> CascadeRects(int count, const QRect& area, int step) {
  std::vector<QRect> out;
  if (count <= 0) return out;
  step = std::max(step, 1);
  // The stagger takes a third of the height at most; the windows fill the rest.
  const int stagger = std::max(0, std::min(area.height() / (3 * step), area.width() / (3 * step)));
  const QSize size(area.width() - stagger * step, area.height() - stagger * step);
  for (int i = 0; i < count; ++i) {
    const int offset = (i % (stagger + 1)) * step;
    out.emplace_back(area.topLeft() + QPoint(offset, offset), size);
  }
  return out;
}

namespace {
// The windows an arrangement places, in the given order.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea* area, QMdiArea::WindowOrder order) {
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* w : area->subWindowList(order))
    if (!w->isMinimized() && !w->isHidden()) shown.push_back(w);
  return shown;
}
void Place(QMdiSubWindow* w, const QRect& r) {
  if (w->isMaximized()) w->showNormal();
  w->setGeometry(r);
}
// The area an arrangement fills: above the row of minimised windows, which stay in sight.
QRect ArrangedArea(QMdiArea* area) {
  QRect r = area->viewport()->rect();
  for (QMdiSubWindow* w : area->subWindowList())
    if (w->isMinimized() && !w->isHidden() && w->y() > r.top()) r.setBottom(std::min(r.bottom(), w->y() - 1));
  return r;
}
}  // namespace

void MainFrame::tile(bool horizontal) {
  const QList<QMdiSubWindow*> shown = ArrangedWindows(mdi_, QMdiArea::CreationOrder);
  const std::vector<QRect> tiles = TileRects(static_cast<int>(shown.size()), ArrangedArea(mdi_), horizontal);
  for (qsizetype i = 0; i < shown.size(); ++i) Place(shown[i], tiles[static_cast<size_t>(i)]);
}

void MainFrame::cascade() {
  const QList<QMdiSubWindow*> shown = ArrangedWindows(mdi_, QMdiArea::StackingOrder);
  if (shown.isEmpty()) return;
  // A title bar with the frame's edge above it: how far the inside of a window lies below its top.
  const QMdiSubWindow* front = shown.back();
  int step = front->widget() ? front->widget()->y() : 0;
  if (step <= 0) step = front->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, front);
  const std::vector<QRect> places = CascadeRects(static_cast<int>(shown.size()), ArrangedArea(mdi_), step);
  for (qsizetype i = 0; i < shown.size(); ++i) Place(shown[i], places[static_cast<size_t>(i)]);
}

ChildFrame* MainFrame::activeChild() const {
  QMdiSubWindow* w = mdi_->activeSubWindow();
  if (!w && !mdi_->subWindowList().isEmpty()) w = mdi_->subWindowList().last();
  return dynamic_cast<ChildFrame*>(w);
}

void MainFrame::addChild(ChildFrame* child, bool activate) {
  QMdiSubWindow* previous = mdi_->activeSubWindow();
  mdi_->addSubWindow(child);
  child->show();
  if (activate)
    child->activateFrame();
  else if (previous && mdi_->subWindowList().contains(previous))
    mdi_->setActiveSubWindow(previous);  // opened behind the active frame
}

CommandRoute MainFrame::route() const {
  CommandRoute r;
  if (ChildFrame* child = activeChild()) r.then(child->view()).then(child).then(child->document());
  r.then(const_cast<MainFrame*>(this)).then(app_);
  if (app_ && app_->lastStage()) r.lastStage(app_->lastStage());
  if (app_ && app_->lastStageProbe()) r.lastStageHas(app_->lastStageProbe());
  return r;
}

bool MainFrame::executeCommand(UINT id) { return route().execute(id); }

bool MainFrame::executeIfEnabled(UINT id) { return route().executeIfEnabled(id); }

void MainFrame::updateToolbars() {
  const CommandRoute r = route();
  for (QToolBar* bar : toolbars_) {
    for (QAction* a : bar->actions()) {
      if (a->isSeparator()) continue;
      CmdUI ui(a->data().toUInt());
      r.updateOrDisable(ui);
      if (ui.enabled()) a->setEnabled(*ui.enabled());
      if (ui.checked()) {
        a->setCheckable(true);
        a->setChecked(*ui.checked() != 0);
      }
    }
  }
}

LRESULT MainFrame::handleMessage(const Message& message) {
  // A command message stands for a menu item or an accelerator: a command its update handler disables is dropped.
  if (message.id == WM_COMMAND) {
    // The high word carries the notification code (1: an accelerator key).
    const CommandCodeScope code(static_cast<UINT>((message.wParam >> 16) & 0xFFFF));
    return executeIfEnabled(static_cast<UINT>(message.wParam & 0xFFFF)) ? 1 : 0;
  }
  if (message.id == WM_CLOSE) {
    close();
    return 0;
  }
  return CmdTarget::handleMessage(message);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (app_ && !app_->SaveAllModified()) {
    event->ignore();
    return;
  }
  if (app_) app_->CloseAllDocuments();
  event->accept();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

int MainFrame::openDropped(const QMimeData& data) {
  int count = 0;
  if (!app_) return count;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    app_->OpenDocumentFile(FromQt(url.toLocalFile()));
    ++count;
  }
  return count;
}

void MainFrame::dropEvent(QDropEvent* event) {
  openDropped(*event->mimeData());
  event->acceptProposedAction();
}

ChildFrame::ChildFrame(View* view, QWidget* viewWidget, const std::string& caption) : view_(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  if (viewWidget) setWidget(viewWidget);
  setWindowTitle(ToQt(caption));
  if (view_) view_->setFrame(this);
}

ChildFrame::~ChildFrame() {
  // A frame freed without having been destroyed (its main window going) takes its view along.
  View* view = view_;
  view_ = nullptr;
  delete view;
}

void ChildFrame::activateFrame() {
  // A frame on its way out (closed, or not yet added) is no longer the area's to activate.
  QMdiArea* area = mdiArea();
  if (!area || !area->subWindowList().contains(this)) return;
  area->setActiveSubWindow(this);
  if (!activated_) {
    activated_ = true;
    if (firstActivate_) firstActivate_(isMaximized() ? 3 : 1);
  }
}

bool ChildFrame::closeFrame() {
  if (destroyed_) return true;
  if (close_ && !close_()) return false;
  if (Document* doc = document()) return doc->CloseFrame(*this);
  destroyFrame();
  return true;
}

void ChildFrame::destroyFrame() {
  if (destroyed_) return;
  destroyed_ = true;
  if (destroy_) destroy_();
  View* view = view_;
  view_ = nullptr;
  delete view;  // its tool windows go with it, and it leaves its document
  if (QMdiArea* area = mdiArea()) area->removeSubWindow(this);
  hide();
  if (inEvent_ > 0)
    deleteLater();
  else
    delete this;
}

bool ChildFrame::event(QEvent* event) {
  // The deferred delete frees the window inside the call: nothing of it may be touched afterwards.
  if (event->type() == QEvent::DeferredDelete) return QMdiSubWindow::event(event);
  // While an event of its own runs, Qt still uses the window when the handler returns.
  ++inEvent_;
  const bool done = QMdiSubWindow::event(event);
  --inEvent_;
  return done;
}

bool ChildFrame::sysCommand(int command) {
  if (sysCommand_ && !sysCommand_(command, false)) return false;
  // The state change below reports here, once, rather than from changeEvent.
  const bool wasIn = inSysCommand_;
  inSysCommand_ = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{inSysCommand_, wasIn};
  wasMaximized_ = isMaximized();
  switch (command) {
    case 3:
      showMaximized();
      break;
    case 6:
      showMinimized();
      break;
    case 9:
      showNormal();
      break;
    case 0x10:
      close();
      break;
    default:
      return false;
  }
  // A close reports from closeEvent.
  if (sysCommand_ && command != 0x10) sysCommand_(command, true);
  return true;
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  // The program's close decides, and destroys the frame itself: Qt's own close would only hide it.
  event->ignore();
  if (destroyed_) return;
  // A close the person asked for (close box, system menu, a tab's close button) is a window command.
  wasMaximized_ = isMaximized();
  closeFrame();
  if (sysCommand_) sysCommand_(0x10, true);
}

void ChildFrame::changeEvent(QEvent* event) {
  QMdiSubWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || inSysCommand_ || !sysCommand_) return;
  const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  const int command = isMinimized() ? 6 : isMaximized() ? 3 : 9;
  const bool changed = command == 6   ? !(before & Qt::WindowMinimized)
                       : command == 3 ? !(before & Qt::WindowMaximized)
                                      : (before & (Qt::WindowMinimized | Qt::WindowMaximized)) != 0;
  if (!changed) return;
  wasMaximized_ = (before & Qt::WindowMaximized) != 0;
  inSysCommand_ = true;
  sysCommand_(command, true);
  inSysCommand_ = false;
}

void ChildFrame::mousePressEvent(QMouseEvent* event) {
  // The title bar arms its buttons, or a move or resize, from where the last mouse move left the pointer. A window
  // that an arrangement or a closed neighbour brought under a pointer at rest has had no move there, so the press
  // would arm nothing, or what used to be under the pointer, and the click would only activate the window. Moves
  // to the press point first bring that up to date: the first settles whether a move or resize starts there, the
  // second, when neither does, which button is under the pointer.
  if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton) {
    for (int i = 0; i < 2; ++i) {
      QMouseEvent hover(QEvent::MouseMove, event->position(), event->scenePosition(), event->globalPosition(),
                        Qt::NoButton, Qt::NoButton, event->modifiers(), event->pointingDevice());
      QMdiSubWindow::mouseMoveEvent(&hover);
    }
  }
  QMdiSubWindow::mousePressEvent(event);
}

void ChildFrame::mouseDoubleClickEvent(QMouseEvent* event) {
  if (captionDoubleClick_) captionDoubleClick_();
  QMdiSubWindow::mouseDoubleClickEvent(event);
}

}  // namespace korvane::ui
