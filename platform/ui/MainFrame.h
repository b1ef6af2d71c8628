// The MDI main window and its child frames: menus and toolbars from command ids, status panes, docking bars with
// their layout saved in the profile, and the command route view -> child frame -> document -> main frame ->
// application -> last stage.
#pragma once

#include "platform/ui/core/Commands.h"
#include "platform/ui/core/Document.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QRect>
#include <functional>
#include <map>
#include <vector>

class QMdiArea;
class QMenu;
class QLabel;
class QToolBar;
class QDockWidget;
class QMimeData;

namespace korvane::ui {

class Application;

// A QMenu seen as a Menu; item ids are kept in the actions.
class QtMenu : public Menu {
 public:
  explicit QtMenu(QMenu* menu) : menu_(menu) {}
  QMenu* qmenu() const { return menu_; }
  int count() const override;
  UINT idAt(int index) const override;
  std::string textAt(int index) const override;
  Menu* popupAt(int index) override;
  bool enabledAt(int index) const override;
  void enableAt(int index, bool enable) override;
  bool checkedAt(int index) const override;
  void checkAt(int index, bool check) override;
  void setTextAt(int index, std::string_view text) override;
  void insertAt(int index, UINT id, std::string_view text) override;
  void removeAt(int index) override;

 private:
  QMenu* menu_;
  std::vector<std::unique_ptr<QtMenu>> popups_;
};

class ChildFrame;

// The tiles of `count` windows over `area`, in columns filled one after another: up to three windows are strips one
// above another (horizontal) or side by side; from four on they form a grid as square as the count allows, its last
// column taking the windows left over, so no window gets less than about a third of the area's height.
std::vector<QRect> TileRects(int count, const QRect& area, bool horizontal);
// A cascade over `area`: windows of one size, about two thirds of the area's height, each `step` right of and below
// the one before; when the stagger would leave the area, the next window starts again at its top-left corner.
std::vector<QRect> CascadeRects(int count, const QRect& area, int step);

class MainFrame : public QMainWindow, public CmdTarget {
 public:
  explicit MainFrame(Application* app = nullptr);
  ~MainFrame() override;

  QMdiArea* mdiArea() const { return mdi_; }
  // The menu bar from a table; every item runs its command through the route when its update handler enables it.
  void setMenus(const std::vector<MenuItemSpec>& menus);
  // Called after the update handlers when a popup of the menu bar opens (index of the popup).
  void setPopupHook(std::function<void(Menu& menu, int popupIndex)> hook) { popupHook_ = std::move(hook); }
  // Shows a context menu built from a table; its commands go to `owner` first, then the route.
  void showContextMenu(const std::vector<MenuItemSpec>& items, CmdTarget* owner, const QPoint& globalPos);

  QToolBar* addCommandBar(const std::string& objectName, const std::string& title, const std::vector<UINT>& ids);
  // Replaces a command bar's buttons (0: a separator).
  void setCommandBarButtons(QToolBar* bar, const std::vector<UINT>& ids);
  QDockWidget* addDockBar(const std::string& objectName, const std::string& title, QWidget* content,
                          Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);
  // Status panes after the message pane; `texts` give each pane's initial text.
  void setStatusPanes(const std::vector<std::string>& texts);
  void setPaneText(int pane, const std::string& text);
  void setMessageText(const std::string& text);
  std::string paneText(int pane) const;

  // Bars' layout under stable object names, as a profile binary "BarState" in `section`. A missing or damaged
  // state leaves the defaults.
  bool saveBarState(const std::string& section) const;
  bool loadBarState(const std::string& section);

  // MDI area: sub-window mode, a tab bar that can be switched on (with or without icons), tiling and cascade.
  // The arrangements leave minimised windows where they are and give the others their normal state, above the
  // minimised windows' row: tiles (see TileRects) in creation order, or a cascade (see CascadeRects) in stacking
  // order, each window a title bar below the one behind it.
  void setTabbedView(bool tabs, bool icons = true);
  void tile(bool horizontal);
  void cascade();
  ChildFrame* activeChild() const;
  void addChild(ChildFrame* child, bool activate = true);

  CommandRoute route() const;
  // Runs a command through the route as the program does, whatever its update handler says.
  bool executeCommand(UINT id);
  // Runs a command a person gave (menu item, key, toolbar button): dropped when its update handler disables it.
  bool executeIfEnabled(UINT id);
  void updateMenu(Menu& menu, int popupIndex);
  void updateToolbars();
  LRESULT handleMessage(const Message& message) override;
  // Opens the local files of a drop; returns how many were given to the application.
  int openDropped(const QMimeData& data);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QMenu* buildMenu(QMenu* into, const std::vector<MenuItemSpec>& items);
  QAction* commandAction(UINT id, const std::string& text, QObject* parent);
  // One key, one action: a button gives up a key that a menu item or an earlier button carries.
  void settleShortcuts();

  Application* app_;
  QMdiArea* mdi_;
  QLabel* message_;
  std::vector<QLabel*> panes_;
  std::vector<QToolBar*> toolbars_;
  std::function<void(Menu&, int)> popupHook_;
};

// An MDI child: one view (owned) and its document.
class ChildFrame : public QMdiSubWindow, public FrameWindow, public CmdTarget {
 public:
  ChildFrame(View* view, QWidget* viewWidget, const std::string& caption);
  ~ChildFrame() override;
  View* view() const { return view_; }
  View* activeView() const override { return view_; }
  Document* document() const { return view_ ? view_->GetDocument() : nullptr; }

  // First activation, with the show command (1 normal, 3 maximised).
  void onFirstActivate(std::function<void(int showCommand)> hook) { firstActivate_ = std::move(hook); }
  // Maximise (3), restore (9), minimise (6), close (0x10): before (false refuses) and after. The window's own buttons,
  // its system menu and a tab's close button report after the fact; a close reports after it was carried out or
  // refused, whether or not the frame is still in its area.
  void onSysCommand(std::function<bool(int command, bool after)> hook) { sysCommand_ = std::move(hook); }
  // Whether the frame was maximised before the command being reported.
  bool wasMaximized() const { return wasMaximized_; }
  void onCaptionDoubleClick(std::function<void()> hook) { captionDoubleClick_ = std::move(hook); }
  // The frame's own step as the person closes it, before its document is asked; false refuses the close.
  void onClose(std::function<bool()> hook) { close_ = std::move(hook); }
  // The frame's own steps as it is destroyed, before its view goes.
  void onDestroy(std::function<void()> hook) { destroy_ = std::move(hook); }
  // Brings the frame forward in its MDI area; a frame not yet placed in one (its document still opening) stays as
  // it is, and its first activation is still to come.
  void activateFrame() override;
  // The close the person asks for (close box, system menu, a tab's close, the menu bar's button): the frame's own
  // step, then the document's close when this is its last frame (which may refuse), else the frame goes alone.
  // False when refused.
  bool closeFrame();
  // Its steps and its view go at once and it leaves its area; the window itself is freed at once too, or, while one
  // of its own events runs (a click on its close box), as soon as that event has returned.
  void destroyFrame() override;
  // Runs a window command through the hooks.
  bool sysCommand(int command);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A press on the title bar acts on the button under it, also when the window came under a pointer at rest.
  void mousePressEvent(QMouseEvent* event) override;
  // The window's own maximise, minimise and restore buttons report through the after-hook too.
  void changeEvent(QEvent* event) override;

 private:
  View* view_;
  bool activated_ = false;
  bool destroyed_ = false;
  int inEvent_ = 0;
  bool inSysCommand_ = false;
  bool wasMaximized_ = false;
  std::function<void(int)> firstActivate_;
  std::function<bool(int, bool)> sysCommand_;
  std::function<void()> captionDoubleClick_;
  std::function<bool()> close_;
  std::function<void()> destroy_;
};

}  // namespace korvane::ui
