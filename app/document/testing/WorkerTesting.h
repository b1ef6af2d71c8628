// Test helpers for the document's workers and toolkit commands: a main window that records what reaches it, a wait
// that drains the UI queue, and a chemistry seam that records its arguments and answers from a script.
#pragma once

#include "app/document/DocChemistry.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "toolkit_client/CZTElementIO.h"
#include "platform/ui/core/Messages.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace doctesting {

// A main window: every message delivered, in order.
class RecordingWindow : public korvane::ui::MessageTarget {
 public:
  struct Received {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
  };
  LRESULT handleMessage(const korvane::ui::Message& m) override {
    received.push_back({m.id, m.wParam, m.lParam});
    if (onMessage) onMessage(m);
    return 0;
  }
  std::vector<Received> Of(UINT id) const {
    std::vector<Received> out;
    for (const Received& r : received)
      if (r.id == id) out.push_back(r);
    return out;
  }
  std::vector<Received> received;
  std::function<void(const korvane::ui::Message&)> onMessage;
};

// Drains the UI queue until `done` holds (checked after each drain) or the limit passes; the limit only bounds a
// failing run, so it is generous enough for a sanitizer build on a loaded machine.
inline bool DrainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    korvane::ui::drain();
    if (done()) {
      korvane::ui::drain();
      return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until `done` holds or the limit passes, leaving the UI queue as it is; the limit only bounds a failing run.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The application's super-atom sets over a bare element table that only a fake chemistry takes.
class FakeSuperatomSets : public ISuperatomSets {
 public:
  bool LoadSuperatomSet(int kind) override {
    loads.push_back(kind);
    return kind != failingKind;
  }
  CZTElementIO* ElementTable() override { return hasTable ? &table : nullptr; }
  CZTElementIO table;
  bool hasTable = true;
  int failingKind = -1;
  std::vector<int> loads;
};

// The UI thread's loop while `running()` holds: it delivers the posts and sleeps while none wait, as the
// program's event loop does, so it wakes as soon as a worker posts (a polling loop would lag, or wake the process
// hundreds of times a run and take processor time from the worker).
template <class Running>
void DeliverWhile(Running running) {
  static std::mutex mutex;
  static std::condition_variable posted;
  static uint64_t posts = 0;
  static const bool installed = [] {
    korvane::ui::setPostWakeup([] {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++posts;
      }
      posted.notify_one();
    });
    return true;
  }();
  (void)installed;
  bool delivered = false;
  while (running()) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(mutex);
      seen = posts;
    }
    if (korvane::ui::drain() > 0) {
      delivered = true;
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex);
    // The wake-up comes only when the queue turns non-empty. A worker clears its flag just after its last post,
    // with no post of its own: right after a delivery the loop looks again soon, otherwise it sleeps until a post.
    const auto timeout = delivered ? std::chrono::milliseconds(1) : std::chrono::milliseconds(20);
    posted.wait_for(lock, timeout, [&] { return posts != seen; });
    delivered = false;
  }
}

// The chemistry seam with scripted answers; thread-safe, as workers call it.
class FakeChemistry : public DocChemistry {
 public:
  struct ClusterCall {
    std::string formula;
    long charge;
    double resolutionPpm;
    bool toleranceInDa;
    double tolerance;
  };
  struct IsotopeCall {
    std::string formula, adduct;
    long charge;
    double threshold;
    bool resolutionInDa;
    double resolution;
  };

  // Each search's hits by the first three decimals of its mass; a search of a mass in `slowMasses` keeps asking
  // its progress function until told to stop or released.
  std::map<long long, std::vector<ElemCompHit>> hitsByMass;
  std::vector<double> slowMasses;
  std::string openFailure;  // non-empty: opening the element file fails with it
  float score = 0.5f;
  bool clusterSucceeds = true;
  std::map<std::string, std::string> standardFormulas;  // parse answers; unknown texts fail
  bool isotopeSucceeds = true;
  std::vector<double> isotopeMasses{181.07066, 182.07401};
  std::vector<double> isotopeIntensities{100.0, 6.7};
  bool profileSucceeds = true;

  static long long Key(double mass) { return static_cast<long long>(mass * 1000.0 + (mass < 0 ? -0.5 : 0.5)); }

  std::unique_ptr<ChemistrySession> OpenElementFile(const std::string& file, int kind, std::string& failure) override;
  std::unique_ptr<ChemistrySession> OpenTable(CZTElementIO* table) override;

  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    cv.notify_all();
  }
  int SlowSearchesWaiting() const { return slowWaiting.load(); }

  mutable std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
  std::atomic<int> slowWaiting{0};
  // Recorded under `mutex`.
  std::vector<std::pair<std::string, int>> opened;  // file and kind
  std::vector<ElemCompSearch> searches;
  std::vector<int> searchNice;  // the nice value of the thread each search ran on
  std::vector<ClusterCall> clusterCalls;
  std::vector<std::vector<double>> peakSets;
  std::vector<std::pair<std::string, char>> parses;
  std::vector<IsotopeCall> isotopeCalls;
  std::vector<std::vector<double>> profileInputs;
};

class FakeChemistrySession : public ChemistrySession {
 public:
  explicit FakeChemistrySession(FakeChemistry& owner) : owner_(owner) {}
  bool Search(const ElemCompSearch& search, std::vector<ElemCompHit>& hits, Progress progress, void* user) override {
    bool slow = false;
    {
      std::lock_guard<std::mutex> lock(owner_.mutex);
      owner_.searches.push_back(search);
      owner_.searchNice.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())));
      for (double m : owner_.slowMasses)
        if (FakeChemistry::Key(m) == FakeChemistry::Key(search.mass)) slow = true;
    }
    hits.clear();
    if (slow) {
      ++owner_.slowWaiting;
      std::unique_lock<std::mutex> lock(owner_.mutex);
      while (!owner_.released) {
        lock.unlock();
        const bool goOn = progress(user, 100000, 0);
        lock.lock();
        if (!goOn) break;
        owner_.cv.wait_for(lock, std::chrono::milliseconds(1));
      }
      --owner_.slowWaiting;
    }
    std::lock_guard<std::mutex> lock(owner_.mutex);
    auto it = owner_.hitsByMass.find(FakeChemistry::Key(search.mass));
    if (it != owner_.hitsByMass.end()) hits = it->second;
    return true;
  }
  bool StandardFormula(const std::string& text, char delimiter, std::string& standard) override {
    std::lock_guard<std::mutex> lock(owner_.mutex);
    owner_.parses.push_back({text, delimiter});
    auto it = owner_.standardFormulas.find(text);
    if (it == owner_.standardFormulas.end()) return false;
    standard = it->second;
    return true;
  }
  void SetPeaks(const std::vector<double>& masses, const std::vector<float>&) override {
    std::lock_guard<std::mutex> lock(owner_.mutex);
    owner_.peakSets.push_back(masses);
  }
  bool ClusterTarget(const std::string& formula, long charge, double resolutionPpm, bool toleranceInDa,
                     double tolerance, float& score, float& intensity) override {
    std::lock_guard<std::mutex> lock(owner_.mutex);
    owner_.clusterCalls.push_back({formula, charge, resolutionPpm, toleranceInDa, tolerance});
    score = owner_.clusterSucceeds ? owner_.score : 0.0f;
    intensity = owner_.clusterSucceeds ? 1000.0f : 0.0f;
    return owner_.clusterSucceeds;
  }
  bool IsotopeCluster(const std::string& formula, const std::string& adduct, long charge, double threshold,
                      bool resolutionInDa, double resolution, std::vector<double>& masses,
                      std::vector<double>& intensities) override {
    std::lock_guard<std::mutex> lock(owner_.mutex);
    owner_.isotopeCalls.push_back({formula, adduct, charge, threshold, resolutionInDa, resolution});
    if (!owner_.isotopeSucceeds) return false;
    masses = owner_.isotopeMasses;
    intensities = owner_.isotopeIntensities;
    return true;
  }
  bool Profile(bool, double, bool, const std::vector<double>& masses, const std::vector<double>&,
               std::vector<double>& profileX, std::vector<double>& profileY) override {
    std::lock_guard<std::mutex> lock(owner_.mutex);
    owner_.profileInputs.push_back(masses);
    if (!owner_.profileSucceeds) return false;
    profileX.clear();
    profileY.clear();
    for (double m : masses)
      for (int k = -5; k <= 5; ++k) {
        profileX.push_back(m + 0.01 * k);
        profileY.push_back(100.0 / (1 + k * k));
      }
    return true;
  }

 private:
  FakeChemistry& owner_;
};

inline std::unique_ptr<ChemistrySession> FakeChemistry::OpenElementFile(const std::string& file, int kind,
                                                                        std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex);
  opened.push_back({file, kind});
  if (!openFailure.empty()) {
    failure = openFailure;
    return nullptr;
  }
  return std::make_unique<FakeChemistrySession>(*this);
}

inline std::unique_ptr<ChemistrySession> FakeChemistry::OpenTable(CZTElementIO* table) {
  if (!table) return nullptr;
  return std::make_unique<FakeChemistrySession>(*this);
}

}  // namespace doctesting
