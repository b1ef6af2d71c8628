// Importing a calibration text, the MS-method question before a calibration is written into an acquisition, and
// the tandem time-of-flight calibration applied to a newly opened MALDI spectrum.
#include "app/document/DocKernels.h"
#include "app/document/tests/DocFixture.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;
namespace fs = std::filesystem;

constexpr const char* kMsMethodWarning =
    "Warning: Applying a calibration may result in the application of an invalid calibration\nto one or more segments "
    "within the data file.\nDo you wish to apply the calibration?";

std::vector<double> XOf(CKorvaneDoc& doc, int trace) {
  std::vector<double> x;
  for (int i = 0; i < doc.GetSpecTraceSize(trace); ++i) x.push_back(doc.SpecTrace(trace).GetXVal(i));
  return x;
}

class DocCalibrationImport : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("run")));
  }
  std::string Text(const std::string& name, const std::string& text) { return Put(name, text); }
};

TEST_F(DocCalibrationImport, AnExportedCalibrationReadsBackAndReplotsTheSpectrum) {
  const std::string file = dir / "saved.cal";
  ASSERT_TRUE(doc->ExportCalibration(file, nullptr));
  const std::vector<double> before = XOf(*doc, 0);

  ASSERT_TRUE(doc->ImportCalibration(file));
  ASSERT_NE(doc->GetPendingCalEngine(), nullptr);
  // The result pane is brought forward; the import, the replot and both sets of constants are reported.
  ASSERT_EQ(bar.resultPane.size(), 4u);
  EXPECT_EQ(bar.resultPane[0], "Importing calibration data from: " + file + ".");
  EXPECT_EQ(bar.resultPane[1].rfind("Recalibrating and Plotting Spectra for ", 0), 0u) << bar.resultPane[1];
  EXPECT_EQ(bar.resultPane[2].rfind("The old calibration constants are:", 0), 0u);
  EXPECT_EQ(bar.resultPane[3].rfind("The new calibration constants are:", 0), 0u);
  // The file's own constants came back, so the constants printed and the axis stay the same.
  EXPECT_EQ(bar.resultPane[2].substr(34), bar.resultPane[3].substr(34));
  const int shown = doc->GetActiveSpecTrace(TRUE);
  EXPECT_NE(doc->GetSpecTraceTitle(shown).find("=>MC"), std::string::npos) << doc->GetSpecTraceTitle(shown);
  const std::vector<double> after = XOf(*doc, shown);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-9 * (1.0 + before[i])) << i;
}

TEST_F(DocCalibrationImport, AFileThatCannotBeReadOrParsedChangesNoTrace) {
  const std::string title = doc->GetSpecTraceTitle(0);
  {
    ScriptedBoxes boxes;
    boxes.expect("Failure in reading calibration file.").expect("Failure in reading calibration file.");
    EXPECT_FALSE(doc->ImportCalibration(dir / "missing.cal"));
    EXPECT_FALSE(doc->ImportCalibration(""));
  }
  EXPECT_EQ(doc->GetPendingCalEngine(), nullptr);
  {
    ScriptedBoxes boxes;
    boxes.expect("Error reading external calibration.");
    EXPECT_FALSE(doc->ImportCalibration(Text("junk.cal", "not a calibration\r\n")));
  }
  // A failed import leaves the trace's own calibration pending and the spectrum as it was.
  EXPECT_NE(doc->GetPendingCalEngine(), nullptr);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  EXPECT_TRUE(bar.CallsStartingWith("WriteToActivePane").empty());
}

// An acquisition whose segments were run under an MS method: writing a calibration into it asks first.
class DocMethodCalibration : public DocTest {
 protected:
  std::string RecordWithMethod() {
    CAcquParameter acq;
    acq.qryAcquisitionPerFile() = 1;
    CInstrumentConfig config;
    std::string version = "4.2", folder = dir / "method", name = "meth", fileName;
    VXAnalysisStorage w;
    EXPECT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, &config));
    for (int i = 0; i < 2; ++i) {
      float x[3] = {100.0f + i, 200.0f, 300.0f};
      uint32_t y[3] = {10u, 40u + i, 20u};
      SPECHEADER h;
      h.numPoints = 3;
      h.firstX = x[0];
      h.lastX = x[2];
      h.acqTimeMs = static_cast<uint32_t>(500 + 1000 * i);
      h.calConsts = {2.5e-4, 0.125};
      SetFieldText(h.segmentName, "Seg-A");
      h.segmentFlags = 0x81;  // the segment ran under an MS method
      DATAPOINT p{x, y};
      EXPECT_TRUE(w.WriteSpec(&h, &p));
    }
    EXPECT_TRUE(w.TerminateAnalysis(0));
    return folder + "/meth001.dat";
  }
};

TEST_F(DocMethodCalibration, AnsweringNoWritesNothingAndYesApplies) {
  const std::string path = RecordWithMethod();
  ASSERT_TRUE(Open(path));
  std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  doc->SetPendingCalEngine(engine.get());
  host.macroLines.clear();
  const std::string sideFile = dockernels::CalibrationSideFile(path, doc->GetAnalysis()->GetStorageType(),
                                                               doc->GetAnalysis()->GetSpectrumIndex(WRAPPER_MS_DATA));
  ASSERT_FALSE(sideFile.empty());
  const auto stamp = fs::last_write_time(path);
  {
    ScriptedBoxes boxes;
    boxes.expect(kMsMethodWarning, korvane::ui::IDNO);
    EXPECT_FALSE(doc->ApplyCalibration());
  }
  EXPECT_NE(doc->GetPendingCalEngine(), nullptr);
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_FALSE(fs::exists(sideFile));
  EXPECT_EQ(fs::last_write_time(path), stamp);
  {
    ScriptedBoxes boxes;
    boxes.expect(kMsMethodWarning, korvane::ui::IDYES);
    EXPECT_TRUE(doc->ApplyCalibration());
  }
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Apply mass calibration", "\tActiveDocument.SpecView.ApplyCalibration"}));
}

// The tandem calibration of a MALDI spectrum: coefficients kept in the profile, or fitted from the peaks.
class DocTandemCalibration : public DocTest {
 protected:
  void TearDown() override {
    SetCurrentAppProfile(nullptr);
    DocTest::TearDown();
  }
  AppProfile profile{"Korvane Test", "Korvane"};
};

TEST_F(DocTandemCalibration, FittedAndStoredCoefficientsReplotTheSpectrum) {
  SetCurrentAppProfile(&profile);
  const std::string path = WriteMaldiCompound("tt", 1);
  ASSERT_TRUE(Open(path));
  const std::vector<double> before = XOf(*doc, 0);
  ASSERT_FALSE(before.empty());

  // Fitted from the detected peaks; the fit is kept in the profile for later runs.
  ASSERT_TRUE(doc->ApplyStoredCalibration(0));
  int shown = doc->GetActiveSpecTrace(TRUE);
  EXPECT_NE(doc->GetSpecTraceTitle(shown).find("=>MC"), std::string::npos) << doc->GetSpecTraceTitle(shown);
  EXPECT_NE(XOf(*doc, shown), before);
  EXPECT_NE(profile.GetProfileString("Settings", "CalAnalA1", ""), "");
  EXPECT_EQ(bar.CallsStartingWith("WriteToActivePane Recalibrating and Plotting Spectra for ").size(), 1u);

  // Without a peak there is nothing to fit, and the trace stays as it was.
  ASSERT_TRUE(Open(path));
  const std::string title = doc->GetSpecTraceTitle(0);
  bar.calls.clear();
  doc->SpecTrace(0).GetPeakTableList()->DeleteAllPeakTables();
  EXPECT_FALSE(doc->ApplyStoredCalibration(0));
  EXPECT_EQ(XOf(*doc, 0), before);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  EXPECT_TRUE(bar.CallsStartingWith("WriteToActivePane").empty());

  // Stored coefficients are applied as they stand, peaks or not.
  profile.WriteProfileInt("Settings", "ApplyExistingCoefficients", 1);
  profile.WriteProfileString("Settings", "CalAnalA0", "0.5");
  profile.WriteProfileString("Settings", "CalAnalA1", "1.001");
  profile.WriteProfileString("Settings", "CalAnalA2", "0.0");
  ASSERT_TRUE(doc->ApplyStoredCalibration(0));
  shown = doc->GetActiveSpecTrace(TRUE);
  EXPECT_NE(doc->GetSpecTraceTitle(shown).find("=>MC"), std::string::npos) << doc->GetSpecTraceTitle(shown);
  EXPECT_NE(XOf(*doc, shown), before);
}

// The opening applies the stored coefficients to the spectrum its view shows when the setting is on, for MALDI data
// only: the trace replotted and marked, kept in the processing history, and the Result pane told.
TEST_F(DocTandemCalibration, WithTheSettingOnMaldiDataOpensRecalibrated) {
  SetCurrentAppProfile(&profile);
  profile.WriteProfileInt("Settings", "ApplyExistingCoefficients", 1);
  profile.WriteProfileString("Settings", "CalAnalA0", "0.5");
  profile.WriteProfileString("Settings", "CalAnalA1", "1.001");
  profile.WriteProfileString("Settings", "CalAnalA2", "0.0");
  struct Case {
    std::string path;
    unsigned type;
    bool recalibrated;
  };
  const Case cases[] = {{WriteMaldiCompound("tt", 1), 5, true}, {WriteMaldiFlat(), 6, true}, {WriteSpc("esi"), 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    profile.WriteProfileInt("Settings", "UseTTCalibration", 0);
    ASSERT_TRUE(Open(c.path));
    ASSERT_EQ(doc->GetStorageType(), c.type);
    const std::vector<double> acquired = XOf(*doc, 0);
    const std::string title = doc->GetSpecTraceTitle(0);

    profile.WriteProfileInt("Settings", "UseTTCalibration", 1);
    bar.calls.clear();
    ASSERT_TRUE(Open(c.path));
    const std::string line =
        "WriteToActivePane Recalibrating and Plotting Spectra for " + doc->GetSpecTraceShortTitle(0) + " <<" +
        doc->GetTitleText() + ">>";
    const std::vector<std::string>* history = doc->GetSpecHistoryTitles();
    const bool inHistory = history && std::find(history->begin(), history->end(), doc->GetSpecTraceTitle(0)) !=
                                          history->end();
    if (c.recalibrated) {
      EXPECT_NE(doc->GetSpecTraceTitle(0).find("=>MC"), std::string::npos) << doc->GetSpecTraceTitle(0);
      EXPECT_NE(XOf(*doc, 0), acquired);
      EXPECT_TRUE(inHistory);
      EXPECT_EQ(bar.CallsStartingWith("WriteToActivePane"), std::vector<std::string>{line});
    } else {
      EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
      EXPECT_EQ(XOf(*doc, 0), acquired);
      EXPECT_FALSE(inHistory);
      EXPECT_TRUE(bar.CallsStartingWith("WriteToActivePane").empty());
    }
  }
}

TEST_F(DocTandemCalibration, DataWithoutATimeOfFlightEngineHasNothingToApply) {
  SetCurrentAppProfile(&profile);
  profile.WriteProfileInt("Settings", "ApplyExistingCoefficients", 1);
  ASSERT_TRUE(Open(WriteSpc("esi")));
  const std::string title = doc->GetSpecTraceTitle(0);
  EXPECT_FALSE(doc->ApplyStoredCalibration(0));
  EXPECT_FALSE(doc->ApplyStoredCalibration(8));
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
}

}  // namespace
