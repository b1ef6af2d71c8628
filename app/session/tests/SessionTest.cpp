// A lab session with the whole program: the sample files open in the real application, and every result on the
// way is checked against values computed here from the files' own inputs.
#include "app/session/SampleData.h"

#include "app/automation/MacroCommands.h"
#include "app/automation/CVBAKorvaneDoc.h"
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocViews.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/MacroHost.h"
#include "app/shell/OutputBar.h"
#include "app/shell/Shell.h"
#include "app/shell/tests/PdfText.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/logic/SpectrumPrompts.h"
#include "app/processing/ui/PromptWindows.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/core/Messages.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/NQBaseData.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "peakutil/VXPeakTable.h"
#include "platform/com/DispatchDriver.h"
#include "platform/core/Registry.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/ui/Services.h"
#include "platform/core/testing/Growth.h"
#include "platform/ui/testing/FileDialogListing.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <sys/wait.h>

using korvane::session::SampleFiles;
using korvane::session::Samples;
using korvane::session::SampleSet;
using namespace korvane::shell;

namespace {

// Runs a shell command; its standard output (and its standard error too unless `separateErrors`) lands in *output.
int RunCommand(const std::string& command, std::string* output = nullptr, bool separateErrors = false) {
  FILE* out = popen((separateErrors ? command : command + " 2>&1").c_str(), "r");
  if (!out) return -1;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, out)) text += buffer;
  const int status = pclose(out);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The servers an installation registers, and the element table named for the signal-processing library.
void RegisterServers() {
  for (const char* library :
       {NQSPL_LIBRARY, NQPARAMLIB_LIBRARY, ZTCONTROLS_LIBRARY, NQPEAKLIST_LIBRARY, NQCALIBRATION_LIBRARY})
    ASSERT_EQ(RunCommand(std::string("'") + KORVANE_REGSVR + "' '" + library + "'"), 0) << library;
  RegistryResetCache();
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::string ini = KORVANE_ELEMENTS_INI;
  RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini.c_str()),
                 static_cast<DWORD>(ini.size() + 1));
  RegCloseKey(key);
}

// The points of plot trace 0 of a graph.
std::vector<std::pair<double, double>> GraphPoints(NQPlotGraph* graph) {
  std::vector<std::pair<double, double>> out;
  NQBaseData* data = graph ? graph->GetDataSet(0) : nullptr;
  if (!data) return out;
  const uint32_t n = data->GetDataSize();
  std::vector<double> x(n), y(n);
  uint32_t count = 0;
  double low = 0.0, high = 0.0;
  data->CompressData(-DBL_MAX, DBL_MAX, n, x.data(), y.data(), &count, &low, &high, 0, 0);
  for (uint32_t i = 0; i < count; ++i) out.emplace_back(x[i], y[i]);
  return out;
}

// The main window painted to a picture in the build folder, for people to look at.
void Screenshot(CMainFrame* frame, const std::string& name) {
  QApplication::processEvents();
  const std::string path = std::string(KORVANE_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(frame->grab().save(QString::fromStdString(path), "PNG")) << path;
}

TEST(SampleData, TheToolWritesTheThreeFilesSmallAndRepeatable) {
  korvane::ui::testing::TempRegistry home;
  const std::string folder = home.path() + "/samples";
  // Standard output lists the three files, one a line, and nothing else; standard error stays empty.
  const std::string errors = home.path() + "/errors.txt";
  std::string out;
  ASSERT_EQ(RunCommand(std::string("'") + KORVANE_SAMPLE_DATA + "' '" + folder + "' 2>'" + errors + "'", &out, true), 0)
      << out;
  const std::vector<std::string> names = {"lcrun001.dat", "flat.rs1", "maldi.dat"};
  std::string listed;
  uintmax_t total = 0;
  for (const std::string& name : names) {
    ASSERT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
    listed += folder + "/" + name + "\n";
    total += std::filesystem::file_size(folder + "/" + name);
  }
  EXPECT_EQ(out, listed);
  EXPECT_EQ(std::filesystem::file_size(errors), 0u);
  EXPECT_LT(total, 5u * 1024 * 1024);
  // A second run replaces the files rather than numbering new ones.
  ASSERT_EQ(RunCommand(std::string("'") + KORVANE_SAMPLE_DATA + "' '" + folder + "'", &out), 0) << out;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3);
  // Usage and an unwritable folder are errors.
  EXPECT_EQ(RunCommand(std::string("'") + KORVANE_SAMPLE_DATA + "'", &out), 2);
  EXPECT_NE(RunCommand(std::string("'") + KORVANE_SAMPLE_DATA + "' '" + folder + "/lcrun001.dat/x'", &out), 0);
  EXPECT_NE(out.find("korvane-sample-data: "), std::string::npos) << out;
}

TEST(SampleData, TheRunTakesItsLengthFromTheCommandLine) {
  korvane::ui::testing::TempRegistry home;
  const std::string folder = home.path() + "/long";
  const std::string tool = std::string("'") + KORVANE_SAMPLE_DATA + "' ";
  std::string out;
  ASSERT_EQ(RunCommand(tool + "--spectra 1001 '" + folder + "'", &out), 0) << out;
  VXAnalysisWrapper run;
  ASSERT_TRUE(run.OpenAnalysis((folder + "/lcrun001.dat").c_str(), 1));
  EXPECT_EQ(run.GetNumSpectra(WRAPPER_MS_DATA), 1001u);
  EXPECT_EQ(run.GetChroChSize(WRAPPER_MS_DATA, 0), 1001u);
  EXPECT_EQ(run.GetNumSegments(), 2u);
  EXPECT_EQ(run.GetNumSpectra(WRAPPER_DAD_DATA), 501u);
  // The last spectrum is whole: its points are the sample run's masses.
  ASSERT_GE(run.SetCurSpectrum(WRAPPER_MS_DATA, 1000), 0);
  EXPECT_EQ(run.GetSpectrumSize(WRAPPER_MS_DATA), korvane::session::Samples().run[0].x.size());
  // Counts that are no run are usage errors, and write nothing.
  for (const char* bad : {"1", "0", "-5", "12x", "", "99999999999"}) {
    const std::string other = home.path() + "/bad";
    EXPECT_EQ(RunCommand(tool + "--spectra '" + bad + "' '" + other + "'", &out), 2) << bad;
    EXPECT_FALSE(std::filesystem::exists(other)) << bad;
  }
  EXPECT_EQ(RunCommand(tool + "'" + folder + "' --spectra", &out), 2);
}

// The run's diode-array block read back through the file's reader: spectra over 200 to 400 nm, and every channel
// the chromatogram's Display menu offers drawn as a trace; the UV and absorbance channels rise with the compounds'
// bands, each point the absorbance the detectors saw at its wavelength.
TEST(SampleData, TheRunsDiodeArrayBlockReadsBackInNanometresWithEveryChannelATrace) {
  using korvane::session::RunAbsorbance;
  korvane::ui::testing::TempRegistry home;
  korvane::session::SampleFiles files;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(home.path() + "/samples", &files, &error)) << error;
  VXAnalysisWrapper run;
  ASSERT_TRUE(run.OpenAnalysis(files.run.c_str(), 1));
  const int every = korvane::session::kSampleDadEvery;
  const int scans = korvane::session::Samples().dadScans;
  ASSERT_EQ(run.GetNumSpectra(WRAPPER_DAD_DATA), static_cast<unsigned long>(scans));

  const unsigned long points =
      (korvane::session::kSampleDadLastNm - korvane::session::kSampleDadFirstNm) / korvane::session::kSampleDadStepNm +
      1;
  for (const int scan : {0, scans / 2, scans - 1}) {
    SCOPED_TRACE("diode-array spectrum " + std::to_string(scan));
    ASSERT_EQ(run.SetCurSpectrum(WRAPPER_DAD_DATA, scan), scan);
    ASSERT_EQ(run.GetSpectrumSize(WRAPPER_DAD_DATA), points);
    std::vector<double> x(points), y(points);
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    ASSERT_TRUE(run.GetSpectrumData(WRAPPER_DAD_DATA, x.data(), y.data(), &n, engine, nullptr));
    delete engine;
    ASSERT_EQ(n, points);
    EXPECT_DOUBLE_EQ(x.front(), 200.0);
    EXPECT_DOUBLE_EQ(x[1], 202.0);
    EXPECT_DOUBLE_EQ(x.back(), 400.0);
    for (unsigned long k = 0; k < n; ++k) ASSERT_NEAR(y[k], RunAbsorbance(x[k], scan * every), 0.001) << x[k] << " nm";
    // Worked out by hand: the detector's background of 60 above 2 at 200 nm, falling by e every 12 nm, under the
    // first compound's tail at the start and the second's band at its top halfway.
    if (scan == 0) {
      EXPECT_NEAR(y[0], 66.9525, 0.001) << "200 nm";
      EXPECT_NEAR(y[6], 41.6445, 0.001) << "212 nm";
      EXPECT_NEAR(y.back(), 2.0, 0.001) << "400 nm";
    } else if (scan == scans / 2) {
      EXPECT_NEAR(y[31], 378.2187, 0.001) << "262 nm";
    }
    double low = 0.0, high = 0.0;
    run.GetSpectrumAcqRange(WRAPPER_DAD_DATA, low, high);
    EXPECT_EQ(low, 200.0);
    EXPECT_EQ(high, 400.0);
  }

  // The channels of the Display menu: the absorbance ones read the detectors' light at their wavelengths (the
  // total the mean over the array), the source readings wobble about their settings.
  // By data kind and channel: the UV detector's, then the diode array's five signals.
  std::map<std::pair<int, int>, double> wavelengths = {{{1, 3}, 254.0}};
  for (int g = 0; g < 5; ++g) wavelengths[{0, 5 + 5 * g}] = korvane::session::kSampleDadSignalNm[g];
  int offered = 0;
  for (const korvane::views::ChannelCommand& c : korvane::views::ChannelCommands()) {
    const WrapperDataType kind = c.kind == 0 ? WRAPPER_DAD_DATA : WRAPPER_MS_DATA;
    std::string name;
    run.GetChroChName(kind, c.channel, name);
    SCOPED_TRACE(name);
    ++offered;
    const unsigned long size = run.GetChroChSize(kind, c.channel);
    ASSERT_EQ(size, static_cast<unsigned long>(kind == WRAPPER_DAD_DATA ? scans : korvane::session::kSampleRunSpectra));
    std::vector<double> t(size), scan(size), v(size);
    std::vector<unsigned long> events(size);
    ASSERT_EQ(run.GetChroChData(kind, c.channel, t.data(), scan.data(), v.data(), events.data()), size);
    const auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
    EXPECT_GT(*highest - *lowest, 0.001 * std::fabs(*highest)) << "a flat line";
    const int step = kind == WRAPPER_DAD_DATA ? every : 1;
    if (const auto w = wavelengths.find({c.kind, c.channel}); w != wavelengths.end()) {
      EXPECT_GT(*highest, 100.0) << "the compounds' bands";
      for (unsigned long k = 0; k < size; ++k)
        ASSERT_NEAR(v[k], RunAbsorbance(w->second, static_cast<double>(k) * step), 0.001) << k;
      if (kind == WRAPPER_DAD_DATA) {  // the signal's wavelength is recorded beside it
        std::vector<double> recorded(size);
        run.GetChroChData(kind, c.channel - 4, t.data(), scan.data(), recorded.data(), events.data());
        EXPECT_EQ(recorded.front(), w->second);
      }
    } else if (kind == WRAPPER_DAD_DATA) {  // the total absorbance, channel 0
      for (unsigned long k = 0; k < size; k += size / 4) {
        double sum = 0.0;
        for (int nm = korvane::session::kSampleDadFirstNm; nm <= korvane::session::kSampleDadLastNm;
             nm += korvane::session::kSampleDadStepNm)
          sum += RunAbsorbance(nm, static_cast<double>(k) * step);
        EXPECT_NEAR(v[k], sum / points, 0.001) << k;
      }
    }
  }
  EXPECT_EQ(offered, 13);
}

// A small reader of the text exports, independent of the program's import: spectra as lists of points.
struct TextSpectrum {
  double time = -1.0;
  std::vector<double> x, y;
};
struct TextSpectra {
  std::string title;
  std::vector<TextSpectrum> spectra;
};

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The trace text ("TITLE ..." then "x<tab>y" lines) and the whole-file listing ("SPEC#: n, SIZE: m, TIME: t" before
// each spectrum's lines).
TextSpectra ReadTraceText(const std::string& path) {
  TextSpectra r;
  for (const std::string& line : Lines(path)) {
    double a = 0, b = 0;
    int number = 0, size = 0;
    if (line.starts_with("TITLE ")) {
      r.title = line.substr(6);
    } else if (std::sscanf(line.c_str(), "SPEC#: %d, SIZE: %d, TIME: %lf", &number, &size, &a) == 3) {
      r.spectra.emplace_back().time = a;
    } else if (std::sscanf(line.c_str(), "%lf\t%lf", &a, &b) == 2) {
      if (r.spectra.empty()) r.spectra.emplace_back();
      r.spectra.back().x.push_back(a);
      r.spectra.back().y.push_back(b);
    }
  }
  return r;
}

// JCAMP-DX NTUPLES: a page per spectrum ("##PAGE= T=t"), its "x, y;" pairs after "##DATA TABLE=".
TextSpectra ReadJcamp(const std::string& path) {
  TextSpectra r;
  bool inTable = false;
  for (const std::string& line : Lines(path)) {
    if (line.starts_with("##")) {
      inTable = line.starts_with("##DATA TABLE=");
      double t = 0;
      if (std::sscanf(line.c_str(), "##PAGE= T=%lf", &t) == 1) r.spectra.emplace_back().time = t;
      if (line.starts_with("##TITLE=")) r.title = line.substr(8);
      continue;
    }
    if (!inTable || r.spectra.empty()) continue;
    for (size_t at = 0; at < line.size();) {
      double a = 0, b = 0;
      int used = 0;
      if (std::sscanf(line.c_str() + at, " %lf, %lf%n", &a, &b, &used) != 2 || used == 0) break;
      r.spectra.back().x.push_back(a);
      r.spectra.back().y.push_back(b);
      at += static_cast<size_t>(used);
      if (at < line.size() && line[at] == ';') ++at;  // the last pair of a line has none
    }
  }
  return r;
}

// Every point within the written precision: x to an absolute, y to a relative tolerance (0: exact).
void ExpectPoints(const TextSpectrum& got, const std::vector<double>& x, const std::vector<double>& y, double dx,
                  double relY) {
  ASSERT_EQ(got.x.size(), x.size());
  for (size_t k = 0; k < x.size(); ++k) {
    EXPECT_NEAR(got.x[k], x[k], dx) << "point " << k;
    EXPECT_NEAR(got.y[k], y[k], relY * std::fabs(y[k])) << "point " << k;
  }
}

class LabSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RegisterServers());
    // The macro project of this session, away from the user's own.
    const std::string macroDir = registry.path() + "/macros";
    std::filesystem::create_directories(macroDir);
    ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
    folder = registry.path() + "/samples";
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(folder, &files, &error)) << error;
    app = std::make_unique<CKorvaneApp>(argc, argv);
    // The whole-file JCAMP-DX export is one of the new features.
    app->profile().WriteProfileInt("MainFrame", "NewFeaturesEnabled", 1);
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
    ::unsetenv("KORVANE_MACRO_DIR");
  }

  CKorvaneDoc* Document(size_t i) {
    const auto& docs = app->docManager().documents();
    return i < docs.size() ? dynamic_cast<CKorvaneDoc*>(docs[i]) : nullptr;
  }

  // Started with one file on the command line: its spectrum view.
  CSpecView* StartWith(std::string file) {
    char* args[] = {name, file.data(), nullptr};
    if (!app->InitInstance(2, args).run || !Document(0)) return nullptr;
    return Document(0)->findView<CSpecView>();
  }

  // Started with the LC run on the command line: its frames, the run's TIC and its first spectrum.
  void OpenTheRun() {
    std::string arg = files.run;
    char* args[] = {name, arg.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(2, args).run);
    ASSERT_EQ(app->docManager().documents().size(), 1u);
    run = Document(0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetPathName(), std::filesystem::canonical(files.run).string());
    std::vector<std::string> titles;
    for (QMdiSubWindow* w : app->mainFrame()->mdiArea()->subWindowList())
      titles.push_back(w->windowTitle().toStdString());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"CHRO - lcrun001.dat", "SPEC - lcrun001.dat"}));

    chro = run->findView<CChroView>();
    spec = run->findView<CSpecView>();
    ASSERT_NE(chro, nullptr);
    ASSERT_NE(spec, nullptr);
    const SampleSet& s = Samples();
    const auto tic = GraphPoints(chro->Graph(0));
    ASSERT_EQ(tic.size(), s.run.size());
    for (size_t i = 0; i < s.run.size(); ++i) {
      double sum = 0.0;
      for (uint32_t y : s.run[i].y) sum += y;
      EXPECT_DOUBLE_EQ(tic[i].second, sum) << "spectrum " << i + 1;
    }
    const auto first = GraphPoints(spec->Graph(0));
    ASSERT_EQ(first.size(), s.run[0].x.size());
    // The counts are shown with the detector's dead-time correction, which only raises them; the first bin holds
    // the detector's overflow and reads as zero.
    EXPECT_EQ(first[0].second, 0.0);
    for (size_t k = 0; k < first.size(); ++k) {
      EXPECT_DOUBLE_EQ(first[k].first, s.run[0].x[k]) << k;
      if (k > 0) {
        EXPECT_GE(first[k].second, s.run[0].y[k]) << k;
      }
    }
    // Both graphs draw their loaded trace: a graph's plot traces start hidden and the view must show them.
    for (NQPlotGraph* g : {chro->Graph(0), spec->Graph(0)}) {
      ASSERT_NE(g->GetTrace(0), nullptr);
      EXPECT_TRUE(g->GetTrace(0)->IsVisible());
      EXPECT_GT(g->GetTrace(0)->DisplayCount(), 0u);
    }
    Screenshot(app->mainFrame(), "session-opened.png");
  }

  // With the detector's dead-time correction switched off the view shows the recorded counts exactly.
  void RawCountsWithoutTheCorrection() {
    const SampleSet& s = Samples();
    {
      korvane::ui::testing::ScriptedBoxes boxes;
      boxes.expect("Disabling saturation correction could affect mass accuracy. Do you still want to disable?",
                   korvane::ui::IDYES);
      Activate(run, true);  // a click on the spectrum window
      ASSERT_TRUE(Choose({"&Process", "A&uto Saturation Correction", "O&ff"}));
    }
    ASSERT_TRUE(run->ShowSpectrumAt(0, FALSE));
    const auto raw = GraphPoints(spec->Graph(0));
    ASSERT_EQ(raw.size(), s.run[0].x.size());
    for (size_t k = 1; k < raw.size(); ++k) EXPECT_EQ(raw[k].second, s.run[0].y[k]) << k;
  }

  // Spectrum 100 with the peaks the document's settings find: one at each mass the run carries.
  void PeaksOfSpectrum100() {
    ASSERT_NO_FATAL_FAILURE(ShowSpectrumNumber(100));
    const int trace = run->GetActiveSpecTrace(FALSE);
    ASSERT_GE(trace, 0);
    const SampleSet& s = Samples();
    const auto points = GraphPoints(spec->Graph(trace));
    ASSERT_EQ(points.size(), s.run[99].y.size());
    EXPECT_EQ(points[0].second, 0.0);  // a profile spectrum's first bin holds the detector's overflow
    for (size_t k = 1; k < points.size(); ++k) EXPECT_EQ(points[k].second, s.run[99].y[k]) << k;
    VXPeakTable table;
    run->GetSpecPeakTable(trace, table);
    ASSERT_GE(table.GetNumPeaks(), static_cast<int>(s.peaks.size()));
    for (const korvane::session::RunPeak& p : s.peaks) {
      const double fwhm = p.observed / s.resolution;
      const int32_t nearest = table.GetPeakNearest(p.observed, 1);
      ASSERT_GE(nearest, 0);
      EXPECT_NEAR(table.GetPeak(nearest)->centroidX, p.observed, fwhm / 4) << p.observed;
    }
  }

  // The result pane's text (the reports of calibration and processing).
  std::string ResultText() {
    return static_cast<QPlainTextEdit*>(app->mainFrame()->outputBar()->pane(0))->toPlainText().toStdString();
  }

  // The x values of a spectrum trace.
  std::vector<double> TraceX(int trace) {
    std::vector<double> x;
    for (int i = 0; i < run->SpecTrace(trace).GetArraySize(); ++i) x.push_back(run->SpecTrace(trace).GetXVal(i));
    return x;
  }
  std::vector<double> TraceY(int trace) {
    std::vector<double> y;
    for (int i = 0; i < run->SpecTrace(trace).GetArraySize(); ++i) y.push_back(run->SpecTrace(trace).GetYVal(i));
    return y;
  }

  // Display Spectrum At through its command: the number typed into its window.
  void ShowSpectrumNumber(int number) {
    OnDialogShown typing([number](QDialog* dialog) {
      auto* window = dynamic_cast<CSelectSpectrumWnd*>(dialog);
      if (!window) return false;
      qobject_cast<QLineEdit*>(window->control(CSelectSpectrumDlg::IDC_NUMBER))->setText(QString::number(number));
      qobject_cast<QPushButton*>(window->control(korvane::ui::IDOK))->click();
      return true;
    });
    Activate(run, true);  // a click on the spectrum window
    ASSERT_TRUE(Choose({"&Display", "&Spectrum", "At ..."}));
    ASSERT_EQ(typing.answered(), 1);
    ASSERT_EQ(run->GetSpectrumIndex(1), number - 1);
  }

  // Record New Macro from the Tools menu, the proposed name confirmed.
  void StartRecording() {
    korvane::automation::MacroCommands& macros = app->macros().commands();
    ASSERT_NE(macros.project(), nullptr);
    macros.runDialog = [](korvane::ui::DialogBase&) { return static_cast<int>(korvane::ui::IDOK); };
    ASSERT_TRUE(Choose({"&Tools", "R&ecord New Macro..."}));
    ASSERT_EQ(macros.project()->m_nRecordState, 2);
  }

  // Internal calibration of spectrum 100 against a reference list written here, as the user sets it up: the list
  // in a settings file restored into the document, automatic calibration switched on, the spectrum shown again.
  // The reported fit errors are small and every mass moves as a straight-line fit of flight time on the root of
  // the reference mass predicts.
  void CalibrateSpectrum100() {
    const SampleSet& s = Samples();
    const int trace = run->GetActiveSpecTrace(FALSE);
    std::string refs;
    for (size_t k = 0; k < s.peaks.size(); ++k)
      refs += StringPrintf("%.4f\t1\tr\tReference %d\t\n", s.peaks[k].reference, static_cast<int>(k + 1));
    const std::string refPath = folder + "/session.ref";
    ASSERT_TRUE(WriteFileAtomically(refPath, refs).Ok());
    CRefMassFile file;
    file.m_fileName = refPath;
    ASSERT_TRUE(file.Import());
    ASSERT_EQ(file.m_entries.size(), s.peaks.size());

    // The fit the calibration should make, from the peaks detected before it: t = t0 + sqrt(m / A) under the
    // acquisition's constants, then t = t0' + k sqrt(reference) by unweighted least squares.
    VXPeakTable before;
    run->GetSpecPeakTable(trace, before);
    const int centroid = run->m_SpecSettings.GlobalPeaks.topType;
    const auto [a, t0] = s.acquisitionCal;
    const auto timeOf = [&](double mass) { return std::sqrt(mass / a) + t0; };
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const korvane::session::RunPeak& p : s.peaks) {
      const double t = timeOf(before.GetPeak(before.GetPeakNearest(p.observed, centroid))->GetXVal(centroid));
      const double r = std::sqrt(p.reference);
      n += 1, sx += r, sy += t, sxx += r * r, sxy += r * t;
    }
    const double k = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double newT0 = (sy - k * sx) / n;
    calibrationFit = {k, newT0};
    const std::vector<double> xBefore = TraceX(trace);

    const std::string settings = folder + "/calibration.set";
    {
      auto& own = run->m_SpecSettings;
      // The settings also choose Savitzky-Golay smoothing: the recorded smoothing lines carry only the width, so
      // the method a replay uses is the one the settings hold.
      const std::vector<CRefMassInfo> kept = own.AutoRecal.refMasses;
      const int32_t keptSmoothing = own.SmoothFilterType;
      own.AutoRecal.refMasses = file.m_entries;
      own.SmoothFilterType = 1;
      ASSERT_TRUE(run->SavePreferences(settings, FALSE, TRUE));
      own.AutoRecal.refMasses = kept;
      own.SmoothFilterType = keptSmoothing;
    }
    korvane::ui::SetFileDialogScript(
        [&](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{settings}; });
    ASSERT_TRUE(Choose({"&File", "Restore Processing Settings ..."}));
    korvane::ui::SetFileDialogScript(nullptr);
    ASSERT_EQ(run->m_SpecSettings.AutoRecal.refMasses.size(), s.peaks.size());
    Activate(run, true);  // a click on the spectrum window
    ASSERT_TRUE(Choose({"&Process", "Auto Calibrate &State", "O&n"}));
    ASSERT_TRUE(run->m_SpecSettings.AutoRecalOn);
    const size_t reportFrom = ResultText().size();
    ASSERT_NO_FATAL_FAILURE(ShowSpectrumNumber(100));
    ASSERT_EQ(run->GetActiveSpecTrace(FALSE), trace);
    const std::vector<double> xAfter = TraceX(trace);
    ASSERT_EQ(xAfter.size(), xBefore.size());
    for (size_t i = 0; i < xAfter.size(); i += 50) {
      const double predicted = std::pow((timeOf(xBefore[i]) - newT0) / k, 2);
      EXPECT_NEAR(xAfter[i], predicted, 1e-6 * predicted) << i;
    }
    // Each reference is reported with its fit error, all under the tolerance chosen here.
    const std::string report = ResultText().substr(reportFrom);
    size_t rows = 0;
    for (size_t at = report.find("Fit Error = "); at != std::string::npos; at = report.find("Fit Error = ", at + 1)) {
      const double error = std::atof(report.c_str() + at + 12);
      EXPECT_LT(std::fabs(error), 0.01) << report;
      ++rows;
    }
    EXPECT_EQ(rows, s.peaks.size()) << report;
    // The calibrated peaks sit on their references.
    VXPeakTable after;
    run->GetSpecPeakTable(trace, after);
    for (const korvane::session::RunPeak& p : s.peaks)
      EXPECT_NEAR(after.GetPeak(after.GetPeakNearest(p.reference, centroid))->GetXVal(centroid), p.reference, 0.01);
  }

  // The spectrum view labels the detected peaks: each calibrated peak of the run carries a label that reads its
  // mass, rounded to the document's number of decimals.
  void PeakLabelsOnTheSpectrum() {
    const SampleSet& s = Samples();
    const int trace = run->GetActiveSpecTrace(FALSE);
    const int decimals = run->m_SpecSettings.GlobalPeaks.decimals;
    ASSERT_TRUE(run->m_SpecSettings.GlobalPeaks.peakLabelsOn);
    VXPeakLabelList* labels = spec->Graph(trace)->PeakLabels();
    ASSERT_NE(labels, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < labels->GetCount(); ++i) texts.push_back(labels->GetAt(i)->m_strText);
    for (const korvane::session::RunPeak& p : s.peaks) {
      const auto near = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return std::fabs(std::atof(t.c_str()) - p.reference) <= 0.5 * std::pow(10.0, -decimals) + 0.01;
      });
      ASSERT_NE(near, texts.end()) << p.reference << " among " << ::testing::PrintToString(texts);
      const size_t point = near->find('.');
      EXPECT_EQ(point == std::string::npos ? 0 : near->size() - point - 1, static_cast<size_t>(decimals)) << *near;
      peakLabels.push_back(*near);
    }
  }

  // Smoothing and a background subtraction through the view's tools.
  void ProcessSpectrum100() {
    const SampleSet& s = Samples();
    const std::vector<double> y0 = TraceY(run->GetActiveSpecTrace(FALSE));
    const auto deliver = [&](UINT message) {
      korvane::ui::post(spec->handle(), message, 1);
      korvane::ui::drain();
    };

    Activate(run, true);  // a click on the spectrum window
    ASSERT_TRUE(Choose({"&Process", "Smoothing ..."}));
    ASSERT_TRUE(spec->specTools().smoothing);
    EXPECT_EQ(spec->specTools().smoothing->m_method, 1);  // Savitzky-Golay, from the restored settings
    spec->specTools().smoothing->m_width = 7;
    deliver(CSmoothingDlg::kMessage);
    const int smoothed = run->GetActiveSpecTrace(FALSE);
    smoothedX = TraceX(smoothed);
    smoothedY = TraceY(smoothed);
    const std::vector<double>& ys = smoothedY;
    ASSERT_EQ(ys.size(), y0.size());
    // A seven-point quadratic fit: the classic weights (-2, 3, 6, 7, 6, 3, -2) / 21 inside the spectrum.
    for (size_t i = 400; i < 420; ++i) {
      const double want =
          (-2 * y0[i - 3] + 3 * y0[i - 2] + 6 * y0[i - 1] + 7 * y0[i] + 6 * y0[i + 1] + 3 * y0[i + 2] - 2 * y0[i + 3]) /
          21.0;
      EXPECT_NEAR(ys[i], want, 1e-9 * std::fabs(want) + 1e-9) << i;
    }

    Activate(run, true);  // a click on the spectrum window
    ASSERT_TRUE(Choose({"&Process", "&Add/Subtract Spectra ..."}));
    ASSERT_TRUE(spec->specTools().addSubtract);
    spec->specTools().addSubtract->m_mode = 0;
    spec->specTools().addSubtract->m_add = {{99, 99}};
    spec->specTools().addSubtract->m_subtract = {{4, 4}};
    deliver(CAddSubtractSpectraDlg::kMessage);
    // Combined per flight-time bin: spectrum 100 less spectrum 5, never below zero. With automatic calibration on
    // the result is calibrated against the same references, so its masses go back to bins through that fit.
    const int subtracted = run->GetActiveSpecTrace(FALSE);
    const std::vector<double> xb = TraceX(subtracted), yb = TraceY(subtracted);
    const auto [a, t0] = s.acquisitionCal;
    const long first = std::lround(std::sqrt(s.run[99].x[0] / a) + t0);
    const auto [k, calT0] = calibrationFit;
    size_t compared = 0;
    for (size_t b = 0; b < xb.size(); ++b) {
      const long i = std::lround(k * std::sqrt(xb[b]) + calT0) - first;
      if (i < 1 || i >= static_cast<long>(s.run[99].y.size())) continue;
      const double want = std::max(0.0, double(s.run[99].y[i]) - double(s.run[4].y[i]));
      EXPECT_EQ(yb[b], want) << b;
      ++compared;
    }
    EXPECT_GE(compared, s.run[99].y.size() - 2);
  }

  // The history keeps each step, and its first entry brings the smoothed spectrum back bit for bit.
  void UndoToTheFirstStep() {
    // The history lists the steps, the latest first; choosing the first step brings its trace back bit for bit.
    const std::vector<std::string>* titles = run->GetSpecHistoryTitles();
    ASSERT_NE(titles, nullptr);
    ASSERT_EQ(titles->size(), 2u);
    EXPECT_NE((*titles)[0].find("/100:100-5:5"), std::string::npos) << (*titles)[0];
    EXPECT_NE((*titles)[1].find("Osprey Spec #100 AC=>SM7"), std::string::npos) << (*titles)[1];
    Activate(run, true);  // a click on the spectrum window
    ASSERT_TRUE(Choose({"&Process", "Pro&cessing History", "&2 *"}));
    const int restored = run->GetActiveSpecTrace(FALSE);
    EXPECT_EQ(TraceX(restored), smoothedX);
    EXPECT_EQ(TraceY(restored), smoothedY);
  }

  // The processed spectrum as text, and every spectrum of the run as ASCII and as JCAMP-DX, read back here.
  void Exports() {
    const SampleSet& s = Samples();
    const std::string out = folder + "/exports";
    std::filesystem::create_directories(out);
    const int trace = run->GetActiveSpecTrace(FALSE);
    korvane::ui::SetFileDialogScript(
        [&](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{out + "/spectrum.txt"}; });
    Activate(run, true);  // a click on the spectrum window
    ASSERT_TRUE(Choose({"&File", "&Export", "ASCII Spectrum ..."}));
    ASSERT_TRUE(std::filesystem::is_regular_file(out + "/spectrum.txt"));
    korvane::ui::SetFileDialogScript(
        [&](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{out + "/run.txt"}; });
    ASSERT_TRUE(Choose({"&File", "&Export", "ASCII &Text ..."}));
    korvane::ui::SetFileDialogScript(
        [&](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{out + "/run.jdx"}; });
    ASSERT_TRUE(Choose({"&File", "&Export", "JCAMP-DX"}));
    korvane::ui::SetFileDialogScript(nullptr);
    ASSERT_TRUE(std::filesystem::is_regular_file(out + "/run.txt"));
    ASSERT_TRUE(std::filesystem::is_regular_file(out + "/run.jdx"));

    // The trace: its title, then x with six decimals and y with six significant digits.
    const TextSpectra one = ReadTraceText(out + "/spectrum.txt");
    ASSERT_EQ(one.spectra.size(), 1u);
    EXPECT_NE(one.title.find("<<lcrun001>> " + run->SpecTrace(trace).GetTraceTitle()), std::string::npos) << one.title;
    // The export holds the points the spectrum graph displays.
    double low = 0.0, high = 0.0;
    ASSERT_TRUE(run->FindSpecView()->GetCurXRange(trace, low, high));
    std::vector<double> shownX, shownY;
    const std::vector<double> tx = TraceX(trace), ty = TraceY(trace);
    for (size_t i = 0; i < tx.size(); ++i)
      if (tx[i] >= low && tx[i] <= high) {
        shownX.push_back(tx[i]);
        shownY.push_back(ty[i]);
      }
    ASSERT_FALSE(shownX.empty());
    ExpectPoints(one.spectra[0], shownX, shownY, 1e-6, 1e-5);

    // The whole file, each spectrum under its number and time, as recorded (the dead-time correction is off).
    std::vector<double> time;
    std::vector<std::vector<double>> x, y;
    for (const korvane::session::RunSpectrum& r : s.run) {
      time.push_back(r.timeMs * 0.001);
      x.emplace_back(r.x.begin(), r.x.end());
      y.emplace_back(r.y.begin(), r.y.end());
      y.back()[0] = 0.0;  // the overflow bin
    }
    for (const std::string& file : {out + "/run.txt", out + "/run.jdx"}) {
      SCOPED_TRACE(file);
      const TextSpectra all = file.ends_with(".jdx") ? ReadJcamp(file) : ReadTraceText(file);
      ASSERT_EQ(all.spectra.size(), s.run.size());
      for (size_t i = 0; i < s.run.size(); ++i) {
        SCOPED_TRACE("spectrum " + std::to_string(i + 1));
        EXPECT_NEAR(all.spectra[i].time, time[i], 1e-6);
        ExpectPoints(all.spectra[i], x[i], y[i], 1e-6, 0.0);
        if (HasFailure()) return;
      }
    }
  }

  // The spectrum window printed to a PDF file: one page that names the file and carries the peak labels.
  void PrintTheSpectrum() {
    CMainFrame* frame = app->mainFrame();
    Activate(run, true);
    auto* front = dynamic_cast<CDataFrame*>(frame->activeChild());
    ASSERT_TRUE(front && front->isSpectrumFrame());
    const std::string printed = folder + "/printed";
    std::filesystem::create_directories(printed);
    CMainFrame::SetPrintOutputFolder(printed);
    ASSERT_TRUE(Choose({"&File", "&Print File with Instrument Settings..."}));
    CMainFrame::SetPrintOutputFolder({});
    const std::string pdf = printed + "/" + run->GetTitleText() + " with Instrument Settings.pdf";
    ASSERT_TRUE(std::filesystem::is_regular_file(pdf)) << pdf;
    std::string info;
    ASSERT_EQ(RunCommand("pdfinfo '" + pdf + "'", &info), 0) << info;
    EXPECT_NE(info.find("\nPages:           1\n"), std::string::npos) << info;
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find(run->GetTitleText()), std::string::npos) << text;
    EXPECT_NE(text.find("lcrun001.dat"), std::string::npos) << text;
    // The labels the view shows are printed as text.
    ASSERT_FALSE(peakLabels.empty());
    for (const std::string& label : peakLabels) EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
  }

  // What a pass over spectrum 100 leaves: the peaks of the active trace, its points, the history, the calibration's
  // report and the exported files.
  struct PassResult {
    std::vector<std::array<double, 5>> peaks;
    std::vector<double> x, y;
    std::vector<std::string> history;
    std::string calibration;
    std::map<std::string, std::string> exports;
  };
  PassResult Result() {
    PassResult r;
    const int trace = run->GetActiveSpecTrace(FALSE);
    VXPeakTable table;
    run->GetSpecPeakTable(trace, table);
    for (int i = 0; i < table.GetNumPeaks(); ++i) {
      const VXPeakTableElement* p = table.GetPeak(i);
      r.peaks.push_back({p->apexX, p->apexY, p->centroidX, p->area, p->leftX});
    }
    r.x = TraceX(trace);
    r.y = TraceY(trace);
    if (const std::vector<std::string>* titles = run->GetSpecHistoryTitles()) r.history = *titles;
    const std::string pane = ResultText();
    const size_t from = pane.rfind("Automatic calibration results for ");
    if (from != std::string::npos) r.calibration = pane.substr(from, pane.find("Successful calibration", from) - from);
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/exports")) {
      std::string bytes;
      EXPECT_TRUE(ReadRegularFile(entry.path().string(), 64u << 20, bytes).Ok());
      r.exports[entry.path().filename().string()] = bytes;
    }
    return r;
  }

  // Record New Macro's stop: the module holds the steps' commands in the order they were given.
  void StopRecording() {
    korvane::automation::MacroCommands& macros = app->macros().commands();
    ASSERT_TRUE(Choose({"&Tools", "S&top Macro Recording"}));
    ASSERT_EQ(macros.project()->m_nRecordState, 0);
    const std::string text = macros.host().Runtime()->ModuleText(0);
    EXPECT_EQ(text.rfind("Sub Macro1()\n\t' Korvane Macro Recorded ", 0), 0u) << text;
    const char* statements[] = {"\tActiveDocument.SpecView.AutoTDCSaturationCorrectionOn = False\n",
                                "\tActiveDocument.SpecView.SetSpectrumAt 100\n",
                                "\tActiveDocument.RestorePreferences2 ",
                                "\tActiveDocument.SpecView.AutoCalibrationOn = True\n",
                                "\tActiveDocument.SpecView.SetSpectrumAt 100\n",
                                "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7\n",
                                "\tActiveDocument.SpecView.SmoothTrace\n",
                                "\tActiveDocument.ChroView.CombineSpectra ",
                                "\tActiveDocument.SpecView.ExportASCIISpectrum ",
                                "\tActiveDocument.ConvertDataToASCII ",
                                "\tActiveDocument.ConvertDataToJCAMPDX ",
                                "End Sub\n"};
    size_t at = 0;
    for (const char* statement : statements) {
      at = text.find(statement, at);
      ASSERT_NE(at, std::string::npos) << statement << " in order in\n" << text;
      ++at;
    }
    EXPECT_EQ(text.find("SmoothFilterType"), std::string::npos) << text;
  }

  // The run closed without saving and opened again; the recorded macro replayed on it leaves what the first pass
  // left, to the bit and to the byte.
  void ReplayOnTheReopenedFile() {
    {
      ModalAnswer purge("Processing History", "&Purge");
      ASSERT_TRUE(Choose({"&File", "Close &All"}));
      EXPECT_EQ(purge.answered(), 1);
    }
    ASSERT_TRUE(app->docManager().documents().empty());
    // The closed run's frames go with the deferred deletes; until then the frame table still lists the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(app->mainFrame()->mdiArea()->subWindowList().isEmpty());
    std::filesystem::rename(folder + "/exports", folder + "/exports-first");
    std::filesystem::create_directories(folder + "/exports");
    ASSERT_NE(app->OpenDocumentFile(files.run), nullptr);
    run = Document(0);
    ASSERT_NE(run, nullptr);
    chro = run->findView<CChroView>();
    spec = run->findView<CSpecView>();
    ASSERT_TRUE(run->GetTDCSaturationCorrection());
    ASSERT_EQ(run->GetSpectrumIndex(1), 0);
    ASSERT_TRUE(app->macros().commands().RunMacroByName("Macros.Macro1"));
    const PassResult replayed = Result();
    EXPECT_EQ(replayed.peaks, firstPass.peaks);
    EXPECT_EQ(replayed.x, firstPass.x);
    EXPECT_EQ(replayed.y, firstPass.y);
    EXPECT_EQ(replayed.history, firstPass.history);
    EXPECT_FALSE(replayed.calibration.empty());
    EXPECT_EQ(replayed.calibration, firstPass.calibration);
    ASSERT_EQ(replayed.exports.size(), 3u);
    for (const auto& [name, bytes] : firstPass.exports) {
      const auto again = replayed.exports.find(name);
      ASSERT_NE(again, replayed.exports.end()) << name;
      EXPECT_TRUE(again->second == bytes) << name << " differs";
    }
  }

  // The flat spectrum and the MALDI file beside the run: tiled, the spectrum views' zoom linked, one zoom reaches
  // all three.
  void ThreeFilesZoomTogether() {
    CMainFrame* frame = app->mainFrame();
    ASSERT_NE(app->OpenDocumentFile(files.flat), nullptr);
    ASSERT_NE(app->OpenDocumentFile(files.maldi), nullptr);
    ASSERT_EQ(app->docManager().documents().size(), 3u);
    ASSERT_TRUE(Choose({"&Window", "Tile &Vertical"}));
    QApplication::processEvents();
    // Each spectrum window's view joins the link from its own Display menu.
    std::vector<CSpecView*> views;
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_NE(Document(i), nullptr);
      views.push_back(Document(i)->findView<CSpecView>());
      ASSERT_NE(views.back(), nullptr);
      Activate(Document(i), true);
      ASSERT_TRUE(Choose({"&Display", "&Link View"}));
      EXPECT_TRUE(views.back()->GetViewLinkMode());
    }
    // Tiled: the windows lie side by side without overlapping.
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList();
    EXPECT_EQ(windows.size(), 4);  // the run's two and one each for the flat spectrum and the MALDI file
    for (int i = 0; i < windows.size(); ++i)
      for (int j = i + 1; j < windows.size(); ++j)
        EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry()))
            << windows[i]->windowTitle().toStdString() << " / " << windows[j]->windowTitle().toStdString();

    // The flat spectrum's zoom, and the notice its graph gives the view after a mouse zoom.
    views[1]->Graph(0)->ZoomGraph(800.0, 880.0);
    views[1]->ViewZoomed(800.0, 880.0);
    for (CSpecView* v : views) {
      double from = 0.0, to = 0.0;
      v->Graph(0)->GetCurXRange(&from, &to);
      // The graph widens the range to its axis steps.
      EXPECT_LE(from, 800.0);
      EXPECT_GE(to, 880.0);
      EXPECT_LT(to - from, 120.0);
    }
    Screenshot(frame, "session-three-files.png");
  }

  // Close All asks once about the run's processing history: Cancel keeps every file open, Purge closes them all.
  void CloseAllAsksAboutHistory() {
    CMainFrame* frame = app->mainFrame();
    {
      ModalAnswer cancel("Processing History", "Cancel");
      ASSERT_TRUE(Choose({"&File", "Close &All"}));
      EXPECT_EQ(cancel.answered(), 1);
      EXPECT_NE(cancel.text().find("processing history"), std::string::npos) << cancel.text();
    }
    EXPECT_EQ(app->docManager().documents().size(), 3u);
    {
      ModalAnswer purge("Processing History", "&Purge");
      ASSERT_TRUE(Choose({"&File", "Close &All"}));
      EXPECT_EQ(purge.answered(), 1);
    }
    EXPECT_TRUE(app->docManager().documents().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
  }

  // Bad input through File Open: one clear message each, and the open file keeps working.
  void BadInputLeavesTheOthersWorking() {
    ASSERT_NE(app->OpenDocumentFile(files.flat), nullptr);
    CKorvaneDoc* flat = Document(0);
    ASSERT_NE(flat, nullptr);
    const std::string truncated = folder + "/truncated.dat";
    {
      std::string bytes;
      ASSERT_TRUE(ReadRegularFile(files.run, 64u << 20, bytes).Ok());
      ASSERT_TRUE(WriteFileAtomically(truncated, std::string_view(bytes).substr(0, bytes.size() / 3)).Ok());
    }
    const std::string directory = folder + "/a folder.dat";
    std::filesystem::create_directories(directory);
    const std::pair<std::string, std::string> cases[] = {{truncated, "Failed to open " + truncated},
                                                         {directory, directory + " file not found."}};
    for (const auto& [path, message] : cases) {
      SCOPED_TRACE(path);
      // File Open's dialog keeps a list of files: the path is added to it and the list confirmed.
      korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest& r) {
        if (auto* controls = dynamic_cast<FileOpenControls*>(r.extra)) {
          controls->Add({path});
          EXPECT_TRUE(controls->Finish());
          return std::vector<std::string>{};
        }
        return std::vector<std::string>{path};
      });
      korvane::ui::testing::ScriptedBoxes boxes;
      boxes.expect(message);
      ASSERT_TRUE(Choose({"&File", "&Open..."}));
      korvane::ui::SetFileDialogScript(nullptr);
      EXPECT_EQ(boxes.shown().size(), 1u);
      ASSERT_EQ(app->docManager().documents().size(), 1u);
      EXPECT_EQ(Document(0), flat);
    }
    EXPECT_TRUE(flat->ShowSpectrumAt(0, FALSE));
    EXPECT_EQ(GraphPoints(flat->findView<CSpecView>()->Graph(0)).size(), Samples().flatX.size());
  }

  // While it lives, answers each dialog of that title by pressing its button once the dialog's own loop runs, and
  // keeps the texts of the labels of the first. Driven by the dialogs' show events, so no clock is involved.
  class ModalAnswer : public QObject {
   public:
    ModalAnswer(QString title, QString button) : title_(std::move(title)), button_(std::move(button)) {
      qApp->installEventFilter(this);
    }
    ~ModalAnswer() override { qApp->removeEventFilter(this); }
    int answered() const { return answered_; }
    const std::string& text() const { return text_; }

    bool eventFilter(QObject* object, QEvent* event) override {
      auto* dialog = qobject_cast<QDialog*>(object);
      if (event->type() != QEvent::Show || !dialog || !dialog->windowTitle().startsWith(title_)) return false;
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() != button_) continue;
        if (answered_++ == 0)
          for (QLabel* l : dialog->findChildren<QLabel*>()) text_ += l->text().toStdString() + "\n";
        QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
        break;
      }
      return false;
    }

   private:
    QString title_, button_;
    int answered_ = 0;
    std::string text_;
  };

  // Runs `act` on each dialog that `act` accepts, once the dialog's own loop runs. Driven by the dialogs' show
  // events, so no clock is involved.
  class OnDialogShown : public QObject {
   public:
    explicit OnDialogShown(std::function<bool(QDialog*)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    ~OnDialogShown() override { qApp->removeEventFilter(this); }
    int answered() const { return answered_; }

    bool eventFilter(QObject* object, QEvent* event) override {
      auto* dialog = qobject_cast<QDialog*>(object);
      if (event->type() != QEvent::Show || !dialog) return false;
      QPointer<QDialog> shown(dialog);
      QMetaObject::invokeMethod(
          this,
          [this, shown] {
            if (shown && act_(shown)) ++answered_;
          },
          Qt::QueuedConnection);
      return false;
    }

   private:
    std::function<bool(QDialog*)> act_;
    int answered_ = 0;
  };

  // Opens the menu bar's popups along `path` as a person does (each popup brought up to date as it opens) and
  // clicks the item at its end. An element ending in "*" matches the start of an item's text.
  ::testing::AssertionResult Choose(const std::vector<std::string>& path) {
    QList<QAction*> items = app->mainFrame()->menuBar()->actions();
    for (size_t i = 0; i < path.size(); ++i) {
      const std::string& want = path[i];
      const bool prefix = !want.empty() && want.back() == '*';
      QAction* found = nullptr;
      for (QAction* a : items) {
        const std::string text = a->text().toStdString();
        if (a->isVisible() && (prefix ? text.rfind(want.substr(0, want.size() - 1), 0) == 0 : text == want)) found = a;
      }
      if (!found) return ::testing::AssertionFailure() << "no item \"" << want << "\"";
      if (!found->isEnabled()) return ::testing::AssertionFailure() << "\"" << want << "\" is greyed";
      if (i + 1 == path.size()) {
        found->trigger();
        QApplication::processEvents();
        return ::testing::AssertionSuccess();
      }
      if (!found->menu()) return ::testing::AssertionFailure() << "\"" << want << "\" opens no popup";
      Q_EMIT found->menu()->aboutToShow();
      items = found->menu()->actions();
    }
    return ::testing::AssertionFailure() << "an empty path";
  }
  // Brings the file's spectrum or chromatogram window to the front, as a click on it does.
  void Activate(CKorvaneDoc* document, bool spectrum) {
    CMainFrame* frame = app->mainFrame();
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
      if (auto* f = dynamic_cast<CDataFrame*>(w); f && f->isSpectrumFrame() == spectrum && f->document() == document)
        frame->mdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
  }
  int argc = 1;
  char name[8] = "Korvane";
  char* argv[2] = {name, nullptr};
  korvane::ui::testing::TempRegistry registry;
  std::string folder;
  SampleFiles files;
  std::unique_ptr<CKorvaneApp> app;
  CKorvaneDoc* run = nullptr;
  CChroView* chro = nullptr;
  CSpecView* spec = nullptr;
  std::vector<std::string> peakLabels;
  std::vector<double> smoothedX, smoothedY;
  std::pair<double, double> calibrationFit;  // flight time = first * sqrt(mass) + second
  PassResult firstPass;
};

TEST_F(LabSession, FromTheCommandLineToAReport) {
  korvane::ui::testing::ScriptedBoxes boxes;  // any box not scripted fails the test
  ASSERT_NO_FATAL_FAILURE(OpenTheRun());
  // Everything from here to the exports is recorded as a macro, replayed later on the reopened file.
  ASSERT_NO_FATAL_FAILURE(StartRecording());
  ASSERT_NO_FATAL_FAILURE(RawCountsWithoutTheCorrection());
  ASSERT_NO_FATAL_FAILURE(PeaksOfSpectrum100());
  ASSERT_NO_FATAL_FAILURE(CalibrateSpectrum100());
  ASSERT_NO_FATAL_FAILURE(PeakLabelsOnTheSpectrum());
  ASSERT_NO_FATAL_FAILURE(ProcessSpectrum100());
  ASSERT_NO_FATAL_FAILURE(Exports());
  firstPass = Result();
  ASSERT_NO_FATAL_FAILURE(StopRecording());
  ASSERT_NO_FATAL_FAILURE(UndoToTheFirstStep());
  ASSERT_NO_FATAL_FAILURE(PrintTheSpectrum());
  ASSERT_NO_FATAL_FAILURE(ReplayOnTheReopenedFile());
  ASSERT_NO_FATAL_FAILURE(ThreeFilesZoomTogether());
  ASSERT_NO_FATAL_FAILURE(CloseAllAsksAboutHistory());
  ASSERT_NO_FATAL_FAILURE(BadInputLeavesTheOthersWorking());
}

// The flat sample spectrum as its window draws it: a level baseline of 50 and three Gaussian peaks, each measured
// from the three points about its top (the logarithm of a Gaussian is a parabola, so that fit is exact).
TEST_F(LabSession, TheFlatSampleSpectrumShowsThreePeaksOfKnownHeightAndWidth) {
  korvane::ui::testing::ScriptedBoxes boxes;  // any box not scripted fails the test
  CSpecView* view = StartWith(files.flat);
  ASSERT_NE(view, nullptr);
  const auto points = GraphPoints(view->Graph(0));
  ASSERT_EQ(points.size(), 2001u);
  EXPECT_EQ(points.front().first, 500.0);
  EXPECT_EQ(points.back().first, 2500.0);
  constexpr double kBaseline = 50.0;
  for (const size_t k : {size_t{1}, size_t{1000}, points.size() - 1}) EXPECT_EQ(points[k].second, kBaseline) << k;

  struct Peak {
    double centre, height, fwhm;
  };
  std::vector<Peak> found;
  for (size_t k = 1; k + 1 < points.size(); ++k) {
    const double y = points[k].second;
    if (!(y > points[k - 1].second && y >= points[k + 1].second && y > 2 * kBaseline)) continue;
    const double a = std::log(points[k - 1].second - kBaseline), b = std::log(y - kBaseline),
                 c = std::log(points[k + 1].second - kBaseline);
    const double curve = a - 2 * b + c;  // -1 / sigma^2 on a grid of step 1
    const double shift = (a - c) / (2 * curve);
    found.push_back(
        {points[k].first + shift, std::exp(b - curve * shift * shift / 2), 2.3548200450309493 / std::sqrt(-curve)});
  }
  const Peak expected[] = {{1046.54, 4000.0, 3.0}, {1296.69, 2500.0, 3.0}, {2093.09, 1500.0, 4.0}};
  ASSERT_EQ(found.size(), std::size(expected));
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(expected[i].centre);
    EXPECT_NEAR(found[i].centre, expected[i].centre, 0.001);
    EXPECT_NEAR(found[i].height, expected[i].height, 0.1);
    EXPECT_NEAR(found[i].fwhm, expected[i].fwhm, 0.001);
  }
}

// The MALDI sample file as its window draws it: 4000 time bins from m/z 700 to 2700, the first and last bins on
// the range's ends, with the three peaks' tops on bins 900, 2100 and 3300.
TEST_F(LabSession, TheMaldiSampleSpectrumSpansItsMassRange) {
  korvane::ui::testing::ScriptedBoxes boxes;
  CSpecView* view = StartWith(files.maldi);
  ASSERT_NE(view, nullptr);
  const auto points = GraphPoints(view->Graph(0));
  ASSERT_EQ(points.size(), 4000u);
  EXPECT_NEAR(points.front().first, 700.0, 0.005);
  EXPECT_NEAR(points.back().first, 2700.0, 0.005);
  std::vector<size_t> tops;
  for (size_t k = 1; k + 1 < points.size(); ++k)
    if (points[k].second > 200.0 && points[k].second > points[k - 1].second && points[k].second > points[k + 1].second)
      tops.push_back(k);
  EXPECT_EQ(tops, (std::vector<size_t>{900, 2100, 3300}));
}

// The exports' save dialogs offer "*.txt" and "*.msm": Enter on that name lists the folder's files of that kind and
// the dialog stays open, with no file written; the name typed next is the file written.
TEST_F(LabSession, AWildcardNameInAnExportDialogListsFilesAndWritesNone) {
  korvane::ui::testing::ScriptedBoxes boxes;
  ASSERT_NO_FATAL_FAILURE(OpenTheRun());
  const std::string out = std::filesystem::canonical(folder).string() + "/exports";
  std::filesystem::create_directories(out);
  for (const char* file : {"notes.txt", "method.msm", "run.jdx"}) std::ofstream(out + "/" + file) << "x";
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(out);  // the dialogs open in the current folder
  const struct {
    std::vector<std::string> menu;
    bool spectrum;
    const char* offered;
    std::vector<QString> listed;  // after Enter on the offered name
    const char* written;
  } cases[] = {
      {{"&File", "&Export", "ASCII Spectrum ..."}, true, "*.txt", {"notes.txt"}, "spectrum.txt"},
      {{"&File", "&Export", "Con&figuration ..."}, true, "*.msm", {"method.msm"}, "spectrum.msm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu.back());
    bool listed = false, stayed = false;
    Activate(run, c.spectrum);
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text(), c.offered);
      name->setFocus();
      QTest::keyClick(name, Qt::Key_Return);
      listed = QTest::qWaitFor([&] { return korvane::ui::testing::ListedNames(*dialog) == c.listed; }, 10000);
      stayed = dialog->isVisible();
      if (!stayed) return;  // the dialog ends with the name it had
      QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(name, QString(c.written).section(u'.', 0, 0));
      QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    ASSERT_TRUE(Choose(c.menu));
    EXPECT_TRUE(listed);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(std::filesystem::exists(out + "/" + c.offered));
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + c.written)) << c.written;
  }
  std::filesystem::current_path(started);
}

// The run's second segment was acquired with an instrument configuration and an LC method: once one of its spectra
// is shown, the export of the configuration offers that configuration's file type beside the two methods.
TEST_F(LabSession, TheSecondSegmentOffersItsInstrumentConfigurationForExport) {
  korvane::ui::testing::ScriptedBoxes boxes;
  ASSERT_NO_FATAL_FAILURE(OpenTheRun());
  const struct {
    int spectrum;
    const char* types;
  } cases[] = {
      {1, "MsMethod Configuration File (*.msm)"},
      {static_cast<int>(Samples().run.size()),
       "MsMethod Configuration File (*.msm)|Instrument Configuration File (*.bic)|LC Configuration File (*.lcm)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spectrum);
    ASSERT_NO_FATAL_FAILURE(ShowSpectrumNumber(c.spectrum));
    std::string offered;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      offered = dialog->nameFilters().join(u'|').toStdString();
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ASSERT_TRUE(Choose({"&File", "&Export", "Con&figuration ..."}));
    EXPECT_EQ(offered, c.types);
  }
}

// Macros written by hand drive the real objects of the files the program has open: a setup value set and read
// back, a spectrum step and a smoothing that leave what the same calls made directly leave, For Each over the
// open documents, and variables of the program's own types.
TEST_F(LabSession, HandWrittenMacrosDriveTheObjectsOfOpenFiles) {
  korvane::ui::testing::ScriptedBoxes boxes;
  // A second copy of the run: one copy is driven by a macro, the other by the same calls made directly.
  const std::string copy = folder + "/copy/lcrun001.dat";
  std::filesystem::create_directories(folder + "/copy");
  std::filesystem::copy_file(files.run, copy);
  std::string first = files.run, second = copy, flat = files.flat;
  char* args[] = {name, first.data(), second.data(), flat.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(4, args).run);
  ASSERT_EQ(app->docManager().documents().size(), 3u);
  CKorvaneDoc* byMacro = Document(0);
  CKorvaneDoc* direct = Document(1);
  korvane::vba::MacroRuntime* rt = app->macros().commands().host().Runtime();
  ASSERT_NE(rt, nullptr);
  ASSERT_EQ(rt->AddModule("Hand",
                          "Sub Steps()\n"
                          "    ActiveDocument.SpecSetup.SmoothFilterWidth = 7\n"
                          "    MsgBox ActiveDocument.SpecSetup.SmoothFilterWidth\n"
                          "    ActiveDocument.SpecView.SetSpectrumAt 3\n"
                          "    ActiveDocument.SpecView.SmoothTrace\n"
                          "End Sub\n"
                          "Sub Names()\n"
                          "    Dim d\n"
                          "    For Each d In Application.Documents\n"
                          "        MsgBox d.FullName\n"
                          "    Next d\n"
                          "End Sub\n"
                          "Sub Typed()\n"
                          "    Dim view As SpecView, kind As KvSpectrumType\n"
                          "    Set view = Application.ActiveDocument.SpecView\n"
                          "    view.SetSpectrumAt nSpecNumber:=5\n"
                          "    kind = view.SpectrumType\n"
                          "    MsgBox view.ActiveSpectrum & \" \" & (kind = KvSpectrumType.kvReflector)\n"
                          "End Sub\n"),
            S_OK);

  byMacro->views().front()->frame()->activateFrame();
  ASSERT_EQ(app->mainFrame()->activeChild()->document(), byMacro);
  boxes.expect("7");
  EXPECT_EQ(rt->Run("Hand", "Steps"), S_OK) << rt->LastError().text;
  EXPECT_EQ(byMacro->m_SpecSettings.SmoothFilterWidth, 7);

  direct->views().front()->frame()->activateFrame();
  {
    korvane::com::DispatchDriver global(rt->GlobalObject());
    korvane::com::Variant document = global.Get("ActiveDocument");
    ASSERT_NE(document.pdispVal, nullptr);
    korvane::com::DispatchDriver doc(document.pdispVal);
    korvane::com::DispatchDriver(doc.Get("SpecSetup").pdispVal)
        .Put("SmoothFilterWidth", korvane::com::Variant(int32_t{7}));
    korvane::com::DispatchDriver view(doc.Get("SpecView").pdispVal);
    view.Call("SetSpectrumAt", {korvane::com::Variant(int32_t{3})});
    view.Call("SmoothTrace");
  }
  ASSERT_NE(byMacro->GetSpectrumIndex(1), 0);
  EXPECT_EQ(byMacro->GetSpectrumIndex(1), direct->GetSpectrumIndex(1));
  const int a = byMacro->GetActiveSpecTrace(FALSE), b = direct->GetActiveSpecTrace(FALSE);
  EXPECT_EQ(a, b);
  EXPECT_EQ(byMacro->SpecTrace(a).GetTraceTitle(), direct->SpecTrace(b).GetTraceTitle());
  const auto points = [](CKorvaneDoc* d, int t) {
    std::vector<double> v;
    for (int i = 0; i < d->SpecTrace(t).GetArraySize(); ++i) {
      v.push_back(d->SpecTrace(t).GetXVal(i));
      v.push_back(d->SpecTrace(t).GetYVal(i));
    }
    return v;
  };
  EXPECT_FALSE(points(byMacro, a).empty());
  EXPECT_EQ(points(byMacro, a), points(direct, b));
  ASSERT_NE(byMacro->GetSpecHistoryTitles(), nullptr);
  ASSERT_NE(direct->GetSpecHistoryTitles(), nullptr);
  EXPECT_EQ(*byMacro->GetSpecHistoryTitles(), *direct->GetSpecHistoryTitles());

  // Each open file once, in the order they were opened.
  for (size_t i = 0; i < 3; ++i) boxes.expect(Document(i)->GetPathName());
  EXPECT_EQ(rt->Run("Hand", "Names"), S_OK) << rt->LastError().text;
  EXPECT_EQ(boxes.pending(), 0u);

  // Declared with the program's own types, an argument given by its name, a constant named with its enumeration.
  boxes.expect("5 True");
  EXPECT_EQ(rt->Run("Hand", "Typed"), S_OK) << rt->LastError().text;
  EXPECT_EQ(direct->GetSpectrumIndex(1), 4);
  EXPECT_EQ(boxes.pending(), 0u);
}

// A batch macro opens every ".dat" of a folder through the documents collection, reads each one and closes it,
// and skips the unreadable ones with On Error Resume Next; the junk file is left as it was.
TEST_F(LabSession, ABatchMacroOpensEveryDataFileOfAFolderAndSkipsTheUnreadable) {
  korvane::ui::testing::ScriptedBoxes boxes;  // a skipped file asks nothing
  const std::string junk = folder + "/broken.dat";
  std::ofstream(junk) << "not a data file\r\n";
  char* args[] = {name, nullptr};
  ASSERT_TRUE(app->InitInstance(1, args).run);
  korvane::vba::MacroRuntime* rt = app->macros().commands().host().Runtime();
  ASSERT_NE(rt, nullptr);
  ASSERT_EQ(rt->AddModule("Batch",
                          "Sub Batch()\n"
                          "    Dim folder As String, file As String, doc As Object, out As Integer\n"
                          "    Dim opened As Long, skipped As Long, n As Long, m As Double, h As Double\n"
                          "    folder = \"" +
                              folder +
                              "\"\n"
                              "    out = FreeFile\n"
                              "    Open folder & \"/batch.csv\" For Output As #out\n"
                              "    file = Dir(folder & \"/*.dat\")\n"
                              "    On Error Resume Next\n"
                              "    Do While file <> \"\"\n"
                              "        Err.Clear\n"
                              "        Set doc = Nothing\n"
                              "        Set doc = Application.Documents.Open(folder & \"/\" & file)\n"
                              "        n = doc.SpecView.TotalSpectrum\n"
                              "        If Err.Number <> 0 Or doc Is Nothing Then\n"
                              "            skipped = skipped + 1\n"
                              "        Else\n"
                              "            doc.SpecView.SetSpectrumAt 1\n"
                              "            doc.SpecView.GetBasePeak m, h\n"
                              "            Print #out, doc.Name & \",\" & n & \",\" & Format(m, \"0.00\")\n"
                              "            opened = opened + 1\n"
                              "            doc.Close\n"
                              "        End If\n"
                              "        file = Dir\n"
                              "    Loop\n"
                              "    On Error GoTo 0\n"
                              "    Print #out, opened & \" opened, \" & skipped & \" skipped\"\n"
                              "    Close #out\n"
                              "End Sub\n"),
            S_OK);
  EXPECT_EQ(rt->Run("Batch", "Batch"), S_OK) << rt->LastError().text << " line " << rt->LastError().line;

  // The base peak of each file's first spectrum, from the files' own inputs.
  const SampleSet& s = Samples();
  const auto baseMass = [](const auto& x, const auto& y) {
    size_t top = 1;  // the run's first bin holds the detector's overflow
    for (size_t k = 1; k < y.size(); ++k)
      if (y[k] > y[top]) top = k;
    return static_cast<double>(x[top]);
  };
  char runLine[96];
  std::snprintf(runLine, sizeof runLine, "lcrun001.dat,%d,%.2f", korvane::session::kSampleRunSpectra,
                baseMass(s.run[0].x, s.run[0].y));
  const std::vector<std::string> lines = Lines(folder + "/batch.csv");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], runLine);
  EXPECT_TRUE(lines[1].starts_with("maldi.dat,3,")) << lines[1];  // the MALDI plate's three spectra
  EXPECT_EQ(lines[2], "2 opened, 1 skipped");
  EXPECT_TRUE(app->docManager().documents().empty()) << "every file the batch opened is closed again";
  std::string left;
  ASSERT_TRUE(ReadRegularFile(junk, 1024, left).Ok());
  EXPECT_EQ(left, "not a data file\r\n");
}

// Extraction across the run shows its progress in the main frame's status bar, a step every tenth of the spectra,
// and puts the bar away at the end.
TEST_F(LabSession, ExtractionAcrossTheRunShowsItsProgress) {
  ASSERT_NO_FATAL_FAILURE(OpenTheRun());
  auto* bar = app->mainFrame()->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  std::vector<int> values;
  bool visible = true;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
    values.push_back(v);
    if (v > 0) visible = visible && app->mainFrame()->progressVisible();
  });
  const double low[] = {859.0}, high[] = {859.2};
  ASSERT_TRUE(run->SetExtractedIonChro(1, 0, 1, low, high, 1, FALSE));
  // Started at 0, ten steps, put away.
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  EXPECT_TRUE(visible);
  EXPECT_FALSE(app->mainFrame()->progressVisible());
  EXPECT_EQ(run->ChroTrace(1).GetArraySize(), static_cast<int>(Samples().run.size()));
}

// The program started with a run of 10,000 spectra paints its spectrum and chromatogram soon after it starts.
TEST_F(LabSession, ALongRunIsOnTheScreenSoonAfterTheStart) {
  std::string error;
  SampleFiles longRun;
  ASSERT_TRUE(korvane::session::WriteSamples(folder + "/long", &longRun, &error, 10000)) << error;
  // Paint events reaching either view (or a widget inside it).
  struct PaintWatch : QObject {
    bool chroPainted = false, specPainted = false;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (event->type() != QEvent::Paint) return false;
      for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (dynamic_cast<CChroView*>(w)) chroPainted = true;
        if (dynamic_cast<CSpecView*>(w)) specPainted = true;
      }
      return false;
    }
  } watch;
  // What a start of the program with `path` costs until both views have painted: the processor time of the
  // cheaper of two starts, and the bytes read of the smaller, neither of which a busy machine stretches.
  struct Cost {
    double cpu = 1e9;
    long long bytes = -1;
  };
  bool started = false;  // the fixture's program has not started yet
  const auto startAndPaint = [&](const std::string& path) {
    Cost best;
    for (int start = 0; start < 2; ++start) {
      watch.chroPainted = watch.specPainted = false;
      if (started) app->ExitInstance();
      app.reset();
      qApp->installEventFilter(&watch);
      const double cpu = korvane::testing::ProcessCpuSeconds();
      const long long bytes = korvane::testing::BytesReadSoFar();
      app = std::make_unique<CKorvaneApp>(argc, argv);
      std::string arg = path;
      char* args[] = {name, arg.data(), nullptr};
      EXPECT_TRUE(app->InitInstance(2, args).run);
      started = true;
      // Waiting sleeps until the next event, so the wait itself costs no processor time; the timer only guards
      // against views that never paint.
      bool expired = false;
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [&] { expired = true; });
      guard.start(60000);
      while (!(watch.chroPainted && watch.specPainted) && !expired)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      best.cpu = std::min(best.cpu, korvane::testing::ProcessCpuSeconds() - cpu);
      const long long read = korvane::testing::BytesReadSoFar() - bytes;
      best.bytes = best.bytes < 0 ? read : std::min(best.bytes, read);
      qApp->removeEventFilter(&watch);
      EXPECT_TRUE(watch.chroPainted && watch.specPainted);
    }
    return best;
  };
  // The sample run of 210 spectra is the same start with little data: what the start itself costs counts for
  // both, what the run's length adds counts against the long run.
  const Cost shortRun = startAndPaint(files.run);
  const Cost painted = startAndPaint(longRun.run);
  run = Document(0);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->ChroTrace(0).GetArraySize(), 10000);
  const double runBytes = static_cast<double>(std::filesystem::file_size(longRun.run));
  std::printf(
      "a run of 10,000 spectra painted after %.0f ms of processor time and %lld bytes read (the sample "
      "run %.0f ms, %lld bytes; the run holds %.0f bytes)\n",
      painted.cpu * 1000.0, painted.bytes, shortRun.cpu * 1000.0, shortRun.bytes, runBytes);
  // The spectra are not read on the way to the screen: a tenth of the run's bytes would be a thousand spectra.
  if (shortRun.bytes >= 0) {
    EXPECT_LT(static_cast<double>(painted.bytes - shortRun.bytes), 0.1 * runBytes);
  }
  EXPECT_LT(painted.cpu, 2.0 * shortRun.cpu);
}

}  // namespace
