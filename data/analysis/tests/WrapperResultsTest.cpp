// Result spectra and chromatograms through the facade: flat saves without an open file, MALDI results with their
// calibration, settings and log texts, and the settings map.
#include "data/analysis/tests/WrapperFixture.h"

#include <filesystem>

namespace {

using wrapperfixture::MaldiSettings;
namespace fs = std::filesystem;

class WrapperResults : public wrapperfixture::WrapperTest {};

// Three ascending points shared by the tests below; their ends, 100 and 300, are also passed as
// the x range of the saves.
const double kX[] = {100.0, 200.0, 300.0};
const double kY[] = {1.0, 5.0, 2.0};

// With no file open, the storage type set by hand decides whether a save goes to a file of its
// own: type 3 writes one, type 4 refuses. Both spectrum overloads, with plain constants and with
// an engine, and the chromatogram save follow the same rule.
TEST_F(WrapperResults, AFacadeWithoutAFileSavesFlatResultsOfFlatTypesOnly) {
  MALDITofCalEngine engine;
  vantortest::SetLinearInstrument(engine);
  ASSERT_TRUE(engine.ComputeDefaultCal());
  const double constants[2] = {2.5e-4, 0.125};
  for (unsigned type : {3u, 4u}) {
    SCOPED_TRACE(type);
    const std::string base = dir / ("t" + std::to_string(type));
    VXAnalysisWrapper w;
    w.SetStorageType(type);
    const int saves = type == 3 ? 1 : 0;
    EXPECT_EQ(w.SaveSpecDataFile((base + "a.rs1").c_str(), kX, kY, 3, "a", 100.0, 300.0, constants, 0, 0), saves);
    EXPECT_EQ(w.SaveSpecDataFile((base + "b.rs1").c_str(), kX, kY, 3, "b", 100.0, 300.0, &engine, 0,
                                 VXStringList{"a\\b=1\r\n"}, "log"),
              saves);
    EXPECT_EQ(w.SaveChroDataFile((base + "c.rc1").c_str(), kX, kY, 3, "c"), saves);
    for (const char* name : {"a.rs1", "b.rs1", "c.rc1"}) {
      // A refused save must not leave a file behind, and a successful one must open again through
      // a new facade.
      EXPECT_EQ(fs::exists(base + name), saves == 1) << name;
      if (!saves) continue;
      VXAnalysisWrapper r;
      EXPECT_EQ(r.OpenAnalysis((base + name).c_str(), 0), 1) << name;
    }
    EXPECT_EQ(w.GetStorageType(), type);
  }
}

TEST_F(WrapperResults, MaldiResultsKeepTheirCalibrationSettingsAndLog) {
  const std::string path = WriteMaldiCompound("m", 1);
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  MALDITofCalEngine engine;
  vantortest::SetLinearInstrument(engine);
  ASSERT_TRUE(engine.ComputeDefaultCal());
  // Each entry has the form section, backslash, key, equals sign, value and line end. The second
  // value contains an equals sign itself, to show that the map splits at the first one only.
  const VXStringList settings = {"View\\Color=5\r\n", "x\\y=1=2\r\n"};
  ASSERT_EQ(w.SaveSpecDataFile("calibrated", kX, kY, 3, "with", 100.0, 300.0, &engine, 1, settings, "history"), 1);
  // A null engine stores no calibration, and the 0 after it marks the result as not centroid, in
  // contrast to the 1 above.
  ASSERT_EQ(w.SaveSpecDataFile("plain", kX, kY, 3, "without", 100.0, 300.0, nullptr, 0, settings, ""), 1);
  unsigned long results = 0;
  EXPECT_EQ(w.GetNumResultSpcs(&results), 1);
  EXPECT_EQ(results, 2u);

  double x[8], y[8];
  unsigned long n = 8;
  // An address that is only compared, never dereferenced or deleted. A null start could not tell
  // "left alone" from "set to null".
  VXAnalysisCalEngine* sentinel = reinterpret_cast<VXAnalysisCalEngine*>(&n);
  VXAnalysisCalEngine* got = sentinel;
  std::string description, text, log = "old";
  ASSERT_EQ(w.ReadResultSpectrum(x, y, &n, "plain", got, description, text, log), 1);
  EXPECT_EQ(got, sentinel);  // no calibration: the caller's engine stays
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(description, "without");
  // The text begins with a version entry the caller did not supply, followed by the saved settings
  // in their order.
  EXPECT_EQ(text, "Version\\Version=3.1\r\nView\\Color=5\r\nx\\y=1=2\r\n");
  EXPECT_EQ(log, "");
  // The flag describes the result spectrum read last, so it is 0 here and becomes 1 after
  // "calibrated" is read.
  EXPECT_EQ(w.IsResultSpectrumCentroid(), 0);

  n = 8;
  // Drop the sentinel before a read that does return an engine, since that one is deleted below.
  got = nullptr;
  // The stale key must be gone afterwards: the map is replaced, not merged into.
  VXStringMap map = {{"stale", "1"}};
  ASSERT_EQ(w.ReadResultSpectrum(x, y, &n, "calibrated", got, description, &map, log), 1);
  ASSERT_NE(got, nullptr);
  std::string want, have;
  // The engines are compared through their written contexts, which must match exactly.
  engine.WriteCalContext(want);
  got->WriteCalContext(have);
  EXPECT_EQ(have, want);
  delete got;
  EXPECT_EQ(log, "history");
  EXPECT_EQ(map, (VXStringMap{{"Version\\Version", "3.1"}, {"View\\Color", "5"}, {"x\\y", "1=2"}}));
  EXPECT_EQ(w.IsResultSpectrumCentroid(), 1);
  double low = 0, high = 0;
  EXPECT_EQ(w.ReadResultSpectrumXRange(&low, &high), 1);
  EXPECT_EQ(low, 100.0);
  EXPECT_EQ(high, 300.0);

  // The caller's capacity travels with the read: a result larger than the arrays is refused.
  n = 2;
  got = nullptr;
  EXPECT_EQ(w.ReadResultSpectrum(x, y, &n, "plain", got, description, text, log), 0);
  EXPECT_EQ(got, nullptr);
  // A failed read leaves the map empty.
  map = {{"stale", "1"}};
  n = 8;
  EXPECT_EQ(w.ReadResultSpectrum(x, y, &n, "absent", got, description, &map, log), 0);
  EXPECT_TRUE(map.empty());

  // Deleting one result leaves the other, so the count falls from 2 to 1.
  EXPECT_EQ(w.DeleteResultSpec("plain"), 1);
  EXPECT_EQ(w.GetNumResultSpcs(&results), 1);
  EXPECT_EQ(results, 1u);
}

// The save is given a calibration and succeeds, but with OperationMode 7 the read creates no
// engine for it. The read itself still returns 1 and got stays null, so callers must not take
// success as proof of an engine.
TEST_F(WrapperResults, AMaldiModeWithoutAnEngineKindKeepsTheCallersEngine) {
  const std::string path = WriteMaldiCompound("m", 1, "ControlPanel\\OperationMode=7\r\n");
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  MALDITofCalEngine engine;
  vantortest::SetLinearInstrument(engine);
  ASSERT_TRUE(engine.ComputeDefaultCal());
  ASSERT_EQ(w.SaveSpecDataFile("r", kX, kY, 3, "", 100.0, 300.0, &engine, 0, VXStringList{}, ""), 1);
  double x[4], y[4];
  unsigned long n = 4;
  VXAnalysisCalEngine* got = nullptr;
  std::string description, text, log;
  EXPECT_EQ(w.ReadResultSpectrum(x, y, &n, "r", got, description, text, log), 1);
  EXPECT_EQ(got, nullptr);
}

// On electrospray data the read succeeds and returns the points and description, but the saved
// settings and log do not come back: the map and the log are emptied, stale content included.
TEST_F(WrapperResults, TheMapFormOnElectrosprayDataGivesAnEmptyMap) {
  const std::string path = Record("esi");
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  ASSERT_EQ(
      w.SaveSpecDataFile("r1", kX, kY, 3, "esi result", 100.0, 300.0, nullptr, 0, VXStringList{"a\\b=1\r\n"}, "log"),
      1);
  ASSERT_EQ(w.SaveChroDataFile("c1", kX, kY, 3, "esi trace"), 1);
  // Result spectra and result chromatograms are counted separately, so one save of each gives 1
  // and 1.
  unsigned long count = 0;
  EXPECT_EQ(w.GetNumResultSpcs(&count), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(w.GetNumResultChros(&count), 1);
  EXPECT_EQ(count, 1u);
  double x[8], y[8];
  unsigned long n = 8;
  VXAnalysisCalEngine* engine = nullptr;
  std::string description, log = "old";
  VXStringMap map = {{"stale", "1"}};
  EXPECT_EQ(w.ReadResultSpectrum(x, y, &n, "r1", engine, description, &map, log), 1);
  // The caller owns whatever engine the read supplied; deleting is harmless if it is still null.
  delete engine;
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(description, "esi result");
  EXPECT_TRUE(map.empty());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(y[1], 5.0);
}

}  // namespace
