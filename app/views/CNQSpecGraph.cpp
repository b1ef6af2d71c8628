#include "app/views/CNQSpecGraph.h"

// Laid out later by the page; 500 peak labels (the library keeps at most 100) and 100 texts.
CNQSpecGraph::CNQSpecGraph(NQPlotView* view, uint16_t traces, const NQPlotSetup* setup)
    : NQPlotGraph(view, 0.0, 0.995, 0.0, 0.99, traces, 500, 100, setup, 0) {}
