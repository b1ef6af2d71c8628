// The peak list's index sort: a top-down merge sort that merges through a scratch array holding the upper half
// reversed. It is not stable, but this exact procedure fixes the order of equal keys, which callers see.
#pragma once

#include "platform/core/WinTypes.h"

#include <vector>

// Sorts indices by keys[i] (keys parallel to indices), ascending or descending.
void MergeSortPeakIndices(std::vector<LONG>& indices, std::vector<double>& keys, bool ascending);
