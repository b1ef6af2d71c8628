// A dialog's controls addressed by id. The Qt dialog window implements it over its widgets; `MemoryControls` keeps
// the same state without windows, for presenters and headless tests. Texts are cp1252.
#pragma once

#include "platform/core/WinTypes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ui {

class Controls {
 public:
  virtual ~Controls() = default;
  virtual bool exists(int id) const = 0;

  virtual std::string text(int id) const = 0;
  virtual void setText(int id, std::string_view text) = 0;
  // Most characters an edit accepts (0: no limit of our own).
  virtual void limitText(int id, int maxChars) = 0;
  virtual void setReadOnly(int id, bool readOnly) = 0;

  virtual bool isEnabled(int id) const = 0;
  virtual void enable(int id, bool on) = 0;
  virtual bool isVisible(int id) const = 0;
  virtual void show(int id, bool on) = 0;
  virtual void setFocus(int id) = 0;
  virtual int focusId() const = 0;  // 0: none
  // The keyboard focus is in the window that holds these controls but on none of them: a sheet's tabs or buttons
  // beside its page's controls.
  virtual bool focusBesideControls() const { return false; }

  // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
  virtual int check(int id) const = 0;
  virtual void setCheck(int id, int state) = 0;

  // Items of combos, list boxes and report lists (column 0 is the item's text).
  virtual int itemCount(int id) const = 0;
  virtual int insertItem(int id, int index, std::string_view text) = 0;  // -1: append; returns the index
  virtual void deleteItem(int id, int index) = 0;
  virtual void clearItems(int id) = 0;
  virtual std::string itemText(int id, int index, int column = 0) const = 0;
  virtual void setItemText(int id, int index, int column, std::string_view text) = 0;
  virtual intptr_t itemData(int id, int index) const = 0;
  virtual void setItemData(int id, int index, intptr_t data) = 0;
  virtual void insertColumn(int id, int column, std::string_view title, int width) = 0;
  virtual int columnCount(int id) const = 0;
  virtual void deleteColumn(int id, int column) = 0;
  virtual void setColumnTitle(int id, int column, std::string_view title) = 0;

  // Selection: the current (focused) item, -1 for none; lists with multiple selection keep a set.
  virtual int curSel(int id) const = 0;
  virtual void setCurSel(int id, int index) = 0;
  virtual std::vector<int> selectedItems(int id) const = 0;
  virtual void setSelected(int id, int index, bool selected) = 0;

  // Spins and sliders.
  virtual void setRange(int id, int minimum, int maximum) = 0;
  virtual int rangeMin(int id) const = 0;
  virtual int rangeMax(int id) const = 0;
  virtual int pos(int id) const = 0;
  virtual void setPos(int id, int pos) = 0;
};

// Control state without windows. A control exists once `add` named it or any setter touched it.
class MemoryControls : public Controls {
 public:
  struct Item {
    std::vector<std::string> columns{std::string()};
    intptr_t data = 0;
    bool selected = false;
  };
  struct State {
    std::string text;
    int maxChars = 0;
    bool readOnly = false;
    bool enabled = true;
    bool visible = true;
    int check = 0;
    std::vector<Item> items;
    std::vector<std::string> columnTitles;
    int curSel = -1;
    int rangeMin = 0, rangeMax = 100, pos = 0;
  };

  void add(int id) { (void)state(id); }
  State& state(int id) { return controls_[id]; }
  const State* find(int id) const;

  bool exists(int id) const override { return controls_.count(id) != 0; }
  std::string text(int id) const override;
  void setText(int id, std::string_view text) override;
  void limitText(int id, int maxChars) override { state(id).maxChars = maxChars; }
  void setReadOnly(int id, bool readOnly) override { state(id).readOnly = readOnly; }
  bool isEnabled(int id) const override;
  void enable(int id, bool on) override { state(id).enabled = on; }
  bool isVisible(int id) const override;
  void show(int id, bool on) override { state(id).visible = on; }
  void setFocus(int id) override { focus_ = id; }
  int focusId() const override { return focus_; }
  int check(int id) const override;
  void setCheck(int id, int s) override { state(id).check = s; }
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
  void setPos(int id, int p) override;

 private:
  Item* item(int id, int index);
  std::map<int, State> controls_;
  int focus_ = 0;
};

}  // namespace korvane::ui
