/*
 * Maps a colour index to its RGB value and name, and an RGB value back to the nearest index, all
 * by lookups in one constant table.
 */
#include "platform/chart/Palette.h"

#include <limits>

namespace chart {
namespace {

struct Entry {
  const char* name;
  QRgb rgb;
};

// The position in this table is the index that callers store, so reordering entries changes the
// colour of every index already stored.
constexpr Entry kEntries[Palette::kCount] = {
    {"Black", 0xFF000000},     {"Blue", 0xFF000080},          {"Green", 0xFF008000},       {"Cyan", 0xFF008080},
    {"Red", 0xFF800000},       {"Magenta", 0xFF800080},       {"Brown", 0xFF808000},       {"Light Gray", 0xFFC0C0C0},
    {"Gray", 0xFF808080},      {"Light Blue", 0xFF0000FF},    {"Light Green", 0xFF00FF00}, {"Light Cyan", 0xFF00FFFF},
    {"Light Red", 0xFFFF0000}, {"Light Magenta", 0xFFFF00FF}, {"Yellow", 0xFFFFFF00},      {"White", 0xFFFFFFFF},
    {"Pale Blue", 0xFFA6CAF0}, {"Pale Green", 0xFFC0DCC0},    {"Medium Gray", 0xFFA0A0A4}, {"Off White", 0xFFFFFBF0},
};

}  // namespace

QRgb Palette::rgb(uint16_t index) { return index < kCount ? kEntries[index].rgb : kEntries[0].rgb; }

const char* Palette::name(uint16_t index) { return index < kCount ? kEntries[index].name : ""; }

// Compares squared channel distances and ignores alpha. The strict comparison keeps the lowest
// index on a tie. 0xFF000090 is 16 blue steps from Blue, distance 256, and gives 1.
uint16_t Palette::index(QRgb rgb) {
  uint16_t best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (uint16_t i = 0; i < kCount; ++i) {
    const long dr = qRed(rgb) - qRed(kEntries[i].rgb);
    const long dg = qGreen(rgb) - qGreen(kEntries[i].rgb);
    const long db = qBlue(rgb) - qBlue(kEntries[i].rgb);
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace chart
