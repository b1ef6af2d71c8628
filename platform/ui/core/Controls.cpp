/*
 * Holds dialog control state in a map from id to State, with no windows behind it. Readers look a
 * control up through find and fall back to a default, while setters go through state, which
 * creates the control on first use. Item calls check their index first: bad reads give defaults,
 * bad writes change nothing and bad insert positions append. Inserting and deleting items also
 * moves curSel, so it stays on the same item.
 */
#include "platform/ui/core/Controls.h"

#include <algorithm>

namespace korvane::ui {

// Looks up without creating, unlike state(), so reading an unknown id does not make exists() true.
const MemoryControls::State* MemoryControls::find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

// Creates the control if needed, even when the index is bad. The pointer holds only until the item
// list changes.
MemoryControls::Item* MemoryControls::item(int id, int index) {
  State& s = state(id);
  return index >= 0 && index < static_cast<int>(s.items.size()) ? &s.items[static_cast<size_t>(index)] : nullptr;
}

std::string MemoryControls::text(int id) const {
  const State* s = find(id);
  return s ? s->text : std::string();
}

void MemoryControls::setText(int id, std::string_view text) {
  State& s = state(id);
  // The limit cuts text as it is set: with maxChars 3, "abcd" is stored as "abc". A limit set
  // later does not shorten text already held.
  s.text = std::string(s.maxChars > 0 ? text.substr(0, static_cast<size_t>(s.maxChars)) : text);
}

bool MemoryControls::isEnabled(int id) const {
  const State* s = find(id);
  // An unknown control counts as disabled and hidden, though a newly created one starts enabled
  // and visible.
  return s && s->enabled;
}
bool MemoryControls::isVisible(int id) const {
  const State* s = find(id);
  return s && s->visible;
}
int MemoryControls::check(int id) const {
  const State* s = find(id);
  return s ? s->check : 0;
}
int MemoryControls::itemCount(int id) const {
  const State* s = find(id);
  return s ? static_cast<int>(s->items.size()) : 0;
}

int MemoryControls::insertItem(int id, int index, std::string_view text) {
  State& s = state(id);
  const int n = static_cast<int>(s.items.size());
  if (index < 0 || index > n) index = n;
  Item it;
  it.columns[0] = std::string(text);
  s.items.insert(s.items.begin() + index, std::move(it));
  // With curSel 2, inserting at 1 or 2 moves it to 3 and inserting at 3 leaves it. No selection
  // (-1) is below every index and stays -1.
  if (s.curSel >= index) ++s.curSel;
  return index;
}

void MemoryControls::deleteItem(int id, int index) {
  State& s = state(id);
  if (!item(id, index)) return;
  s.items.erase(s.items.begin() + index);
  // Deleting the current item leaves no selection; deleting an earlier one shifts it down, so
  // curSel 3 becomes 2 when item 1 goes.
  if (s.curSel == index)
    s.curSel = -1;
  else if (s.curSel > index)
    --s.curSel;
}

void MemoryControls::clearItems(int id) {
  State& s = state(id);
  s.items.clear();
  s.curSel = -1;
}

std::string MemoryControls::itemText(int id, int index, int column) const {
  const State* s = find(id);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size()) || column < 0) return {};
  const Item& it = s->items[static_cast<size_t>(index)];
  return column < static_cast<int>(it.columns.size()) ? it.columns[static_cast<size_t>(column)] : std::string();
}

void MemoryControls::setItemText(int id, int index, int column, std::string_view text) {
  Item* it = item(id, index);
  if (!it || column < 0) return;
  // Rows grow on demand: writing column 3 of a one-cell row adds empty cells 1 and 2.
  if (column >= static_cast<int>(it->columns.size())) it->columns.resize(static_cast<size_t>(column) + 1);
  it->columns[static_cast<size_t>(column)] = std::string(text);
}

intptr_t MemoryControls::itemData(int id, int index) const {
  const State* s = find(id);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return 0;
  return s->items[static_cast<size_t>(index)].data;
}

void MemoryControls::setItemData(int id, int index, intptr_t data) {
  if (Item* it = item(id, index)) it->data = data;
}

void MemoryControls::insertColumn(int id, int column, std::string_view title, int) {
  State& s = state(id);
  const int n = static_cast<int>(s.columnTitles.size());
  if (column < 0 || column > n) column = n;
  s.columnTitles.insert(s.columnTitles.begin() + column, std::string(title));
}

void MemoryControls::deleteColumn(int id, int column) {
  State& s = state(id);
  if (column < 0 || column >= static_cast<int>(s.columnTitles.size())) return;
  s.columnTitles.erase(s.columnTitles.begin() + column);
  // Rows can have fewer cells than there are titles, so each is checked. A row's last cell stays,
  // since column 0 holds the item's text.
  for (Item& it : s.items)
    if (column < static_cast<int>(it.columns.size()) && it.columns.size() > 1)
      it.columns.erase(it.columns.begin() + column);
}

void MemoryControls::setColumnTitle(int id, int column, std::string_view title) {
  State& s = state(id);
  if (column >= 0 && column < static_cast<int>(s.columnTitles.size()))
    s.columnTitles[static_cast<size_t>(column)] = std::string(title);
}

int MemoryControls::columnCount(int id) const {
  const State* s = find(id);
  return s ? static_cast<int>(s->columnTitles.size()) : 0;
}

int MemoryControls::curSel(int id) const {
  const State* s = find(id);
  return s ? s->curSel : -1;
}

void MemoryControls::setCurSel(int id, int index) {
  State& s = state(id);
  // An index outside the list clears the selection. The selected flags of multiple selection are
  // separate and do not change.
  s.curSel = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
}

std::vector<int> MemoryControls::selectedItems(int id) const {
  std::vector<int> out;
  const State* s = find(id);
  if (!s) return out;
  // Walks the items in order, so the indexes come out ascending.
  for (size_t i = 0; i < s->items.size(); ++i)
    if (s->items[i].selected) out.push_back(static_cast<int>(i));
  return out;
}

void MemoryControls::setSelected(int id, int index, bool selected) {
  if (Item* it = item(id, index)) it->selected = selected;
}

void MemoryControls::setRange(int id, int minimum, int maximum) {
  State& s = state(id);
  s.rangeMin = minimum;
  s.rangeMax = maximum;
  // std::clamp needs its low bound first, so min and max order the ends of a reversed range. For
  // 10 to 0, a position of 50 becomes 10, while rangeMin still returns 10.
  s.pos = std::clamp(s.pos, std::min(minimum, maximum), std::max(minimum, maximum));
}
int MemoryControls::rangeMin(int id) const {
  const State* s = find(id);
  return s ? s->rangeMin : 0;
}
int MemoryControls::rangeMax(int id) const {
  const State* s = find(id);
  return s ? s->rangeMax : 0;
}
int MemoryControls::pos(int id) const {
  const State* s = find(id);
  return s ? s->pos : 0;
}
void MemoryControls::setPos(int id, int p) {
  State& s = state(id);
  // Positions are held to the range: 150 in the default 0 to 100 is stored as 100, so set a wider
  // range before the position.
  s.pos = std::clamp(p, std::min(s.rangeMin, s.rangeMax), std::max(s.rangeMin, s.rangeMax));
}

}  // namespace korvane::ui
