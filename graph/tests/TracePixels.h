#pragma once

#include <QImage>
#include <QRect>

#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"

// How many pixels of a graph's picture inside its plot area (within the axis lines on its edges) are drawn in the
// colour of the graph's first trace.
inline int TracePixels(NQPlotGraph& graph) {
  chart::GraphWidget& kit = *graph.Kit();
  const QImage image = kit.picture().convertToFormat(QImage::Format_RGB32);
  const QRect inside = kit.plotRect().adjusted(1, 1, -1, -1) & image.rect();
  const QRgb ink = chart::Palette::rgb(graph.GetPlotColor(0));
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) count += image.pixel(x, y) == ink ? 1 : 0;
  return count;
}
