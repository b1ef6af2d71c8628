/*
 * Drives the facade's calibration calls, mostly on MALDI compound files: which engine class it
 * hands out, how a recalibration reaches the disk, and what it answers before a file is open. The
 * tests write a file with VXVantorAnalysis, open it through the facade probe and, where something
 * was stored, read the texts back with a fresh VXVantorAnalysis, so the check does not rest on the
 * facade that wrote them. The other tests cover electrospray data, served by the generic back-end,
 * and calibration text files that lie outside the data file.
 */
#include "data/analysis/tests/WrapperFixture.h"

#include "data/calibration/CPSDCalEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using wrapperfixture::MaldiSettings;
using wrapperfixture::WrapperProbe;

// std::to_string prints six decimals, so 0.85 becomes "0.850000" and parses back to the same
// double; a ratio with more decimals would come back rounded.
std::string PsdContext(double ratio) { return vantortest::PsdContext(std::to_string(ratio)); }

class WrapperCalibMaldi : public wrapperfixture::WrapperTest {
 protected:
  // One spectrum per calibration context, all with the same settings text.
  std::string Write(const std::string& base, const std::string& settings, const std::vector<std::string>& cals) {
    VXVantorAnalysis a;
    std::string name;
    EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", dir.Path(), base, 0, &name, "app", "title", "", "notes"),
              1);
    // The order fixes the spectrum numbers: cals[0] is read back as entry 1.
    for (const std::string& cal : cals) {
      const std::vector<double> y(50, 10.0);
      EXPECT_GT(a.WriteRawSpectrum(y.data(), y.size(), 12.0, 2.0, RAW_LINEAR, settings, "sp", cal, "log", ""), 0u);
    }
    a.TerminateAnalysis();
    return name;
  }
  std::unique_ptr<VXVantorAnalysis> Reopen(const std::string& path) {
    auto a = std::make_unique<VXVantorAnalysis>();
    // EXPECT and not ASSERT, because gtest's fatal checks only compile in functions that return
    // void; after a failed open the caller still gets an object.
    EXPECT_EQ(a->OpenAnalysis(path, 1), 1);
    return a;
  }
};

TEST_F(WrapperCalibMaldi, EnginesFollowTheInstrumentMode) {
  struct Case {
    int mode;
    bool psd;
    bool engine;
  };
  // Mode 2 is the one case that needs a PSD context and gives a CPSDCalEngine; mode 7 gives no
  // engine although its spectrum carries a calibration text.
  const Case cases[] = {{0, false, true}, {1, false, true}, {2, true, true}, {3, false, true}, {7, false, false}};
  for (const Case& c : cases) {
    const std::string cal = c.psd ? PsdContext(0.75) : vantortest::MaldiContext();
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(Write("mode" + std::to_string(c.mode), MaldiSettings(c.mode), {cal}).c_str(), 0), 1);
    EXPECT_EQ(w.GetInstrumentMode(), c.mode);
    // Both getters hand the engine over to the caller, hence the unique_ptr; the null answers for
    // mode 7 need no deletion.
    std::unique_ptr<VXAnalysisCalEngine> orig(w.GetOrigCalib());
    std::unique_ptr<VXAnalysisCalEngine> current(w.GetCurrentCalEngine());
    EXPECT_EQ(orig != nullptr, c.engine) << c.mode;
    EXPECT_EQ(current != nullptr, c.engine) << c.mode;
    if (c.engine) {
      EXPECT_EQ(dynamic_cast<CPSDCalEngine*>(current.get()) != nullptr, c.psd) << c.mode;
      EXPECT_EQ(dynamic_cast<CPSDCalEngine*>(orig.get()) != nullptr, c.psd) << c.mode;
    }
    EXPECT_EQ(w.DoesOrigCalExist(), 1);
    EXPECT_EQ(w.GetAnalysisCalEngine(), nullptr);
    EXPECT_EQ(w.GetTDCDeadTime(), -1);
  }
}

TEST_F(WrapperCalibMaldi, RecalibrationOfTheCurrentSpectrum) {
  const std::string acquired = vantortest::MaldiContext();
  const std::string path = Write("recal", MaldiSettings(0), {acquired, acquired});
  {
    // The inner scope destroys the facade before the file is read again below.
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    // Opening seeds the recalibration with the acquisition's texts: equal texts are no recalibration.
    EXPECT_EQ(w.MassRecalibrated(), 0);

    auto shifted = vantortest::EngineFor(vantortest::MaldiContext(5.0), 0);
    w.SetNewCalibConst(shifted.get());
    EXPECT_EQ(w.MassRecalibrated(), 1);
    std::unique_ptr<VXAnalysisCalEngine> current(w.GetCurrentCalEngine());
    ASSERT_NE(current, nullptr);
    EXPECT_NEAR(current->MassToTime(1500.0), shifted->MassToTime(1500.0), 1e-9);
    std::unique_ptr<VXAnalysisCalEngine> orig(w.GetOrigCalib());
    ASSERT_NE(orig, nullptr);
    // The two calibrations must differ by more than 1 at mass 1500, so the near-equality above
    // cannot be met by the original one.
    EXPECT_GT(std::fabs(orig->MassToTime(1500.0) - shifted->MassToTime(1500.0)), 1.0);
    w.SetNewCalibConst(nullptr);  // ignored
  }
  auto a = Reopen(path);
  std::string first, second;
  ASSERT_TRUE(a->ReadReCalEntry(1, &first));
  ASSERT_TRUE(a->ReadReCalEntry(2, &second));
  // Entry 1 still differs although a null engine came last, so that call did not put the acquired
  // text back.
  EXPECT_NE(first, acquired);
  EXPECT_EQ(second, acquired);  // only the current spectrum
}

TEST_F(WrapperCalibMaldi, PsdRecalibrationReachesEverySegmentWithARecalibration) {
  // Spectra 4 and 5 carry no calibration text, so they have no recalibration either.
  const std::vector<double> ratios = {1.0, 0.85, 0.7};
  const std::string path =
      Write("psd", MaldiSettings(2), {PsdContext(ratios[0]), PsdContext(ratios[1]), PsdContext(ratios[2]), "", ""});
  CPSDCalEngine fitted;
  // The ratio 0.5 belongs to no segment, so the mirror ratio check below shows that each segment
  // keeps its own and takes only the constants.
  ASSERT_TRUE(fitted.ReadCalContext(PsdContext(0.5)));
  const int32_t n = fitted.GetNumCalConsts();
  ASSERT_GT(n, 1);
  std::vector<double> constants(n);
  fitted.GetCalConsts(constants.data());
  constants[0] = 0.5;
  constants[1] = 0.025;
  fitted.SetCalConsts(constants.data());
  // The file as it stands on disk right after the recalibration, while it is still open (what a crash would
  // leave): every segment has the new constants there already, not only those written before the last.
  const std::string onDisk = dir.Path() + "/psd-on-disk.dat";
  {
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    w.SetNewCalibConst(&fitted);
    std::filesystem::copy_file(path, onDisk);
  }
  for (const std::string& file : {path, onDisk}) {
    SCOPED_TRACE(file);
    auto a = Reopen(file);
    for (unsigned long i = 1; i <= 3; ++i) {
      std::string context;
      ASSERT_TRUE(a->ReadReCalEntry(i, &context));
      CPSDCalEngine segment;
      ASSERT_TRUE(segment.ReadCalContext(context)) << i;
      std::vector<double> got(n);
      segment.GetCalConsts(got.data());
      EXPECT_EQ(got, constants) << i;
      // Entries count from 1 and ratios from 0: entry 3 must still have 0.7.
      EXPECT_DOUBLE_EQ(segment.GetPSDMirrorRatio(), ratios[i - 1]) << i;
    }
    for (unsigned long i = 4; i <= 5; ++i) {
      // Filled beforehand, so an empty result proves that the call cleared it and did not merely
      // leave it alone.
      std::string context = "x";
      EXPECT_TRUE(a->ReadReCalEntry(i, &context));
      EXPECT_EQ(context, "") << i;
    }
  }
}

TEST_F(WrapperCalibMaldi, UnopenedFacadeAnswersNeutrally) {
  WrapperProbe w;
  std::string text;
  // The sevens show whether a refused call writes into the caller's array.
  double constants[2] = {7, 7};
  EXPECT_EQ(w.GetOrigCalib(), nullptr);
  EXPECT_EQ(w.GetCurrentCalEngine(), nullptr);
  EXPECT_EQ(w.GetAnalysisCalEngine(), nullptr);
  EXPECT_EQ(w.GetOrigCalibConst(constants), 0);
  EXPECT_EQ(w.DoesOrigCalExist(), 0);
  EXPECT_EQ(w.MassRecalibrated(), 0);
  EXPECT_EQ(w.SaveNewCalibConst("x.cal"), 0);
  EXPECT_EQ(w.SaveNewCalibConst(constants), 0);
  EXPECT_EQ(w.ReadNewCalibConst("x.cal", text, 0, 0), 0);
  EXPECT_EQ(w.ReadNewCalibConst("x.cal", constants, 0, 0), 0);
  EXPECT_EQ(w.GetTDCDeadTime(), -1);
  EXPECT_EQ(w.GetTDCSaturationCorrectionOn(), 0);
  EXPECT_EQ(constants[0], 7);
}

TEST_F(WrapperCalibMaldi, ElectrosprayCalibrationGoesToTheGenericBackEnd) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(WriteSpc().c_str(), 0), 1);
  VXAnalysisCalEngine* lent = w.GetAnalysisCalEngine();
  // Equal pointers show that the facade passes on the back-end's own engine and not a copy, so the
  // test must not delete it.
  EXPECT_EQ(lent, w.Generic(wrapper_routes::kAnalysisCalEngine)->GetAnalysisCalEngine());
  EXPECT_EQ(w.GetAnalysisCalEngine(), lent);  // lent, the same object each time
  EXPECT_EQ(w.DoesOrigCalExist(), w.Generic(wrapper_routes::kOrigCalExists)->DoesOrigCalExist());
  w.SetTDCDeadtime(5);
  EXPECT_EQ(w.GetTDCDeadTime(), 5);
  w.SetTDCSaturationCorrectionOn(0);
  EXPECT_EQ(w.GetTDCSaturationCorrectionOn(), 0);
}

}  // namespace

namespace {

TEST_F(WrapperCalibMaldi, OutsideCalibrationFilesAreReadWholeForEveryKindOfFile) {
  const std::string text = Put("outside.cal", "A0=1.5\nA1=2e-5\n");
  for (const std::string& data : {WriteMaldiCompound("m", 2), WriteSpc("s")}) {
    VXAnalysisWrapper w;
    ASSERT_TRUE(w.OpenAnalysis(data.c_str(), 1)) << data;
    // The old content must be replaced, and the bare LF line ends of the file come back as CR LF.
    std::string read = "left over";
    EXPECT_EQ(w.ReadExternalCalibConst(text.c_str(), read), 1);
    EXPECT_EQ(read, "A0=1.5\r\nA1=2e-5\r\n");
    EXPECT_EQ(w.ReadExternalCalibConst((dir / "missing.cal").c_str(), read), 0);
    EXPECT_EQ(w.ReadExternalCalibConst("", read), 0);
  }
}

}  // namespace
