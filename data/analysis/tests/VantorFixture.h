// Builds small MALDI compound files for the back-end's tests: spectra on a linear instrument whose calibration
// contexts come from the engines themselves, in a private folder.
#pragma once

#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/VXStorage.h"
#include "data/records/VXSubStorage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace vantortest {

// Must run before a calibration is computed or written, as both context builders below do. A
// parameter counts as accepted when SetParameter returns 0; a refusal is reported by name and the
// rest are still set.
inline void SetLinearInstrument(VXAnalysisCalEngine& e, const char* mode = "0") {
  const std::pair<const char*, const char*> values[] = {
      {"SerialNumber", "SN-0042"},      {"InstrumentType", "3"},       {"InstrumentMode", mode},
      {"AcceleratingVoltage", "20000"}, {"FieldFreeDistance", "1200"}, {"FlightLength", "1200"},
      {"ExtractDistance", "3"},         {"StageTwoDistance", "9"},     {"GridVoltage", "94"},
      {"InitialVelocity", "300"},       {"PulseEnable", "1"},          {"PulseDelay", "150"},
      {"PulseSwitchDelay", "50"},       {"DEPercent", "0.5"},          {"MirrorVoltageRatio", "1"}};
  for (const auto& [name, value] : values) EXPECT_EQ(e.SetParameter(name, value), 0u) << name;
}

// The context of a default linear calibration, shifted by `offset` ns so that two contexts differ.
inline std::string MaldiContext(double offset = 0.0) {
  MALDITofCalEngine e;
  SetLinearInstrument(e);
  EXPECT_TRUE(e.ComputeDefaultCal());
  double c[5];
  e.GetCalConsts(c);
  // The shift follows ComputeDefaultCal, so it is applied on top of the default constants, and
  // precedes WriteCalContext, so the text carries it.
  c[1] += offset;
  e.SetCalConsts(c);
  std::string ctx;
  EXPECT_TRUE(e.WriteCalContext(ctx));
  return ctx;
}

// Unlike MaldiContext, this sets fixed constants instead of computing a default calibration. The
// text is meant for a spectrum of type 2, for which EngineFor creates the matching engine.
inline std::string PsdContext(const std::string& mirrorRatio = "0.75") {
  CPSDCalEngine e;
  SetLinearInstrument(e, "2");
  EXPECT_EQ(e.SetParameter("Cal_Type", "6"), 0u);
  EXPECT_EQ(e.SetParameter("PSDMirrorRatio", mirrorRatio), 0u);
  double c[5] = {0.25, 0.0125, 1e-09, 2000, 50000};
  e.SetCalConsts(c);
  std::string ctx;
  EXPECT_TRUE(e.WriteCalContext(ctx));
  return ctx;
}

// The engine a context of that spectrum type reads into.
inline std::unique_ptr<VXAnalysisCalEngine> EngineFor(const std::string& ctx, unsigned type) {
  std::unique_ptr<VXAnalysisCalEngine> e;
  if (type == 2)
    e = std::make_unique<CPSDCalEngine>();
  else
    e = std::make_unique<MALDITofCalEngine>();
  // A context that cannot be read fails the test but does not stop it; the engine is still
  // returned.
  EXPECT_TRUE(e->ReadCalContext(ctx));
  return e;
}

// The intensity codec keeps about four significant digits of the largest value.
inline void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double rel = 2e-4) {
  ASSERT_EQ(got.size(), want.size());
  double top = 0;
  for (double v : want) top = std::max(top, std::fabs(v));
  // The tolerance is absolute and taken from the largest expected value: with a top of 1000 and
  // the default rel, every point may differ by 0.2, small ones too. If all expected values are 0,
  // only exact zeros pass.
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], rel * top) << k;
}

// The type and the calibration text must agree, because EngineFor picks the engine by type and
// then reads the text with it.
struct Spec {
  std::vector<double> y;
  double startNs = 0;  // time of point 0
  double binNs = 1;
  unsigned type = 0;
  std::string cal;
  double total = NAN;  // recorded total; NAN records the true sum
  std::string bic = "[ControlPanel]\nMode=1\n", sp = "sp", log = "log";
};

// A spectrum over [lowMass, highMass] on the default linear calibration, with a peak in the middle.
inline Spec SpectrumOver(double lowMass, double highMass, size_t points, const std::string& cal) {
  auto e = EngineFor(cal, 0);
  Spec s;
  s.cal = cal;
  s.startNs = e->MassToTime(lowMass);
  // Dividing by points - 1 puts the last point on highMass: 101 points make 100 steps. At least
  // two points are needed.
  s.binNs = (e->MassToTime(highMass) - s.startNs) / static_cast<double>(points - 1);
  s.y.resize(points);
  // The baseline is 10 and the peak sits at index points / 2. For 64 points, index 32 gets 1010
  // and index 37, five points away, gets 10 + 1000/e, rounded to 378.
  for (size_t k = 0; k < points; ++k)
    s.y[k] = std::round(10.0 + 1000.0 * std::exp(-std::pow((double(k) - points / 2.0) / 5.0, 2)));
  return s;
}

class VantorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's folders.
    dir = (std::filesystem::temp_directory_path() / ("korvane-vantor-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The handler captures this fixture, so TearDown has to remove it before the object is
    // destroyed.
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
  }
  void TearDown() override {
    VXRDataMessages::SetMessageHandler(nullptr);
    std::filesystem::remove_all(dir);
  }

  // Creates a compound file, appends the specs in order, so specs[0] becomes spectrum 1, and
  // returns the name that CreateAnalysis filled in. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  std::string Write(const std::string& base, const std::vector<Spec>& specs) {
    VXVantorAnalysis a;
    std::string name;
    EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", dir, base, 0, &name, "app", "title", "", "notes"), 1);
    for (const Spec& s : specs) {
      _RawSpectrumHeaderStruct h;
      // The start time is stored divided by 1000 while the bin size stays in nanoseconds: 25000 ns
      // is written as 25.
      h.SetDouble(h.kStartTime, s.startNs / 1000.0);
      h.SetDouble(h.kBinSize, s.binNs);
      h.SetUInt(h.kType, s.type);
      h.SetUInt(h.kDateTime, PackSpcDate(126, 0, 15, 12, 30));
      // NaN equals nothing, itself included, so the marker needs isnan. Intensities 1, 2 and 3
      // with no total given record 6.
      h.SetDouble(h.kTotalIntensity, std::isnan(s.total) ? std::accumulate(s.y.begin(), s.y.end(), 0.0) : s.total);
      EXPECT_GT(a.WriteRawSpectrum(s.y.data(), s.y.size(), &h, s.bic, s.sp, s.cal, s.log, ""), 0u);
    }
    // The file is finished here so that the caller can open it by the returned name.
    a.TerminateAnalysis();
    return name;
  }

  std::string dir;
  std::vector<std::string> messages;
};

// Direct access to the streams of a file, for authoring damaged or foreign layouts.
inline std::vector<uint8_t> ReadStream(VXStorageBase& parent, const std::string& name) {
  VXStream* s = parent.OpenStream(name, 1);
  std::vector<uint8_t> bytes;
  if (!s) return bytes;
  bytes.resize(s->GetSize());
  s->SetFilePointer(0, 0);
  if (!bytes.empty()) s->Read(bytes.data(), static_cast<DWORD>(bytes.size()));
  parent.FreeStream(name);
  return bytes;
}

inline bool WriteStream(VXStorageBase& parent, const std::string& name, const std::vector<uint8_t>& bytes) {
  VXStream* s = parent.CreateStream(name);
  if (!s) return false;
  // The result is kept so that the stream is released whether or not the write worked. Empty
  // content needs no write.
  const bool ok = bytes.empty() || s->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
  parent.FreeStream(name);
  return ok;
}

}  // namespace vantortest
