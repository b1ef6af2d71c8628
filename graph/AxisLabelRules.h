#pragma once

#include <cstdint>
#include <string>

// The tick spacing of the percent (left Y) axis over [min, max] for at most n labels; even tells whether the
// whole part of the step is even. Returns the label count where the rule gives one. Ranges the rule leaves
// without a step (a max that no count divides, a max below 1 from 0) get one interval over the range.
int32_t CalcTickStep(double min, double max, int32_t n, double* step, int32_t* even);

// The text of the right Y axis's top label: "%.f" or "%3.1f" for 0.001 <= top <= 9000, otherwise "%.1E" with
// the exponent's last digit only up to 9.9e9 ("1.2E+4") and three exponent digits above ("1.5E+010"). A negative
// top takes the short exponent form with its sign ("-1.2E+4").
std::string RightAxisTopLabel(double top);
