// A recorded two-segment run and stream-level helpers shared by the compound-analysis tests.
#pragma once

#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/CAcquParameter.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace compoundfixture {

using flatfixture::Bytes;

inline int64_t FixedClock() {
  struct tm local {};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 13;
  local.tm_hour = 18;
  local.tm_min = 30;
  local.tm_isdst = -1;
  return mktime(&local);
}
inline constexpr uint32_t kFixedDate = 30u | (18u << 6) | (13u << 11) | (11u << 16) | (126u << 20);

// Reads one stream of a compound file ("RawData/index" style paths), or "" with *found false.
inline std::string StreamBytes(const std::string& file, const std::string& path, bool* found = nullptr) {
  VXStorage storage;
  if (found) *found = false;
  if (!storage.Open(file, 1)) return {};
  VXStorageBase* at = &storage;
  std::string rest = path;
  for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1)) {
    at = at->OpenSubStorage(rest.substr(0, slash), 1);
    if (!at) return {};
  }
  VXStream* s = at->OpenStream(rest, 1);
  if (!s) return {};
  std::string out(s->GetSize(), '\0');
  if (!out.empty() && !s->Read(out.data(), static_cast<DWORD>(out.size()))) return {};
  if (found) *found = true;
  return out;
}

// Replaces bytes of a stream at an offset (growing it when needed), or its whole content with `whole`.
inline void PokeStream(const std::string& file, const std::string& sub, const std::string& name, uint32_t at,
                       const std::string& bytes, bool whole = false) {
  VXStorage storage;
  ASSERT_TRUE(storage.Open(file, 0));
  VXStorageBase* parent = &storage;
  if (!sub.empty()) parent = storage.OpenSubStorage(sub, 0);
  ASSERT_NE(parent, nullptr);
  VXStream* s = whole ? parent->CreateStream(name) : parent->OpenStream(name, 0);
  ASSERT_NE(s, nullptr);
  if (!whole) s->SetFilePointer(static_cast<LONG>(at), 0);
  ASSERT_TRUE(s->Write(bytes.data(), static_cast<DWORD>(bytes.size())));
  storage.Close();
}

template <class T>
std::string Le(T v) {
  Bytes b;
  b.Put(v);
  return b.Str();
}

// A little-endian field of stream bytes; a field beyond the end fails the test and reads as 0.
template <class T>
T At(const std::string& bytes, size_t offset) {
  T v{};
  EXPECT_LE(offset + sizeof v, bytes.size());
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// The counts of listed result spectra and result chromatograms (-1 where listing fails).
inline std::pair<long, long> ResultCounts(VXAnalysisBase& a) {
  unsigned long spectra = 0, chromatograms = 0;
  return {a.GetNumResultSpcs(&spectra) ? static_cast<long>(spectra) : -1,
          a.GetNumResultChros(&chromatograms) ? static_cast<long>(chromatograms) : -1};
}

// A result spectrum read back (up to `capacity` points) with its engine and title.
struct ResultSpectrum {
  bool ok = false;
  unsigned long n = 0;
  std::vector<double> x, y;
  std::unique_ptr<VXAnalysisCalEngine> engine;
  std::string title;
};
inline ResultSpectrum ReadResult(VXAnalysisBase& a, const std::string& name, size_t capacity = 3) {
  ResultSpectrum r;
  r.x.resize(capacity);
  r.y.resize(capacity);
  VXAnalysisCalEngine* engine = nullptr;
  r.ok = a.ReadResultSpectrum(r.x.data(), r.y.data(), &r.n, name, engine, r.title) != 0;
  r.engine.reset(engine);
  return r;
}

struct Spectrum {
  const char* segment;
  uint32_t timeMs;
  bool centroid;
  float x[3];
  uint32_t y[3];
  float air;
};

inline const Spectrum kRun[] = {
    {"Seg-A", 500, false, {100.0f, 200.0f, 300.0f}, {7, 20, 30}, 21.5f},
    {"Seg-A", 1500, true, {101.0f, 201.0f, 301.0f}, {11, 21, 31}, -3.0f},
    {"Seg-B", 2500, false, {90.0f, 190.0f, 310.0f}, {12, 22, 32}, 22.0f},
    {"Seg-B", 3500, false, {95.0f, 195.0f, 305.0f}, {13, 23, 33}, 22.5f},
};

class CompoundAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSpcClock(&FixedClock);
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
  }
  void TearDown() override {
    SetSpcClock(nullptr);
    VXRDataMessages::SetMessageHandler(nullptr);
  }

  // Records `run` (kRun when empty) with one instrument configuration; the path of the file made.
  std::string Record(const std::string& name = "run", std::vector<Spectrum> run = {}) {
    if (run.empty()) run.assign(std::begin(kRun), std::end(kRun));
    return RecordWith(name, run.size(), [&run](size_t i, SPECHEADER& h, DATAPOINT& p) {
      const Spectrum& s = run[i];
      h.numPoints = 3;
      h.totalIonCount = s.y[0] + s.y[1] + s.y[2];
      h.basePeakIntensity = s.y[2];
      h.basePeakMass = s.x[2];
      h.flags = s.centroid ? SPECHEADER_CENTROID : 0;
      h.firstX = s.x[0];
      h.lastX = s.x[2];
      h.acqTimeMs = s.timeMs;
      h.readings = {1.0f, s.air, 3.0f, 4.0f, 5.0f};
      SetFieldText(h.segmentName, s.segment);
      p = DATAPOINT{s.x, s.y};
    });
  }

  // Records `count` spectra, each header and its points set by `spectrum(i, header, points)` over the common
  // fields; the path of the file made.
  template <class Make>
  std::string RecordWith(const std::string& name, size_t count, Make spectrum) {
    CAcquParameter acq;
    acq.qryAcquisitionPerFile() = 1;  // announces fewer segments than the run holds
    acq.qryComment() = "";
    std::string version = "4.2", folder = dir / "data/day", runName = name, fileName;
    CInstrumentConfig config;
    VXAnalysisStorage w;
    EXPECT_TRUE(w.CreateAnalysis(version, folder, runName, &acq, fileName, &config));
    for (size_t i = 0; i < count; ++i) {
      SPECHEADER h;
      h.calConsts = {2.5e-4, 0.125};
      h.eventWord = 3;
      h.subBytes = {1, 2};
      SetFieldText(h.sampleId, "S-17");
      h.sampleType = 2.0;
      DATAPOINT p;
      spectrum(i, h, p);
      EXPECT_TRUE(w.WriteSpec(&h, &p));
    }
    EXPECT_TRUE(w.TerminateAnalysis(0));
    EXPECT_EQ(fileName, name + "001.dat  (Done)");
    return folder + "/" + name + "001.dat";
  }

  TempDir dir;
  std::vector<std::string> messages;
};

}  // namespace compoundfixture
