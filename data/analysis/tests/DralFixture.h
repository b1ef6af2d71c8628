// A fake component set of the sibling program's ".dral" readers, registered in-process, serving a run model
// the test describes; every method call is recorded and any one can be made to fail.
#pragma once

#include "data/analysis/VXAnalysisDralComponents.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace dralfixture {

using korvane::com::Bstr;
using korvane::com::ComObject;
using korvane::com::ComPtr;

// ---- the run the fake components serve ----

struct Cycle {
  float time;  // minutes, from the start of its sample
  double tic;
  // Mass and intensity for a profile cycle. For a centroid cycle the first value stays 0, because
  // its masses come from the experiment's ranges, one range for each point.
  std::vector<std::pair<double, double>> points;
};
struct Experiment {
  short scanType = 0;
  std::vector<std::pair<double, double>> ranges;  // start, stop
  // Cycle times must rise, since SelectSpectrum searches this list by bisection.
  std::vector<Cycle> cycles;
};
struct Sample {
  std::string id, name, vial, rack;
  // The outer index is the period and the inner one the experiment, both from zero.
  std::vector<std::vector<Experiment>> periods;
};
struct Model {
  std::vector<Sample> samples;
  // Compared with the name each method passes to Enter. The two OpenFile methods pass different
  // names, so either reader can fail on its own.
  std::string failing;                 // the method that reports E_FAIL
  // Keys are the names passed to CountOf: samples, periods, experiments, ranges and points. Only
  // the reported number changes; index checks and served data still follow the real lists.
  std::map<std::string, LONG> counts;  // counts reported in place of the true ones
  long extraPoints = 0;                // points reported beyond the true ones
  std::vector<std::string> calls;      // methods called, in order
};
// Not owned. It must point to a live model before a component method runs, because the fakes read
// it anew at each call; a test can therefore change the model while a reader is open.
inline Model* g_model = nullptr;

// Methods call this last, after filling their outputs, so an injected failure shows only in the
// result code while the outputs look valid. A call rejected for its arguments returns earlier and
// is not recorded.
inline HRESULT Enter(const char* method) {
  g_model->calls.push_back(method);
  return g_model->failing == method ? E_FAIL : S_OK;
}
// An override is returned unchecked, so negative and huge values reach the caller as they are.
inline LONG CountOf(const char* what, size_t real) {
  auto it = g_model->counts.find(what);
  return it != g_model->counts.end() ? it->second : static_cast<LONG>(real);
}
// Samples count from 1, periods and experiments from 0: in TwoSamples, (1, 0, 1) is the centroid
// experiment. The result points into the model's vectors and dangles once those are replaced;
// nullptr means an index is out of range.
inline const Experiment* Find(LONG s, LONG p, LONG e) {
  const auto& samples = g_model->samples;
  if (s < 1 || s > static_cast<LONG>(samples.size())) return nullptr;
  const auto& periods = samples[s - 1].periods;
  // The order matters: periods[p] is read for its size only after p has passed both of its bounds.
  if (p < 0 || p >= static_cast<LONG>(periods.size()) || e < 0 || e >= static_cast<LONG>(periods[p].size()))
    return nullptr;
  return &periods[p][e];
}

class FakeMassRange : public ComObject<FakeMassRange, IDralMassRange> {
 public:
  explicit FakeMassRange(std::pair<double, double> r) : range_(r) {}
  HRESULT GetMasses(double* start, double* stop, double* step) override {
    *start = range_.first;
    *stop = range_.second;
    *step = 0.0;
    return Enter("GetMasses");
  }

 private:
  std::pair<double, double> range_;
};

// Borrows its experiment from the model, so the model's sample list must not be replaced while
// such an object is in use.
class FakeExperiment : public ComObject<FakeExperiment, IDralExperiment> {
 public:
  explicit FakeExperiment(const Experiment* e) : e_(e) {}
  HRESULT GetScanType(short* type) override {
    *type = e_->scanType;
    return Enter("GetScanType");
  }
  // The index counts from zero and is checked against the real list, so a caller that trusts an
  // inflated range count gets E_INVALIDARG at the first index past the end.
  HRESULT GetMassRange(LONG index, IUnknown** range) override {
    if (index < 0 || index >= static_cast<LONG>(e_->ranges.size())) return E_INVALIDARG;
    FakeMassRange::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(range), e_->ranges[index]);
    return Enter("GetMassRange");
  }
  HRESULT GetMassRangeCount(LONG* count) override {
    *count = CountOf("ranges", e_->ranges.size());
    return Enter("GetMassRangeCount");
  }

 private:
  const Experiment* e_;
};

// Holds no state: each answer comes from g_model and the indices passed in, so any number of these
// objects can stand for the same run.
class FakeRun : public ComObject<FakeRun, IDralRun> {
 public:
  // The sample number counts from 1 and is not checked here, so callers must stay within the
  // model's real samples.
  HRESULT GetPeriodCount(LONG sample, LONG* count) override {
    *count = CountOf("periods", g_model->samples[sample - 1].periods.size());
    return Enter("GetPeriodCount");
  }
  HRESULT GetPeriodValue(LONG, LONG, LONG* value) override {
    *value = 0;
    return Enter("GetPeriodValue");
  }
  HRESULT GetSampleCount(LONG* count) override {
    *count = CountOf("samples", g_model->samples.size());
    return Enter("GetSampleCount");
  }
  HRESULT GetExperiment(LONG s, LONG p, LONG e, IUnknown** object) override {
    const Experiment* found = Find(s, p, e);
    if (!found) return E_INVALIDARG;
    FakeExperiment::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object), found);
    return Enter("GetExperiment");
  }
  HRESULT GetExperimentCount(LONG s, LONG p, LONG* count) override {
    *count = CountOf("experiments", g_model->samples[s - 1].periods[p].size());
    return Enter("GetExperimentCount");
  }
  // Cycles count from 1, and the time is relative to the sample's own start. In TwoSamples, sample
  // 1, period 0, experiment 1, cycle 2 gives 2.0.
  HRESULT GetCycleTime(LONG s, LONG p, LONG e, LONG c, float* time) override {
    const Experiment* found = Find(s, p, e);
    if (!found || c < 1 || c > static_cast<LONG>(found->cycles.size())) return E_INVALIDARG;
    *time = found->cycles[c - 1].time;
    return Enter("GetCycleTime");
  }
  HRESULT GetSampleObject(LONG, IUnknown** object) override {
    FakeRun::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object));
    return Enter("GetSampleObject");
  }
  // Detach gives up ownership of the four strings, so the caller has to free them, also when the
  // call is made to fail.
  HRESULT GetSampleDescription(LONG s, BSTR* id, BSTR* name, BSTR* vial, BSTR* rack, LONG* a, LONG* b,
                               LONG* c) override {
    const Sample& sample = g_model->samples[s - 1];
    *id = Bstr(sample.id).Detach();
    *name = Bstr(sample.name).Detach();
    *vial = Bstr(sample.vial).Detach();
    *rack = Bstr(sample.rack).Detach();
    *a = *b = *c = 0;
    return Enter("GetSampleDescription");
  }
  HRESULT GetSampleValue(LONG, LONG* value) override {
    *value = 0;
    return Enter("GetSampleValue");
  }
};

// The data methods over a list of points.
template <class Derived, class Interface>
class FakePoints : public ComObject<Derived, Interface> {
 public:
  // The extra points are added for the spectrum reader alone; the chromatogram reader, which
  // shares this template, keeps its count.
  HRESULT GetPointCount(LONG* count) override {
    *count = CountOf("points", points_.size()) +
             (std::is_same_v<Interface, IDralSpectrumReader> ? static_cast<LONG>(g_model->extraPoints) : 0);
    return Enter("GetPointCount");
  }
  // Points count from 1. One past the end succeeds with zeros instead of failing, so a caller
  // misled by an inflated count is not stopped here and needs a limit of its own.
  HRESULT GetPoint(LONG point, double* x, double* y) override {
    if (point < 1) return E_INVALIDARG;
    const bool inside = point <= static_cast<LONG>(points_.size());
    *x = inside ? points_[point - 1].first : 0.0;
    *y = inside ? points_[point - 1].second : 0.0;
    return Enter("GetPoint");
  }
  // Takes the first and last points as the limits, which holds only for lists in rising x order.
  HRESULT GetXRange(double* low, double* high) override {
    *low = points_.empty() ? 0.0 : points_.front().first;
    *high = points_.empty() ? 0.0 : points_.back().first;
    return Enter("GetXRange");
  }
  // Ignores the requested x range and searches the whole list. Results count from 1 and ties keep
  // the earlier point: intensities 3, 9, 4 give minimum 1 and maximum 2. An empty list gives 1 for
  // both, as the loop never runs.
  HRESULT GetMinMaxPoints(double, double, LONG* minPoint, LONG* maxPoint) override {
    *minPoint = *maxPoint = 1;
    for (size_t i = 0; i < points_.size(); ++i) {
      if (points_[i].second < points_[*minPoint - 1].second) *minPoint = static_cast<LONG>(i + 1);
      if (points_[i].second > points_[*maxPoint - 1].second) *maxPoint = static_cast<LONG>(i + 1);
    }
    return Enter("GetMinMaxPoints");
  }

 protected:
  // Empty until a derived reader's select method fills it; each selection replaces the previous
  // one.
  std::vector<std::pair<double, double>> points_;
};

class FakeSpectrumReader : public FakePoints<FakeSpectrumReader, IDralSpectrumReader> {
 public:
  // Only a single cycle can be selected, so start and end must be equal. A time that matches no
  // cycle still succeeds but leaves no points. The exact float comparison works for times taken
  // from GetCycleTime, which hands out the same stored values.
  HRESULT SelectSpectrum(LONG s, LONG p, LONG e, float start, float end) override {
    const Experiment* found = Find(s, p, e);
    if (!found || start != end) return E_INVALIDARG;
    // Cycle times rise, so the cycle is found by bisection.
    const auto it = std::lower_bound(found->cycles.begin(), found->cycles.end(), start,
                                     [](const Cycle& c, float t) { return c.time < t; });
    points_.clear();
    if (it != found->cycles.end() && it->time == start) points_ = it->points;
    return Enter("SelectSpectrum");
  }
  // The path is only tested for null; whatever it names, the data served is the model's.
  HRESULT OpenFile(BSTR path) override { return path ? Enter("OpenSpectrumFile") : E_POINTER; }
  HRESULT GetRun(IUnknown** run) override {
    FakeRun::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(run));
    return Enter("GetRun");
  }
};

class FakeChroReader : public FakePoints<FakeChroReader, IDralChroReader> {
 public:
  // Builds one point per cycle, with the time in minutes as x and the total ion current as y.
  HRESULT SelectExperiment(LONG s, LONG p, LONG e) override {
    const Experiment* found = Find(s, p, e);
    if (!found) return E_INVALIDARG;
    points_.clear();
    for (const Cycle& c : found->cycles) points_.emplace_back(c.time, c.tic);
    return Enter("SelectExperiment");
  }
  HRESULT OpenFile(BSTR path) override { return path ? Enter("OpenChroFile") : E_POINTER; }
};

template <class Object>
class Factory : public ComObject<Factory<Object>, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return Object::CreateInstance(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Two samples; the first has a period of two interleaved experiments (the second centroided from mass ranges),
// the second one experiment.
inline Model TwoSamples() {
  Model m;
  Experiment profile;
  profile.ranges = {{100.0, 1000.0}};
  // These times alternate with the centroid experiment's 1.0 and 2.0, so sorting by time
  // interleaves the two.
  profile.cycles = {{0.5f, 10.0, {{100.0, 1.0}, {200.0, 5.0}, {300.0, 2.0}}},
                    {1.5f, 20.0, {{100.0, 3.0}, {200.0, 9.0}, {300.0, 4.0}}}};
  Experiment centroid;
  centroid.scanType = 4;
  centroid.ranges = {{50.0, 60.0}, {1200.0, 1300.0}};
  centroid.cycles = {{1.0f, 30.0, {{0.0, 7.0}, {0.0, 8.0}}}, {2.0f, 40.0, {{0.0, 6.0}, {0.0, 5.0}}}};
  Experiment later;
  later.ranges = {{150.0, 900.0}};
  // Counted from the start of the second sample, so it is smaller than the first sample's times
  // although it comes later in the run.
  later.cycles = {{0.25f, 50.0, {{150.0, 2.0}, {250.0, 1.0}}}};
  m.samples = {{"S-1", "first", "V1", "R1", {{profile, centroid}}}, {"S-2", "second", "V2", "R2", {{later}}}};
  return m;
}

// Registers the fake readers while in scope.
class DralComponents {
 public:
  DralComponents() = default;
  ~DralComponents() { Unregister(); }
  DralComponents(const DralComponents&) = delete;
  DralComponents& operator=(const DralComponents&) = delete;

  // The ASSERT macros return from this function only, so after a failure the calling test carries
  // on, perhaps with one reader registered. Unregister copes with that, since it skips cookies
  // that are still zero.
  void Register() {
    ComPtr<IClassFactory> spectra, chro;
    // The base class is named because Factory's own CreateInstance hides the inherited one that
    // builds the factory itself. The extra parentheses keep the comma between the template
    // arguments from splitting the macro's arguments.
    ASSERT_EQ((ComObject<Factory<FakeSpectrumReader>, IClassFactory>::CreateInstance(&spectra)), S_OK);
    ASSERT_EQ((ComObject<Factory<FakeChroReader>, IClassFactory>::CreateInstance(&chro)), S_OK);
    // The registration has to hold its own reference, because the local pointers release theirs
    // when this function ends.
    ASSERT_EQ(CoRegisterClassObject(CLSID_DralSpectrumReader, spectra.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies_[0]),
              S_OK);
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_DralChroReader, chro.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies_[1]),
        S_OK);
  }
  void Unregister() {
    // Iterating by reference lets the reset to zero reach the array, so a second call, such as the
    // destructor's after TearDown, revokes nothing twice.
    for (DWORD& c : cookies_)
      if (c) CoRevokeClassObject(c), c = 0;
  }

 private:
  DWORD cookies_[2] = {0, 0};
};

}  // namespace dralfixture
