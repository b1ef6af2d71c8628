// Commands: one registry of ids with their menu texts, strings, shortcuts and icons; targets with command and
// update handlers; routes that offer a command to each target in turn (view, frame, document, application, then a
// last stage the application supplies).
#pragma once

#include "platform/ui/core/Messages.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ui {

// Framework command ids the program uses.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_MRU_FILE1 = 57616;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_HELP = 57670;
inline constexpr UINT ID_HELP_INDEX = 57667;
inline constexpr UINT ID_WINDOW_CASCADE = 57650;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
inline constexpr UINT ID_WINDOW_TILE_VERT = 57652;
inline constexpr UINT ID_WINDOW_ARRANGE = 57649;
inline constexpr UINT ID_VIEW_TOOLBAR = 59392;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// A menu as update handlers see it (the Qt menu and a headless model implement it). Ids: 0 is a separator,
// kPopupId an item that opens a popup.
class Menu {
 public:
  static constexpr UINT kPopupId = 0xFFFFFFFFu;
  virtual ~Menu() = default;
  virtual int count() const = 0;
  virtual UINT idAt(int index) const = 0;
  virtual std::string textAt(int index) const = 0;
  virtual Menu* popupAt(int index) = 0;
  virtual bool enabledAt(int index) const = 0;
  virtual void enableAt(int index, bool enable) = 0;
  virtual bool checkedAt(int index) const = 0;
  virtual void checkAt(int index, bool check) = 0;
  virtual void setTextAt(int index, std::string_view text) = 0;
  // Inserts before `index` (-1 or count(): at the end); id 0 inserts a separator.
  virtual void insertAt(int index, UINT id, std::string_view text) = 0;
  virtual void removeAt(int index) = 0;
  // The index of the first item with `id`, or -1.
  int find(UINT id) const;
};

// A menu described as data, from which menus and context menus are built. `id` kPopupId with `items` is a popup.
struct MenuItemSpec {
  MenuItemSpec(UINT itemId, std::string itemText, std::vector<MenuItemSpec> popupItems = {})
      : id(itemId), text(std::move(itemText)), items(std::move(popupItems)) {}
  UINT id = 0;
  std::string text;
  std::vector<MenuItemSpec> items;
};

// A menu without a window, for headless use and tests.
class MenuModel : public Menu {
 public:
  MenuModel();
  explicit MenuModel(const std::vector<MenuItemSpec>& items);
  ~MenuModel() override;
  MenuModel(const MenuModel&) = delete;
  MenuModel& operator=(const MenuModel&) = delete;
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
  struct Item;
  Item* at(int index);
  const Item* at(int index) const;
  std::vector<Item> items_;
};

struct CommandInfo {
  UINT id = 0;
  std::string menuText;  // with '&' and an optional "\t<shortcut text>"
  UINT stringId = 0;     // prompt "\n" tooltip in the string table; 0: the command id
  std::string shortcut;  // key sequence, e.g. "Ctrl+O"
  std::string icon;      // resource name of the toolbar image, may be empty
};

// Registers a command; false when the id is registered with other data.
bool RegisterCommand(const CommandInfo& info);
const CommandInfo* FindCommand(UINT id);

// The state an update handler sets for one menu item, toolbar button or other command user.
class CmdUI {
 public:
  explicit CmdUI(UINT id, Menu* menu = nullptr, int index = -1) : id_(id), menu_(menu), index_(index) {}
  UINT id() const { return id_; }
  // The menu holding the item and its position, when the item is a menu item.
  Menu* menu() const { return menu_; }
  int index() const { return index_; }

  void Enable(bool on = true) { enabled_ = on; }
  void SetCheck(int check = 1) { checked_ = check; }
  void SetText(std::string_view text) { text_ = std::string(text); }
  std::optional<bool> enabled() const { return enabled_; }
  std::optional<int> checked() const { return checked_; }
  const std::optional<std::string>& text() const { return text_; }
  // Writes the collected state into the menu item (nothing else changes).
  void applyToMenu() const;

 private:
  UINT id_;
  Menu* menu_;
  int index_;
  std::optional<bool> enabled_;
  std::optional<int> checked_;
  std::optional<std::string> text_;
};

// A target with command and update handlers by id or id range.
class CmdTarget : public MessageTarget {
 public:
  using CommandHandler = std::function<void(UINT id)>;
  using UpdateHandler = std::function<void(CmdUI&)>;

  void onCommand(UINT id, std::function<void()> handler);
  void onCommandRange(UINT first, UINT last, CommandHandler handler);
  void onUpdate(UINT id, UpdateHandler handler);
  void onUpdateRange(UINT first, UINT last, UpdateHandler handler);

  // Offers a command (ui null) or its update (ui set) to this target's own handlers; true when one took it.
  virtual bool OnCmdMsg(UINT id, CmdUI* ui);
  bool hasCommandHandler(UINT id) const;
  bool hasUpdateHandler(UINT id) const;
  // The ids this target has command handlers for, each once, in ascending order.
  std::vector<UINT> commandIds() const;

 private:
  struct Range {
    UINT first, last;
    CommandHandler command;
    UpdateHandler update;
  };
  std::vector<Range> ranges_;
};

// The targets a command is offered to, in order. Null entries are skipped; the last stage runs when no target took
// the command.
class CommandRoute {
 public:
  CommandRoute& then(CmdTarget* target) {
    targets_.push_back(target);
    return *this;
  }
  CommandRoute& lastStage(std::function<bool(UINT id, CmdUI* ui)> stage) {
    last_ = std::move(stage);
    return *this;
  }
  // Tells whether the last stage has a command handler for an id (unset: it has none).
  CommandRoute& lastStageHas(std::function<bool(UINT id)> probe) {
    lastHas_ = std::move(probe);
    return *this;
  }
  // Runs the first handler found. The update handler is not consulted: a command the program itself runs goes ahead
  // even when its update handler would disable it.
  bool execute(UINT id) const;
  // A command a person gives (menu item, accelerator, toolbar button, WM_COMMAND): the update handler is asked first
  // and a command it disables is dropped, so a stale item or a key never runs what the current state greys. Without
  // an update handler, or with one that leaves the state alone, the command runs. True when a handler took it.
  bool executeIfEnabled(UINT id) const;
  // Runs the first update handler found; true when one ran.
  bool update(CmdUI& ui) const;
  // Whether some target, or the last stage, has a command handler for `id`.
  bool hasHandler(UINT id) const;
  // The update handler's state; without one, an item is enabled exactly when some handler takes its command.
  void updateOrDisable(CmdUI& ui) const;
  // Updates every item of a menu (recursing into popups is left to the opener) and writes the results into it.
  void updateMenu(Menu& menu) const;

 private:
  std::vector<CmdTarget*> targets_;
  std::function<bool(UINT, CmdUI*)> last_;
  std::function<bool(UINT)> lastHas_;
};

}  // namespace korvane::ui
