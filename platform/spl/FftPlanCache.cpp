#include "platform/spl/FftPlanCache.h"

#include <dlfcn.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/core/WholeFile.h"
#include "platform/spl/FftBuffer.h"
#include "platform/spl/FftWisdom.h"

namespace spl {

namespace {

// FFTW's planner (and plan destruction) is not thread-safe. Never destroyed: plans may be let go at exit.
std::mutex& plannerLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The build's wisdom, read from its file once per process; under plannerLock.
struct Wisdom {
  bool read = false;
  std::string text;      // empty when the file is missing, unreadable or damaged
  bool planner = false;  // FFTW's planner holds exactly `text`, nothing more
};
Wisdom& wisdom() {
  static Wisdom* w = new Wisdom;
  return *w;
}

// Leaves the planner holding the build's wisdom and nothing else, so a measured plan depends on its length and
// layout alone and never on what the process planned before. Importing costs more than planning a short
// transform, so it is done once and again only after an estimate (planning from wisdom adds nothing to it).
// False when there is no wisdom. Under plannerLock.
bool holdWisdomLocked() {
  Wisdom& w = wisdom();
  if (!w.read) {
    w.read = true;
    const std::string path = FftWisdomPath();
    if (path.empty() || !ReadRegularFile(path, std::size_t{8} << 20, w.text).Ok()) w.text.clear();
  }
  if (!w.planner) {
    fftw_forget_wisdom();
    if (!w.text.empty() && !fftw_import_wisdom_from_string(w.text.c_str())) {
      fftw_forget_wisdom();  // a damaged file counts for nothing
      w.text.clear();
    }
    w.planner = true;
  }
  return !w.text.empty();
}

// Empties the planner: FFTW reuses remembered sub-plans even when estimating, so an estimate is made from nothing
// to depend on its layout alone. Under plannerLock.
void forgetWisdomLocked() {
  fftw_forget_wisdom();
  wisdom().planner = false;
}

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

// The plan for the layout: the measured one the build's wisdom holds (then `measured`), else FFTW's estimate.
// Either is made on arrays of the cache's own, so the plan depends on the layout alone, never on where a caller's
// arrays happen to lie; neither reads or writes them, so they are only allocated, never filled.
fftw_plan newPlan(FftKind kind, std::size_t n, bool inPlace, bool aligned, bool& measured) {
  const std::size_t complexCount = kind == FftKind::Forward || kind == FftKind::Inverse ? n : n / 2 + 1;
  // In place, a real array must hold the complex half-spectrum, 2 (n/2 + 1) doubles.
  FftBuffer<std::complex<double>> a(complexCount, Uninitialized{}), b(inPlace ? 0 : complexCount, Uninitialized{});
  FftBuffer<double> real(!inPlace && (kind == FftKind::ForwardReal || kind == FftKind::InverseReal) ? n : 0,
                         Uninitialized{});
  void* in = a.data();
  void* out = inPlace ? a.data() : b.data();
  if (!inPlace && kind == FftKind::ForwardReal) in = real.data();
  if (!inPlace && kind == FftKind::InverseReal) out = real.data();
  // Scratch arrays are always aligned; a plan for unaligned callers must not count on it.
  const unsigned layout = aligned ? 0u : FFTW_UNALIGNED;
  std::lock_guard<std::mutex> lock(plannerLock());
  if ((n & (n - 1)) == 0 && holdWisdomLocked()) {
    if (fftw_plan p = makePlan(kind, static_cast<int>(n), in, out, FFTW_MEASURE | FFTW_WISDOM_ONLY | layout)) {
      measured = true;
      return p;
    }
  }
  measured = false;
  forgetWisdomLocked();
  return makePlan(kind, static_cast<int>(n), in, out, FFTW_ESTIMATE | layout);
}

}  // namespace

std::string FftWisdomPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&FftWisdomPath), &info) || !info.dli_fname) return {};
  const std::string library = info.dli_fname;
  const std::size_t slash = library.rfind('/');
  return (slash == std::string::npos ? std::string() : library.substr(0, slash + 1)) + kFftWisdomFileName;
}

struct FftPlanCache::Slot {
  std::once_flag made;
  fftw_plan plan = nullptr;
  bool measured = false;

  ~Slot() {
    if (!plan) return;
    std::lock_guard<std::mutex> lock(plannerLock());
    fftw_destroy_plan(plan);
  }
};

fftw_plan FftPlanCache::Plan::get() const { return slot_->plan; }

bool FftPlanCache::Plan::measured() const { return slot_->measured; }

FftPlanCache& FftPlanCache::instance() {
  static FftPlanCache cache;
  return cache;
}

FftPlanCache::~FftPlanCache() {
  dropPlans();
  // Every transform of the process goes through this cache, so with its plans gone FFTW's own planner
  // memory can go too.
  std::lock_guard<std::mutex> lock(plannerLock());
  fftw_cleanup();
  wisdom().planner = false;
}

std::size_t FftPlanCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return plans_.size();
}

void FftPlanCache::dropPlans() {
  std::map<Key, Entry> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(plans_);
    recent_.clear();
  }
  gone.clear();  // destroys the plans no caller holds, outside the lookup lock
}

void FftPlanCache::clear() {
  dropPlans();
  // Whatever the planner remembers goes, also what code planning around the cache left in it; it holds the
  // build's wisdom again (read once, imported anew), as after the process's first transform.
  std::lock_guard<std::mutex> lock(plannerLock());
  forgetWisdomLocked();
  holdWisdomLocked();
}

FftPlanCache::Plan FftPlanCache::plan(FftKind kind, std::size_t n, void* in, void* out) {
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) throw std::invalid_argument("FFT length out of range");
  const bool inPlace = in == out;
  const bool aligned =
      fftw_alignment_of(static_cast<double*>(in)) == 0 && fftw_alignment_of(static_cast<double*>(out)) == 0;
  const Key key{kind, n, inPlace, aligned};

  std::shared_ptr<Slot> slot, evicted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = plans_.find(key);
    if (found != plans_.end()) {
      recent_.splice(recent_.begin(), recent_, found->second.use);
      slot = found->second.slot;
    } else {
      slot = std::make_shared<Slot>();
      recent_.push_front(key);
      plans_.emplace(key, Entry{slot, recent_.begin()});
      if (plans_.size() > kCapacity) {
        auto last = plans_.find(recent_.back());
        evicted = std::move(last->second.slot);  // destroyed below, outside the lock
        plans_.erase(last);
        recent_.pop_back();
      }
    }
  }
  // FFTW's planner remembers what it solved only until the next plan forgets it, so it stays bounded too.
  evicted.reset();
  // Made once; a failure leaves the slot to be tried again by the next caller.
  std::call_once(slot->made, [&] {
    slot->plan = newPlan(kind, n, inPlace, aligned, slot->measured);
    if (!slot->plan) throw std::bad_alloc();
  });
  return Plan(std::move(slot));
}

}  // namespace spl
