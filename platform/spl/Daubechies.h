#pragma once

#include <cstdint>
#include <span>

namespace spl {

// The orthonormal Daubechies low-pass filter of count taps (2, 4, 6, 12, 16 or 20; sum sqrt(2)), or null.
const double* daubechiesCoefficients(int count);

// One periodic level on n points (n even, at least 4; anything else is left alone). Forward (direction >= 0):
//   x[m]         = sum_k c[k] x[(2m + k + 2 - K/2) mod n]           (approximation, m < n/2)
//   x[n/2 + m]   = sum_k (-1)^k c[K-1-k] x[(2m + k + 2 - K/2) mod n] (detail)
// direction < 0 is the exact inverse. shift != 0 rotates the input one point left before a forward step (and
// back after an inverse one), the odd phase of an undecimated transform. Sums are in extended precision.
void waveletStep(const double* c, unsigned count, double* x, uint32_t n, int direction, int shift);
void waveletStep(const double* c, unsigned count, float* x, uint32_t n, int direction, int shift);

// Pyramid of the Daubechies wavelet of the given order (order vanishing moments, 2 * order taps) on a power-of-two
// buffer of N >= 4 floats, to level log2(N) - 1: levels on N, N/2, ..., 4 points with the step above, both
// filters divided by sqrt(2) (low-pass sum 1). Layout: out[0], out[1] the last approximation, then the details
// from the coarsest level (out[2], out[3]) to the finest (out[N/2] .. out[N-1]). in and out may be the same array.
// Returns false, writing nothing, for an unknown order or a length that is not a power of two of at least 4.
bool waveletDecompose(int order, std::span<const float> in, std::span<float> out);
// The exact inverse of waveletDecompose.
bool waveletReconstruct(int order, std::span<const float> in, std::span<float> out);

}  // namespace spl
