/*
 * Places 105 cells on a grid of 18 columns and nine rows and finds the cell under a point. Until
 * Size has run, the stored rectangles are empty and HitTest finds nothing.
 */
#include "toolkit/ui/logic/PeriodicLayout.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>

namespace zt::ui {

std::string WeightText(double mass) {
  return mass - std::floor(mass) < 0.001 ? StringPrintf("   (%.0f)", mass) : StringPrintf("%8.3f", mass);
}

// Rows 7 and 8 hold 58 to 71 and 90 to 103, so 57 sits at row 5, column 2 and 72 follows at column
// 3.
CellPlace PlaceOf(int z) {
  if (z == 1) return {0, 0};
  if (z == 2) return {0, 17};
  if (z <= 4) return {1, z - 3};
  if (z <= 10) return {1, 12 + z - 5};
  if (z <= 12) return {2, z - 11};
  if (z <= 18) return {2, 12 + z - 13};
  if (z <= 36) return {3, z - 19};
  if (z <= 54) return {4, z - 37};
  if (z <= 57) return {5, z - 55};
  if (z <= 71) return {7, 3 + z - 58};
  if (z <= 86) return {5, 3 + z - 72};
  if (z <= 89) return {6, z - 87};
  if (z <= 103) return {8, 3 + z - 90};
  return {6, 3 + z - 104};
}

void PeriodicLayout::Size(int W, int H, int hS) {
  leftMargin = std::min(W / 20, 10);
  topMargin = std::min(H / 20, 10);
  rowGap = topMargin;
  cellWidth = (W - 2 * leftMargin) / 18;
  symbolOffsetX = (W - 2 * leftMargin) / 36;
  cellHeight = (H - 3 * topMargin) / 9;
  symbolOffsetY = (H - 3 * topMargin) / 18;
  for (int i = 0; i < kPeriodicCells; ++i) {
    const CellPlace p = PlaceOf(i + 1);
    const int x = leftMargin + p.column * cellWidth;
    const int y = topMargin + p.row * cellHeight + (p.row > 6 ? rowGap : 0);
    // Every side gives up one pixel, so neighbouring cells leave a two-pixel gap where HitTest
    // returns -1.
    cells[static_cast<size_t>(i)] = CellRect{x + 1, y + 1, x + cellWidth - 1, y + cellHeight - 1};
    anchors[static_cast<size_t>(i)] = {x + symbolOffsetX + 1, y + symbolOffsetY - hS / 2 - 2 + 1};
  }
}

int PeriodicLayout::HitTest(int x, int y) const {
  for (int i = 0; i < kPeriodicCells; ++i)
    if (cells[static_cast<size_t>(i)].contains(x, y)) return i;
  return -1;
}

}  // namespace zt::ui
