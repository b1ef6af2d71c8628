/*
 * Stores the cell texts as a table one larger than the grid in both directions, so index 0 is the
 * header and the grid's numbers index it directly. The size setters and row edits keep the table,
 * widths and hidden flags in step with rows_ and cols_, and the accessors check against those two
 * counts. The changing methods here end in Changed(), which calls onChanged directly, so a handler
 * sees the finished state.
 */
#include "data/records/ui/logic/GridModel.h"

#include <algorithm>

namespace {
// GetValue returns a reference, so its answer for a cell outside the grid needs an object that
// outlives the call.
const std::string kEmpty;
}

void GridModel::SetRowCount(int rows) {
  rows_ = std::max(rows, 0);
  cells_.resize(rows_ + 1, std::vector<std::string>(cols_ + 1));
  std::erase_if(selected_, [&](int r) { return r > rows_; });
  Renumber();
  Changed();
}

void GridModel::SetColCount(int cols) {
  cols_ = std::max(cols, 0);
  for (auto& row : cells_) row.resize(cols_ + 1);
  widths_.resize(cols_ + 1, 0);
  hidden_.resize(cols_ + 1, false);
  Changed();
}

const std::string& GridModel::GetValue(int row, int col) const {
  if (row < 0 || row > rows_ || col < 0 || col > cols_) return kEmpty;
  return cells_[row][col];
}

void GridModel::SetValue(int row, int col, const std::string& text) {
  if (row < 0 || row > rows_ || col < 0 || col > cols_) return;
  cells_[row][col] = text;
  Changed();
}

void GridModel::ClearCells(int row1, int col1, int row2, int col2) {
  for (int r = std::max(row1, 1); r <= std::min(row2, rows_); ++r)
    for (int c = std::max(col1, 1); c <= std::min(col2, cols_); ++c) cells_[r][c].clear();
  Changed();
}

void GridModel::SetColWidth(int col, int width) {
  if (col >= 0 && col <= cols_) widths_[col] = width;
  Changed();
}

int GridModel::GetColWidth(int col) const { return col >= 0 && col <= cols_ ? widths_[col] : 0; }

void GridModel::HideCol(int col, bool hide) {
  if (col >= 0 && col <= cols_) hidden_[col] = hide;
  Changed();
}

bool GridModel::IsColHidden(int col) const { return col >= 0 && col <= cols_ && hidden_[col]; }

void GridModel::InsertRows(int row, int count) {
  // A row past the end appends: with 3 rows, 9 becomes 4.
  row = std::clamp(row, 1, rows_ + 1);
  if (count <= 0) return;
  cells_.insert(cells_.begin() + row, count, std::vector<std::string>(cols_ + 1));
  rows_ += count;
  // Selected rows at or below the insertion point move with their rows: inserting 2 before row 3
  // turns {2, 3} into {2, 5}.
  std::set<int> moved;
  for (int r : selected_) moved.insert(r >= row ? r + count : r);
  selected_ = std::move(moved);
  Renumber();
  Changed();
}

void GridModel::RemoveRows(const std::set<int>& rows) {
  // From the bottom up, so the numbers still to remove stay valid.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it >= 1 && *it <= rows_) {
      cells_.erase(cells_.begin() + *it);
      --rows_;
    }
  // The remembered numbers would now name other rows.
  selected_.clear();
  // With no rows left this becomes 0, for which GetCurrentCell returns false.
  if (curRow_ > rows_) curRow_ = rows_;
  Renumber();
  Changed();
}

bool GridModel::GetCurrentCell(int& row, int& col) const {
  if (curRow_ < 1 || curCol_ < 1) return false;
  row = curRow_;
  col = curCol_;
  return true;
}

void GridModel::SetCurrentCell(int row, int col) {
  curRow_ = std::clamp(row, 0, rows_);
  curCol_ = std::clamp(col, 0, cols_);
  Changed();
}

void GridModel::SelectRow(int row, bool on) {
  if (row < 1 || row > rows_) return;
  if (on)
    selected_.insert(row);
  else
    selected_.erase(row);
  Changed();
}

void GridModel::Renumber() {
  for (int r = 1; r <= rows_; ++r) cells_[r][0] = std::to_string(r);
}

bool MsMethodGridKey(int key, bool shift, int current, int count, int& next) {
  next = 0;
  if (key == 9 || key == 39 || (key == 47 && !shift)) {
    // An empty row leaves next at 0 though the key is still taken. With 3 columns, current 3 wraps
    // to 1.
    if (count > 0) next = current + 1 > count ? 1 : current + 1;
    return true;
  }
  if (key == 37) {
    if (count > 0) next = current - 1 < 1 ? count : current - 1;
    return true;
  }
  return key == 46 || key == 47;
}
