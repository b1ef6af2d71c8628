#pragma once

#include <QString>
#include <cstdint>

namespace chart {

enum class Axis : int { X = 0, LeftY = 1, RightY = 2, HiddenX = 3 };
constexpr int kAxisCount = 4;

// The least room, in pixels, between two labels that stand side by side (tick labels, peak labels).
constexpr int kLabelSpacing = 4;

// Kit object types; the numbers are the ones callers store.
enum class ObjectType : uint16_t { None = 0, Plot = 1, Line = 4, Axis = 10, TickLabels = 11, Text = 12, Rect = 13 };

struct Font {
  QString face = QStringLiteral("Arial");
  int size = 10;     // points
  int angle = 0;     // tenths of a degree, counter-clockwise
  int weight = 400;  // 700 bold
  bool italic = false;
  bool underline = false;
  bool operator==(const Font&) const = default;
};

// What the owner of an object keeps with it, handed back by hit tests.
struct Descriptor {
  void* owner = nullptr;
  uint8_t flags = 0;
  uint16_t alignment = 0;
};

}  // namespace chart
