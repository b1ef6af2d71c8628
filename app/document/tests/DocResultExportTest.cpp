// Result files exported from the active trace: written under temporary names and put in place whole.
#include "app/document/CResultFileWriter.h"
#include "app/document/tests/DocFixture.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/VXMsMethod.h"
#include "platform/ui/core/Commands.h"

#include <filesystem>

namespace {

using doctesting::DocTest;
using korvane::ui::CmdUI;
using korvane::ui::testing::ScriptedBoxes;

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DocResultExport : public DocTest {
 protected:
  std::optional<bool> Enabled() {
    CmdUI ui(ID_EXPORT_RESULT);
    EXPECT_TRUE(doc->OnCmdMsg(ID_EXPORT_RESULT, &ui));
    return ui.enabled();
  }
  // Spectrum trace 0 of the open document takes a small spectrum and a title.
  void PutSpectrum(const std::string& title) {
    const double x[] = {100.0, 150.0, 200.0, 250.0}, y[] = {1.0, 8.0, 3.0, 2.0};
    ASSERT_TRUE(doc->SetSpecTraceData(x, y, 4));
    doc->SpecTrace(0).SetTraceTitle(title);
  }
};

TEST_F(DocResultExport, ASpectrumOfACompoundFileThroughTheCommand) {
  const std::string source = Record("run12");
  ASSERT_TRUE(Open(source));
  PutSpectrum("Spec 12");
  host.activeView = &specView;
  const std::string target = dir / "out.rsd";
  host.fileDialogAnswers = {{target}};
  host.calls.clear();
  doc->OnCmdMsg(ID_EXPORT_RESULT, nullptr);
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  const DocFileDialogRequest& r = host.fileDialogs[0];
  EXPECT_EQ(r.title, "Export Result Spectrum As");
  EXPECT_EQ(r.defaultExtension, "rsd");
  EXPECT_EQ(r.filter, "Rsd files (*.rsd)|*.rsd||");
  EXPECT_EQ(r.fileName, "run12001");
  EXPECT_EQ(r.folder, dir / "data/day/");
  EXPECT_EQ(host.CallsStartingWith("AddToRecentFileList"), std::vector<std::string>{"AddToRecentFileList " + target});

  VXAnalysisWrapper result;
  ASSERT_TRUE(result.OpenAnalysis(target.c_str(), 0));
  EXPECT_EQ(result.GetNumSpectra(WRAPPER_MS_DATA), 1u);
  std::string comment;
  result.GetCommentString(comment);
  EXPECT_EQ(comment, "Result Spec 12 from " + source);
  ASSERT_GE(result.SetCurSpectrum(WRAPPER_MS_DATA, 0), 0);
  EXPECT_EQ(result.GetSpectrumSize(WRAPPER_MS_DATA), 4u);
  EXPECT_FALSE(result.HasDADSpectrum(0)) << "a mass trace clears the first segment's absorbance bit";
}

TEST_F(DocResultExport, AChromatogramOfACompoundFileAndItsAbsorbanceMark) {
  ASSERT_TRUE(Open(Record("esi")));
  ASSERT_GT(doc->GetChroTraceSize(0), 0);
  const std::string target = dir / "chro.rcd";
  ASSERT_TRUE(doc->ExportResultChromatogram(target));
  {
    VXAnalysisWrapper result;
    ASSERT_TRUE(result.OpenAnalysis(target.c_str(), 0));
    EXPECT_EQ(result.GetNumSpectra(WRAPPER_MS_DATA), 1u) << "the companion spectrum";
    EXPECT_FALSE(result.HasDADSpectrum(0));
  }
  // An absorbance chromatogram marks the first segment record.
  CChroTrace& trace = doc->ChroTrace(0);
  double* t = nullptr;
  const int n = trace.GetXTimeArr(&t);
  std::vector<double> times(t, t + n), y(n, 2.0), scans(n, 0.0);
  delete[] t;
  std::vector<DWORD> events(n, 0);
  trace.UpdateTraceData(times.data(), scans.data(), y.data(), events.data(), n, 0.0, 2.0, nullptr, "TAC", 6, 0, 0, 0.0,
                        0);
  const std::string absorbance = dir / "tac.rcd";
  ASSERT_TRUE(doc->ExportResultChromatogram(absorbance));
  VXAnalysisWrapper marked;
  ASSERT_TRUE(marked.OpenAnalysis(absorbance.c_str(), 0));
  EXPECT_TRUE(marked.HasDADSpectrum(0));
}

// The settings a compound output carries take the views' state: the chromatogram view's x-axis unit always, each
// view's plot setup unless the program runs without display. Results keep their own; a copy stores them in the
// open file.
TEST_F(DocResultExport, CompoundOutputsStoreTheViewsSettings) {
  NQPlotSetupFields chroSetup, specSetup;
  chroSetup.AxisColor = 7;
  specSetup.AxisColor = 5;
  chroView.graphSetup = chroSetup;
  specView.graphSetup = specSetup;
  chroView.xAxisTime = TRUE;
  auto settingsOf = [](VXAnalysisWrapper& analysis) {
    std::string text;
    EXPECT_TRUE(analysis.RestoreSettingsData(text, std::string(), 0));
    return text;
  };
  auto settingsIn = [&](const std::string& path) {
    VXAnalysisWrapper result;
    EXPECT_TRUE(result.OpenAnalysis(path.c_str(), 0)) << path;
    return settingsOf(result);
  };
  struct Case {
    bool quiet;
    std::string chroColor, specColor;
  };
  // The quiet run first, while the profile holds the defaults.
  for (const Case& c : {Case{true, "18", "18"}, Case{false, "7", "5"}}) {
    SCOPED_TRACE(c.quiet ? "quiet" : "shown");
    host.quietMode = c.quiet;
    ASSERT_TRUE(Open(Record(c.quiet ? "quiet" : "shown")));
    PutSpectrum("Spec 1");
    const std::string prefix = dir / (c.quiet ? "q-" : "s-");
    ASSERT_TRUE(doc->ExportResultChromatogram(prefix + "out.rcd"));
    const std::string chro = settingsIn(prefix + "out.rcd");
    EXPECT_NE(chro.find("ChroView\\XAxisUnit=0\r\n"), std::string::npos) << chro;
    EXPECT_NE(chro.find("ChroView\\AxisColor=" + c.chroColor + "\r\n"), std::string::npos) << chro;
    EXPECT_EQ(chro.find("SpecView\\AxisColor="), std::string::npos) << chro;
    ASSERT_TRUE(doc->ExportResultSpectrum(prefix + "out.rsd"));
    const std::string spec = settingsIn(prefix + "out.rsd");
    EXPECT_NE(spec.find("SpecView\\AxisColor=" + c.specColor + "\r\n"), std::string::npos) << spec;
    EXPECT_EQ(spec.find("ChroView\\AxisColor="), std::string::npos) << spec;
    ASSERT_TRUE(doc->ConvertDataToCentroid(prefix + "copy.dat"));
    const std::string stored = settingsOf(*doc->GetAnalysis());
    EXPECT_NE(stored.find("ChroView\\AxisColor=" + c.chroColor + "\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("SpecView\\AxisColor=" + c.specColor + "\r\n"), std::string::npos) << stored;
  }
}

// A run recorded from a sample table: segments "Seg-A" and "Seg-B" of one spectrum each and "Seg-C" of two, each
// acquired with an MS method of its own, told apart by its segment's duration (1, 2 and 3 minutes).
std::string RecordSegmentMethods(const std::string& folder) {
  AcqSampleTable table;
  for (const float duration : {1.0f, 2.0f, 3.0f}) {
    VXMsMethod method("GenericMsMethod", 0);
    auto segment = std::make_unique<VXMsSegment>(0.0f, duration, 1);
    segment->AddEvent(std::make_unique<VXMsEvent>(1));
    method.AddSegment(std::move(segment));
    const std::vector<uint8_t> image = method.FileImage();
    AcqSampleInfo entry;
    // The stream the acquisition hands over is the image without its 12-byte stream header.
    entry.SetMSMethodStream(image.data() + 12, static_cast<DWORD>(image.size() - 12));
    table.Add(entry);
  }
  CAcquParameter acq;
  acq.qryAcquisitionPerFile() = 3;
  std::string version = "4.2", where = folder, name = "seg", fileName;
  VXAnalysisStorage w;
  EXPECT_TRUE(w.CreateAnalysis(version, where, name, &acq, fileName, &table, nullptr));
  int i = 0;
  for (const char* segment : {"Seg-A", "Seg-B", "Seg-C", "Seg-C"}) {
    float x[3] = {100.0f + i, 200.0f, 300.0f};
    uint32_t y[3] = {10u, 900u + i, 20u};
    SPECHEADER h;
    h.numPoints = 3;
    h.firstX = x[0];
    h.lastX = x[2];
    h.acqTimeMs = static_cast<uint32_t>(500 + 1000 * i++);
    h.calConsts = {2.5e-4, 0.125};
    SetFieldText(h.segmentName, segment);
    h.segmentFlags = 0x81;
    DATAPOINT p{x, y};
    EXPECT_TRUE(w.WriteSpec(&h, &p));
  }
  EXPECT_TRUE(w.TerminateAnalysis(0));
  return folder + "/seg001.dat";
}

// A result spectrum and a centroided copy keep each segment's own MS method, a segment of one spectrum included.
TEST_F(DocResultExport, OutputsKeepEachSegmentsOwnMethod) {
  const std::string source = RecordSegmentMethods(dir / "data");
  struct Case {
    UINT command;
    const char* target;
  };
  for (const Case& c : {Case{ID_EXPORT_RESULT, "out.rsd"}, Case{ID_CONVERT_TO_CENTROID, "copy.dat"}}) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(Open(source));
    host.activeView = &specView;
    const std::string target = dir / c.target;
    host.fileDialogAnswers = {{target}};
    doc->OnCmdMsg(c.command, nullptr);
    VXAnalysisWrapper written;
    ASSERT_TRUE(written.OpenAnalysis(target.c_str(), 0));
    // Each spectrum of the source's segment table finds its own segment's method.
    const float durations[] = {1.0f, 2.0f, 3.0f, 3.0f};
    for (unsigned spectrum = 0; spectrum < 4; ++spectrum) {
      VXMsMethod* method = written.GetMsMethodConfig(spectrum);
      ASSERT_NE(method, nullptr) << spectrum;
      ASSERT_EQ(method->GetNumSegments(), 1u);
      EXPECT_EQ(method->GetSegmentAt(0)->GetDuration(), durations[spectrum]) << "spectrum " << spectrum;
    }
  }
}

TEST_F(DocResultExport, AFlatSourceGetsSideFilesAndSettingsBesideTheResult) {
  const std::string source = WriteSpc("run");
  ASSERT_TRUE(Open(source));
  PutSpectrum("Spec 1");
  const std::string target = dir / "res/out.rsd";
  std::filesystem::create_directories(dir / "res");
  ASSERT_TRUE(doc->ExportResultSpectrum(target));
  EXPECT_EQ(Listing(dir / "res"), (std::vector<std::string>{"out.cgm", "out.rsd", "out.set"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "run.set")) << "the source's own settings file is not touched";
  // Both views' blocks, as the layout save writes them.
  const std::string set = ReadBytes(dir / "res/out.set");
  EXPECT_EQ(set.rfind("Version\\Version=3.1", 0), 0u) << set.substr(0, 200);
  for (const char* key : {"ChroView\\XAxisUnit=", "ChroView\\AxisColor=", "SpecView\\AxisColor="})
    EXPECT_NE(set.find(key), std::string::npos) << key;
  VXAnalysisWrapper result;
  ASSERT_TRUE(result.OpenAnalysis(target.c_str(), 0));
  EXPECT_EQ(result.GetStorageType(), 2u);

  // A flat chromatogram export writes the chromatogram as a flat result chromatogram.
  const std::string chro = dir / "res/out.rcd";
  ASSERT_TRUE(doc->ExportResultChromatogram(chro));
  VXAnalysisWrapper chroResult;
  ASSERT_TRUE(chroResult.OpenAnalysis(chro.c_str(), 0));
  EXPECT_EQ(chroResult.GetChroChSize(WRAPPER_MS_DATA, 0), static_cast<unsigned long>(doc->GetChroTraceSize(0)));
}

TEST_F(DocResultExport, FailuresKeepTheTargetRefuseTheSourceAndLeaveNoTemporaryFiles) {
  const std::string source = WriteSpc("run");
  ASSERT_TRUE(Open(source));
  PutSpectrum("Spec 1");
  const std::string target = Put("res/out.rsd", "keep");
  const std::vector<std::string> before = Listing(dir / "res");
  // A side file that cannot be copied fails the export before anything takes a target's place.
  std::filesystem::rename(dir / "run.cgm", dir / "run.cgm.away");
  std::filesystem::create_directory(dir / "run.cgm");
  EXPECT_FALSE(doc->ExportResultSpectrum(target));
  EXPECT_FALSE(doc->ExportResultChromatogram(dir / "res/out.rcd"));
  EXPECT_EQ(Listing(dir / "res"), before);
  EXPECT_EQ(ReadBytes(target), "keep");
  std::filesystem::remove(dir / "run.cgm");
  std::filesystem::rename(dir / "run.cgm.away", dir / "run.cgm");

  // The open file and its side files are never targets; the command says so.
  const std::string original = ReadBytes(source);
  host.activeView = &specView;
  host.fileDialogAnswers = {{source}};
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to save result spectrum file.");
    doc->OnExportResult();
  }
  EXPECT_FALSE(doc->ExportResultChromatogram(dir / "run.cgm"));
  EXPECT_EQ(ReadBytes(source), original);
  EXPECT_TRUE(host.CallsStartingWith("AddToRecentFileList " + source).size() <= 1u);

  // A result file open in the document proposes itself; exporting onto it is refused.
  const std::string rsd = WriteResultSpectrum("r.rsd");
  ASSERT_TRUE(Open(rsd));
  const std::string bytes = ReadBytes(rsd);
  EXPECT_FALSE(doc->ExportResultSpectrum(rsd));
  EXPECT_EQ(ReadBytes(rsd), bytes);
}

// A compound back-end whose calibration store fails, as a full disk makes it.
class CalibrationRefused : public VXAnalysisStorage {
 public:
  using VXAnalysisStorage::SaveNewCalibConst;
  int SaveNewCalibConst(const double*) override { return FALSE; }
};

// The calibration is part of what a result keeps: a store that fails fails the export, and the target keeps what it
// held.
TEST_F(DocResultExport, ARefusedCalibrationFailsTheExportAndKeepsTheTarget) {
  ASSERT_TRUE(Open(Record("run")));
  const std::string target = Put("res/out.rsd", "keep");
  const std::vector<std::string> before = Listing(dir / "res");
  {
    CResultFileWriter writer(doc->GetAnalysis(), target, false);
    ASSERT_TRUE(writer.IsOpen());
    auto refusing = std::make_unique<CalibrationRefused>();
    ASSERT_TRUE(refusing->OpenSpecFile((dir / "scratch.dat").c_str(), 0, "4.2", 1));
    writer.m_pBackend = std::move(refusing);
    EXPECT_FALSE(writer.SaveAcquisitionData());
    const double x[] = {100.0, 200.0}, y[] = {1.0, 2.0};
    writer.WriteSpectrum(x, y, 2, 100.0, 200.0, "Spec 1", 0);
    EXPECT_FALSE(writer.Finish());
  }
  EXPECT_EQ(ReadBytes(target), "keep");
  EXPECT_EQ(Listing(dir / "res"), before);
}

TEST_F(DocResultExport, EnableTable) {
  ASSERT_TRUE(Open(Record("esi")));
  EXPECT_FALSE(Enabled().has_value()) << "no active view: the state is left alone";
  host.activeView = &specView;
  PutSpectrum("Spec");
  EXPECT_EQ(Enabled(), std::optional<bool>(true));
  host.activeView = &chroView;
  EXPECT_EQ(Enabled(), std::optional<bool>(true));
  doc->ChroTrace(0).SetTraceTitle("TAC");
  double* t = nullptr;
  const int n = doc->ChroTrace(0).GetXTimeArr(&t);
  std::vector<double> times(t, t + n), y(n, 1.0), scans(n, 0.0);
  delete[] t;
  std::vector<DWORD> events(n, 0);
  doc->ChroTrace(0).UpdateTraceData(times.data(), scans.data(), y.data(), events.data(), n, 0.0, 1.0, nullptr, "TAC", 6,
                                    0, 0, 0.0, 0);
  EXPECT_EQ(Enabled(), std::optional<bool>(false)) << "an absorbance trace";

  for (const std::string& path : {WriteMaldiCompound(), WriteMaldiFlat(), WriteResultSpectrum("r.rs1")}) {
    ASSERT_TRUE(Open(path)) << path;
    host.activeView = &specView;
    EXPECT_EQ(Enabled(), std::optional<bool>(false)) << path;
  }
  ASSERT_TRUE(Open(WriteMaldiCompound("m2")));
  EXPECT_FALSE(doc->ExportResultChromatogram(dir / "m.rcd")) << "MALDI compound files keep no chromatograms";
}

}  // namespace
