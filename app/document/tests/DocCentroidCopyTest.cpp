// The centroided copy of a data file: written beside the source under temporary names and put in place whole.
#include "app/document/DocOutputKernels.h"
#include "app/document/DocRules.h"
#include "app/document/tests/DocFixture.h"
#include "app/document/tests/OutputFixture.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Commands.h"

#include <cmath>
#include <filesystem>

namespace {

using doctesting::DocTest;
using korvane::ui::CmdUI;
using korvane::ui::testing::ScriptedBoxes;

struct Points {
  std::vector<double> x, y;
};

// Every mass spectrum of an open file, read through the facade.
std::vector<Points> ReadAll(VXAnalysisWrapper& w) {
  std::vector<Points> out;
  for (unsigned long i = 0; i < w.GetNumSpectra(WRAPPER_MS_DATA); ++i) {
    Points p;
    if (w.SetCurSpectrum(WRAPPER_MS_DATA, static_cast<long>(i)) >= 0) {
      unsigned long n = w.GetSpectrumSize(WRAPPER_MS_DATA);
      p.x.resize(n), p.y.resize(n);
      VXAnalysisCalEngine* engine = nullptr;
      if (n && !w.GetSpectrumData(WRAPPER_MS_DATA, p.x.data(), p.y.data(), &n, engine, nullptr)) n = 0;
      delete engine;
      p.x.resize(n), p.y.resize(n);
    }
    out.push_back(p);
  }
  return out;
}
std::vector<Points> ReadAll(const std::string& path) {
  VXAnalysisWrapper w;
  EXPECT_TRUE(w.OpenAnalysis(path.c_str(), 0)) << path;
  return ReadAll(w);
}

// The files of a folder, by name.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DocCentroidCopy : public DocTest {
 protected:
  // The calibration lines of a compound file's log block, as an independent reader finds them.
  std::string LogConstants(const std::string& file) {
    return outputfixture::RunPython(dir.Path(),
                                    "import sys, re, olefile\n"
                                    "ole = olefile.OleFileIO(sys.argv[1])\n"
                                    "for e in ole.listdir():\n"
                                    "    data = ole.openstream(e).read()\n"
                                    "    for m in re.findall(rb'CalAcqConst[AB]=[^\\r\\x00]*', data):\n"
                                    "        print(m.decode())\n",
                                    file);
  }
  bool Enabled(UINT id) {
    CmdUI ui(id);
    EXPECT_TRUE(doc->OnCmdMsg(id, &ui));
    return ui.enabled().value_or(false);
  }
  // The open file's spectra centroided with trace 0's detection settings.
  std::vector<Points> Expected() {
    const long current = doc->GetSpectrumIndex(WRAPPER_MS_DATA);
    std::vector<Points> all = ReadAll(*doc->GetAnalysis());
    doc->SetCurSpectrum(WRAPPER_MS_DATA, current);
    VXPeakTableList settings;
    doc->SpecTrace(0).GetPeakTableList(settings);
    for (Points& p : all) {
      const long n = dockernels::CentroidPoints(settings, p.x, p.y, p.x.size());
      p.x.resize(std::max(0L, n)), p.y.resize(std::max(0L, n));
    }
    return all;
  }
  static void ExpectSame(const std::vector<Points>& got, const std::vector<Points>& expected, double yTolerance) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].x.size(), expected[i].x.size()) << "spectrum " << i;
      for (size_t k = 0; k < got[i].x.size(); ++k) {
        EXPECT_NEAR(got[i].x[k], expected[i].x[k], 1e-3 * std::max(1.0, std::fabs(expected[i].x[k])));
        EXPECT_NEAR(got[i].y[k], expected[i].y[k], yTolerance + 1e-5 * std::fabs(expected[i].y[k]));
      }
    }
  }
};

TEST_F(DocCentroidCopy, AFlatFileIsCopiedWithItsSideFilesThroughTheCommand) {
  const std::string source = outputfixture::WriteSpcWithMethod(dir.Path(), "run");
  ASSERT_TRUE(Open(source));
  const std::string target = dir / "run001-CT.spc";
  host.fileDialogAnswers = {{target}};
  doc->OnCmdMsg(ID_CONVERT_TO_CENTROID, nullptr);
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  EXPECT_EQ(host.fileDialogs[0].fileName, target);
  EXPECT_EQ(host.fileDialogs[0].defaultExtension, "spc");
  EXPECT_EQ(host.fileDialogs[0].filter, "Centroid Data Files (*.spc)|*.spc||");
  EXPECT_EQ(host.fileDialogs[0].title, "Save Converted Centroid data as");
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Convert data file to centroid spectra",
                                                       "\tActiveDocument.ConvertDataToCentroid \"" + target + "\""}));
  for (const char* side : {"run001-CT.cgm", "run001-CT.msm", "run001-CT.set"})
    EXPECT_TRUE(std::filesystem::exists(dir / side)) << side;
  EXPECT_EQ(ReadBytes(dir / "run001-CT.cgm"), ReadBytes(dir / "run001.cgm"));
  ExpectSame(ReadAll(target), Expected(), 0.5);  // flat files keep whole-number intensities
  EXPECT_EQ(host.progressSteps, 3) << "below ten spectra every spectrum steps";
  EXPECT_EQ(doc->GetSpectrumIndex(WRAPPER_MS_DATA), 0) << "the current spectrum is restored";
}

TEST_F(DocCentroidCopy, ACompoundFileKeepsCountSegmentsAndConstants) {
  const std::string source = Record("esi");
  ASSERT_TRUE(Open(source));
  const std::string target = dir / "copy.dat";
  ASSERT_TRUE(doc->ConvertDataToCentroid(target));
  ExpectSame(ReadAll(target), Expected(), 1e-3);
  VXAnalysisWrapper& original = *doc->GetAnalysis();
  VXAnalysisWrapper copy;
  ASSERT_TRUE(copy.OpenAnalysis(target.c_str(), 0));
  EXPECT_EQ(copy.GetNumSegments(), original.GetNumSegments());
  EXPECT_EQ(copy.GetNumSpectra(WRAPPER_MS_DATA), 4u);
  double a[2] = {};
  ASSERT_TRUE(original.GetOrigCalibConst(a));
  EXPECT_EQ(LogConstants(target), StringPrintf("CalAcqConstA=%.10g\nCalAcqConstB=%.6g\n", a[0], a[1]));
  for (unsigned s = 0; s < original.GetNumSegments(); ++s) {
    unsigned f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    original.GetSpectrumRange(s, f1, l1);
    copy.GetSpectrumRange(s, f2, l2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(l1, l2);
  }

  // With a pending calibration the copy carries its first two constants.
  std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  std::vector<double> constants(std::max<int32_t>(2, engine->GetNumCalConsts()));
  engine->GetCalConsts(constants.data());
  constants[0] *= 1.5;
  engine->SetCalConsts(constants.data());
  doc->SetPendingCalEngine(engine.get());
  ASSERT_TRUE(doc->ConvertDataToCentroid(dir / "pending.dat"));
  EXPECT_EQ(LogConstants(dir / "pending.dat"),
            StringPrintf("CalAcqConstA=%.10g\nCalAcqConstB=%.6g\n", constants[0], constants[1]));

  // The listing of the new compound file as an independent reader sees it.
  const std::string listing =
      outputfixture::RunPython(dir.Path(), "import sys, olefile\nprint(olefile.isOleFile(sys.argv[1]))\n", target);
  EXPECT_EQ(listing, "True\n");
}

TEST_F(DocCentroidCopy, FailuresLeaveTheTargetAndNoTemporaryFiles) {
  const std::string source = WriteSpc("run");
  ASSERT_TRUE(Open(source));
  const std::string target = Put("out/copy.spc", "keep");
  Put("out/copy.cgm", "keep too");
  // The source's chromatogram side file cannot be read: the copy fails before anything takes a target's place.
  std::filesystem::rename(dir / "run.cgm", dir / "run.cgm.away");
  std::filesystem::create_directory(dir / "run.cgm");
  const std::vector<std::string> before = Listing(dir / "out");
  EXPECT_FALSE(doc->ConvertDataToCentroid(target));
  EXPECT_EQ(Listing(dir / "out"), before);
  EXPECT_EQ(ReadBytes(target), "keep");

  // A target folder that does not exist: the command reports the failure and records nothing.
  std::filesystem::remove(dir / "run.cgm");
  std::filesystem::rename(dir / "run.cgm.away", dir / "run.cgm");
  {
    host.fileDialogAnswers = {{dir / "missing/copy.spc"}};
    ScriptedBoxes boxes;
    boxes.expect("Failed to save centroid data file.");
    doc->OnConvertToCentroid();
  }
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(Listing(dir / "out"), before);

  // The open file and its side files are never targets.
  const std::string original = ReadBytes(source);
  EXPECT_FALSE(doc->ConvertDataToCentroid(source));
  EXPECT_FALSE(doc->ConvertDataToCentroid(dir / "run.cgm"));
  EXPECT_EQ(ReadBytes(source), original);
}

// A damaged file whose third spectrum claims more points than any file holds: the copy fails before buffers are
// sized for them and the target stays as it was.
TEST_F(DocCentroidCopy, APointCountBeyondWhatTheFileHoldsFailsTheCopy) {
  flatfixture::Bytes spc = flatfixture::AcquisitionSpc();
  spc.PokeAt<uint32_t>(512 + 2 * 64 + 16, static_cast<uint32_t>(kMaxFilePoints + 1));  // the third sub-header's count
  Put("acq.cgm", flatfixture::AcquisitionCgm().Str());
  ASSERT_TRUE(Open(Put("acq.spc", spc.Str())));
  const std::string target = Put("out/copy.spc", "keep");
  const std::vector<std::string> before = Listing(dir / "out");
  EXPECT_FALSE(doc->ConvertDataToCentroid(target));
  EXPECT_EQ(Listing(dir / "out"), before);
  EXPECT_EQ(ReadBytes(target), "keep");
}

TEST_F(DocCentroidCopy, AStopHalfwayLeavesTheTargetsAndTheCurrentSpectrumAsTheyWere) {
  for (const bool compound : {false, true}) {
    SCOPED_TRACE(compound ? "compound" : "flat");
    const std::string source = compound ? Record("esi") : outputfixture::WriteSpcWithMethod(dir.Path(), "run");
    ASSERT_TRUE(Open(source));
    ASSERT_GE(doc->GetAnalysis()->GetNumSpectra(WRAPPER_MS_DATA), 3u);
    doc->SetCurSpectrum(WRAPPER_MS_DATA, 1);
    const std::string folder = dir / (compound ? "stopped-dat" : "stopped-spc");
    const std::string target = Put((compound ? "stopped-dat/copy.dat" : "stopped-spc/copy.spc"), "keep");
    if (!compound) Put("stopped-spc/copy.cgm", "keep too");
    const std::vector<std::string> before = Listing(folder);
    host.calls.clear();
    host.progressQuestions = 0;
    host.stopAfter = 2;
    EXPECT_FALSE(doc->ConvertDataToCentroid(target));
    host.stopAfter = -1;
    EXPECT_EQ(host.progressQuestions, 3) << "it stops at the third spectrum";
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(ReadBytes(target), "keep");
    EXPECT_EQ(doc->GetSpectrumIndex(WRAPPER_MS_DATA), 1);
    EXPECT_EQ(host.CallsStartingWith("ProgressEnd").size(), 1u);
    // Asked again without a stop, it writes the whole copy.
    ASSERT_TRUE(doc->ConvertDataToCentroid(target));
    ExpectSame(ReadAll(target), Expected(), compound ? 1e-3 : 0.5);
  }
}

// Spectra of different lengths: a spectrum's copy holds the peaks of its own points only, none of a longer spectrum
// read before it.
TEST_F(DocCentroidCopy, AShorterSpectrumAfterALongerOneKeepsOnlyItsOwnPeaks) {
  // Points 0.1 apart from m/z 100; the first spectrum 400 points long with Gaussian peaks at 110 and 130, the
  // second its first 200 points with the peak at 110 alone.
  std::vector<float> x(400);
  for (size_t k = 0; k < x.size(); ++k) x[k] = 100.0f + 0.1f * static_cast<float>(k);
  std::vector<uint32_t> longer(400, 10);
  for (size_t k = 0; k < longer.size(); ++k)
    for (auto [at, height] : {std::pair{110.0, 20000.0}, std::pair{130.0, 15000.0}})
      longer[k] += static_cast<uint32_t>(height * std::exp(-std::pow((x[k] - at) / 0.3, 2)));
  const std::vector<uint32_t> shorter(longer.begin(), longer.begin() + 200);
  const std::string source = RecordWith("lengths", 2, [&](size_t i, SPECHEADER& h, DATAPOINT& p) {
    const std::vector<uint32_t>& y = i == 0 ? longer : shorter;
    h.numPoints = static_cast<uint32_t>(y.size());
    h.firstX = x.front();
    h.lastX = x[y.size() - 1];
    h.acqTimeMs = static_cast<uint32_t>(500 + 1000 * i);
    SetFieldText(h.segmentName, "Seg-A");
    p = DATAPOINT{x.data(), y.data()};
  });
  ASSERT_TRUE(Open(source));
  // One detection range of default settings with centroids on the active trace, as the Peak Detection sheet's OK
  // stores them.
  VXPeakTableList detection;
  doc->GetSpecPeakTableList(0, detection);
  detection.AddDetectionSetting(0);
  detection.SetMassProcessing(1);
  doc->SetSpecPeakTableList(0, detection);
  const std::string target = dir / "lengths-CT.dat";
  host.fileDialogAnswers = {{target}};
  doc->OnCmdMsg(ID_CONVERT_TO_CENTROID, nullptr);
  const std::vector<Points> copy = ReadAll(target);
  ASSERT_EQ(copy.size(), 2u);
  const std::vector<std::vector<double>> masses = {{110.0, 130.0}, {110.0}};
  for (size_t i = 0; i < copy.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(copy[i].x.size(), masses[i].size());
    for (size_t k = 0; k < masses[i].size(); ++k) EXPECT_NEAR(copy[i].x[k], masses[i][k], 0.1);  // a point apart
  }
}

TEST_F(DocCentroidCopy, EnableTable) {
  struct Case {
    std::string path;
    bool enabled;
  };
  const Case cases[] = {
      {Record("esi"), true},  // its first spectrum is profile data
      {WriteSpc(), true},        {WriteResultSpectrum("r.rsd"), false}, {WriteMaldiCompound(), false},
      {WriteMaldiFlat(), false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Open(c.path)) << c.path;
    EXPECT_EQ(Enabled(ID_CONVERT_TO_CENTROID), c.enabled) << c.path;
  }
  // The dialog of a compound file proposes a ".dat" beside it.
  ASSERT_TRUE(Open(Record("run12")));
  doc->OnConvertToCentroid();
  ASSERT_FALSE(host.fileDialogs.empty());
  EXPECT_EQ(host.fileDialogs.back().fileName, dir / "data/day/run12001-CT.dat");
  EXPECT_EQ(host.fileDialogs.back().filter, "Centroid Data Files (*.dat)|*.dat||");
}

}  // namespace
