/*
 * The transforms check their span lengths, fetch a plan matching kind, length and memory layout
 * from the process-wide cache, and execute it on the caller's arrays. The plan handle stays in
 * scope until the execute call returns, which keeps the plan alive even if the cache drops it
 * meanwhile. Empty transforms return early because the cache throws on length zero.
 */
#include "platform/spl/Fft.h"

#include <algorithm>
#include <stdexcept>

#include "platform/spl/FftBuffer.h"
#include "platform/spl/FftPlanCache.h"

namespace spl {

namespace {

fftw_complex* asFftw(const std::complex<double>* p) {
  // FFTW's complex type is layout-compatible with std::complex<double>; its execute calls take non-const
  // pointers but out-of-place forward transforms never write their input.
  return reinterpret_cast<fftw_complex*>(const_cast<std::complex<double>*>(p));
}

void complexTransform(FftKind kind, std::span<const std::complex<double>> in, std::span<std::complex<double>> out) {
  if (in.size() != out.size()) throw std::invalid_argument("FFT input and output lengths differ");
  if (in.empty()) return;
  // Equal pointers select an in-place plan, so the lookup must see the very arrays that are
  // executed on.
  const auto plan = FftPlanCache::instance().plan(kind, in.size(), asFftw(in.data()), asFftw(out.data()));
  fftw_execute_dft(plan.get(), asFftw(in.data()), asFftw(out.data()));
}

}  // namespace

void Fft::forward(std::span<const std::complex<double>> in, std::span<std::complex<double>> out) {
  complexTransform(FftKind::Forward, in, out);
}

void Fft::inverse(std::span<const std::complex<double>> in, std::span<std::complex<double>> out) {
  complexTransform(FftKind::Inverse, in, out);
}

void Fft::forwardReal(std::span<const double> in, std::span<std::complex<double>> out) {
  if (in.empty()) return;
  if (out.size() != in.size() / 2 + 1) throw std::invalid_argument("real FFT output must hold n/2 + 1 coefficients");
  double* src = const_cast<double*>(in.data());
  // Only equal start addresses are compared; keeping partly overlapping arrays apart is up to the
  // caller.
  if (static_cast<void*>(src) == static_cast<void*>(out.data()))
    throw std::invalid_argument("real FFT must not run in place");
  const auto plan = FftPlanCache::instance().plan(FftKind::ForwardReal, in.size(), src, asFftw(out.data()));
  fftw_execute_dft_r2c(plan.get(), src, asFftw(out.data()));
}

void Fft::inverseReal(std::span<const std::complex<double>> in, std::span<double> out) {
  if (out.empty()) return;
  // The length has to come from out, as the coefficient count alone is ambiguous: five
  // coefficients fit both n = 8 and n = 9.
  if (in.size() != out.size() / 2 + 1)
    throw std::invalid_argument("inverse real FFT input must hold n/2 + 1 coefficients");
  // The complex-to-real transform overwrites its input, so it runs on a copy (filled whole, so not cleared).
  FftBuffer<std::complex<double>> scratch(in.size(), Uninitialized{});
  std::copy(in.begin(), in.end(), scratch.begin());
  inverseRealOverwriting(std::span(scratch.data(), scratch.size()), out);
}

void Fft::inverseRealOverwriting(std::span<std::complex<double>> in, std::span<double> out) {
  if (out.empty()) return;
  if (in.size() != out.size() / 2 + 1)
    throw std::invalid_argument("inverse real FFT input must hold n/2 + 1 coefficients");
  // The cache is asked for the real length n, not for the number of coefficients.
  const auto plan = FftPlanCache::instance().plan(FftKind::InverseReal, out.size(), in.data(), out.data());
  fftw_execute_dft_c2r(plan.get(), asFftw(in.data()), out.data());
}

}  // namespace spl
