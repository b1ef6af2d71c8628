#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/tests/CompoundFixture.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "platform/core/Crt.h"
#include "platform/storage/CompoundFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

namespace {

using namespace compoundfixture;

TEST_F(CompoundAnalysis, TheFacadeShowsTheDateInTheCommonFormAndFillsTheTime) {
  const std::string file = Record();
  VXAnalysisWrapper facade;
  ASSERT_EQ(facade.OpenAnalysis(file.c_str(), 0), 1);
  std::string date;
  time_t when = 0;
  EXPECT_EQ(facade.GetFileDateTime(date, &when), 1);
  EXPECT_EQ(date, "18:30, December 13, 2026");
  EXPECT_EQ(when, FixedClock());
}

TEST_F(CompoundAnalysis, RecordingWritesTheStreamsOfTheLayout) {
  const std::string file = Record();
  bool found = false;
  // The main header: type, version word, version text, zeros.
  Bytes header;
  header.Put<uint32_t>(4);
  header.Put<uint32_t>(1);
  header.Field("4.2", 12);
  header.Zeros(116);
  EXPECT_EQ(StreamBytes(file, "header"), header.Str());

  const std::string an = StreamBytes(file, "RawData/anheader");
  ASSERT_EQ(an.size(), 520u);
  EXPECT_EQ(At<uint32_t>(an, 0), 36u);
  EXPECT_EQ(static_cast<uint8_t>(an[4]), 0xD4);
  EXPECT_EQ(an[5], 'K');
  EXPECT_EQ(static_cast<uint8_t>(an[7]), 0x20);
  EXPECT_EQ(At<uint32_t>(an, 12), 0u);  // padding
  EXPECT_EQ(At<double>(an, 16), 90.0);
  EXPECT_EQ(At<double>(an, 24), 310.0);
  EXPECT_EQ(At<uint32_t>(an, 32), 4u);
  EXPECT_EQ(At<uint32_t>(an, 40), kFixedDate);
  EXPECT_EQ(std::string(an.c_str() + 96), "Osprey Mass Spectrum");

  // Index records: offsets into "spc", times, centroid flag, the method's segment and event bytes.
  const std::string index = StreamBytes(file, "RawData/index");
  ASSERT_EQ(index.size(), 4u * 36);
  for (uint32_t i = 0; i < 4; ++i) {
    const size_t r = i * 36;
    EXPECT_EQ(At<uint32_t>(index, r), i * 24);
    EXPECT_EQ(static_cast<uint8_t>(index[r + 5]), 0x20);
    EXPECT_EQ(At<uint16_t>(index, r + 6), i);
    EXPECT_EQ(At<float>(index, r + 8), static_cast<float>(kRun[i].timeMs * 0.001));
    EXPECT_EQ(At<uint32_t>(index, r + 20), 3u);
    EXPECT_EQ(static_cast<uint8_t>(index[r + 28]), kRun[i].centroid ? 0x80 : 0);
    EXPECT_EQ(index[r + 29], 1);
    EXPECT_EQ(index[r + 30], 2);
  }
  EXPECT_EQ(StreamBytes(file, "RawData/spc").size(), 4u * 24);

  Bytes cal;
  cal.Put<uint32_t>(1);
  cal.Put(2.5e-4);
  cal.Put(0.125);
  cal.Field("Acquisition Calibration", 512);
  EXPECT_EQ(StreamBytes(file, "RawData/cal"), cal.Str());

  // Two segments although one was announced.
  const std::string section = StreamBytes(file, "RawData/spcsection");
  ASSERT_EQ(section.size(), 132u + 2 * 416);
  EXPECT_EQ(At<uint32_t>(section, 0), 2u);
  EXPECT_EQ(At<float>(section, 4), 4.0f);
  EXPECT_EQ(std::string(section.c_str() + 132 + 416), "Seg-B");
  EXPECT_EQ(At<uint32_t>(section, 132 + 416 + 12), 3u);
  EXPECT_EQ(At<uint32_t>(section, 132 + 416 + 16), 4u);

  // The chromatogram: header, events, times in seconds, nine named traces; negative readings stored as 0.
  const std::string cgm = StreamBytes(file, "RawData/cgm");
  ASSERT_EQ(cgm.size(), 520u + 4 * 8 + 9 * (64 + 4 * 4));
  EXPECT_EQ(static_cast<uint8_t>(cgm[4]), 0x84);
  EXPECT_EQ(static_cast<uint8_t>(cgm[7]), 0x80);
  EXPECT_EQ(At<uint32_t>(cgm, 8), 4u);
  EXPECT_EQ(At<double>(cgm, 16), 0.5);
  EXPECT_EQ(At<double>(cgm, 24), 3.5);
  EXPECT_EQ(At<uint32_t>(cgm, 32), 9u);
  EXPECT_EQ(std::string(cgm.c_str() + 96), "Osprey Chromatogram");
  EXPECT_EQ(At<uint32_t>(cgm, 520), 3u);
  EXPECT_EQ(At<float>(cgm, 520 + 16 + 4), 1.5f);
  const size_t trace4 = 520 + 32 + 4 * (64 + 16);
  EXPECT_EQ(At<uint32_t>(cgm, trace4), 4u);
  EXPECT_EQ(std::string(cgm.c_str() + trace4 + 4), "Air Temp");
  EXPECT_EQ(At<float>(cgm, trace4 + 64 + 4), 0.0f);
  EXPECT_EQ(std::string(cgm.c_str() + 520 + 32 + 8 * 80 + 4), "Spray Current");
  EXPECT_EQ(At<float>(cgm, 520 + 32 + 8 * 80 + 64), 100.0f);

  for (const char* text : {"settings", "specpeaklabel", "chropeaklabel"})
    EXPECT_EQ(StreamBytes(file, text), std::string(262144, '\0')) << text;
  EXPECT_FALSE(StreamBytes(file, "RawData/bic", &found).empty());
  EXPECT_TRUE(found);
  Bytes log;
  log.Zeros(1);  // no log lines: only the closing zero
  EXPECT_EQ(StreamBytes(file, "RawData/log"), log.Str());

  VXStorage storage;
  ASSERT_TRUE(storage.Open(file, 1));
  EXPECT_EQ(storage.GetTitle(), "Osprey Data");
  EXPECT_EQ(storage.GetSubject(), "S-17");
  EXPECT_EQ(storage.GetKeywords(), "2");
  EXPECT_EQ(storage.GetNumberOfPages(), 4u);
}

TEST_F(CompoundAnalysis, ReopenedRecordingReadsBack) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  EXPECT_EQ(a.GetStorageType(), 4u);
  EXPECT_EQ(a.GetSoftwareVersion(), "4.2");
  ASSERT_EQ(a.GetNumSpectra(), 4u);
  std::string date;
  a.GetFileDateTime(date);
  EXPECT_EQ(date, "Dec 13 18:30:00 2026");
  // The two-argument form, which the facade shows, is the common one, and fills the time.
  time_t when = 0;
  a.GetFileDateTime(date, &when);
  EXPECT_EQ(date, "18:30, December 13, 2026");
  struct tm local {};
  local.tm_year = 126, local.tm_mon = 11, local.tm_mday = 13, local.tm_hour = 18, local.tm_min = 30;
  local.tm_isdst = -1;
  EXPECT_EQ(when, mktime(&local));

  double x[3], y[3];
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;
  a.SetTDCSaturationCorrectionOn(FALSE);
  for (long i = 0; i < 4; ++i) {
    a.SetCurSpectrum(i);
    ASSERT_TRUE(a.ReadSpectrum(x, y, &n, engine)) << i;
    ASSERT_EQ(n, 3u);
    ASSERT_NE(engine, nullptr);
    delete engine;
    engine = nullptr;
    EXPECT_EQ(x[1], kRun[i].x[1]);
    // A profile spectrum's first intensity reads as 0; a centroided one keeps it.
    EXPECT_EQ(y[0], kRun[i].centroid ? kRun[i].y[0] : 0.0);
    EXPECT_EQ(y[2], kRun[i].y[2]);
    EXPECT_NEAR(a.GetSpectrumTime(), kRun[i].timeMs * 0.001, 1e-6);
  }
  EXPECT_TRUE(a.DoesOrigCalExist());
  double constants[2] = {};
  EXPECT_TRUE(a.GetOrigCalibConst(constants));
  EXPECT_EQ(constants[0], 2.5e-4);
  unsigned calCount = 0;
  EXPECT_TRUE(a.GetNumCalibConst(calCount));
  EXPECT_EQ(calCount, 1u);
  std::string text;
  EXPECT_FALSE(a.ReadNewCalibConst(nullptr, text, -1, 0));  // only the acquisition entry

  ASSERT_EQ(a.GetNumChroCh(), 9);
  double t[4], v[4], idx[4];
  unsigned long ev[4];
  ASSERT_EQ(a.GetChroChData(4, t, idx, v, ev), 4u);
  EXPECT_DOUBLE_EQ(t[1], 1.5 / 60.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(ev[2], 3u);
  std::string name;
  // Names are read from the stream when asked for: the first block's and the last one's.
  for (const auto& [channel, expected] : {std::pair{0, "TIC"}, std::pair{8, "Spray Current"}}) {
    EXPECT_EQ(a.GetChroChName(channel, name), 1);
    EXPECT_EQ(name, expected);
  }

  ASSERT_EQ(a.GetNumSegments(), 2u);
  unsigned first = 0, last = 0;
  EXPECT_TRUE(a.GetSpectrumRange(1u, first, last));
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 4u);
  EXPECT_NE(a.LoadedInstrumentConfig(), nullptr);
  // The creation zeros read as empty texts.
  EXPECT_FALSE(a.GetSettingsData(text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(a.GetChroPeakLabel(text));
  VXStream* stream = nullptr;
  EXPECT_FALSE(a.GetStreamHandle(stream, "log"));
  EXPECT_TRUE(a.GetStreamHandle(stream, "cal"));
  EXPECT_NE(stream, nullptr);
}

// The channels stay in the cgm stream after the open: every answer about them (values, range, base masses), in
// any order, is the stream's own, and writing over the stream or a channel leaves what was read unchanged.
TEST_F(CompoundAnalysis, ChannelsComeFromTheStreamInAnyOrder) {
  const std::string file = Record();
  const std::string cgm = StreamBytes(file, "RawData/cgm");
  constexpr size_t n = 4;
  auto stored = [&](int c, size_t i) { return double{At<float>(cgm, 520 + 8 * n + c * (64 + 4 * n) + 64 + 4 * i)}; };
  struct Order {
    const char* what;
    bool rangeFirst;
  };
  for (const Order order : {Order{"values first", false}, Order{"range first", true}}) {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    ASSERT_EQ(a.GetNumChroCh(), 9);
    for (int c = 0; c < 9; ++c) {
      double lo = DBL_MAX, hi = -DBL_MAX;
      for (size_t i = 0; i < n; ++i) lo = std::min(lo, stored(c, i)), hi = std::max(hi, stored(c, i));
      if (order.rangeFirst) {
        EXPECT_EQ(a.GetChroChMax(c), hi) << order.what << c;
      }
      double t[n], scans[n], v[n];
      unsigned long ev[n];
      ASSERT_EQ(a.GetChroChData(c, t, scans, v, ev), n) << order.what << c;
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(v[i], stored(c, i)) << order.what << c << i;
      // Asked for together, the axis (and the first channel's values after it) come in one piece: the same
      // numbers as each asked for alone.
      double aloneTimes[n];
      unsigned long aloneEvents[n];
      ASSERT_EQ(a.GetChroChData(c, aloneTimes, nullptr, nullptr, nullptr), n);
      ASSERT_EQ(a.GetChroChData(c, nullptr, nullptr, nullptr, aloneEvents), n);
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(t[i], aloneTimes[i]) << order.what << c << i;
        EXPECT_EQ(ev[i], aloneEvents[i]) << order.what << c << i;
        EXPECT_EQ(ev[i], At<uint32_t>(cgm, 520 + 4 * i)) << order.what << c << i;
      }
      EXPECT_EQ(a.GetChroChMax(c), hi) << order.what << c;
      EXPECT_EQ(a.GetChroChMin(c), lo) << order.what << c;
    }
    EXPECT_EQ(a.GetChroChData(1, nullptr, nullptr, nullptr, nullptr), n);
    for (unsigned long scan = 1; scan < n; ++scan) EXPECT_EQ(a.GetBaseMassAt(scan), stored(1, scan)) << scan;
    EXPECT_EQ(a.GetBaseMassAt(n), -1.0);
  }

  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  // A channel set by hand keeps the range of the stream's values.
  const double lowered[n] = {-1.0, -2.0, -3.0, -4.0};
  ASSERT_TRUE(a.SetChroChData(0, lowered, nullptr, nullptr));
  EXPECT_EQ(a.GetChroChMin(0), 57.0);
  // A one-trace chromatogram written over the stream leaves the channels read at the open.
  const double x[2] = {0.1, 0.2}, y[2] = {5.0, 6.0};
  ASSERT_TRUE(a.SaveChroData(x, y, 2, "Over"));
  double v[n];
  ASSERT_EQ(a.GetChroChData(4, nullptr, nullptr, v, nullptr), n);
  EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{21.5, 0.0, 22.0, 22.5}));
  ASSERT_EQ(a.GetChroChData(0, nullptr, nullptr, v, nullptr), n);
  EXPECT_EQ(v[3], -4.0);
}

// A stream cut short after the open fails only the channels it no longer holds, as unreadable ones.
TEST_F(CompoundAnalysis, ChannelsCutFromTheStreamReadAsMissing) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  VXStream* cgm = nullptr;
  ASSERT_TRUE(a.GetStreamHandle(cgm, "cgm"));
  ASSERT_NE(cgm, nullptr);
  constexpr size_t n = 4;
  ASSERT_TRUE(cgm->SetSize(520 + 8 * n + 5 * (64 + 4 * n) + 64 + 4));  // channel 5 holds one point of four
  double v[n];
  EXPECT_EQ(a.GetChroChData(5, nullptr, nullptr, v, nullptr), 0u);
  EXPECT_EQ(a.GetChroChMax(5), -DBL_MAX);
  EXPECT_EQ(a.GetChroChMin(5), DBL_MAX);
  EXPECT_FALSE(a.SetChroChData(5, v, nullptr, nullptr));
  EXPECT_FALSE(a.SaveChroData());
  ASSERT_EQ(a.GetChroChData(0, nullptr, nullptr, v, nullptr), n);
  EXPECT_EQ(v[0], 57.0);
  EXPECT_EQ(a.GetChroChMax(0), 69.0);
  EXPECT_EQ(a.GetBaseMassAt(2), 310.0);
}

// The chromatogram's times and events stay in the stream too: each lookup asked first answers from the stream, and
// a stream cut short inside them answers as one without a chromatogram.
TEST_F(CompoundAnalysis, ChromatogramTimesComeFromTheStream) {
  const std::string file = Record();
  const std::string cgm = StreamBytes(file, "RawData/cgm");
  constexpr size_t n = 4;
  auto minutes = [&](size_t i) { return At<float>(cgm, 520 + 4 * n + 4 * i) / 60.0; };
  const std::pair<const char*, std::function<double(VXAnalysisStorage&)>> questions[] = {
      {"time at index", [](VXAnalysisStorage& a) { return a.GetSpecTimeAtIndex(2); }},
      {"index at time", [&](VXAnalysisStorage& a) { return double(a.GetSpecIndexAtTime(minutes(2) + 1e-6)); }},
      {"event", [](VXAnalysisStorage& a) { return double(a.GetChroEventAt(2)); }},
      {"copy",
       [](VXAnalysisStorage& a) {
         double t[n];
         unsigned long ev[n] = {};
         return a.GetChroChData(4, t, nullptr, nullptr, ev) == n ? t[3] + ev[3] : -1.0;
       }},
      {"set, then time",
       [](VXAnalysisStorage& a) {
         const double v[n] = {1, 2, 3, 4};
         return a.SetChroChData(4, v, nullptr, nullptr) ? a.GetSpecTimeAtIndex(3) : -1.0;
       }},
  };
  const double expected[] = {minutes(2), 2.0, 3.0, minutes(3) + 3.0, minutes(3)};
  for (size_t q = 0; q < std::size(questions); ++q) {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    EXPECT_EQ(questions[q].second(a), expected[q]) << questions[q].first;
  }
  {
    // A copy read straight from the stream equals one made once setting a channel has brought the times and events
    // into memory, point by point, the first time included.
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    double streamTimes[n], memoryTimes[n];
    unsigned long streamEvents[n], memoryEvents[n];
    ASSERT_EQ(a.GetChroChData(4, streamTimes, nullptr, nullptr, streamEvents), n);
    const double v[n] = {1, 2, 3, 4};
    ASSERT_TRUE(a.SetChroChData(4, v, nullptr, nullptr));
    ASSERT_EQ(a.GetChroChData(4, memoryTimes, nullptr, nullptr, memoryEvents), n);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(streamTimes[i], memoryTimes[i]) << i;
      EXPECT_EQ(streamEvents[i], memoryEvents[i]) << i;
    }
  }

  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  VXStream* stream = nullptr;
  ASSERT_TRUE(a.GetStreamHandle(stream, "cgm"));
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->SetSize(520 + 4 * n + 4));  // the events and one time of four
  double t[n];
  EXPECT_EQ(a.GetChroChData(0, t, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(a.GetSpecTimeAtIndex(1), 0.0);
  EXPECT_EQ(a.GetSpecIndexAtTime(minutes(1)), -1);
  EXPECT_EQ(a.GetChroEventAt(1), 0xFFFFFFFFul);
  EXPECT_FALSE(a.SaveChroData());
}

// The index is read piece by piece as spectra are asked for: in any order, across pieces and with records longer
// than the entries they hold, each spectrum is the one recorded; an index cut short after the open refuses the
// spectra it no longer holds.
TEST_F(CompoundAnalysis, IndexReadAsAskedGivesTheRecordedSpectra) {
  constexpr size_t kCount = 1100;
  std::vector<std::array<float, 3>> xs(kCount);
  const uint32_t ys[3] = {1, 2, 3};
  const std::string file = RecordWith("long", kCount, [&](size_t i, SPECHEADER& h, DATAPOINT& p) {
    xs[i] = {100.0f + i, 200.0f + i, 300.0f + i};
    h.numPoints = 3;
    h.flags = SPECHEADER_CENTROID;
    h.firstX = xs[i][0];
    h.lastX = xs[i][2];
    h.acqTimeMs = static_cast<uint32_t>(1000 + 10 * i);
    SetFieldText(h.segmentName, "Seg-A");
    p = DATAPOINT{xs[i].data(), ys};
  });
  const std::string recorded = StreamBytes(file, "RawData/index");
  ASSERT_EQ(recorded.size(), kCount * 36);
  std::string padded;
  for (size_t i = 0; i < kCount; ++i) padded += recorded.substr(i * 36, 36) + std::string(4, '\x7f');

  const std::vector<long> order = {kCount - 1, 0, 700, 511, 512, 1023, 1024, 3};
  for (const bool longRecords : {false, true}) {
    if (longRecords) {
      PokeStream(file, "RawData", "index", 0, padded, true);
      PokeStream(file, "RawData", "anheader", 0, Le<uint32_t>(40));
    }
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1) << longRecords;
    for (const long i : order) {
      ASSERT_EQ(a.SetCurSpectrum(i), i) << longRecords;
      double x[3], y[3];
      unsigned long n = 0;
      VXAnalysisCalEngine* engine = nullptr;
      a.SetTDCSaturationCorrectionOn(FALSE);
      ASSERT_TRUE(a.ReadSpectrum(x, y, &n, engine)) << longRecords << " " << i;
      delete engine;
      ASSERT_EQ(n, 3u);
      EXPECT_EQ(x[0], 100.0 + i) << longRecords << " " << i;
      EXPECT_NEAR(a.GetSpectrumTime(), (1000 + 10 * i) * 0.001, 1e-6) << longRecords << " " << i;
    }
    EXPECT_EQ(a.SetCurSpectrum(511), 511);
    EXPECT_EQ(a.SetCurSpectrum(-1), 512);
    EXPECT_EQ(a.SetCurSpectrum(static_cast<long>(kCount)), -1);
    EXPECT_EQ(a.SetCurSpectrum(-2), -1);
  }

  PokeStream(file, "RawData", "index", 0, recorded, true);
  PokeStream(file, "RawData", "anheader", 0, Le<uint32_t>(36));
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  VXStream* index = nullptr;
  ASSERT_TRUE(a.GetStreamHandle(index, "index"));
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(index->SetSize(600 * 36));
  EXPECT_EQ(a.SetCurSpectrum(100), 100);  // the open read its piece
  EXPECT_EQ(a.SetCurSpectrum(620), -1);
  EXPECT_EQ(a.SetCurSpectrum(1050), -1);
  EXPECT_EQ(a.GetSpectrumIndex(), 100);
}

// GetXIC converts a stored axis to flight times once while later spectra repeat it; a spectrum on another axis
// and the one after it are converted anew.
TEST_F(CompoundAnalysis, ExtractedIonsOverSharedAndChangingAxes) {
  std::vector<Spectrum> run(4, Spectrum{"Seg-A", 0, false, {100.0f, 200.0f, 300.0f}, {7, 20, 30}, 21.5f});
  for (size_t i = 0; i < run.size(); ++i) run[i].timeMs = static_cast<uint32_t>(500 + 1000 * i);
  run[2].x[1] = 260.0f;  // now the point nearest to the range's start
  VXAnalysisStorage r;
  r.SetTDCSaturationCorrectionOn(FALSE);
  ASSERT_EQ(r.OpenAnalysis(Record("xic", run).c_str(), 0), 1);
  const double low[] = {250.0}, high[] = {350.0};
  std::vector<double> out(run.size());
  double* outs[] = {out.data()};
  double max = 0.0;
  ASSERT_EQ(r.GetXIC(low, high, 1, outs, &max, TRUE), 4);
  EXPECT_EQ(out, (std::vector<double>{30, 30, 50, 30}));
  EXPECT_EQ(max, 50.0);
}

// A recalibration that moves the ion stored at m/z 800 to 800.3: flight times come from the stored masses through
// the acquisition engine, so that an extraction at the recalibrated mass finds the ion, and a time spectrum gives
// the times the ions were recorded at.
class RecalibratedRun : public CompoundAnalysis {
 protected:
  static constexpr double kAcq[2] = {2.5e-4, 0.125};  // what the recording stores
  std::string RecordRecalibrated() {
    const std::vector<float> x{799.5f, 799.75f, 800.0f, 800.25f, 800.5f};
    const std::vector<uint32_t> y{1, 1, 1000, 1, 1};
    const std::string path = RecordWith("recal", 3, [&](size_t i, SPECHEADER& h, DATAPOINT& p) {
      h.numPoints = static_cast<uint32_t>(x.size());
      h.totalIonCount = 1004;
      h.basePeakIntensity = 1000;
      h.basePeakMass = 800.0f;
      h.firstX = x.front();
      h.lastX = x.back();
      h.acqTimeMs = static_cast<uint32_t>(500 + 1000 * i);
      h.readings = {1.0f, 21.5f, 3.0f, 4.0f, 5.0f};
      SetFieldText(h.segmentName, "Seg-A");
      p = DATAPOINT{x.data(), y.data()};
    });
    VXAnalysisStorage a;
    EXPECT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
    double shifted[2] = {kAcq[0] * 800.3 / 800.0, kAcq[1]};
    EXPECT_TRUE(a.SaveNewCalibConst(shifted));
    a.CloseAnalysis();
    return path;
  }
};

TEST_F(RecalibratedRun, AnExtractionAtTheRecalibratedMassFindsTheIon) {
  const std::string path = RecordRecalibrated();
  VXAnalysisStorage r;
  r.SetTDCSaturationCorrectionOn(FALSE);
  ASSERT_EQ(r.OpenAnalysis(path.c_str(), 0), 1);
  ASSERT_TRUE(r.MassRecalibrated());
  const double low[] = {800.2}, high[] = {800.4};
  std::vector<double> out(3);
  double* outs[] = {out.data()};
  double max = 0.0;
  ASSERT_EQ(r.GetXIC(low, high, 1, outs, &max, TRUE), 3);
  EXPECT_EQ(out, (std::vector<double>{1000, 1000, 1000}));
}

TEST_F(RecalibratedRun, ATimeSpectrumGivesTheTimesOfTheAcquisition) {
  const std::string path = RecordRecalibrated();
  VXAnalysisStorage r;
  r.SetTDCSaturationCorrectionOn(FALSE);
  ASSERT_EQ(r.OpenAnalysis(path.c_str(), 0), 1);
  ASSERT_TRUE(r.MassRecalibrated());
  ASSERT_EQ(r.SetCurSpectrum(1), 1);
  std::vector<double> t(5), y(5);
  unsigned long n = 0;
  ASSERT_TRUE(r.ReadTimeSpectrum(t.data(), y.data(), &n));
  ASSERT_EQ(n, 5u);
  VXOspreyCalEngine acq;
  double constants[2] = {kAcq[0], kAcq[1]};
  acq.SetCalConsts(constants);
  const double stored[] = {799.5, 799.75, 800.0, 800.25, 800.5};
  for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(t[i], acq.MassToTime(stored[i])) << i;
  EXPECT_EQ(y[2], 1000.0);
}

// The calibration entries of a file can be read without opening it as the analysis.
TEST_F(RecalibratedRun, CalibrationEntriesOfAFileThatIsNotOpenAreRead) {
  const std::string path = RecordRecalibrated();
  VXAnalysisStorage closed;
  double constants[2] = {-1, -1};
  ASSERT_TRUE(closed.ReadNewCalibConst(path.c_str(), constants, 0, 1));
  EXPECT_EQ(constants[0], kAcq[0]);
  EXPECT_EQ(constants[1], kAcq[1]);
  ASSERT_TRUE(closed.ReadNewCalibConst(path.c_str(), constants, -1, 1));
  EXPECT_EQ(constants[0], kAcq[0] * 800.3 / 800.0);
  std::string text;
  ASSERT_TRUE(closed.ReadNewCalibConst(path.c_str(), text, -1, 1));
  EXPECT_EQ(text, StringPrintf("%.20lG %.20lG", kAcq[0] * 800.3 / 800.0, kAcq[1]));
  EXPECT_FALSE(closed.ReadNewCalibConst((dir / "none.dat").c_str(), constants, 0, 1));
}

// Spectra on one shared rising axis have only the points their ranges need converted: each spectrum's sums
// equal, bit for bit, those of a run that holds that spectrum alone, whose one spectrum is converted whole and
// read on its own.
class CompoundXicWindows : public CompoundAnalysis {
 protected:
  struct Points {
    uint32_t timeMs;
    std::vector<uint32_t> y;
  };
  // A run of profile spectra over the axis `x`.
  std::string RecordPoints(const std::string& name, const std::vector<float>& x, const std::vector<Points>& run) {
    return RecordWith(name, run.size(), [&](size_t i, SPECHEADER& h, DATAPOINT& p) {
      h.numPoints = static_cast<uint32_t>(x.size());
      h.totalIonCount = 1;
      h.basePeakIntensity = 1;
      h.basePeakMass = x.back();
      h.firstX = x.front();
      h.lastX = x.back();
      h.acqTimeMs = run[i].timeMs;
      h.readings = {1.0f, 21.5f, 3.0f, 4.0f, 5.0f};
      SetFieldText(h.segmentName, "Seg-A");
      p = DATAPOINT{x.data(), run[i].y.data()};
    });
  }
  // The XIC of the ranges in the file at `path`, one trace per range.
  std::vector<std::vector<double>> Xic(const std::string& path, int deadTime, bool correct,
                                       const std::vector<double>& low, const std::vector<double>& high) {
    VXAnalysisStorage r;
    r.SetTDCSaturationCorrectionOn(correct ? TRUE : FALSE);
    r.SetTDCDeadtime(deadTime);
    EXPECT_EQ(r.OpenAnalysis(path.c_str(), 0), 1) << path << " " << (messages.empty() ? "" : messages.back());
    const int ranges = static_cast<int>(low.size());
    std::vector<std::vector<double>> out(low.size(), std::vector<double>(r.GetNumSpectra()));
    std::vector<double*> outs;
    for (auto& o : out) outs.push_back(o.data());
    std::vector<double> max(low.size());
    EXPECT_EQ(r.GetXIC(low.data(), high.data(), ranges, outs.data(), max.data(), TRUE),
              static_cast<long>(r.GetNumSpectra()));
    return out;
  }
};

TEST_F(CompoundXicWindows, SumsEqualThoseOfWholeSpectra) {
  std::vector<float> x;
  for (int i = 0; i < 64; ++i) x.push_back(100.0f + 5.0f * static_cast<float>(i));
  std::vector<Points> run;
  for (uint32_t k = 0; k < 10; ++k) {  // enough in a row to be read ahead
    Points p{500 + 1000 * k, {}};
    for (uint32_t i = 0; i < x.size(); ++i) p.y.push_back((i * 37 + k * 11) % 90 + (i % 7 == 0 ? 4000000000u : 0u));
    run.push_back(p);
  }
  const std::string path = RecordPoints("xicrun", x, run);
  std::vector<std::string> alone;
  for (size_t k = 0; k < run.size(); ++k) alone.push_back(RecordPoints("one" + std::to_string(k), x, {run[k]}));

  struct Case {
    const char* what;
    int deadTime;
    bool correct;
    std::vector<double> low, high;
  };
  const std::vector<Case> cases = {
      // Points lie 10 to 15 flight-time units apart.
      {"inside the axis", 9, true, {180.0, 251.0}, {240.0, 252.0}},
      {"dead time over several points", 40, true, {200.0, 330.0}, {300.0, 331.0}},
      {"dead time over the whole axis", 2000, true, {200.0}, {300.0}},
      {"from the first point", 40, true, {50.0}, {130.0}},
      {"to the last point and past it", 40, true, {380.0, 500.0}, {450.0, 600.0}},
      {"the whole axis", 40, true, {0.0}, {1000.0}},
      {"without the correction", 40, false, {200.0, 90.0}, {300.0, 99.0}},
  };
  for (const Case& c : cases) {
    const auto walked = Xic(path, c.deadTime, c.correct, c.low, c.high);
    for (size_t k = 0; k < run.size(); ++k) {
      const auto whole = Xic(alone[k], c.deadTime, c.correct, c.low, c.high);
      for (size_t r = 0; r < c.low.size(); ++r) EXPECT_EQ(walked[r][k], whole[r][0]) << c.what << " spectrum " << k;
    }
  }
  // The correction is made: with it the sums differ.
  EXPECT_NE(Xic(path, 40, true, {200.0}, {300.0})[0][2], Xic(path, 40, false, {200.0}, {300.0})[0][2]);
}

TEST_F(CompoundAnalysis, NamingNumbersRunsAndNeverReplacesAFile) {
  Record();
  // The next numbered run follows the highest number, whatever the case.
  std::filesystem::create_directories(dir / "data/day");
  { std::ofstream(dir / "data/day/RUN007.dat"); }
  CAcquParameter acq;
  std::string version = "4.2", folder = dir / "data/day/", name = "run", fileName;
  CInstrumentConfig config;
  {
    VXAnalysisStorage w;
    ASSERT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, &config));
    EXPECT_EQ(fileName, "run008.dat");
    // A run without spectra is removed when the object goes.
    EXPECT_FALSE(w.TerminateAnalysis(0));
    EXPECT_FALSE(w.CreateAnalysis(version, folder, name, &acq, fileName, &config));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data/day/run008.dat"));
  // Without numbering an existing file is kept and the call fails with code 2.
  acq.qryFlag() = 0x08;
  std::string existing = "run001";
  VXAnalysisStorage fixed;
  EXPECT_FALSE(fixed.CreateAnalysis(version, folder, existing, &acq, fileName, &config));
  EXPECT_EQ(fixed.GetLastError(), 2u);
  VXAnalysisStorage check;
  EXPECT_EQ(check.OpenAnalysis((dir / "data/day/run001.dat").c_str(), 0), 1);
  EXPECT_EQ(check.GetNumSpectra(), 4u);
}

TEST_F(CompoundAnalysis, StreamsThatLieFailTheOpenOrTheRead) {
  struct Case {
    const char* what;
    std::string sub, stream;
    uint32_t at;
    std::string bytes;
    bool whole;
    bool opens;
  };
  const Case cases[] = {
      {"short header", "", "header", 0, "\4\0\0\0", true, false},
      {"unknown type", "", "header", 0, Le<uint32_t>(9), false, false},
      {"short anheader", "RawData", "anheader", 0, std::string(100, '\0'), true, false},
      {"record size below 36", "RawData", "anheader", 0, Le<uint32_t>(35), false, false},
      {"fnsub beyond index", "RawData", "anheader", 32, Le<uint32_t>(5), false, false},
      {"fnsub above the limit", "RawData", "anheader", 32, Le<uint32_t>(100001), false, false},
      {"section count beyond stream", "RawData", "spcsection", 0, Le<uint32_t>(3), false, false},
      {"chromatogram points beyond stream", "RawData", "cgm", 8, Le<uint32_t>(50), false, false},
      {"spectrum offset beyond spc", "RawData", "index", 36, Le<uint32_t>(90), false, true},
      {"spectrum count above the limit", "RawData", "index", 36 + 20, Le<uint32_t>(0x40001), false, true},
  };
  for (const Case& c : cases) {
    const std::string file = Record(std::string("bad") + std::to_string(&c - cases));
    PokeStream(file, c.sub, c.stream, c.at, c.bytes, c.whole);
    VXAnalysisStorage a;
    const long opened = a.OpenAnalysis(file.c_str(), 0);
    EXPECT_EQ(opened == 1, c.opens) << c.what;
    if (!opened) continue;
    double x[3], y[3];
    unsigned long n = 7;
    VXAnalysisCalEngine* engine = nullptr;
    a.SetCurSpectrum(1);
    EXPECT_FALSE(a.ReadSpectrum(x, y, &n, engine)) << c.what;
    EXPECT_EQ(n, 0u);
    a.SetCurSpectrum(0);
    EXPECT_TRUE(a.ReadSpectrum(x, y, &n, engine)) << c.what;
    delete engine;
  }
}

TEST_F(CompoundAnalysis, OlderLayoutsOpenLikeCurrentOnes) {
  struct Segment {
    const char* id;
    unsigned first, last;
  };
  struct Case {
    const char* what;
    std::function<void(VXStorage&, VXSubStorage&)> age;
    std::vector<Segment> segments;
  };
  auto rename = [](VXStorageBase& parent, const char16_t* from, const char16_t* to) {
    ASSERT_TRUE(SUCCEEDED(parent.GetStorage()->RenameElement(from, to)));
  };
  const Case cases[] = {
      {"older names",
       [&](VXStorage& root, VXSubStorage& raw) {
         rename(raw, u"spcsection", u"SpecSegment");
         root.FreeSubStorage("RawData");
         rename(root, u"RawData", u"RawSpectrum");
       },
       {{"Seg-A", 1, 2}, {"Seg-B", 3, 4}}},
      {"no segment stream",
       [](VXStorage&, VXSubStorage& raw) { raw.GetStorage()->DestroyElement(u"spcsection"); },
       {{"Seg-1", 1, 4}}},
      {"version-3 section",
       [](VXStorage&, VXSubStorage& raw) {
         Bytes section;
         section.Put<uint32_t>(2);
         section.Put(3.0f);
         section.Zeros(124);
         for (const Segment& old : {Segment{"Old-1", 1, 3}, Segment{"Old-2", 4, 4}}) {
           section.Field(old.id, 12);
           section.Put<uint32_t>(old.first);
           section.Put<uint32_t>(old.last);
           section.Zeros(32);
         }
         VXStream* s = raw.CreateStream("spcsection");
         ASSERT_NE(s, nullptr);
         ASSERT_TRUE(s->Write(section.data.data(), static_cast<DWORD>(section.size())));
       },
       {{"Old-1", 1, 3}, {"Old-2", 4, 4}}},
  };
  for (const Case& c : cases) {
    const std::string file = Record(std::string("old") + std::to_string(&c - cases));
    {
      VXStorage root;
      ASSERT_TRUE(root.Open(file, 0));
      VXSubStorage* raw = root.OpenSubStorage("RawData", 0);
      ASSERT_NE(raw, nullptr);
      c.age(root, *raw);
    }
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1) << c.what;
    ASSERT_EQ(a.GetNumSegments(), c.segments.size()) << c.what;
    for (unsigned i = 0; i < c.segments.size(); ++i) {
      unsigned first = 0, last = 0;
      EXPECT_TRUE(a.GetSpectrumRange(c.segments[i].id, first, last)) << c.what << " " << c.segments[i].id;
      EXPECT_EQ(first, c.segments[i].first) << c.what;
      EXPECT_EQ(last, c.segments[i].last) << c.what;
    }
    // The configuration beside the data is the one of every segment.
    EXPECT_NE(a.LoadedInstrumentConfig(), nullptr) << c.what;
    double x[3], y[3];
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    a.SetCurSpectrum(3);
    ASSERT_TRUE(a.ReadSpectrum(x, y, &n, engine)) << c.what;
    delete engine;
    EXPECT_EQ(x[2], kRun[3].x[2]) << c.what;
    EXPECT_EQ(a.GetNumChroCh(), 9) << c.what;
  }
}

}  // namespace

namespace {

// Reading a stream past 2 GB: offsets are 64-bit up to the reader. The file is made version 4 at once (the
// version 3 limit lowered) so that growing it copies nothing; it still takes 2 GB of disk for a moment.
TEST(CompoundOffsets, ReadsReachPastTwoGigabytes) {
  const std::string folder = std::filesystem::temp_directory_path() / ("korvane-offsets-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      CompoundFile::setVersion3LimitForTesting(0x80000000ull);
      std::filesystem::remove_all(folder);
    }
  } cleanup{folder};
  if (std::filesystem::space(folder).available < (uint64_t{8} << 30)) GTEST_SKIP() << "needs 8 GB of free disk";
  CompoundFile::setVersion3LimitForTesting(1 << 20);
  const uint64_t far = (uint64_t{1} << 31) + 4096 + 12;
  const char marker[] = "far away";
  VXStorage file;
  ASSERT_TRUE(file.Create(folder + "/big.dat"));
  VXStream* stream = file.CreateStream("spc");
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->Seek64(far));
  ASSERT_TRUE(stream->Write(marker, sizeof marker));
  EXPECT_EQ(stream->GetSize64(), far + sizeof marker);
  char back[sizeof marker] = {};
  ASSERT_TRUE(VXAnalysisStorage::ReadAt(stream, far, back, sizeof back));
  EXPECT_STREQ(back, marker);
  EXPECT_FALSE(VXAnalysisStorage::ReadAt(stream, far + 1, back, sizeof back));  // beyond the end
}

}  // namespace
