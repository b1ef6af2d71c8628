// Fixtures shared by the calibration tests: a private application profile, engines set up from instrument
// settings, peaks at given masses and a test subclass that opens the protected fits.
#pragma once

#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "platform/com/testing/PrivateRegistryTest.h"
#include "platform/core/Profile.h"
#include "platform/core/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace caltest {

// Each test gets its own registry store and an application profile in it.
class ProfileTest : public PrivateRegistryTest {
 protected:
  void SetUp() override {
    PrivateRegistryTest::SetUp();
    profile_ = std::make_unique<AppProfile>("Korvane", "CalibrationTests");
    SetCurrentAppProfile(profile_.get());
  }
  void TearDown() override {
    SetCurrentAppProfile(nullptr);
    profile_.reset();
    PrivateRegistryTest::TearDown();
  }
  std::unique_ptr<AppProfile> profile_;
};

// Opens the protected parts of the MALDI engine.
class TestMaldi : public MALDITofCalEngine {
 public:
  using MALDITofCalEngine::ComputeDefaultEqn;
  using MALDITofCalEngine::ComputeInternalCalibration;
  using MALDITofCalEngine::EvaluateVJ;
  using MALDITofCalEngine::FitT0BetaA;
  using MALDITofCalEngine::InvertVJ;
  using MALDITofCalEngine::T2MrqMin;
  tVJCOEF& Coef() { return m_coef; }
  tEXPCOND& Settings() { return m_settings; }
  T2InstrumentSettings& Tandem() { return m_tandem; }
  int32_t Type() const { return m_equationType; }
};

class TestPsd : public CPSDCalEngine {
 public:
  using CPSDCalEngine::ComputeInternalCalibration;
};

inline void Set(VXAnalysisCalEngine& e, const std::vector<std::pair<const char*, const char*>>& values) {
  for (const auto& [name, value] : values) ASSERT_EQ(e.SetParameter(name, value), 0u) << name;
}

// The delayed-extraction instrument of the conversion tests, linear mode.
inline void SetLinearInstrument(VXAnalysisCalEngine& e) {
  Set(e, {{"SerialNumber", "SN-0042"},
          {"InstrumentType", "3"},
          {"InstrumentMode", "0"},
          {"AcceleratingVoltage", "20000"},
          {"FieldFreeDistance", "1200"},
          {"FlightLength", "1200"},
          {"ExtractDistance", "3"},
          {"StageTwoDistance", "9"},
          {"GridVoltage", "94"},
          {"InitialVelocity", "300"},
          {"PulseEnable", "1"},
          {"PulseDelay", "150"},
          {"PulseSwitchDelay", "50"},
          {"DEPercent", "0.5"},
          {"MirrorVoltageRatio", "1"}});
}

inline void SetTandem(VXAnalysisCalEngine& e, double precursor) {
  Set(e, {{"SecondLensVoltage", "5"},
          {"LensLength", "50"},
          {"InitialPosition", "0.5"},
          {"Mirror2Length", "100"},
          {"Mirror2VoltageRatio", "1.05"}});
  ASSERT_EQ(e.SetParameter("PrecursorMass", std::to_string(precursor)), 0u);
}

// A peak whose apex and centroid are both at x.
inline VXPeakTableElement PeakAt(double x, double width = 0.5, double height = 100.0) {
  VXPeakTableElement p;
  p.apexX = p.centroidX = x;
  p.apexY = height;
  p.leftX = p.centroidLeftX = x - width / 2;
  p.rightX = p.centroidRightX = x + width / 2;
  return p;
}

// Shortest text that reads back to the same double.
inline std::string Format(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

inline double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class TempDir {
 public:
  TempDir() { path_ = korvane::testing::MakeTempFolder("korvane-cal"); }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace caltest
