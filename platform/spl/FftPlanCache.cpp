#include "platform/spl/FftPlanCache.h"

#include <climits>
#include <new>
#include <stdexcept>

#include "platform/spl/FftBuffer.h"

namespace spl {

namespace {

fftw_plan makePlan(FftKind kind, int n, void* in, void* out, unsigned flags) {
  switch (kind) {
    case FftKind::Forward:
    case FftKind::Inverse:
      return fftw_plan_dft_1d(n, static_cast<fftw_complex*>(in), static_cast<fftw_complex*>(out),
                              kind == FftKind::Forward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
    case FftKind::ForwardReal:
      return fftw_plan_dft_r2c_1d(n, static_cast<double*>(in), static_cast<fftw_complex*>(out), flags);
    case FftKind::InverseReal:
      return fftw_plan_dft_c2r_1d(n, static_cast<fftw_complex*>(in), static_cast<double*>(out),
                                  flags | FFTW_DESTROY_INPUT);
  }
  return nullptr;
}

// A measured plan for the layout, planned on scratch arrays: measuring overwrites the arrays it runs on.
fftw_plan measuredPlan(FftKind kind, std::size_t n, bool inPlace, bool aligned) {
  const std::size_t complexCount = kind == FftKind::Forward || kind == FftKind::Inverse ? n : n / 2 + 1;
  // In place, a real array must hold the complex half-spectrum, 2 (n/2 + 1) doubles.
  FftBuffer<std::complex<double>> a(complexCount), b(inPlace ? 0 : complexCount);
  FftBuffer<double> real(kind == FftKind::ForwardReal || kind == FftKind::InverseReal ? n : 0);
  void* in = a.data();
  void* out = inPlace ? a.data() : b.data();
  if (!inPlace && kind == FftKind::ForwardReal) in = real.data();
  if (!inPlace && kind == FftKind::InverseReal) out = real.data();
  // Scratch arrays are always aligned; a plan for unaligned callers must not count on it.
  return makePlan(kind, static_cast<int>(n), in, out, FFTW_MEASURE | (aligned ? 0u : FFTW_UNALIGNED));
}

}  // namespace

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
  fftw_plan p = measuredPlan(kind, n, inPlace, aligned);
  if (!p) throw std::bad_alloc();
  plans_.emplace(key, p);
  return p;
}

}  // namespace spl
