/*
 * Menus kept as data, a registry of commands, and the dispatch that carries a command or its
 * update request to a handler. A route offers an id to its targets in order; OnCmdMsg searches a
 * target's table and runs a handler or lets the route go on to its last stage. For menus,
 * updateMenu has handlers fill a CmdUI, which applyToMenu then copies into the item. The registry
 * is shared by the process under a mutex, while the current command code is kept per thread.
 */
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/CommandCode.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace korvane::ui {

int Menu::find(UINT id) const {
  for (int i = 0; i < count(); ++i)
    if (idAt(i) == id) return i;
  return -1;
}

// Move-only, because the item owns its submenu; the header only declares it, so members that
// create or destroy items belong in this file.
struct MenuModel::Item {
  UINT id = 0;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::unique_ptr<MenuModel> popup;
};

MenuModel::MenuModel() = default;
MenuModel::~MenuModel() = default;
int MenuModel::count() const { return static_cast<int>(items_.size()); }

MenuModel::MenuModel(const std::vector<MenuItemSpec>& items) {
  for (const MenuItemSpec& spec : items) {
    // Index -1 appends, so items_.back() below is the item just added. A spec with id 5 and child
    // items ends up with kPopupId, and its 5 is dropped.
    insertAt(-1, spec.id, spec.text);
    if (!spec.items.empty() || spec.id == kPopupId) {
      items_.back().id = kPopupId;
      items_.back().popup = std::make_unique<MenuModel>(spec.items);
    }
  }
}

// Bounds check behind the accessors: a bad index reads as 0, empty, null or false, and a write to
// it does nothing.
MenuModel::Item* MenuModel::at(int index) {
  return index >= 0 && index < count() ? &items_[static_cast<size_t>(index)] : nullptr;
}
const MenuModel::Item* MenuModel::at(int index) const {
  return index >= 0 && index < count() ? &items_[static_cast<size_t>(index)] : nullptr;
}

UINT MenuModel::idAt(int index) const { return at(index) ? at(index)->id : 0; }
std::string MenuModel::textAt(int index) const { return at(index) ? at(index)->text : std::string(); }
Menu* MenuModel::popupAt(int index) { return at(index) ? at(index)->popup.get() : nullptr; }
bool MenuModel::enabledAt(int index) const { return at(index) && at(index)->enabled; }
void MenuModel::enableAt(int index, bool enable) {
  if (Item* i = at(index)) i->enabled = enable;
}
bool MenuModel::checkedAt(int index) const { return at(index) && at(index)->checked; }
void MenuModel::checkAt(int index, bool check) {
  if (Item* i = at(index)) i->checked = check;
}
void MenuModel::setTextAt(int index, std::string_view text) {
  if (Item* i = at(index)) i->text = std::string(text);
}
void MenuModel::insertAt(int index, UINT id, std::string_view text) {
  Item item;
  item.id = id;
  item.text = std::string(text);
  if (index < 0 || index > count()) index = count();
  items_.insert(items_.begin() + index, std::move(item));
}
// Removing a popup item destroys its submenu, ending pointers popupAt gave for it. Other submenus
// keep their addresses, since only their owning pointers move.
void MenuModel::removeAt(int index) {
  if (at(index)) items_.erase(items_.begin() + index);
}

namespace {
struct CommandTable {
  std::mutex mutex;
  std::map<UINT, CommandInfo> commands;
};
// The table is never deleted, so pointers from FindCommand hold even during static destruction.
CommandTable& commands() {
  static CommandTable* t = new CommandTable;
  return *t;
}
bool SameCommand(const CommandInfo& a, const CommandInfo& b) {
  return a.menuText == b.menuText && a.stringId == b.stringId && a.shortcut == b.shortcut && a.icon == b.icon;
}
}  // namespace

bool RegisterCommand(const CommandInfo& info) {
  CommandTable& t = commands();
  std::lock_guard lock(t.mutex);
  // emplace leaves an existing entry untouched: the first registration stays, and repeating it
  // with equal data still returns true.
  auto [it, added] = t.commands.emplace(info.id, info);
  return added || SameCommand(it->second, info);
}

const CommandInfo* FindCommand(UINT id) {
  CommandTable& t = commands();
  std::lock_guard lock(t.mutex);
  auto it = t.commands.find(id);
  // Map nodes keep their address when others are inserted, so the pointer outlives the lock.
  return it == t.commands.end() ? nullptr : &it->second;  // entries are never removed
}

void CmdUI::applyToMenu() const {
  // A CmdUI made without a menu, as for a button, only collects state. Below, values no handler
  // set leave the item as it is.
  if (!menu_ || index_ < 0) return;
  if (enabled_) menu_->enableAt(index_, *enabled_);
  if (checked_) menu_->checkAt(index_, *checked_ != 0);
  if (text_) menu_->setTextAt(index_, *text_);
}

void CmdTarget::onCommand(UINT id, std::function<void()> handler) {
  ranges_.push_back(Range{id, id, [h = std::move(handler)](UINT) { h(); }, nullptr});
}
void CmdTarget::onCommandRange(UINT first, UINT last, CommandHandler handler) {
  ranges_.push_back(Range{first, last, std::move(handler), nullptr});
}
void CmdTarget::onUpdate(UINT id, UpdateHandler handler) {
  ranges_.push_back(Range{id, id, nullptr, std::move(handler)});
}
void CmdTarget::onUpdateRange(UINT first, UINT last, UpdateHandler handler) {
  ranges_.push_back(Range{first, last, nullptr, std::move(handler)});
}

bool CmdTarget::hasCommandHandler(UINT id) const {
  for (const Range& r : ranges_)
    if (r.command && id >= r.first && id <= r.last) return true;
  return false;
}
std::vector<UINT> CmdTarget::commandIds() const {
  std::vector<UINT> ids;
  for (const Range& r : ranges_)
    if (r.command)
      for (UINT id = r.first; id >= r.first && id <= r.last; ++id) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool CmdTarget::hasUpdateHandler(UINT id) const {
  for (const Range& r : ranges_)
    if (r.update && id >= r.first && id <= r.last) return true;
  return false;
}

namespace {
thread_local UINT g_commandCode = 0;
}  // namespace

UINT CurrentCommandCode() { return g_commandCode; }

// Scopes nest: inside a scope of code 1, an inner scope of 0 gives 0 and then restores 1.
CommandCodeScope::CommandCodeScope(UINT code) : previous_(g_commandCode) { g_commandCode = code; }

CommandCodeScope::~CommandCodeScope() { g_commandCode = previous_; }

bool CmdTarget::OnCmdMsg(UINT id, CmdUI* ui) {
  // The latest registration wins, so a derived class can replace a base class's handler.
  for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
    // Entries of the other kind are passed over too, so an onUpdate added after onCommand for the
    // same id does not hide the command.
    if (id < it->first || id > it->last) continue;
    if (ui && it->update) {
      it->update(*ui);
      return true;
    }
    if (!ui && it->command) {
      CommandHandler handler = it->command;  // the handler may change this target's table
      handler(id);
      return true;
    }
  }
  return false;
}

bool CommandRoute::execute(UINT id) const {
  for (CmdTarget* t : targets_)
    if (t && t->OnCmdMsg(id, nullptr)) return true;
  return last_ && last_(id, nullptr);
}

bool CommandRoute::executeIfEnabled(UINT id) const {
  CmdUI ui(id);
  // This CmdUI has no menu and index -1, so update handlers must cope with a null menu().
  if (update(ui) && !ui.enabled().value_or(true)) return false;
  return execute(id);
}

bool CommandRoute::update(CmdUI& ui) const {
  for (CmdTarget* t : targets_)
    if (t && t->OnCmdMsg(ui.id(), &ui)) return true;
  return last_ && last_(ui.id(), &ui);
}

bool CommandRoute::hasHandler(UINT id) const {
  // Asks the handler tables and not OnCmdMsg, which would run the command.
  for (CmdTarget* t : targets_)
    if (t && t->hasCommandHandler(id)) return true;
  return lastHas_ && lastHas_(id);
}

void CommandRoute::updateOrDisable(CmdUI& ui) const {
  if (!update(ui)) ui.Enable(hasHandler(ui.id()));
}

void CommandRoute::updateMenu(Menu& menu) const {
  for (int i = 0; i < menu.count(); ++i) {
    const UINT id = menu.idAt(i);
    if (id == 0 || id == Menu::kPopupId) continue;
    const int before = menu.count();
    CmdUI ui(id, &menu, i);
    updateOrDisable(ui);
    // An update handler may take its item out of the menu; the next item then sits at this index.
    if (menu.count() < before) {
      // Cancels the loop's ++i: after item 3 is removed, index 3 is visited again.
      --i;
      continue;
    }
    ui.applyToMenu();
  }
}

}  // namespace korvane::ui
