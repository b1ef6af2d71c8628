// A graph of the chromatogram view.
#pragma once

#include "graph/NQPlotGraph.h"

class CNQChroGraph : public NQPlotGraph {
 public:
  CNQChroGraph(NQPlotView* view, uint16_t traces, const NQPlotSetup* setup);

  // Mouse picks (GraphPicks.cpp): a right box goes to the view's tools; a left double click loads the spectrum
  // under the pointer; a press re-targets the open peak-detection dialog.
  bool OnLeftPress(uint32_t flags, QPoint point) override;
  void OnRButtonDown(uint32_t flags, QPoint point) override;
  void OnRButtonUp(uint32_t flags, QPoint point) override;
  void OnLButtonDblClk(uint32_t flags, QPoint point) override;
  void DataCursorLocationChange(uint16_t cursor, double value) override;
};
