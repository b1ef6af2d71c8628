/*
 * Runs the facade's calibration, label, settings and instrument calls against TOF/TOF files.
 * Results are checked through the facade and through the side files it leaves beside the data:
 * run-1.CAL for a recalibration, run.set for settings and run.lbc for chromatogram labels. Inside
 * each test the order counts, since later reads depend on what earlier calls saved.
 */
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/tests/T2DTestFixture.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

class WrapperCalibT2D : public t2dtest::T2DServerTest {
 protected:
  void Open(VXAnalysisWrapper& w, const std::string& path) {
    // A failed ASSERT here leaves only this helper, so the test that called it goes on.
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    ASSERT_EQ(w.GetStorageType(), 8u);
  }
};

TEST_F(WrapperCalibT2D, EnginesAreLentOrNewAndRecalibrationIsStored) {
  VXAnalysisWrapper w;
  Open(w, WriteRecords("run.t2d", 2));
  VXAnalysisCalEngine* lent = w.GetAnalysisCalEngine();
  ASSERT_NE(lent, nullptr);
  // The next call frees the engine lent before (the sanitizers watch the facade keep no more than one).
  VXAnalysisCalEngine* again = w.GetAnalysisCalEngine();
  ASSERT_NE(again, nullptr);
  // The expected mass comes from a calibration obtained through ReaderCalibration, not through the
  // facade.
  EXPECT_DOUBLE_EQ(again->TimeToMass(1010.0), Mass(ReaderCalibration(Path("run.t2d"), 0).Get(), 1010.0));
  EXPECT_EQ(w.DoesOrigCalExist(), 1);
  EXPECT_EQ(w.MassRecalibrated(), 0);

  std::unique_ptr<VXAnalysisCalEngine> engine(w.GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  std::vector<double> c(engine->GetNumCalConsts());
  ASSERT_EQ(engine->GetCalConsts(c.data()), 1);
  // Changing one constant is enough to make the calibration differ from the acquired one;
  // SetNewCalibConst then writes the .CAL file at once.
  c[0] += 50.0;
  ASSERT_EQ(engine->SetCalConsts(c.data()), 1);
  w.SetNewCalibConst(engine.get());
  ASSERT_TRUE(fs::exists(Path("run-1.CAL")));
  EXPECT_EQ(w.MassRecalibrated(), 1);
  std::unique_ptr<VXAnalysisCalEngine> orig(w.GetOrigCalib());
  ASSERT_NE(orig, nullptr);
  EXPECT_EQ(static_cast<VXT2DCalEngine*>(orig.get())->Recalibrated(), 0);

  // The recalibration file comes back whole, each line ended by CR LF.
  std::string text;
  ASSERT_EQ(w.ReadNewCalibConst(Path("run-1.CAL").c_str(), text, 0, 0), 1);
  EXPECT_NE(text.find("IRCInstrumentSerialNumber=4021\r\n"), std::string::npos) << text;
  // Damaged or missing files fail, or read as they stand.
  EXPECT_EQ(w.ReadNewCalibConst(Path("missing.CAL").c_str(), text, 0, 0), 0);
  EXPECT_EQ(w.ReadNewCalibConst(registryDir_.string().c_str(), text, 0, 0), 0);
  // The explicit length of 7 keeps the NUL in the string, and the megabyte of x gives the reader a
  // long run without a line end. The NUL ends the first line, so the text read starts with a=1 and
  // CR LF.
  std::ofstream(Path("odd.CAL"), std::ios::binary) << std::string("a=1\0b\rc", 7) << std::string(1 << 20, 'x');
  text.clear();
  EXPECT_EQ(w.ReadNewCalibConst(Path("odd.CAL").c_str(), text, 0, 0), 1);
  EXPECT_EQ(text.rfind("a=1\r\n", 0), 0u);
  double constants[2] = {0, 0};
  EXPECT_EQ(w.ReadNewCalibConst(Path("run-1.CAL").c_str(), constants, 0, 0), 0);
  EXPECT_EQ(w.SaveNewCalibConst(constants), 0);
  EXPECT_EQ(w.GetOrigCalibConst(constants), 0);
  EXPECT_EQ(w.GetTDCDeadTime(), -1);
}

TEST_F(WrapperCalibT2D, SettingsLabelsAndInstrumentValues) {
  VXAnalysisWrapper w;
  Open(w, WriteRecords("run.t2d", 1));
  // The stale entry must be gone after a successful restore, because the whole map is compared.
  VXStringMap map{{"stale", "x"}};
  std::string text;
  EXPECT_EQ(w.RestoreSettingsData(&map, "", 0), 0);  // no side file yet
  VXStringList lines = {"View\\Color=5\r\n"};
  ASSERT_EQ(w.SaveSettingsData(lines, ""), 1);
  ASSERT_EQ(w.RestoreSettingsData(&map, "", 0), 1);
  EXPECT_EQ(map, (VXStringMap{{"Version\\Version", "3.1"}, {"View\\Color", "5"}}));
  EXPECT_EQ(w.RestoreSettingsData(text, "", 0), 0);  // the text form has no TOF/TOF source

  // An empty side file is an empty text, not a failure.
  std::ofstream(Path("run.set"), std::ios::trunc).flush();
  ASSERT_EQ(w.RestoreSettingsData(&map, "", 0), 1);
  EXPECT_TRUE(map.empty());

  // The empty field between the two semicolons is dropped, which leaves three lines.
  ASSERT_EQ(w.SaveChroPeakLabel("A;B;;C", ""), 1);
  std::ifstream in(Path("run.lbc"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "A\r\nB\r\nC\r\n");
  ASSERT_EQ(w.SaveSpecPeakLabel("x;y", ""), 1);
  ASSERT_EQ(w.GetSpecPeakLabel(text, "", 0), 1);
  // Spectrum labels are not split at the semicolon: x;y comes back as one line, followed by a lone
  // semicolon.
  EXPECT_EQ(text, "x;y\n;");

  double value = 0;
  EXPECT_EQ(w.GetParamValueFromInstConfig(INSTPARAM_DIGITIZER_START_TIME, 0, value), 1);
  EXPECT_DOUBLE_EQ(value, 1.0);
  EXPECT_EQ(w.GetParamValueFromInstConfig(INSTPARAM_BIN_SIZE, 0, value), 1);
  EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_EQ(w.GetParamStringFromInstConfig(STRPARAM_SERIAL_NUMBER, 0, &text), 1);
  EXPECT_EQ(text, "4021");
  EXPECT_EQ(w.GetInstrumentMode(), VXT2DCalEngine::MODE_REFLECTOR);
  EXPECT_EQ(w.IsTOFTOFData(), 0);
  EXPECT_EQ(w.SaveConfiguration(Path("run.cfg")), 0);
  text = "old";
  w.GetInstrumentSettingsText(0, text);
  EXPECT_EQ(text, "");
}

}  // namespace
