#pragma once

#include <QColor>
#include <cstdint>

namespace chart {

// The kit's 20 named colours; an index is what callers store, the RGB value what is drawn.
class Palette {
 public:
  static constexpr uint16_t kCount = 20;
  // Index 0-19 to its colour; any other index gives black.
  static QRgb rgb(uint16_t index);
  static QColor color(uint16_t index) { return QColor(rgb(index)); }
  // The index of an RGB value; a colour not in the palette maps to the nearest one.
  static uint16_t index(QRgb rgb);
  static const char* name(uint16_t index);
};

}  // namespace chart
