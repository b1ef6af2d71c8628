// Applying, reverting and exporting calibrations, the calibration commands' menu states, and the measurements.
#include "app/document/tests/DocFixture.h"
#include "data/analysis/tests/ConvertedFixture.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Commands.h"

#include <cfloat>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using doctesting::DocTest;
using korvane::ui::CmdUI;
using korvane::ui::MenuItemSpec;
using korvane::ui::MenuModel;
using korvane::ui::testing::ScriptedBoxes;
namespace fs = std::filesystem;

// Reads a file in binary mode, so line ends come back unaltered and the text can be compared byte
// for byte with a calibration context. A file that cannot be opened gives an empty string, not an
// error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each test starts with the "run" file open and no engine pending. The macro lines are cleared
// after the open, so a test can compare the complete list with the lines its own command should
// record.
class DocCalibrationApply : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    path = WriteSpc("run");
    ASSERT_TRUE(Open(path));
    host.macroLines.clear();
  }
  // A pending engine like the file's own, one constant moved.
  void MakePending() {
    // The engine handed out belongs to the caller, hence the unique_ptr. The document keeps a copy
    // of what it is given as pending, so freeing this one at the end of the method leaves the
    // pending engine intact.
    std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
    ASSERT_NE(engine, nullptr);
    doc->SetPendingCalEngine(engine.get());
  }
  std::string path;
};

// The failure must leave everything ready for a second try: the engine stays pending and no macro
// line is recorded. Once the obstacle is gone, the same call succeeds without a new calibration.
TEST_F(DocCalibrationApply, ASideFileThatCannotBeSavedIsNamedAndTheApplyStopsThere) {
  MakePending();
  // A folder where the side file goes: no write gets through it, not even for root.
  const fs::path side = fs::path(doc->GetPathName()).parent_path() / "run.cal";
  ASSERT_TRUE(fs::create_directory(side));
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to save the calibration to " + side.string() + ".\nThe data file keeps its old calibration.");
    EXPECT_FALSE(doc->ApplyCalibration());
  }
  EXPECT_TRUE(fs::is_directory(side));
  EXPECT_NE(doc->GetPendingCalEngine(), nullptr);  // still there to apply once the side file can be written
  EXPECT_TRUE(host.macroLines.empty());
  // fs::remove takes away a directory while it is empty and throws otherwise, so this step also
  // fails the test if the refused apply left something inside the folder.
  fs::remove(side);
  EXPECT_TRUE(doc->ApplyCalibration());
  EXPECT_TRUE(fs::is_regular_file(side));
}

// Apply Calibration on a compound file stores the recalibration behind the file's acquisition entry, so the file
// reopens recalibrated. A file whose calibration stream holds no entry has nothing to recalibrate from: the
// person is told the file keeps its old calibration, and the file is left as it was.
TEST_F(DocCalibrationApply, ACompoundFileWithoutAnAcquisitionEntryRefusesTheAppliedCalibration) {
  struct Case {
    const char* name;
    bool entries;
  };
  // Both cases run the same steps and differ in whether the calibration stream holds an entry. The
  // message is scripted for the empty stream alone; the other file must take the constants without
  // one.
  for (const Case c : {Case{"acquisition entry", true}, Case{"empty stream", false}}) {
    SCOPED_TRACE(c.name);
    std::string file = dir / "empty.dat";
    if (c.entries)
      file = Record("entries");
    else
      convertedfixture::WriteConverted(file, false);
    ASSERT_TRUE(Open(file));
    // As a manual calibration leaves it: a fit of the file's peaks, whatever the file holds.
    double recalibration[2] = {2.61e-4, 0.3};
    VXOspreyCalEngine engine;
    engine.SetCalConsts(recalibration);
    doc->SetPendingCalEngine(&engine);
    // Taken before the command, so that the refused case can show the stream unchanged byte for
    // byte and not merely still readable.
    const std::string before = compoundfixture::StreamBytes(file, "RawData/cal");
    {
      ScriptedBoxes boxes;
      if (!c.entries)
        boxes.expect("Failed to save the calibration to " + doc->GetPathName() +
                     ".\nThe data file keeps its old calibration.");
      // The command goes through the message routing, as it would from the menu, and gives no
      // result to test here. The outcome is therefore judged from the reopened file.
      doc->OnCmdMsg(ID_APPLY_CALIBRATION, nullptr);
    }
    // The document goes away before the wrapper opens the same file, so what is read below comes
    // from the file and not from state the document still holds.
    doc.reset();
    VXAnalysisWrapper reopened;
    ASSERT_TRUE(reopened.OpenAnalysis(file.c_str(), 0));
    EXPECT_EQ(reopened.MassRecalibrated() != 0, c.entries);
    if (!c.entries) {
      EXPECT_EQ(compoundfixture::StreamBytes(file, "RawData/cal"), before);
      continue;
    }
    double newest[2] = {};
    ASSERT_TRUE(reopened.ReadNewCalibConst(nullptr, newest, -1, 0));
    // Exact equality is meant: 2.61e-4 and 0.3 must come back as the same doubles, which a detour
    // through shortened text would not guarantee.
    EXPECT_EQ(newest[0], recalibration[0]);
    EXPECT_EQ(newest[1], recalibration[1]);
  }
}

TEST_F(DocCalibrationApply, ApplyingWithoutAPendingEngineAsksForARecalibration) {
  ScriptedBoxes boxes;
  boxes.expect("Mass recalibration must be performed before this operation");
  EXPECT_FALSE(doc->ApplyCalibration());
  EXPECT_TRUE(host.macroLines.empty());
}

// The menu state follows the pending engine: enabled while one waits, disabled once the apply has
// consumed it. The side file takes the data file's stem, so "run" gives run.cal in the same
// folder.
TEST_F(DocCalibrationApply, ApplyingWritesTheSideFileAndClearsThePendingEngineOfASingleSpectrumFile) {
  MakePending();
  CmdUI before(ID_APPLY_CALIBRATION);
  doc->OnUpdateApplyCalibration(before);
  EXPECT_EQ(before.enabled(), std::optional<bool>(true));
  ASSERT_TRUE(doc->ApplyCalibration());
  EXPECT_TRUE(fs::exists(fs::path(path).parent_path() / "run.cal"));
  EXPECT_EQ(doc->GetPendingCalEngine(), nullptr);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Apply mass calibration", "\tActiveDocument.SpecView.ApplyCalibration"}));
  CmdUI after(ID_APPLY_CALIBRATION);
  doc->OnUpdateApplyCalibration(after);
  EXPECT_EQ(after.enabled(), std::optional<bool>(false));
}

// With an engine pending the command would be enabled, as the test above shows, so the open
// calibration dialog is the one thing left that can disable it here.
TEST_F(DocCalibrationApply, AnOpenCalibrationDialogDisablesApplying) {
  MakePending();
  specView.calibrationOpen = TRUE;
  CmdUI ui(ID_APPLY_CALIBRATION);
  doc->OnUpdateApplyCalibration(ui);
  EXPECT_EQ(ui.enabled(), std::optional<bool>(false));
}

TEST_F(DocCalibrationApply, ApplyToAllIsRemovedFromTheMenuOfASingleSpectrumFile) {
  MakePending();
  MenuModel menu({MenuItemSpec(ID_APPLY_CALIBRATION, "A&pply Calibration"),
                  MenuItemSpec(ID_APPLY_CALIBRATION_TO_ALL, "Apply Calibration &To All")});
  // The last argument is the item's position in the menu, counted from 0, and must agree with the
  // id: Apply To All is the second of two items, hence 1. The handler removes it, leaving a count
  // of 1 and a failed find.
  CmdUI ui(ID_APPLY_CALIBRATION_TO_ALL, &menu, 1);
  doc->OnUpdateApplyCalibrationToAll(ui);
  EXPECT_EQ(menu.count(), 1);
  EXPECT_EQ(menu.find(ID_APPLY_CALIBRATION_TO_ALL), -1);
}

TEST_F(DocCalibrationApply, ApplyToAllRecordsItsLoopAndKeepsThePendingEngine) {
  MakePending();
  doc->OnApplyCalibrationToAll();
  EXPECT_NE(doc->GetPendingCalEngine(), nullptr);
  ASSERT_EQ(host.macroLines.size(), 9u);
  EXPECT_EQ(host.macroLines.front(), "\t' Apply mass calibration to each spectra seperately");
  EXPECT_EQ(host.macroLines[6], "\t    ActiveDocument.SpecView.ApplyCalibration");
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.ActiveSpectrum = CurCalibrateIndex");
}

TEST_F(DocCalibrationApply, ExportWritesTheContextAndRecordsThePathAsALiteral) {
  // No answer is queued, so the dialog counts as cancelled. Its request is still logged, which
  // lets the title, extension and proposed name be checked, while no macro line may appear.
  doc->OnExportCalibration();  // cancelled
  EXPECT_TRUE(host.macroLines.empty());
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  EXPECT_FALSE(host.fileDialogs[0].open);
  EXPECT_EQ(host.fileDialogs[0].title, "Save Calibration As...");
  EXPECT_EQ(host.fileDialogs[0].defaultExtension, "cal");
  EXPECT_EQ(host.fileDialogs[0].fileName, "run");
  EXPECT_EQ(host.fileDialogs[0].filter, "Cal files (*.cal)|*.cal||");

  // The quotes in the name exercise the macro literal, where a quote is written twice: say
  // "hi".cal has to be recorded as say ""hi"".cal, or the string would end early.
  const std::string target = (fs::path(path).parent_path() / "say \"hi\".cal").string();
  host.fileDialogAnswers = {{target}};
  doc->OnExportCalibration();
  std::string context;
  ASSERT_TRUE(doc->SpecTrace(0).GetCalibContext(context));
  EXPECT_EQ(Slurp(target), context);
  // The folder becomes the calibration folder, not the data folder.
  EXPECT_EQ(host.calls.back(), "SetCalibrationFolder " + fs::path(path).parent_path().string() + "/");
  ASSERT_EQ(host.macroLines.size(), 2u);
  EXPECT_EQ(host.macroLines[1], "\tActiveDocument.SpecView.ExportCalibration \"" +
                                    fs::path(path).parent_path().string() + "/say \"\"hi\"\".cal\"");
  // A path that cannot be written gives 0.
  EXPECT_FALSE(doc->ExportCalibration((fs::path(path).parent_path() / "no/such/dir/x.cal").string(), nullptr));
}

TEST_F(DocCalibrationApply, RevertingPutsTheInstrumentCalibrationPendingAndMarksTheTrace) {
  // A file without an acquisition calibration has nothing to revert to, so the test is skipped
  // there instead of failing.
  if (!doc->DoesOrigCalExist()) GTEST_SKIP() << "the fixture file keeps no acquisition calibration";
  ASSERT_TRUE(doc->RevertCalibration(0));
  EXPECT_NE(doc->GetPendingCalEngine(), nullptr);
  EXPECT_NE(doc->GetSpecTraceTitle(0).find("=>MC"), std::string::npos) << doc->GetSpecTraceTitle(0);
}

TEST_F(DocCalibrationApply, ResolutionWithoutAPeakStillRecordsItsLines) {
  EXPECT_LT(doc->CalcResolution(0, 12345.0, 50.0), 0.0);
  ASSERT_FALSE(bar.resultPane.empty());
  // rfind with position 0 can match at the start alone, so a result of 0 means "begins with this
  // text". The rest of the line, which names the trace and document, is left open.
  EXPECT_EQ(bar.resultPane.back().rfind("No peak to resolve at mass 12345 for ", 0), 0u) << bar.resultPane.back();
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Set spectrum peak percentage used for resolution calculation",
                                      "\tActiveDocument.SpecSetup.ResolutionCalcPercentHeight = 50.000000",
                                      "\t' Spectrum peak resolution calculation",
                                      "\tActiveDocument.SpecView.CalcResolution 12345.000000"}));
  host.macroLines.clear();
  // Trace index 8 is out of range: the result is exactly -1 and no macro line is recorded, unlike
  // a valid trace that merely has no peak at the mass.
  EXPECT_EQ(doc->CalcResolution(8, 500.0, 50.0), -1.0);
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(DocCalibrationApply, MeasurementsOnBadIndicesGiveTheirNeutralValues) {
  // The 7.0 is a value the call would not produce by chance, so finding -1.0 afterwards proves
  // that the baseline was written even though the call failed.
  double baseline = 7.0, noise = 7.0;
  EXPECT_FALSE(doc->ComputeBaseline(1, 8, 0.0, 1.0, 0, baseline, noise));
  EXPECT_EQ(baseline, -1.0);
  EXPECT_EQ(doc->GetDataMaxInRange(1, 8, 0.0, 1.0), -DBL_MAX);
  EXPECT_EQ(doc->CalcSignalToNoise(1, 9, 1.0, 0.0, 0.0, TRUE), 0.0);
}

}  // namespace

namespace {

TEST_F(DocCalibrationApply, SignalToNoiseNeedsXStrictlyInsideThePeak) {
  std::vector<double> x, y;
  // Points run from 100 to 120 in steps of 1, flat at 10 with a single point of 110 at x = 110.
  // The peak entered below spans 108 to 112 around it.
  for (int i = 0; i < 21; ++i) x.push_back(100.0 + i), y.push_back(i == 10 ? 110.0 : 10.0);
  CSpecTrace& trace = doc->SpecTrace(2);
  trace.UpdateTraceData(x.data(), y.data(), 21, nullptr, nullptr, 1.0, "Spec[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  trace.GetPeakTableList()->DeleteAllPeakTables();
  trace.GetPeakTableList()->AddPeakTableToList();
  VXPeakTableElement peak;
  peak.apexX = peak.centroidX = 110.0;
  peak.apexY = 110.0;
  peak.apexIndex = 10;
  peak.leftX = 108.0;
  peak.rightX = 112.0;
  peak.leftY = peak.rightY = 10.0;
  trace.GetPeakTable(-1)->AddPeak(peak);
  // Both bounds themselves are refused: x has to be greater than 108 and less than 112. The ratio
  // is then 0 and the pane names the x that failed.
  for (double bound : {108.0, 112.0}) {
    EXPECT_EQ(doc->CalcSignalToNoise(1, 2, bound, 0.0, 0.0, FALSE), 0.0);
    EXPECT_EQ(bar.resultPane.back().rfind(StringPrintf("S/N ratio for Spec at spectrum peak %.5f failed", bound), 0),
              0u)
        << bar.resultPane.back();
  }
  // Noise 0 from the caller: the ratio is the height above the caller's baseline.
  EXPECT_DOUBLE_EQ(doc->CalcSignalToNoise(1, 2, 110.0, 10.0, 0.0, FALSE), 100.0);
  EXPECT_EQ(
      bar.resultPane.back().rfind("S/N is: 100.0 to 1 at spectrum peak 110.00000, RMS Noise: 0.0, Baseline 10.0", 0),
      0u)
      << bar.resultPane.back();
  // Estimated: the baseline is the lower of the two bounds, whichever side it is on.
  for (bool leftLower : {true, false}) {
    // One bound is 10 and the other 30, then the two swap. A baseline taken from a fixed side
    // would give 30 in one round, and an average would give 20; the expected 10 fits neither.
    VXPeakTableElement& p = *trace.GetPeakTable(-1)->GetPeak(0);
    p.leftY = leftLower ? 10.0 : 30.0;
    p.rightY = leftLower ? 30.0 : 10.0;
    EXPECT_NE(doc->CalcSignalToNoise(1, 2, 110.0, 0.0, 0.0, TRUE), 0.0);
    const std::string& line = bar.resultPane.back();
    EXPECT_NE(line.find(", Baseline 10.0 <<"), std::string::npos) << line;
  }
}

// A chromatogram on spectrum numbers beyond what a whole number holds: an x there, or NaN, has no spectrum number,
// so no ratio results and nothing is converted.
TEST_F(DocCalibrationApply, SignalToNoiseAtAnXWithoutASpectrumNumberFails) {
  std::vector<double> time, scan, y;
  std::vector<DWORD> events(21, 0);
  // Values start at 1e19, above the signed 64-bit limit of about 9.22e18. Doubles there are 2048
  // apart, so steps of 1e16 still give 21 distinct, rising x values.
  for (int i = 0; i < 21; ++i)
    time.push_back(0.1 * i), scan.push_back(1e19 + 1e16 * i), y.push_back(i == 10 ? 110.0 : 10.0);
  chroView.xAxisTime = FALSE;
  CChroTrace& trace = doc->ChroTrace(2);
  trace.UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), 21, 10.0, 110.0, nullptr, "Chro", 10, 0, 1,
                        0.0, 0);
  trace.GetPeakTableList()->DeleteAllPeakTables();
  trace.GetPeakTableList()->AddPeakTableToList();
  VXPeakTableElement peak;
  peak.apexX = peak.centroidX = scan[10];
  peak.apexY = 110.0;
  peak.apexIndex = 10;
  peak.leftX = scan[8];
  peak.rightX = scan[12];
  peak.leftY = peak.rightY = 10.0;
  trace.GetPeakTable(-1)->AddPeak(peak);
  // scan[10] lies strictly between the peak's bounds scan[8] and scan[12], so the bounds cannot be
  // the reason for its refusal. NaN compares false with everything, so a test for "outside the
  // range" would let it through.
  for (double x : {scan[10], std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(doc->CalcSignalToNoise(0, 2, x, 10.0, 0.0, FALSE), 0.0) << x;
    EXPECT_NE(bar.resultPane.back().find(" failed"), std::string::npos) << bar.resultPane.back();
  }
}

}  // namespace

namespace {

class DocMaldiApply : public DocTest {};

// Counterpart of the single-spectrum tests above: with three spectra the engine survives the
// apply, and Apply To All stays in the menu, enabled, because other spectra can still take the
// calibration.
TEST_F(DocMaldiApply, AMultiSpectrumMaldiFileKeepsThePendingEngineForApplyToAll) {
  ASSERT_TRUE(Open(WriteMaldiCompound("multi", 3)));
  std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  doc->SetPendingCalEngine(engine.get());
  ASSERT_TRUE(doc->ApplyCalibration());
  EXPECT_NE(doc->GetPendingCalEngine(), nullptr);
  MenuModel menu({MenuItemSpec(ID_APPLY_CALIBRATION_TO_ALL, "Apply Calibration &To All")});
  CmdUI ui(ID_APPLY_CALIBRATION_TO_ALL, &menu, 0);
  doc->OnUpdateApplyCalibrationToAll(ui);
  EXPECT_EQ(menu.count(), 1);
  EXPECT_EQ(ui.enabled(), std::optional<bool>(true));
}

}  // namespace
