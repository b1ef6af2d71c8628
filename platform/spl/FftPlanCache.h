#pragma once

#include <complex>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <fftw3.h>

namespace spl {

enum class FftKind { Forward, Inverse, ForwardReal, InverseReal };

// Process-wide store of FFTW plans (all FFTW use of the process goes through it), one per transform kind, length
// and memory layout. Nothing is measured here: the power-of-two layouts take the plans the build measured once
// (FftWisdom.h, read once per process), every other one FFTW's estimate made from nothing, which depends only on
// the problem. So the same input gives the same bits in every run and every process, and a new length costs
// little to plan rather than the seconds measuring takes (and nothing waits on a timing run). The lookup lock is held only to find or
// reserve a key's entry; the plan is made after it is released, once per key (callers of that key wait for it,
// callers of other keys do not). FFTW's planner is not thread-safe, so planning and destroying plans are serialised
// on a lock of their own; executing a plan on new arrays is thread-safe and needs none. The cache keeps the most
// recently used plans up to kCapacity; a plan handed out stays valid while its handle lives.
class FftPlanCache {
  struct Slot;

 public:
  static constexpr std::size_t kCapacity = 64;

  // A plan in use: keeps it alive even if the cache lets it go meanwhile.
  class Plan {
   public:
    fftw_plan get() const;
    // Made from the build's measured wisdom rather than estimated.
    bool measured() const;

   private:
    friend class FftPlanCache;
    explicit Plan(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<Slot> slot_;
  };

  static FftPlanCache& instance();

  // The plan for `kind` and length n whose layout (in place or not, SIMD-aligned or not) matches in/out.
  // The arrays are not touched while planning.
  Plan plan(FftKind kind, std::size_t n, void* in, void* out);

  // Layouts held, one plan each (at most kCapacity).
  std::size_t size() const;
  // Lets every plan go and leaves FFTW's planner holding the build's wisdom alone, as after the process's first
  // transform: the next transform of each layout pays its planning again. For timing first calls, and for code
  // that planned around the cache (a benchmark's own measured plan); plans in use stay valid.
  void clear();

  FftPlanCache(const FftPlanCache&) = delete;
  FftPlanCache& operator=(const FftPlanCache&) = delete;

 private:
  FftPlanCache() = default;
  ~FftPlanCache();
  void dropPlans();

  using Key = std::tuple<FftKind, std::size_t, bool, bool>;
  struct Entry {
    std::shared_ptr<Slot> slot;
    std::list<Key>::iterator use;
  };
  mutable std::mutex mutex_;
  std::map<Key, Entry> plans_;
  std::list<Key> recent_;  // most recently used first
};

}  // namespace spl
