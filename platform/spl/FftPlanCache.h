#pragma once

#include <complex>
#include <cstddef>
#include <map>
#include <mutex>
#include <tuple>

#include <fftw3.h>

namespace spl {

enum class FftKind { Forward, Inverse, ForwardReal, InverseReal };

// Process-wide store of FFTW plans (all FFTW use of the process goes through it), one per transform kind, length
// and memory layout. Every plan is measured (FFTW_MEASURE on the cache's own scratch arrays, so callers' data is
// never touched) when its layout is first asked for, and kept: a transform repeated on the same input gives the
// same bits every time, and the measuring is paid once per layout. FFTW keeps what it measured as wisdom for
// the rest of the process, which also speeds planning related sizes. FFTW's planner is not thread-safe, so
// planning is serialised here; executing a plan on new arrays is thread-safe and needs no lock.
class FftPlanCache {
 public:
  static FftPlanCache& instance();

  // The plan for `kind` and length n whose layout (in place or not, SIMD-aligned or not) matches in/out.
  // The arrays are not touched while planning. A plan handed out stays valid for the life of the process.
  fftw_plan plan(FftKind kind, std::size_t n, void* in, void* out);

  // Layouts planned, one plan each.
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
