#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spl {

// Correlations of sampled signals. Sums are formed in double (float data is rounded once at the end). Short lag
// ranges use direct sums, long ones FFT sums; both agree within rounding.

// Auto-correlation for lags 0 .. r.size() - 1 (at most x.size()): r[k] = sum_{j=0}^{n-1-k} x[j] x[j+k] for form 0,
// that divided by n for form 1 (biased) and by n - k for form 2 (unbiased). Any other form counts as 0.
void autoCorrelate(std::span<const double> x, std::span<double> r, int form);
void autoCorrelate(std::span<const float> x, std::span<float> r, int form);

// Cross-correlation for lags minLag .. minLag + out.size() - 1: out[l - minLag] = sum_j a[j + l] b[j] over the j
// with 0 <= j < b.size() and 0 <= j + l < a.size() (0 where there is none).
void crossCorrelate(std::span<const double> a, std::span<const double> b, int64_t minLag, std::span<double> out);
void crossCorrelate(std::span<const float> a, std::span<const float> b, int64_t minLag, std::span<float> out);

// Forces one method, for the tests and benchmarks: 0 automatic, 1 direct, 2 FFT.
void crossCorrelateWithMethod(std::span<const double> a, std::span<const double> b, int64_t minLag,
                              std::span<double> out, int method);

}  // namespace spl
