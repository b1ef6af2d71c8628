/*
 * Checks how the exported functions treat their arguments rather than how good their numbers are,
 * together with the loader that finds them and the version parser. The Interface tests call
 * through function pointers that the KPXLibrary fixture binds before each test; the loader and
 * parser tests need no fixture. Both refusal tests work alike: fill the outputs with a sentinel,
 * build a table of calls, then demand code 100 and unchanged buffers after each call. The calls
 * share their buffers, so a write by one would spoil the checks after it.
 */
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/KPXVersionParser.h"
#include "deconvolution/tests/KPXLibrary.h"

namespace {

// These records cross the library boundary as plain memory, so an added field or padding would
// shift what the other side reads. Here it stops the build instead: 6 * 4 = 24 and 7 * 4 = 28
// bytes.
static_assert(sizeof(PeakShapeModel) == 24, "six floats, as the callers pass them");
static_assert(sizeof(DeconvolvedPeak) == 28, "seven floats per peak record");

using Interface = KPXLibrary;

TEST_F(Interface, EveryExportIsFoundByName) {
  for (const char* name :
       {"KPX_Base", "KPX_Baseline3", "KPX_Clean", "KPX_Deconvolve", "KPX_EnhanceSN", "KPX_EstimateNoise",
        "KPX_MeasureNoise", "KPX_ModelPeak", "KPX_NoiseScale", "KPX_PeakShape", "KPX_Version"})
    EXPECT_NE(loader.lookup(name), nullptr) << name;
  EXPECT_EQ(loader.lookup("KPX_Missing"), nullptr);
}

TEST(KPXToolsLoader, AMissingLibraryIsToleratedAndGivesNoFunctions) {
  kpx::KPXToolsLoader missing("libKPX_TOOLS_not_there.so");
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_FALSE(missing.error().empty());
  EXPECT_EQ(missing.lookup("KPX_Clean"), nullptr);
  EXPECT_EQ(missing.function<KPX_CleanFn>("KPX_Clean"), nullptr);
}

TEST(KPXToolsLoader, ABareNameIsOpenedByAbsolutePathFromBesideTheProgram) {
  const std::string path = kpx::KPXToolsLoader::resolve(kpx::KPXToolsLoader::kLibraryName);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("/lib/libKPX_TOOLS.so"), std::string::npos);
  // A name that already holds a directory comes back as given, and so does a bare name other than
  // the library's own in the next check.
  EXPECT_EQ(kpx::KPXToolsLoader::resolve("./libKPX_TOOLS.so"), "./libKPX_TOOLS.so");
  EXPECT_EQ(kpx::KPXToolsLoader::resolve("libNothing.so"), "libNothing.so");
}

// One bad argument per row; every output must stay exactly as it was.
TEST_F(Interface, BadArgumentsGive100AndLeaveEveryOutputUntouched) {
  const float sentinel = 12345.0f;
  std::vector<float> data(64, 1.0f), out(64, sentinel), model(64, 1.0f);
  // The ramp 0..6 matters for KPX_Clean, which filters in place: a flat signal comes out of it
  // unchanged, so constant data would hide a write.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 7);
  const std::vector<float> original = data;
  PeakShapeModel shape{1, 2, 1, 2, 2, 1};

  struct Case {
    const char* what;
    std::function<int32_t()> call;
  };
  // The rest of each row is meant to be acceptable, so that the 100 can only come from the named
  // argument. "Clean null" therefore passes strength -2, which selects unclipped filtering, while
  // -1 is itself refused: negative strengths are not one class.
  const std::vector<Case> cases = {
      {"Base null data", [&] { return base(nullptr, 64, 10, 0.5f, out.data(), 0, nullptr, 30, 1); }},
      {"Base null baseline", [&] { return base(data.data(), 64, 10, 0.5f, nullptr, 0, nullptr, 30, 1); }},
      {"Base 29 samples", [&] { return base(data.data(), 29, 10, 0.5f, out.data(), 0, nullptr, 30, 1); }},
      {"Base width 0.05", [&] { return base(data.data(), 64, 0.05f, 0.5f, out.data(), 0, nullptr, 30, 1); }},
      {"Base flexibility 1.2", [&] { return base(data.data(), 64, 10, 1.2f, out.data(), 0, nullptr, 30, 1); }},
      {"Base flexibility -0.1", [&] { return base(data.data(), 64, 10, -0.1f, out.data(), 0, nullptr, 30, 1); }},
      {"Base degree 4.5", [&] { return base(data.data(), 64, 10, 0.5f, out.data(), 0, nullptr, 30, 4.5f); }},
      {"Base width infinite", [&] { return base(data.data(), 64, INFINITY, 0.5f, out.data(), 0, nullptr, 30, 1); }},
      {"Base width 1 (no bin size)", [&] { return base(data.data(), 64, 1.0f, 0.5f, out.data(), 0, nullptr, 30, 1); }},
      {"Baseline3 offset 2.5", [&] { return baseline3(out.data(), data.data(), 64, 3, 10, 2.5f); }},
      {"Baseline3 width above count", [&] { return baseline3(out.data(), data.data(), 64, 3, 65, 1); }},
      {"Baseline3 width negative", [&] { return baseline3(out.data(), data.data(), 64, 3, -1, 1); }},
      {"Baseline3 9 samples", [&] { return baseline3(out.data(), data.data(), 9, 3, 5, 1); }},
      {"Baseline3 null data", [&] { return baseline3(out.data(), nullptr, 64, 3, 10, 1); }},
      {"Baseline3 null baseline", [&] { return baseline3(nullptr, data.data(), 64, 3, 10, 1); }},
      {"Baseline3 peak width 0", [&] { return baseline3(out.data(), data.data(), 64, 0, 10, 1); }},
      {"Clean strength -1", [&] { return clean(data.data(), 64, 1, -1.0f); }},
      {"Clean strength 1.5", [&] { return clean(data.data(), 64, 1, 1.5f); }},
      {"Clean 1 sample", [&] { return clean(data.data(), 1, 1, 0.5f); }},
      {"Clean 0 passes", [&] { return clean(data.data(), 64, 0, 0.5f); }},
      {"Clean null", [&] { return clean(nullptr, 64, 1, -2.0f); }},
      {"PeakShape count 4", [&] { return peakShape(&shape, out.data(), 4); }},
      {"PeakShape null model", [&] { return peakShape(nullptr, out.data(), 10); }},
      {"PeakShape null out", [&] { return peakShape(&shape, nullptr, 10); }},
      {"PeakShape centre beyond count",
       [&] {
         // Differs from shape only in the fifth field: 6 lies beyond the 5 samples asked for,
         // where shape has 2.
         PeakShapeModel far{1, 2, 1, 2, 6, 1};
         return peakShape(&far, out.data(), 5);
       }},
      {"NoiseScale additive -1", [&] { return noiseScale(out.data(), data.data(), 64, -1.0f, 2.5f); }},
      {"NoiseScale multiplier -0.5", [&] { return noiseScale(out.data(), data.data(), 64, 0.1f, -0.5f); }},
      {"EnhanceSN null out", [&] { return enhanceSN(data.data(), model.data(), 64, nullptr, nullptr, nullptr); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), 100) << c.what;
    EXPECT_EQ(data, original) << c.what;
    // ASSERT ends the test at the first overwritten value, since the later rows would only repeat
    // the failure on the same spoiled buffer.
    for (float v : out) ASSERT_EQ(v, sentinel) << c.what;
  }
}

// One NaN or infinite sample would otherwise spread into every output value of these exports, or stop the
// baseline fit at its starting line.
TEST_F(Interface, NonFiniteSamplesAreRefusedWith100AndNothingIsWritten) {
  const std::size_t n = 300;
  const float sentinel = 12345.0f;
  std::vector<float> good = gaussianNoise(n, 3.0, 3);
  addGaussian(good, 120, 4, 200);
  const std::vector<float> model = [] {
    std::vector<float> m(300, 0.0f);
    addGaussian(m, 150, 4, 1);
    return m;
  }();
  for (const float bad : {NAN, INFINITY, -INFINITY}) {
    std::vector<float> data = good, badModel = model;
    data[150] = bad;
    // The model peak is centred on 150 with sigma 4, so sample 40 lies 27.5 sigma away, where the
    // model is 0 as a float. A check of the peak region alone would miss it.
    badModel[40] = bad;
    const std::vector<float> original = data;
    // Longer than the 300 samples passed, so the last 212 values also reveal a write beyond the
    // count.
    std::vector<float> out(512, sentinel);
    const auto N = static_cast<int32_t>(n);
    struct Case {
      const char* what;
      std::function<int32_t()> call;
    };
    const std::vector<Case> cases = {
        {"Clean", [&] { return clean(data.data(), N, 1, 0.5f); }},
        {"Clean unclipped", [&] { return clean(data.data(), N, 1, -2.0f); }},
        {"Base", [&] { return base(data.data(), N, 10, 0.5f, out.data(), 0, nullptr, 30, 1); }},
        {"Baseline3", [&] { return baseline3(out.data(), data.data(), N, 6, 100, 1); }},
        {"NoiseScale", [&] { return noiseScale(out.data(), data.data(), N, 0.1f, 2.5f); }},
        {"Deconvolve data",
         [&] {
           // One buffer can serve as three arguments because a refused call must write to none of
           // them, and a single sentinel check then covers all three.
           return deconvolve(data.data(), model.data(), N, out.data(), out.data(), out.data(), 1, 0, 4, 2, 4, 2, 150, 1,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"Deconvolve model",
         [&] {
           return deconvolve(good.data(), badModel.data(), N, out.data(), out.data(), out.data(), 1, 0, 4, 2, 4, 2, 150,
                             1, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"EnhanceSN data", [&] { return enhanceSN(data.data(), model.data(), N, out.data(), nullptr, nullptr); }},
        {"EnhanceSN model", [&] { return enhanceSN(good.data(), badModel.data(), N, out.data(), nullptr, nullptr); }},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(c.call(), 100) << c.what << " with " << bad;
      // Compares bytes because NaN is unequal to itself: comparing the vectors with == would fail
      // for the NaN round even on untouched data.
      EXPECT_EQ(std::memcmp(data.data(), original.data(), n * sizeof(float)), 0) << c.what << " with " << bad;
      for (float v : out) ASSERT_EQ(v, sentinel) << c.what << " with " << bad;
    }
  }
}

TEST_F(Interface, VersionComesFromTheCompiledInProductVersion) {
  // Starting at -1 shows that each number was really written, since 0 is a legitimate part of a
  // version.
  int32_t major = -1, minor = -1, build = -1;
  ASSERT_EQ(version(&major, &minor, &build), 0);
  const auto expected = kpx::KPXVersionParser::parse(KPX_TOOLS_PRODUCT_VERSION);
  EXPECT_EQ(major, expected.major);
  EXPECT_EQ(minor, expected.minor);
  EXPECT_EQ(build, expected.build);
  EXPECT_EQ(version(nullptr, &minor, &build), 400);
}

TEST(KPXVersionParser, ReadsThreeDigitRunsAndPadsWithZeros) {
  struct Case {
    const char* text;
    int32_t major, minor, build;
  };
  // Anything but a digit only separates numbers, and a fourth number is ignored: "v3, 14 (build
  // 0007) 9" gives 3, 14, 7. In "123456789012.5" the first 11 digits, 12345678901, exceed INT_MAX
  // and saturate, the twelfth becomes minor 2, and 5 becomes the build.
  const Case cases[] = {
      {"2.0.2", 2, 0, 2},
      {"5", 5, 0, 0},
      {"", 0, 0, 0},
      {"v3, 14 (build 0007) 9", 3, 14, 7},
      {"10.20", 10, 20, 0},
      // A run longer than 11 digits continues as the next number; too large a value saturates.
      {"123456789012.5", INT_MAX, 2, 5},
      {"00000000001.2.3", 1, 2, 3},
  };
  for (const auto& c : cases) {
    const auto v = kpx::KPXVersionParser::parse(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
  }
}

}  // namespace
