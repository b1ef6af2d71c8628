// Opening a file in the program: its frame and view exist while the document opens, so the steps of the opening
// that act on the active spectrum find it, whichever way the file is opened; a file that fails leaves no window.
#include "app/document/CKorvaneDoc.h"
#include "app/session/SampleData.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/OutputBar.h"
#include "app/shell/logic/OutputPanes.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "graph/NQBaseData.h"
#include "graph/NQPlotGraph.h"
#include "graph/PeakLabels.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXUserPeakLabelItem.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>

using namespace korvane::shell;

namespace {

class Opening : public AppTest {
 protected:
  void TearDown() override {
    korvane::ui::SetFileDialogScript(nullptr);
    if (app) app->CloseAllDocuments();
    AppTest::TearDown();
  }
  // The program started with `files` named on its command line.
  void Run(std::vector<std::string> files) {
    std::vector<char*> args{name};
    for (std::string& f : files) args.push_back(f.data());
    args.push_back(nullptr);
    ASSERT_TRUE(app->InitInstance(int(args.size()) - 1, args.data()).run);
    ASSERT_NE(app->mainFrame(), nullptr);
  }
  // File > Open with `path` added to the dialog's list and the list confirmed.
  void OpenThroughTheMenu(const std::string& path) {
    korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest& r) {
      if (auto* controls = dynamic_cast<FileOpenControls*>(r.extra)) {
        controls->Add({path});
        EXPECT_TRUE(controls->Finish());
      }
      return std::vector<std::string>{};
    });
    EXPECT_TRUE(ChooseMenu(app->mainFrame()->menuBar(), {"&File", "&Open..."}));
    korvane::ui::SetFileDialogScript(nullptr);
  }
  // The first entry of the File menu's recent files, chosen.
  void OpenTheFirstRecentFile() {
    QAction* file = FindMenuItem(app->mainFrame()->menuBar(), {"&File"});
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->menu(), nullptr);
    for (QAction* a : file->menu()->actions())
      if (a->text().startsWith("&1 ")) {
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        QApplication::processEvents();
        return;
      }
    ADD_FAILURE() << "no recent file";
  }
  CKorvaneDoc* OnlyDocument() const {
    const auto docs = app->docManager().documents();
    return docs.size() == 1 ? dynamic_cast<CKorvaneDoc*>(docs.front()) : nullptr;
  }
  std::string ResultPane() const {
    auto* pane = dynamic_cast<QPlainTextEdit*>(app->mainFrame()->outputBar()->pane(kResultTab));
    return pane ? pane->toPlainText().toStdString() : std::string();
  }
  void CloseAll() {
    app->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  static std::vector<double> Masses(const CTrace& trace) {
    std::vector<double> x;
    for (int i = 0; i < trace.GetArraySize(); ++i) x.push_back(trace.GetXVal(i));
    return x;
  }
};

// The masses a graph draws.
std::vector<double> GraphMasses(NQPlotGraph* graph) {
  NQBaseData* data = graph ? graph->GetDataSet(0) : nullptr;
  if (!data) return {};
  const uint32_t n = data->GetDataSize();
  std::vector<double> x(n), y(n);
  uint32_t count = 0;
  double low = 0.0, high = 0.0;
  data->CompressData(-DBL_MAX, DBL_MAX, n, x.data(), y.data(), &count, &low, &high, 0, 0);
  x.resize(count);
  return x;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// With "Use TOF-TOF calibration" set, a MALDI file opens with its spectrum recalibrated by the tandem coefficients:
// the spectrum window shows the recalibrated masses under a title marked "=>MC", the processing history holds
// the trace, and the Result pane says so once, by every way of opening the file.
TEST_F(Opening, AMaldiFileOpensWithTheStoredTandemCalibrationHowEverItIsOpened) {
  Start(true);
  korvane::session::SampleFiles files;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, 10)) << error;
  AppProfile& profile = app->profile();
  // The coefficients fitted from the spectrum's own peaks.
  profile.WriteProfileInt("Settings", "UseTTCalibration", 1);
  profile.WriteProfileInt("Settings", "ApplyExistingCoefficients", 0);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  Run({files.maldi});

  std::vector<std::vector<double>> recalibrated;
  const auto check = [&](const char* way) {
    SCOPED_TRACE(way);
    CKorvaneDoc* doc = OnlyDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetStorageType(), 5u);
    EXPECT_EQ(doc->GetActiveSpecTrace(FALSE), 0);
    const std::string title = doc->GetSpecTraceTitle(0);
    EXPECT_NE(title.find("=>MC"), std::string::npos) << title;
    // The window shows the recalibrated points.
    auto* view = doc->findView<CSpecView>();
    ASSERT_NE(view, nullptr);
    const std::vector<double> x = Masses(doc->SpecTrace(0));
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(GraphMasses(view->Graph(0)), x);
    recalibrated.push_back(x);
    const std::vector<std::string>* history = doc->GetSpecHistoryTitles();
    ASSERT_NE(history, nullptr);
    EXPECT_NE(std::find(history->begin(), history->end(), doc->SpecTrace(0).GetTraceTitle()), history->end());
    const std::string line =
        "Recalibrating and Plotting Spectra for " + doc->GetSpecTraceShortTitle(0) + " <<maldi.dat>>";
    EXPECT_EQ(Occurrences(ResultPane(), line), recalibrated.size()) << ResultPane();
    CloseAll();
  };
  check("the command line");
  OpenThroughTheMenu(files.maldi);
  check("File > Open");
  OpenTheFirstRecentFile();
  check("the recent files");

  // Without the setting the file opens as it was acquired, and nothing is written.
  profile.WriteProfileInt("Settings", "UseTTCalibration", 0);
  const std::string before = ResultPane();
  OpenThroughTheMenu(files.maldi);
  CKorvaneDoc* doc = OnlyDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetSpecTraceTitle(0).find("=>MC"), std::string::npos);
  EXPECT_EQ(ResultPane(), before);
  const std::vector<double> acquired = Masses(doc->SpecTrace(0));
  for (const std::vector<double>& x : recalibrated) {
    ASSERT_EQ(x.size(), acquired.size());
    EXPECT_NE(x, acquired);
    EXPECT_EQ(x, recalibrated.front());
  }
}

// Stored tandem coefficients that put the MALDI run near 4e8 Da: the run opens in its window with the
// recalibrated masses and one Result-pane line saying that characterisation passed over the peaks beyond any
// molecule; without the setting it opens as acquired and nothing is said.
TEST_F(Opening, StoredTandemCoefficientsBeyondAnyMoleculeStillOpenTheMaldiRun) {
  Start(true);
  korvane::session::SampleFiles files;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, 10)) << error;
  AppProfile& profile = app->profile();
  profile.WriteProfileInt("Settings", "ApplyExistingCoefficients", 1);
  profile.WriteProfileString("Settings", "CalAnalA0", "0.5");
  profile.WriteProfileString("Settings", "CalAnalA1", "1.001");
  profile.WriteProfileString("Settings", "CalAnalA2", "0.0");
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  Run({});
  const std::string line = "Peak characterisation passed over the peaks above 1000000 Da";
  for (const int tandem : {0, 1}) {
    SCOPED_TRACE(tandem ? "with the tandem calibration" : "as acquired");
    profile.WriteProfileInt("Settings", "UseTTCalibration", tandem);
    const size_t before = Occurrences(ResultPane(), line);
    OpenThroughTheMenu(files.maldi);
    CKorvaneDoc* doc = OnlyDocument();
    ASSERT_NE(doc, nullptr);
    auto* view = doc->findView<CSpecView>();
    ASSERT_NE(view, nullptr);
    const std::vector<double> shown = GraphMasses(view->Graph(0));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(*std::max_element(shown.begin(), shown.end()) > 1e6, tandem == 1);
    EXPECT_EQ(Occurrences(ResultPane(), line) - before, tandem == 1 ? 1u : 0u) << ResultPane();
    CloseAll();
  }
}

// Opening a file makes its folder the current one: a file dialog that names no folder (Save Processing Settings
// As, Export > ASCII Spectrum) opens in the folder of the file opened last, however it was opened, rather than
// where the program was started or where such a dialog stood before.
TEST_F(Opening, DialogsThatNameNoFolderOpenInTheFolderOfTheFileOpenedLast) {
  Start(true);
  korvane::session::SampleFiles first, second;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/day1", &first, &error, 10)) << error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/day2", &second, &error, 10)) << error;
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  Run({first.run});
  const auto dialogsOpenIn = [&](const std::string& file) {
    const std::string folder = std::filesystem::canonical(std::filesystem::path(file).parent_path()).string();
    for (const std::vector<std::string>& menu : {std::vector<std::string>{"&File", "Save Processing Settings As ..."},
                                                 std::vector<std::string>{"&File", "&Export", "ASCII Spectrum ..."}}) {
      SCOPED_TRACE(menu.back());
      ASSERT_NE(ActivateSpectrumWindow(app->mainFrame()), nullptr);
      std::string shown;
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
          ADD_FAILURE() << "no file dialog";
          return;
        }
        shown = dialog->directory().canonicalPath().toStdString();
        dialog->reject();
      });
      ASSERT_TRUE(ChooseMenu(app->mainFrame()->menuBar(), menu));
      EXPECT_EQ(shown, folder);
    }
  };
  {
    SCOPED_TRACE("opened from the command line");
    dialogsOpenIn(first.run);
  }
  {
    SCOPED_TRACE("opened with File > Open");
    OpenThroughTheMenu(second.run);
    dialogsOpenIn(second.run);
  }
}

// A calibration exported to a folder of its own makes that the folder Import Calibration starts in; File > Open
// and the dialogs that name no folder stay in the data file's folder.
TEST_F(Opening, AnExportedCalibrationsFolderIsWhereImportStartsNotTheDataFolder) {
  Start(true);
  korvane::session::SampleFiles samples;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/data", &samples, &error, 10)) << error;
  const std::string calibrations = registry.path() + "/calibrations";
  std::filesystem::create_directories(calibrations);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  Run({samples.run});
  const std::string dataFolder = std::filesystem::canonical(registry.path() + "/data").string() + "/";
  // The folder each file dialog starts in, answered with `answer`.
  const auto startsIn = [&](const std::vector<std::string>& menu, const std::string& answer) {
    std::string folder = "(no dialog)";
    korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest& r) {
      folder = r.folder;
      if (auto* controls = dynamic_cast<FileOpenControls*>(r.extra)) controls->Cancel();
      return answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer};
    });
    EXPECT_NE(ActivateSpectrumWindow(app->mainFrame()), nullptr);
    EXPECT_TRUE(ChooseMenu(app->mainFrame()->menuBar(), menu));
    korvane::ui::SetFileDialogScript(nullptr);
    return folder;
  };
  const std::vector<std::string> importCalibration = {"&Process", "&Mass Calibration", "&Import Calibration ..."};
  const std::vector<std::string> fileOpen = {"&File", "&Open..."};
  EXPECT_EQ(startsIn({"&File", "&Export", "Ca&libration ..."}, calibrations + "/run.cal"), dataFolder);
  ASSERT_TRUE(std::filesystem::exists(calibrations + "/run.cal"));
  EXPECT_EQ(startsIn(importCalibration, ""), calibrations + "/");
  EXPECT_EQ(startsIn(fileOpen, ""), dataFolder);
  EXPECT_EQ(std::filesystem::current_path().string() + "/", dataFolder);
}

// A run last shown over retention time, with a user label stored at a chromatogram peak: opened again as the
// program opens a file, its chromatogram window shows time, and the graph draws the label at that peak.
TEST_F(Opening, AStoredChromatogramLabelIsDrawnAtItsPeakInTheTimeTheRunWasShownIn) {
  Start(true);
  korvane::session::SampleFiles files;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, 40)) << error;
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  Run({files.run});
  const auto chromatogramWindow = [&]() -> CChroView* {
    for (QMdiSubWindow* child : app->mainFrame()->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child); data && !data->isSpectrumFrame()) {
        app->mainFrame()->mdiArea()->setActiveSubWindow(child);
        QApplication::processEvents();
        return dynamic_cast<CChroView*>(data->view());
      }
    return nullptr;
  };
  ASSERT_NE(chromatogramWindow(), nullptr);
  ASSERT_TRUE(ChooseMenu(app->mainFrame()->menuBar(), {"&Display", "&Time"}));
  CKorvaneDoc* doc = OnlyDocument();
  ASSERT_NE(doc, nullptr);
  VXPeakTableList peaks;
  doc->GetChroPeakTableList(0, peaks);
  const VXPeakTable* table = peaks.GetPeakTableFromList(0);
  ASSERT_TRUE(table && table->GetNumPeaks() > 0) << "the chromatogram's peaks";
  const double apex = table->GetPeak(0)->apexX;  // minutes
  VXUserPeakLabelItem label;
  label.SetUserLabel(apex, 0.01, "Caffeine", 0);
  doc->GetChroUserLabels()->AddUserLabel(label, -1);
  doc->m_ChroSettings.PeakLblUser = TRUE;
  CloseAll();

  const auto drawn = [&](const char* way) {
    SCOPED_TRACE(way);
    ASSERT_NE(OnlyDocument(), nullptr);
    CChroView* view = chromatogramWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsXAxisTime());
    VXPeakLabelList* labels = view->Graph(0) ? view->Graph(0)->PeakLabels() : nullptr;
    ASSERT_NE(labels, nullptr);
    std::vector<double> at;
    for (int i = 0; i < labels->GetCount(); ++i)
      if (labels->GetAt(i)->m_strText.find("Caffeine") != std::string::npos) at.push_back(labels->GetAt(i)->m_rX);
    ASSERT_EQ(at.size(), 1u) << "the label drawn once";
    EXPECT_NEAR(at.front(), apex, 1e-9);
    CloseAll();
  };
  OpenThroughTheMenu(files.run);
  drawn("File > Open");
  OpenTheFirstRecentFile();
  drawn("the recent files");
}

// A file opened through File > Open becomes the output window's file once its view is filled: the view's first
// update comes before the frame's activation and the activation step that points the panes at the file.
TEST_F(Opening, TheOutputPanesFollowAnOpenedFileFromItsFilledView) {
  korvane::session::SampleFiles files;
  Start(true);
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, 10)) << error;
  Run({});
  CMainFrame* frame = app->mainFrame();
  COutputBar* bar = frame->outputBar();
  ASSERT_NE(bar, nullptr);
  auto* pane = bar->findChild<QPlainTextEdit*>(QString("OutputPane%1").arg(kSampleInfoTab));
  ASSERT_NE(pane, nullptr);
  // Each text the Sample Info pane takes once the panes are the file's: whether its spectrum view drew by then.
  std::vector<bool> filledWhenShown;
  // Let go before this test's values do: the pane lives on until the program closes.
  const struct Watch {
    QMetaObject::Connection c;
    ~Watch() { QObject::disconnect(c); }
  } watch{QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [&] {
    CKorvaneDoc* doc = OnlyDocument();
    if (pane->toPlainText().isEmpty() || !doc || frame->frames().shownDocument != doc) return;
    auto* view = doc->findView<CSpecView>();
    filledWhenShown.push_back(view && !GraphMasses(view->Graph(0)).empty());
  })};
  OpenThroughTheMenu(files.maldi);
  ASSERT_NE(OnlyDocument(), nullptr);
  EXPECT_EQ(frame->frames().shownDocument, OnlyDocument());
  EXPECT_EQ(std::count(filledWhenShown.begin(), filledWhenShown.end(), false), 0)
      << "the panes took the file from a view before its first update";
}

// A file that fails to open leaves no document and no window, shown or hidden, by either way of opening it.
TEST_F(Opening, AFileThatFailsToOpenLeavesNoWindow) {
  Start(true);
  Run({});
  const std::string bad = registry.path() + "/bad.dat";
  std::ofstream(bad) << "not a data file";
  const auto frames = [] {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets()) n += dynamic_cast<CDataFrame*>(w) != nullptr;
    return n;
  };
  for (const bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "File > Open" : "the application");
    korvane::ui::testing::ScriptedBoxes boxes;
    boxes.expect("Failed to open " + bad);
    if (menu)
      OpenThroughTheMenu(bad);
    else
      EXPECT_EQ(app->OpenDocumentFile(bad), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(app->docManager().documents().empty());
    EXPECT_TRUE(app->mainFrame()->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(app->mainFrame()->frames().entries().empty());
    EXPECT_EQ(frames(), 0);
  }
}

}  // namespace
