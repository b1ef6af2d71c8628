// A graph of the spectrum view.
#pragma once

#include "graph/NQPlotGraph.h"

class CNQSpecGraph : public NQPlotGraph {
 public:
  CNQSpecGraph(NQPlotView* view, uint16_t traces, const NQPlotSetup* setup);
};
