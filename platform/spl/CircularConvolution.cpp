#include "platform/spl/CircularConvolution.h"

#include <algorithm>
#include <stdexcept>

#include "platform/spl/FftPlanCache.h"

namespace spl {

namespace {

fftw_complex* asFftw(std::complex<double>* p) { return reinterpret_cast<fftw_complex*>(p); }

} // namespace

CircularConvolution::CircularConvolution(std::span<const double> kernel)
    : n_(kernel.size()), spectrum_(kernel.size() / 2 + 1), real_(kernel.size()), work_(kernel.size() / 2 + 1)
{
    if (n_ == 0)
        throw std::invalid_argument("empty convolution kernel");
    std::copy(kernel.begin(), kernel.end(), real_.begin());
    fftw_plan p = FftPlanCache::instance().plan(FftKind::ForwardReal, n_, real_.data(), asFftw(spectrum_.data()));
    fftw_execute_dft_r2c(p, real_.data(), asFftw(spectrum_.data()));
    // Fold the 1/n of the round trip into the kernel's spectrum once.
    const double scale = 1.0 / static_cast<double>(n_);
    for (auto& c : spectrum_)
        c *= scale;
}

void CircularConvolution::convolve(std::span<const double> in, std::span<double> out)
{
    apply(in, out, false);
}

void CircularConvolution::correlate(std::span<const double> in, std::span<double> out)
{
    apply(in, out, true);
}

void CircularConvolution::apply(std::span<const double> in, std::span<double> out, bool conjugate)
{
    if (in.size() != n_ || out.size() != n_)
        throw std::invalid_argument("convolution length differs from the kernel's");
    auto& cache = FftPlanCache::instance();
    std::copy(in.begin(), in.end(), real_.begin());
    fftw_plan forward = cache.plan(FftKind::ForwardReal, n_, real_.data(), asFftw(work_.data()));
    fftw_execute_dft_r2c(forward, real_.data(), asFftw(work_.data()));
    const std::size_t bins = work_.size();
    if (conjugate)
        for (std::size_t k = 0; k < bins; ++k)
            work_[k] *= std::conj(spectrum_[k]);
    else
        for (std::size_t k = 0; k < bins; ++k)
            work_[k] *= spectrum_[k];
    fftw_plan inverse = cache.plan(FftKind::InverseReal, n_, work_.data(), real_.data());
    fftw_execute_dft_c2r(inverse, asFftw(work_.data()), real_.data());
    std::copy(real_.begin(), real_.end(), out.begin());
}

} // namespace spl
