#include "platform/spl/FftPlanCache.h"

#include <climits>
#include <new>
#include <stdexcept>

namespace spl {

FftPlanCache& FftPlanCache::instance() {
  static FftPlanCache cache;
  return cache;
}

FftPlanCache::~FftPlanCache() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : plans_) fftw_destroy_plan(entry.second);
  plans_.clear();
  // Every transform of the process goes through this cache, so with its plans gone FFTW's own planner
  // memory can go too.
  fftw_cleanup();
}

std::size_t FftPlanCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return plans_.size();
}

fftw_plan FftPlanCache::plan(FftKind kind, std::size_t n, void* in, void* out) {
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) throw std::invalid_argument("FFT length out of range");
  const bool inPlace = in == out;
  const bool aligned =
      fftw_alignment_of(static_cast<double*>(in)) == 0 && fftw_alignment_of(static_cast<double*>(out)) == 0;
  const Key key{kind, n, inPlace, aligned};

  std::lock_guard<std::mutex> lock(mutex_);
  auto found = plans_.find(key);
  if (found != plans_.end()) return found->second;

  // FFTW_ESTIMATE leaves the arrays alone, so the caller's own buffers can serve as planning templates.
  const unsigned flags = FFTW_ESTIMATE | (aligned ? 0u : FFTW_UNALIGNED);
  const int len = static_cast<int>(n);
  fftw_plan p = nullptr;
  switch (kind) {
    case FftKind::Forward:
    case FftKind::Inverse:
      p = fftw_plan_dft_1d(len, static_cast<fftw_complex*>(in), static_cast<fftw_complex*>(out),
                           kind == FftKind::Forward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
      break;
    case FftKind::ForwardReal:
      p = fftw_plan_dft_r2c_1d(len, static_cast<double*>(in), static_cast<fftw_complex*>(out), flags);
      break;
    case FftKind::InverseReal:
      p = fftw_plan_dft_c2r_1d(len, static_cast<fftw_complex*>(in), static_cast<double*>(out),
                               flags | FFTW_DESTROY_INPUT);
      break;
  }
  if (!p) throw std::bad_alloc();
  plans_.emplace(key, p);
  return p;
}

}  // namespace spl
