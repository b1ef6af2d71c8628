#include "app/views/CNQChroGraph.h"

// Laid out later by the page; 200 peak labels (the library keeps at most 100) and 50 texts.
CNQChroGraph::CNQChroGraph(NQPlotView* view, uint16_t traces, const NQPlotSetup* setup)
    : NQPlotGraph(view, 0.0, 0.995, 0.0, 0.99, traces, 200, 50, setup, 0) {}
