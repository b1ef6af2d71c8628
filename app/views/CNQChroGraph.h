// A graph of the chromatogram view.
#pragma once

#include "graph/NQPlotGraph.h"

class CNQChroGraph : public NQPlotGraph {
 public:
  CNQChroGraph(NQPlotView* view, uint16_t traces, const NQPlotSetup* setup);
};
