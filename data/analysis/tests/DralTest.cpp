// The ".dral" back-end against a fake component set registered in-process: the run layout it builds (samples on
// one time axis, interleaved experiments, segments), centroid spectra of mass ranges, failing or lying
// components, and an installation without components.
#include "data/analysis/VXAnalysisDral.h"
#include "data/records/VXRDataMessages.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComObject.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComObject;
using korvane::com::ComPtr;

// ---- the run the fake components serve ----

struct Cycle {
  float time;  // minutes, from the start of its sample
  double tic;
  std::vector<std::pair<double, double>> points;
};
struct Experiment {
  short scanType = 0;
  std::vector<std::pair<double, double>> ranges;  // start, stop
  std::vector<Cycle> cycles;
};
struct Sample {
  std::string id, name, vial, rack;
  std::vector<std::vector<Experiment>> periods;
};
struct Model {
  std::vector<Sample> samples;
  std::string failing;                 // the method that reports E_FAIL
  std::map<std::string, LONG> counts;  // counts reported in place of the true ones
  long extraPoints = 0;                // points reported beyond the true ones
  std::vector<std::string> calls;      // methods called, in order
};
Model* g_model = nullptr;

HRESULT Enter(const char* method) {
  g_model->calls.push_back(method);
  return g_model->failing == method ? E_FAIL : S_OK;
}
LONG CountOf(const char* what, size_t real) {
  auto it = g_model->counts.find(what);
  return it != g_model->counts.end() ? it->second : static_cast<LONG>(real);
}
const Experiment* Find(LONG s, LONG p, LONG e) {
  const auto& samples = g_model->samples;
  if (s < 1 || s > static_cast<LONG>(samples.size())) return nullptr;
  const auto& periods = samples[s - 1].periods;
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

class FakeExperiment : public ComObject<FakeExperiment, IDralExperiment> {
 public:
  explicit FakeExperiment(const Experiment* e) : e_(e) {}
  HRESULT GetScanType(short* type) override {
    *type = e_->scanType;
    return Enter("GetScanType");
  }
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

class FakeRun : public ComObject<FakeRun, IDralRun> {
 public:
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
  HRESULT GetPointCount(LONG* count) override {
    *count = CountOf("points", points_.size()) +
             (std::is_same_v<Interface, IDralSpectrumReader> ? static_cast<LONG>(g_model->extraPoints) : 0);
    return Enter("GetPointCount");
  }
  HRESULT GetPoint(LONG point, double* x, double* y) override {
    if (point < 1) return E_INVALIDARG;
    const bool inside = point <= static_cast<LONG>(points_.size());
    *x = inside ? points_[point - 1].first : 0.0;
    *y = inside ? points_[point - 1].second : 0.0;
    return Enter("GetPoint");
  }
  HRESULT GetXRange(double* low, double* high) override {
    *low = points_.empty() ? 0.0 : points_.front().first;
    *high = points_.empty() ? 0.0 : points_.back().first;
    return Enter("GetXRange");
  }
  HRESULT GetMinMaxPoints(double, double, LONG* minPoint, LONG* maxPoint) override {
    *minPoint = *maxPoint = 1;
    for (size_t i = 0; i < points_.size(); ++i) {
      if (points_[i].second < points_[*minPoint - 1].second) *minPoint = static_cast<LONG>(i + 1);
      if (points_[i].second > points_[*maxPoint - 1].second) *maxPoint = static_cast<LONG>(i + 1);
    }
    return Enter("GetMinMaxPoints");
  }

 protected:
  std::vector<std::pair<double, double>> points_;
};

class FakeSpectrumReader : public FakePoints<FakeSpectrumReader, IDralSpectrumReader> {
 public:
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
  HRESULT OpenFile(BSTR path) override { return path ? Enter("OpenSpectrumFile") : E_POINTER; }
  HRESULT GetRun(IUnknown** run) override {
    FakeRun::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(run));
    return Enter("GetRun");
  }
};

class FakeChroReader : public FakePoints<FakeChroReader, IDralChroReader> {
 public:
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
Model TwoSamples() {
  Model m;
  Experiment profile;
  profile.ranges = {{100.0, 1000.0}};
  profile.cycles = {{0.5f, 10.0, {{100.0, 1.0}, {200.0, 5.0}, {300.0, 2.0}}},
                    {1.5f, 20.0, {{100.0, 3.0}, {200.0, 9.0}, {300.0, 4.0}}}};
  Experiment centroid;
  centroid.scanType = 4;
  centroid.ranges = {{50.0, 60.0}, {1200.0, 1300.0}};
  centroid.cycles = {{1.0f, 30.0, {{0.0, 7.0}, {0.0, 8.0}}}, {2.0f, 40.0, {{0.0, 6.0}, {0.0, 5.0}}}};
  Experiment later;
  later.ranges = {{150.0, 900.0}};
  later.cycles = {{0.25f, 50.0, {{150.0, 2.0}, {250.0, 1.0}}}};
  m.samples = {{"S-1", "first", "V1", "R1", {{profile, centroid}}}, {"S-2", "second", "V2", "R2", {{later}}}};
  return m;
}

// Vtable position of a virtual method under the Itanium C++ ABI (its pointer holds 1 + the byte offset).
template <class M>
long Slot(M method) {
  ptrdiff_t raw[2];
  static_assert(sizeof(M) == sizeof raw);
  std::memcpy(raw, &method, sizeof raw);
  return static_cast<long>((raw[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

class Dral : public ::testing::Test {
 protected:
  void SetUp() override {
    model = TwoSamples();
    g_model = &model;
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
    path = dir / "run.dral";
    WriteBytes(path, "");
  }
  void TearDown() override {
    Unregister();
    VXRDataMessages::SetMessageHandler(nullptr);
    g_model = nullptr;
  }
  void Register() {
    ComPtr<IClassFactory> spectra, chro;
    ASSERT_EQ((ComObject<Factory<FakeSpectrumReader>, IClassFactory>::CreateInstance(&spectra)), S_OK);
    ASSERT_EQ((ComObject<Factory<FakeChroReader>, IClassFactory>::CreateInstance(&chro)), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_DralSpectrumReader, spectra.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies[0]),
              S_OK);
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_DralChroReader, chro.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[1]),
        S_OK);
  }
  void Unregister() {
    for (DWORD& c : cookies)
      if (c) CoRevokeClassObject(c), c = 0;
  }

  Model model;
  TempDir dir;
  std::string path;
  std::vector<std::string> messages;
  DWORD cookies[2] = {0, 0};
};

TEST_F(Dral, MethodsStandAtTheirTablePositions) {
  EXPECT_EQ(Slot(&IDralData::GetPointCount), 10);
  EXPECT_EQ(Slot(&IDralData::GetPoint), 26);
  EXPECT_EQ(Slot(&IDralData::GetXRange), 27);
  EXPECT_EQ(Slot(&IDralData::GetMinMaxPoints), 29);
  EXPECT_EQ(Slot(&IDralSpectrumReader::SelectSpectrum), 72);
  EXPECT_EQ(Slot(&IDralSpectrumReader::OpenFile), 78);
  EXPECT_EQ(Slot(&IDralSpectrumReader::GetRun), 90);
  EXPECT_EQ(Slot(&IDralChroReader::SelectExperiment), 75);
  EXPECT_EQ(Slot(&IDralChroReader::OpenFile), 82);
  EXPECT_EQ(Slot(&IDralRun::GetPeriodCount), 11);
  EXPECT_EQ(Slot(&IDralRun::GetPeriodValue), 12);
  EXPECT_EQ(Slot(&IDralRun::GetSampleCount), 14);
  EXPECT_EQ(Slot(&IDralRun::GetExperiment), 16);
  EXPECT_EQ(Slot(&IDralRun::GetExperimentCount), 19);
  EXPECT_EQ(Slot(&IDralRun::GetCycleTime), 32);
  EXPECT_EQ(Slot(&IDralRun::GetSampleObject), 34);
  EXPECT_EQ(Slot(&IDralRun::GetSampleDescription), 35);
  EXPECT_EQ(Slot(&IDralRun::GetSampleValue), 38);
  EXPECT_EQ(Slot(&IDralExperiment::GetScanType), 7);
  EXPECT_EQ(Slot(&IDralExperiment::GetMassRange), 13);
  EXPECT_EQ(Slot(&IDralExperiment::GetMassRangeCount), 17);
  EXPECT_EQ(Slot(&IDralMassRange::GetMasses), 20);
}

TEST_F(Dral, WithoutComponentsNothingOpens) {
  VXAnalysisDral a;
  EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0);
  EXPECT_TRUE(model.calls.empty());
}

TEST_F(Dral, SamplesFollowOnOneTimeAxisWithInterleavedExperiments) {
  Register();
  VXAnalysisDral a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  EXPECT_EQ(a.GetStorageVersion(), 1u);
  ASSERT_EQ(a.GetNumSpectra(), 5u);
  ASSERT_EQ(a.GetNumSegments(), 2u);
  EXPECT_EQ(a.GetStartTime(), 0.0f);
  EXPECT_EQ(a.GetPercentCentroid(), 0.0f);

  // Scan order: cycle 1 of experiments 0 and 1, cycle 2 of both, then the second sample after the first's end.
  struct Scan {
    double minutes;
    double tic;
    unsigned long event;
    unsigned points;
    bool centroid;
    unsigned period, experiment, cycle, sample;
  };
  const Scan expected[] = {
      {0.5, 10, 1, 3, false, 0, 0, 1, 0}, {1.0, 30, 2, 2, true, 0, 1, 1, 0},   {1.5, 20, 1, 3, false, 0, 0, 2, 0},
      {2.0, 40, 2, 2, true, 0, 1, 2, 0},  {2.25, 50, 1, 2, false, 0, 0, 1, 1},
  };
  std::vector<double> times(5), scans(5), tic(5);
  std::vector<unsigned long> events(5);
  ASSERT_EQ(a.GetChroChData(0, times.data(), scans.data(), tic.data(), events.data()), 5u);
  std::string name;
  a.GetChroChName(0, name);
  EXPECT_EQ(name, "TIC");
  a.GetChroChName(4, name);
  EXPECT_EQ(name, "Analog 2");
  EXPECT_EQ(a.GetChroChSize(1), 0u);
  for (int i = 0; i < 5; ++i) {
    const Scan& s = expected[i];
    EXPECT_DOUBLE_EQ(times[i], s.minutes) << i;
    EXPECT_EQ(tic[i], s.tic) << i;
    EXPECT_EQ(events[i], s.event) << i;
    EXPECT_EQ(scans[i], i + 1.0);
    ASSERT_EQ(a.SetCurSpectrum(i), i);
    EXPECT_EQ(a.GetSpectrumSize(), s.points) << i;
    EXPECT_EQ(a.IsSpectrumCentroid(), s.centroid) << i;
    EXPECT_EQ(a.GetNoTDCSaturation(), 1) << i;
    EXPECT_EQ(a.GetMsMethodSegmentNo(), s.period) << i;
    EXPECT_EQ(a.GetMsMethodEventNo(), s.experiment) << i;
  }

  const auto& segments = a.Segments();
  EXPECT_EQ(segments[0].firstSpectrum, 1u);
  EXPECT_EQ(segments[0].lastSpectrum, 4u);
  EXPECT_EQ(segments[1].firstSpectrum, 5u);
  EXPECT_EQ(segments[1].lastSpectrum, 5u);
  EXPECT_EQ(FieldText(segments[1].sampleId), "S-2");
  EXPECT_EQ(FieldText(segments[1].vialPos), "V2");
  EXPECT_EQ(FieldText(segments[1].rackPos), "R2");
  EXPECT_EQ(FieldText(segments[1].name), "");
  EXPECT_EQ(FieldText(segments[1].expMethod), "");

  // The mass span: the centroid experiment's range starts widened by 10 on each side.
  EXPECT_EQ(a.GetSpecHeader().ffirst, 40.0);
  EXPECT_EQ(a.GetSpecHeader().flast, 1210.0);
}

TEST_F(Dral, SpectraReadThroughTheReaders) {
  Register();
  VXAnalysisDral a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  std::vector<double> x(8), y(8);
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;

  // A centroid scan: one point per mass range, at its start mass.
  ASSERT_EQ(a.SetCurSpectrum(3), 3);
  ASSERT_TRUE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(x[0], 50.0);
  EXPECT_EQ(x[1], 1200.0);
  EXPECT_EQ(y[0], 6.0);
  EXPECT_EQ(y[1], 5.0);
  EXPECT_EQ(engine, nullptr);

  // A profile scan: the reader's points, base peak and minimum from the extreme points.
  ASSERT_EQ(a.SetCurSpectrum(2), 2);
  ASSERT_TRUE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(x[2], 300.0);
  EXPECT_EQ(y[1], 9.0);
  double bx = 0, by = 0;
  a.GetSpectrumBasePeak(&bx, &by);
  EXPECT_EQ(by, 9.0);

  // A reader that reports more points now than at open delivers no more than the index holds.
  model.extraPoints = 5;
  ASSERT_TRUE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  EXPECT_EQ(n, 3u);
  EXPECT_FALSE(a.ReadTimeSpectrum(x.data(), y.data(), &n));
  EXPECT_EQ(n, 0u);

  // A failing call ends the read with FALSE and keeps the error.
  model.extraPoints = 0;
  model.failing = "GetPoint";
  EXPECT_FALSE(a.ReadSpectrum(x.data(), y.data(), &n, engine));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(a.GetComponentError().empty());
}

TEST_F(Dral, FailingOrLyingComponentsFailTheOpen) {
  Register();
  for (const char* method :
       {"OpenSpectrumFile", "OpenChroFile", "GetRun", "GetSampleCount", "GetSampleDescription", "GetPeriodCount",
        "GetExperimentCount", "GetExperiment", "GetMassRangeCount", "GetMasses", "SelectExperiment", "GetPoint",
        "GetCycleTime", "SelectSpectrum", "GetPointCount", "GetSampleObject"}) {
    model.failing = method;
    VXAnalysisDral a;
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0) << method;
    EXPECT_FALSE(a.GetComponentError().empty()) << method;
  }
  // The tolerated call.
  model.failing = "GetSampleValue";
  {
    VXAnalysisDral a;
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  }
  model.failing.clear();

  struct Case {
    const char* count;
    LONG value;
  };
  const Case cases[] = {{"samples", 0},          {"samples", -1},        {"periods", -3},
                        {"experiments", -1},     {"ranges", -2},         {"points", -1},
                        {"points", 0x7FFFFFFF},  {"ranges", 0x7FFFFFFF}, {"experiments", 0x7FFFFFFF},
                        {"periods", 0x7FFFFFFF}, {"samples", 0x7FFFFFFF}};
  for (const Case& c : cases) {
    model.counts = {{c.count, c.value}};
    model.calls.clear();
    VXAnalysisDral a;
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0) << c.count << " " << c.value;
    EXPECT_LT(model.calls.size(), 200u) << c.count;
  }
  // A run of more scans than the index takes: two experiments of 60,000 cycles.
  model.counts.clear();
  Experiment many;
  many.ranges = {{100.0, 200.0}};
  for (int i = 0; i < 60000; ++i) many.cycles.push_back({static_cast<float>(i), 1.0, {}});
  model.samples = {{"S", "", "", "", {{many, many}}}};
  VXAnalysisDral a;
  EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 0);
}

TEST_F(Dral, SideFilesLieBesideTheDataFile) {
  Register();
  VXAnalysisDral a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  ASSERT_TRUE(a.SaveChroPeakLabel("a;b"));
  EXPECT_EQ(ReadBytes(dir / "run.lbc"), "a;b");
  std::string text;
  ASSERT_TRUE(a.GetChroPeakLabel(text));
  EXPECT_EQ(text, "a;b\r\n");
  ASSERT_TRUE(a.SaveSettingsData("[SpecView]"));
  text.clear();
  ASSERT_TRUE(a.GetSettingsData(text));
  EXPECT_EQ(text, "[SpecView]\r\n");
  text.clear();
  EXPECT_FALSE(a.GetSpecPeakLabel(text));
  double constants[2] = {-1, -1};
  WriteBytes(dir / "run.cal", "0.5 2\n");
  EXPECT_TRUE(a.ReadNewCalibConst((dir / "run.cal").c_str(), constants, 0, 0));
  EXPECT_EQ(constants[1], 2.0);

  // A result spectrum file carries the storage version 1 of this back-end.
  const double x[2] = {1.0, 2.0}, y[2] = {3.0, 4.0}, c[2] = {1e-4, 0.0};
  ASSERT_TRUE(a.SaveSpecDataFile((dir / "r.rs1").c_str(), x, y, 2, "t", 1.0, 2.0, c, 0, 1));
  const std::string file = ReadBytes(dir / "r.rs1");
  ASSERT_GT(file.size(), 320u);
  EXPECT_EQ(file[317], 1);
  EXPECT_EQ(file[318], 2);
  EXPECT_EQ(file[319], 1);
  EXPECT_NE(file.find("CalAcqConstA=0.0001"), std::string::npos);
  // A result chromatogram file: header, times in seconds, one sub-file of values.
  ASSERT_TRUE(a.SaveChroDataFile((dir / "r.rc1").c_str(), x, y, 2, "chro"));
  const std::string chro = ReadBytes(dir / "r.rc1");
  ASSERT_EQ(chro.size(), 512u + 8 + 32 + 8);
  float seconds = 0;
  std::memcpy(&seconds, chro.data() + 516, 4);
  EXPECT_EQ(seconds, 120.0f);
  EXPECT_FALSE(a.OpenSpecFile("x", 0, "", 0));
  EXPECT_FALSE(a.SaveSpecData(x, y, 2, 0, 0, 0, 0, nullptr, 0));
}

}  // namespace
