// Synthetic traces and small fixtures shared by the peak library tests.
#pragma once

#include "platform/core/Profile.h"
#include "platform/core/Registry.h"
#include "platform/core/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace peaktest {

struct Trace {
  std::vector<double> x, y;
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
};

struct Gauss {
  double centre, height, sigma;
};

// Evenly spaced x from x0 with step dx; y = sum of Gaussians + baseline + seeded normal noise.
inline Trace MakeTrace(size_t n, double x0, double dx, const std::vector<Gauss>& peaks, double noise = 0.0,
                       unsigned seed = 1, double baseline = 0.0) {
  Trace t;
  t.x.resize(n);
  t.y.resize(n);
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (size_t i = 0; i < n; ++i) {
    const double x = x0 + dx * static_cast<double>(i);
    double y = baseline;
    for (const Gauss& g : peaks) y += g.height * std::exp(-0.5 * (x - g.centre) * (x - g.centre) / (g.sigma * g.sigma));
    if (noise > 0.0) y += noise * normal(rng);
    t.x[i] = x;
    t.y[i] = y;
  }
  return t;
}

// A temporary folder removed with the fixture.
class TempDir {
 public:
  TempDir() { path_ = korvane::testing::MakeTempFolder("peakutil"); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// An application profile in a temporary registry store, current while the fixture lives.
class ProfileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVANE_REGISTRY_DIR", dir_.Path().c_str(), 1);
    RegistryResetCache();
    profile_ = std::make_unique<AppProfile>("KorvaneTest", "PeakUtil");
    SetCurrentAppProfile(profile_.get());
  }
  void TearDown() override {
    SetCurrentAppProfile(nullptr);
    RegistryResetCache();
  }

  TempDir dir_;
  std::unique_ptr<AppProfile> profile_;
};

}  // namespace peaktest
