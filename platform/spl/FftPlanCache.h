#pragma once

#include <complex>
#include <cstddef>
#include <map>
#include <mutex>
#include <tuple>

#include <fftw3.h>

namespace spl {

enum class FftKind { Forward, Inverse, ForwardReal, InverseReal };

// Process-wide store of FFTW plans (all FFTW use of the process goes through it), one per transform kind, length and memory layout. FFTW's planner is not
// thread-safe, so planning is serialised here; executing a plan on new arrays is thread-safe and needs no lock.
class FftPlanCache {
 public:
  static FftPlanCache& instance();

  // The plan for `kind` and length n whose layout (in place or not, SIMD-aligned or not) matches in/out.
  // The arrays are not touched while planning.
  fftw_plan plan(FftKind kind, std::size_t n, void* in, void* out);

  std::size_t size() const;

  FftPlanCache(const FftPlanCache&) = delete;
  FftPlanCache& operator=(const FftPlanCache&) = delete;

 private:
  FftPlanCache() = default;
  ~FftPlanCache();

  using Key = std::tuple<FftKind, std::size_t, bool, bool>;
  mutable std::mutex mutex_;
  std::map<Key, fftw_plan> plans_;
};

}  // namespace spl
