/*
 * Fixture that gives each test the library's exports as typed function pointers, plus helpers that
 * make test signals. SetUp stops at once if the library did not open, and otherwise fills the
 * pointers through resolve. Each test gets its own loader and pointers, but settings kept inside
 * the library, such as the noise scale constants, outlast a test and must be put back by whoever
 * changes them.
 */
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/KPXTools.h"
#include "deconvolution/KPXToolsLoader.h"

// The library as the program binds to it: opened by name, every export looked up by name.
class KPXLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loader.isLoaded()) << loader.error();
    base = resolve<KPX_BaseFn>("KPX_Base");
    baseline3 = resolve<KPX_Baseline3Fn>("KPX_Baseline3");
    clean = resolve<KPX_CleanFn>("KPX_Clean");
    deconvolve = resolve<KPX_DeconvolveFn>("KPX_Deconvolve");
    enhanceSN = resolve<KPX_EnhanceSNFn>("KPX_EnhanceSN");
    estimateNoise = resolve<KPX_EstimateNoiseFn>("KPX_EstimateNoise");
    measureNoise = resolve<KPX_MeasureNoiseFn>("KPX_MeasureNoise");
    modelPeak = resolve<KPX_ModelPeakFn>("KPX_ModelPeak");
    noiseScale = resolve<KPX_NoiseScaleFn>("KPX_NoiseScale");
    peakShape = resolve<KPX_PeakShapeFn>("KPX_PeakShape");
    version = resolve<KPX_VersionFn>("KPX_Version");
  }

  // EXPECT rather than ASSERT lets SetUp carry on, so one run names all the missing exports.
  template <class Fn>
  Fn resolve(const char* name) {
    Fn fn = loader.function<Fn>(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  static std::vector<float> gaussianNoise(std::size_t n, double sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> dist(0.0, sigma);
    std::vector<float> v(n);
    for (auto& x : v) x = static_cast<float>(dist(rng));
    return v;
  }

  // A Gaussian of standard deviation sigma added at a fractional position.
  static void addGaussian(std::vector<float>& v, double centre, double sigma, double height) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double d = (static_cast<double>(i) - centre) / sigma;
      v[i] += static_cast<float>(height * std::exp(-0.5 * d * d));
    }
  }

  kpx::KPXToolsLoader loader;
  // Null until SetUp binds them: TearDown runs even after a failed SetUp, so it must test a
  // pointer before calling through it.
  KPX_BaseFn base = nullptr;
  KPX_Baseline3Fn baseline3 = nullptr;
  KPX_CleanFn clean = nullptr;
  KPX_DeconvolveFn deconvolve = nullptr;
  KPX_EnhanceSNFn enhanceSN = nullptr;
  KPX_EstimateNoiseFn estimateNoise = nullptr;
  KPX_MeasureNoiseFn measureNoise = nullptr;
  KPX_ModelPeakFn modelPeak = nullptr;
  KPX_NoiseScaleFn noiseScale = nullptr;
  KPX_PeakShapeFn peakShape = nullptr;
  KPX_VersionFn version = nullptr;
};
