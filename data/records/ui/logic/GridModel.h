// The grid of the MS method dialogs without a window: cell texts, header cells (row 0 and column 0), column widths
// and hidden columns, the current cell and the selected rows. Rows and columns count from 1 as the dialogs address
// them; the window side (VXGridWnd) shows it and reports clicks and edits to the owner dialog.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/core/Messages.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What 0x8B8 carries: the changed cell and its new text.
struct GridCellChange {
  UINT row = 0;
  UINT col = 0;
  std::string text;
};

inline constexpr UINT WM_GRID_BUTTONUP = 0x8B7;     // lParam ref: int flag
inline constexpr UINT WM_GRID_CELLCHANGED = 0x8B8;  // ref: GridCellChange

class GridModel {
 public:
  int GetRowCount() const { return rows_; }
  int GetColCount() const { return cols_; }
  void SetRowCount(int rows);
  void SetColCount(int cols);

  // Row 0 holds the column headers, column 0 the row headers.
  const std::string& GetValue(int row, int col) const;
  void SetValue(int row, int col, const std::string& text);
  // Empties the cells of a range (headers untouched).
  void ClearCells(int row1, int col1, int row2, int col2);

  void SetColWidth(int col, int width);
  int GetColWidth(int col) const;
  void HideCol(int col, bool hide = true);
  bool IsColHidden(int col) const;

  // Inserts `count` empty rows before `row` (1..rows + 1); their headers show their numbers.
  void InsertRows(int row, int count = 1);
  // Removes the listed rows; the rows below move up.
  void RemoveRows(const std::set<int>& rows);

  bool GetCurrentCell(int& row, int& col) const;
  void SetCurrentCell(int row, int col);
  std::vector<int> GetSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  void SelectRow(int row, bool on = true);
  void ClearSelection() { selected_.clear(); }

  // Told after every change, so a window can follow.
  std::function<void()> onChanged;

 private:
  void Changed() {
    if (onChanged) onChanged();
  }
  void Renumber();

  int rows_ = 0;
  int cols_ = 0;
  std::vector<std::vector<std::string>> cells_{std::vector<std::string>(1)};  // [row][col], headers included
  std::vector<int> widths_{0};
  std::vector<bool> hidden_{false};
  int curRow_ = 0, curCol_ = 0;
  std::set<int> selected_;
};

// The keys of the MS method editor's segment and event rows. Tab (9), right arrow (39) and 47 without Shift select
// the next column, wrapping to 1; left arrow (37) the previous one, wrapping to the last; 47 with Shift and Delete
// (46) are swallowed. True when the key is taken; `next` is the column to select (0: none).
bool MsMethodGridKey(int key, bool shift, int current, int count, int& next);
