#include "platform/spl/CircularConvolution.h"

#include <algorithm>
#include <stdexcept>

#include "platform/spl/FftPlanCache.h"

namespace spl {

namespace {

fftw_complex* asFftw(std::complex<double>* p) { return reinterpret_cast<fftw_complex*>(p); }

}  // namespace

CircularConvolution::CircularConvolution(std::span<const double> kernel)
    : n_(kernel.size()),
      spectrum_(kernel.size() / 2 + 1, Uninitialized{}),
      work_(kernel.size() / 2 + 1, Uninitialized{}) {
  if (n_ == 0) throw std::invalid_argument("empty convolution kernel");
  // Every buffer here is written whole by a copy or a transform before it is read.
  FftBuffer<double> real(n_, Uninitialized{});
  std::copy(kernel.begin(), kernel.end(), real.begin());
  const auto plan = FftPlanCache::instance().plan(FftKind::ForwardReal, n_, real.data(), asFftw(spectrum_.data()));
  fftw_execute_dft_r2c(plan.get(), real.data(), asFftw(spectrum_.data()));
  // Fold the 1/n of the round trip into the kernel's spectrum once.
  const double scale = 1.0 / static_cast<double>(n_);
  for (auto& c : spectrum_) c *= scale;
}

void CircularConvolution::convolve(std::span<const double> in, std::span<double> out) { apply(in, out, false); }

void CircularConvolution::correlate(std::span<const double> in, std::span<double> out) { apply(in, out, true); }

void CircularConvolution::apply(std::span<const double> in, std::span<double> out, bool conjugate) {
  if (in.size() != n_ || out.size() != n_) throw std::invalid_argument("convolution length differs from the kernel's");
  auto& cache = FftPlanCache::instance();
  // Straight from the caller's array and back into it: an out-of-place real transform leaves its input
  // alone, and the inverse only overwrites the scratch spectrum. The cache picks the plan for their layout.
  double* src = const_cast<double*>(in.data());
  const auto forward = cache.plan(FftKind::ForwardReal, n_, src, asFftw(work_.data()));
  fftw_execute_dft_r2c(forward.get(), src, asFftw(work_.data()));
  const std::size_t bins = work_.size();
  if (conjugate)
    for (std::size_t k = 0; k < bins; ++k) work_[k] *= std::conj(spectrum_[k]);
  else
    for (std::size_t k = 0; k < bins; ++k) work_[k] *= spectrum_[k];
  const auto inverse = cache.plan(FftKind::InverseReal, n_, work_.data(), out.data());
  fftw_execute_dft_c2r(inverse.get(), asFftw(work_.data()), out.data());
}

}  // namespace spl
