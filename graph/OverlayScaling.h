#pragma once

#include <cstdint>

// The index of the point of xs (ascending or descending, taken from its ends) nearest to x; a tie gives the
// lower index, fewer than two points give 0.
uint32_t FindNearestIndex(const double* xs, uint32_t count, double x);

// The scale and offset that map a trace's y range [min, max] onto the reference range of an overlay. A trace
// with the reference's range keeps scale 1 and offset 0; a flat trace is moved to the reference minimum.
void OverlayTraceScale(double min, double max, double referenceMin, double referenceMax, double& scale, double& offset);
