// What the two views' graph picks share.
#pragma once

#include <cstdint>

class NQPlotGraph;
class TracePlotView;

// With linked settings, the threshold cursor of every other graph of the view follows a moved one: the same value in
// absolute mode (0), the same percentage of each graph's own y range in percent mode (1).
void FollowThresholdCursor(TracePlotView& view, NQPlotGraph& moved, uint16_t cursors, double value);
