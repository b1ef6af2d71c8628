// The periodic table control's cells: where each of elements 1 to 105 sits in the 18-column table with its
// lanthanide and actinide rows, the cell rectangles and symbol anchors for a client size, and the hit test.
#pragma once

#include <array>
#include <string>

namespace zt::ui {

inline constexpr int kPeriodicCells = 105;

struct CellPlace {
  int row = 0, column = 0;
};
// The weight line of a cell: "   (%.0f)" for a whole number (fraction below 0.001), else "%8.3f".
std::string WeightText(double mass);

// Row and column of an atomic number 1 .. 105.
CellPlace PlaceOf(int atomicNumber);

struct CellRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct PeriodicLayout {
  int leftMargin = 10, topMargin = 10, rowGap = 20;
  int cellWidth = 40, cellHeight = 40;
  int symbolOffsetX = 20, symbolOffsetY = 20;
  std::array<CellRect, kPeriodicCells> cells{};
  std::array<std::pair<int, int>, kPeriodicCells> anchors{};  // top centre of each symbol

  // Lays the cells out for a client of W x H pixels; symbolHeight is the height of "Np" in the symbol font.
  void Size(int width, int height, int symbolHeight);
  // Index of the first cell (in atomic-number order) containing the point, or -1.
  int HitTest(int x, int y) const;
};

}  // namespace zt::ui
