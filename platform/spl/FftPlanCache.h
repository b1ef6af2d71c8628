#pragma once

#include <complex>
#include <cstddef>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <fftw3.h>

namespace spl {

enum class FftKind { Forward, Inverse, ForwardReal, InverseReal };

// Process-wide store of FFTW plans (all FFTW use of the process goes through it), one per transform kind, length
// and memory layout. A length seen once gets a quick estimated plan; when it comes again it is worth measuring, and
// a measured plan (FFTW_MEASURE on the cache's own scratch arrays, so callers' data is never touched) takes its
// place for good. FFTW keeps what it measured as wisdom for the rest of the process. FFTW's planner is not
// thread-safe, so planning is serialised here; executing a plan on new arrays is thread-safe and needs no lock.
class FftPlanCache {
 public:
  static FftPlanCache& instance();

  // The plan for `kind` and length n whose layout (in place or not, SIMD-aligned or not) matches in/out.
  // The arrays are not touched while planning. A plan handed out stays valid for the life of the process.
  fftw_plan plan(FftKind kind, std::size_t n, void* in, void* out);

  // Layouts planned (one plan each in use).
  std::size_t size() const;
  // Of these, how many have their measured plan.
  std::size_t measured() const;

  FftPlanCache(const FftPlanCache&) = delete;
  FftPlanCache& operator=(const FftPlanCache&) = delete;

 private:
  FftPlanCache() = default;
  ~FftPlanCache();

  using Key = std::tuple<FftKind, std::size_t, bool, bool>;
  struct Entry {
    fftw_plan plan = nullptr;
    bool measured = false;
  };
  mutable std::mutex mutex_;
  std::map<Key, Entry> plans_;
  // Estimated plans a measured one replaced: another thread may still be executing them.
  std::vector<fftw_plan> retired_;
};

}  // namespace spl
