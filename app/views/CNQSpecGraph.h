// A graph of the spectrum view.
#pragma once

#include "graph/NQPlotGraph.h"

class CNQSpecGraph : public NQPlotGraph {
 public:
  CNQSpecGraph(NQPlotView* view, uint16_t traces, const NQPlotSetup* setup);

  // Mouse picks (GraphPicks.cpp): a right box goes to the view's tools; presses re-target the open peak-detection
  // sheet.
  bool OnLeftPress(uint32_t flags, QPoint point) override;
  void OnRButtonDown(uint32_t flags, QPoint point) override;
  void OnRButtonUp(uint32_t flags, QPoint point) override;
  void DataCursorLocationChange(uint16_t cursor, double value) override;
};
