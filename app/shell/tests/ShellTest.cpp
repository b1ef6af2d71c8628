#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/MacroHost.h"
#include "app/automation/AutomationHost.h"
#include "app/automation/CVBAKorvaneDoc.h"
#include "app/automation/MacroDialogs.h"
#include "platform/vba/ProjectFile.h"
#include "platform/vba/ui/MacroEditor.h"
#include "platform/vba/ui/MacrosWindow.h"
#include "platform/vba/ui/StopWindow.h"
#include "app/shell/OutputBar.h"
#include "app/shell/Shell.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/shell/tests/PdfText.h"
#include "app/session/SampleData.h"

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocWorkers.h"
#include "app/processing/settings/CPeakModelParams.h"
#include "deconvolution/KPXToolsLoader.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/ChroViewTools.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/ViewCommandRules.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumPrompts.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/ui/PromptWindows.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/VXRDataMessages.h"
#include "graph/NQBaseData.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotSetup.h"
#include "platform/core/Registry.h"
#include "platform/core/RuntimeMarker.h"
#include <unistd.h>
#include "platform/ui/Services.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"
#include "toolkit_client/CZTElementIO.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QLineEdit>
#include <QListWidget>
#include <QHeaderView>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

using namespace korvane::ui;
using namespace korvane::shell;

namespace {

std::vector<std::string> Texts(const QList<QAction*>& actions) {
  std::vector<std::string> out;
  for (QAction* a : actions)
    if (a->isVisible()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

// Runs the program with arguments (already quoted) and an environment prefix; its exit code and output.
int RunProgram(const std::string& env, const std::string& args, std::string* output = nullptr) {
  const std::string command = env + " '" + std::string(KORVANE_PROGRAM) + "' " + args + " 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return -1;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, out)) text += buffer;
  const int status = pclose(out);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The points plot trace 0 of a graph holds.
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

TEST_F(AppTest, WithoutTheSignalProcessingServersStartUpStops) {
  Start(false);
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("Cannot initialize Spectrum Processing Library.\nKorvane Exiting.");
  const StartResult r = app->InitInstance(argc, argv);
  EXPECT_FALSE(r.run);
  EXPECT_NE(r.exitCode, 0);
  // The profile was read, so the settings go back unchanged.
  app->ExitInstance();
  EXPECT_EQ(app->profile().GetProfileString("MainFrame", "WindowSize"), "0,0,0,0");
}

// A starter waits for the marker: it appears once the main window exists, hidden on request, and goes at exit.
TEST_F(AppTest, TheReadyMarkerSaysTheMainWindowExists) {
  Start(true);
  ::setenv("KORVANE_SHOW_STATE", "0", 1);
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  EXPECT_EQ(std::getenv("KORVANE_SHOW_STATE"), nullptr);  // the first show only, not for programs it starts
  EXPECT_FALSE(app->mainFrame()->isVisible());
  EXPECT_EQ(LiveRuntimeMarker("KorvaneClass"), ::getpid());
  app->ExitInstance();
  app.reset();
  EXPECT_EQ(LiveRuntimeMarker("KorvaneClass"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(UserRuntimeFolder() + "/KorvaneClass"));
}

TEST_F(AppTest, StartsWithMenusBarsAndTheElementTable) {
  Start(true);
  app->profile().WriteProfileInt("MainFrame", "DefaultSystemType", 2);
  const StartResult r = app->InitInstance(argc, argv);
  ASSERT_TRUE(r.run);
  CMainFrame* frame = app->mainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), "Korvane");
  const QList<QAction*> top = frame->menuBar()->actions();
  ASSERT_EQ(top.size(), 5);
  EXPECT_EQ(Texts(top[0]->menu()->actions()),
            (std::vector<std::string>{"&Open...", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
  EXPECT_EQ(top[2]->text(), "&Tools");
  EXPECT_EQ(top[4]->text(), "&Help");
  // System type 2: the Window and Macros bars start hidden.
  std::map<std::string, bool> visible;
  for (QToolBar* bar : frame->findChildren<QToolBar*>()) visible[bar->windowTitle().toStdString()] = bar->isVisible();
  EXPECT_EQ(visible, (std::map<std::string, bool>{
                         {"File", true}, {"Function", true}, {"Graph", true}, {"Window", false}, {"Macros", false}}));
  EXPECT_EQ(frame->paneText(-1), "Ready");
  ASSERT_NE(app->elementTable(), nullptr);
  EXPECT_EQ(app->superatomSet(), 1);
  EXPECT_GT(app->elementTable()->GetSuperatomCount(), 0);
  EXPECT_NE(app->peakDetector(), nullptr);
  EXPECT_NE(app->peakParameters(), nullptr);

  // The same set loads nothing; 5 clears the superatoms and is recorded.
  EXPECT_TRUE(app->LoadSuperatomSet(1));
  EXPECT_TRUE(app->LoadSuperatomSet(5));
  EXPECT_EQ(app->superatomSet(), 5);
  EXPECT_EQ(app->elementTable()->GetSuperatomCount(), 0);

  // The progress pane shows its text and steps, then goes.
  frame->ProgressStart("Reading", 3);
  EXPECT_TRUE(frame->progressVisible());
  frame->ProgressStep();
  frame->ProgressStep();
  EXPECT_EQ(frame->progressValue(), 2);
  frame->ProgressEnd();
  EXPECT_FALSE(frame->progressVisible());

  // Boxes during an automation call are answered without showing.
  app->SetInAutomationCall(true);
  EXPECT_EQ(ask("Continue?", MB_YESNO), IDYES);
  EXPECT_EQ(ask("Retry?", MB_ABORTRETRYIGNORE), IDABORT);
  app->SetInAutomationCall(false);

  // Exit writes the window's settings back.
  EXPECT_TRUE(frame->executeCommand(ID_APP_EXIT));
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(AppTest, AnAcquisitionOpensInTwoFramesAndALaterStartHandsItsFileOver) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  const std::string first = WriteAcquisition(folder, "first");
  const std::string second = WriteAcquisition(folder, "second");
  std::string arg = first;
  char* args[] = {name, arg.data(), nullptr};
  const StartResult r = app->InitInstance(2, args);
  ASSERT_TRUE(r.run);

  // One document in a spectrum frame and a chromatogram frame; the spectrum frame in front.
  ASSERT_EQ(app->docManager().documents().size(), 1u);
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[0]);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPathName(), std::filesystem::canonical(first).string());
  EXPECT_EQ(app->mainFrame()->mdiArea()->subWindowList().size(), 2);
  auto* front = dynamic_cast<CDataFrame*>(app->mainFrame()->activeChild());
  ASSERT_NE(front, nullptr);
  EXPECT_TRUE(front->isSpectrumFrame());
  EXPECT_EQ(front->windowTitle(), "SPEC - first.spc");
  EXPECT_EQ(app->mainFrame()->frames().entries().size(), 1u);

  // The views hold the document's points: the total-ion chromatogram over spectrum numbers, the first spectrum's
  // intensities over its masses.
  auto* chro = doc->findView<CChroView>();
  auto* spec = doc->findView<CSpecView>();
  ASSERT_NE(chro, nullptr);
  ASSERT_NE(spec, nullptr);
  const auto chroPoints = GraphPoints(chro->Graph(0));
  ASSERT_EQ(chroPoints.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(chroPoints[i].first, i + 1.0);
    EXPECT_DOUBLE_EQ(chroPoints[i].second, flatfixture::kAcquisition[i].tic);
  }
  EXPECT_EQ(chro->Graph(0)->GetXAxisTitle(), "Spectrum Number");
  const auto specPoints = GraphPoints(spec->Graph(0));
  ASSERT_EQ(specPoints.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The document's masses are the file's; its intensities carry the detector's saturation correction.
    EXPECT_DOUBLE_EQ(specPoints[i].first, flatfixture::kAcquisition[0].x[i]);
    EXPECT_DOUBLE_EQ(specPoints[i].first, doc->SpecTrace(0).GetXVal(i));
    EXPECT_DOUBLE_EQ(specPoints[i].second, doc->SpecTrace(0).GetYVal(i));
  }
  EXPECT_NEAR(specPoints[2].second, flatfixture::kAcquisition[0].y[2], 0.01);
  EXPECT_TRUE(spec->Graph(0)->IsVisible());
  EXPECT_FALSE(spec->Graph(1)->IsVisible());

  // A later start of the program hands its file to this one and ends.
  QProcess later;
  later.start(KORVANE_PROGRAM, {QString::fromStdString(second)});
  ASSERT_TRUE(later.waitForStarted(10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return app->docManager().documents().size() == 2; }, 10000));
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  EXPECT_EQ(app->docManager().documents()[1]->GetPathName(), std::filesystem::canonical(second).string());
  EXPECT_EQ(app->mainFrame()->mdiArea()->subWindowList().size(), 4);

  // A zoom in one file's spectrum view reaches the other file's spectrum view when both are linked.
  auto* doc2 = app->docManager().documents()[1];
  auto* spec2 = doc2->findView<CSpecView>();
  auto* chro2 = doc2->findView<CChroView>();
  ASSERT_NE(spec2, nullptr);
  ASSERT_NE(chro2, nullptr);
  for (TracePlotView* v : std::initializer_list<TracePlotView*>{spec, spec2, chro2}) v->SetViewLinkMode(TRUE);
  double chroFrom = 0.0, chroTo = 0.0;
  chro2->Graph(0)->GetCurXRange(&chroFrom, &chroTo);
  spec->ViewZoomed(150.0, 250.0);
  double from = 0.0, to = 0.0;
  spec2->Graph(0)->GetCurXRange(&from, &to);
  // The graph widens the range to its axis steps.
  EXPECT_LE(from, 150.0);
  EXPECT_GE(to, 250.0);
  EXPECT_LT(to - from, 150.0);
  chro2->Graph(0)->GetCurXRange(&from, &to);
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(chroFrom, chroTo));

  // Opening the same file again activates it; closing every document closes its frames.
  EXPECT_EQ(app->OpenDocumentFile(first), doc);
  EXPECT_EQ(app->docManager().documents().size(), 2u);
  app->CloseAllDocuments();
  EXPECT_TRUE(app->docManager().documents().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app->mainFrame()->mdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(app->mainFrame()->frames().entries().empty());
}

// The printed files close before the program ends, while their automatic close macro can still run.
TEST_F(AppTest, PrintingFromTheCommandLinePrintsEachFileFromItsFrontViewAndEnds) {
  Start(true);
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  ASSERT_EQ(korvane::vba::WriteProjectFile(korvane::automation::MacroProjectPath(),
                                           {"Korvane", {{"Macros", "Sub Closing()\n\tMsgBox \"Closing\"\nEnd Sub\n"}}}),
            S_OK);
  {
    AppProfile profile("Dunmere", "Korvane");
    profile.WriteProfileString("MainFrame", "AutoMacroClose", "Macros.Closing");
    profile.WriteProfileInt("MainFrame", "AutoMacroCloseOn", 1);
  }
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("Closing").expect("Closing");
  const std::string first = WriteAcquisition(registry.path(), "first");
  const std::string second = WriteAcquisition(registry.path(), "second");
  const std::string out = registry.path() + "/printed";
  std::filesystem::create_directories(out);
  CMainFrame::SetPrintOutputFolder(out);
  std::string a = "/p", b = first, c = second;
  char* args[] = {name, a.data(), b.data(), c.data(), nullptr};
  const StartResult r = app->InitInstance(4, args);
  CMainFrame::SetPrintOutputFolder({});
  ::unsetenv("KORVANE_MACRO_DIR");
  EXPECT_FALSE(r.run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(app->docManager().documents().empty());
  // Each file's page comes from its spectrum view, under the page header.
  for (const char* file : {"first.spc", "second.spc"}) {
    const std::string text = PdfText(out + "/" + file + " with Instrument Settings.pdf");
    EXPECT_NE(text.find("Printed: "), std::string::npos) << file;
  }
}

TEST_F(AppTest, AResultSpectrumOpensInItsSpectrumFrameOnly) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string path = registry.path() + "/res.rs1";
  std::ofstream(path, std::ios::binary) << flatfixture::ResultSpectrum({100.0f, 200.0f, 300.0f}, {1.0f, 5.0f, 2.0f},
                                                                       false, false, flatfixture::kAcqDate, "result",
                                                                       100.0, 300.0, flatfixture::kAcqLog)
                                               .Str();
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  // Dropped on the main window.
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  EXPECT_EQ(app->mainFrame()->openDropped(dropped), 1);
  ASSERT_EQ(app->docManager().documents().size(), 1u);
  EXPECT_EQ(app->mainFrame()->mdiArea()->subWindowList().size(), 1);
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->findView<CChroView>(), nullptr);
  const auto points = GraphPoints(doc->findView<CSpecView>()->Graph(0));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[1].first, 200.0);
  EXPECT_DOUBLE_EQ(points[1].second, 5.0);

  // The document's save prompt is the program's save dialog; Cancel gives no path.
  std::vector<FileDialogRequest> asked;
  std::vector<std::string> answer = {"/tmp/out.cal"};
  SetFileDialogScript([&](const FileDialogRequest& request) {
    asked.push_back(request);
    return answer;
  });
  EXPECT_EQ(app->docHost().PromptSaveFile("Save As", "cal", "run", "/tmp", "Cal files (*.cal)|*.cal||"),
            "/tmp/out.cal");
  answer.clear();
  EXPECT_EQ(app->docHost().PromptSaveFile("Save As", "cal", "run", "/tmp", "Cal files (*.cal)|*.cal||"), "");
  SetFileDialogScript(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(asked[0].open);
  EXPECT_TRUE(asked[0].overwritePrompt);
  EXPECT_EQ(asked[0].defaultExtension, "cal");
  EXPECT_EQ(asked[0].fileName, "run");
  EXPECT_EQ(asked[0].filter, "Cal files (*.cal)|*.cal||");
}

// A client inside the program walks the object model from Korvane.Application to a document's settings; Exit and
// the window system's Close are refused while it holds its Application object, and the window asks the window
// manager for no Close button meanwhile (keeping its other buttons).
TEST_F(AppTest, AnInProcessClientDrivesTheProgramThroughItsObjectModel) {
  using korvane::com::DispatchDriver;
  using korvane::com::Variant;
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  const std::string path = WriteAcquisition(folder, "first");
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  const auto exitEnabled = [&] {
    CmdUI ui(ID_APP_EXIT);
    app->mainFrame()->route().update(ui);
    return ui.enabled().value_or(true);
  };
  // The title bar's close button or Alt+F4: the window system hands the window a close event.
  const auto closeFromWindowSystem = [&] {
    QCloseEvent close;
    QCoreApplication::sendEvent(app->mainFrame()->windowHandle(), &close);
    return close.isAccepted();
  };
  QWindow* window = app->mainFrame()->windowHandle();
  ASSERT_NE(window, nullptr);
  const Qt::WindowFlags userFlags = window->flags();

  korvane::com::ComPtr<IDispatch> client;
  ASSERT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(client.GetAddressOf())),
            S_OK);
  EXPECT_FALSE(exitEnabled());
  EXPECT_FALSE(window->flags().testFlag(Qt::WindowCloseButtonHint));
  // Without the customising hint the window system would put its default buttons, Close among them, back.
  EXPECT_TRUE(window->flags().testFlag(Qt::CustomizeWindowHint));
  for (const Qt::WindowType kept :
       {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
    EXPECT_TRUE(window->flags().testFlag(kept)) << kept;
  EXPECT_EQ(app->mainFrame()->windowFlags(), window->flags());
  EXPECT_TRUE(app->mainFrame()->isVisible()) << "the window stays on screen while its hints change";
  EXPECT_FALSE(closeFromWindowSystem());
  EXPECT_TRUE(app->mainFrame()->isVisible());
  {
    DispatchDriver application(client.Get());
    DispatchDriver documents(application.Get("Documents").pdispVal);
    Variant opened = documents.Call("Open", {Variant(path)});
    ASSERT_NE(opened.pdispVal, nullptr);
    EXPECT_EQ(documents.Get("Count").ToLong(), 1);
    Variant active = application.Get("ActiveDocument");
    EXPECT_EQ(active.pdispVal, opened.pdispVal);
    EXPECT_EQ(DispatchDriver(active.pdispVal).Get("Name").ToString(), "first.spc");
    DispatchDriver setup(DispatchDriver(active.pdispVal).Get("SpecSetup").pdispVal);
    setup.Put("SmoothFilterWidth", Variant(int16_t(7)));
    EXPECT_EQ(setup.Get("SmoothFilterWidth").ToLong(), 7);
    auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, 7);
    documents.Call("Close");
    EXPECT_EQ(documents.Get("Count").ToLong(), 0);
    EXPECT_TRUE(app->docManager().documents().empty());
    EXPECT_EQ(DispatchDriver(opened.pdispVal).Get("FullName").ToString(), "") << "the kept object is detached";
  }
  client.Reset();
  EXPECT_TRUE(exitEnabled());
  EXPECT_EQ(window->flags(), userFlags);
  EXPECT_TRUE(closeFromWindowSystem());
  EXPECT_FALSE(app->mainFrame()->isVisible());

  // After the program's end its classes are gone: creation by ProgID fails as it does in any other process.
  app->ExitInstance();
  app.reset();
  EXPECT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(client.GetAddressOf())),
            REGDB_E_CLASSNOTREG);
}

// A client drives the output window and prints every view through the Application object; a member that waits
// keeps the program's own events flowing.
TEST_F(AppTest, AClientDrivesTheOutputWindowAndTheProgramsEventsRunWhileItWaits) {
  using korvane::com::DispatchDriver;
  using korvane::com::Variant;
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  std::string arg = WriteAcquisition(folder, "out");
  char* args[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(2, args).run);
  CMainFrame* frame = app->mainFrame();
  COutputBar* bar = frame->outputBar();
  ASSERT_NE(bar, nullptr);
  auto* dock = frame->findChild<QDockWidget*>("OutputBar");
  ASSERT_NE(dock, nullptr);

  korvane::com::ComPtr<IDispatch> client;
  ASSERT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(client.GetAddressOf())),
            S_OK);
  {
    DispatchDriver application(client.Get());
    application.Put("OutputWindowVisible", Variant(false));
    EXPECT_TRUE(dock->isHidden());
    EXPECT_FALSE(application.Get("OutputWindowVisible").ToBool());
    application.Put("OutputWindowVisible", Variant(true));
    EXPECT_FALSE(dock->isHidden());
    EXPECT_TRUE(application.Get("OutputWindowVisible").ToBool());

    application.Put("OutputWindowAutoVisibility", Variant(false));
    EXPECT_TRUE(frame->m_bNoOutputBarAutoShow);
    EXPECT_FALSE(application.Get("OutputWindowAutoVisibility").ToBool());
    frame->ShowOutputBar(false, false);
    EXPECT_FALSE(dock->isHidden()) << "the program no longer hides the bar on its own";
    application.Put("OutputWindowAutoVisibility", Variant(true));
    EXPECT_FALSE(frame->m_bNoOutputBarAutoShow);

    // Only the Result tab takes a client's text; the written pane becomes the active one.
    bar->core().ActivateTab(3);
    application.Call("OutputWindowWrite", {Variant(int16_t(1)), Variant("not here")});
    EXPECT_EQ(bar->core().ActiveTab(), 3);
    application.Call("OutputWindowWrite", {Variant(int16_t(0)), Variant("from a client")});
    EXPECT_EQ(bar->core().ActiveTab(), 0);
    EXPECT_EQ(bar->core().Text(0).Text(), "from a client");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(bar->pane(0))->toPlainText(), "from a client");
    application.Call("OutputWindowCopy", {Variant(int16_t(0))});
    EXPECT_EQ(GetClipboardText().value_or(""), "from a client");
    application.Call("OutputWindowClear", {Variant(int16_t(0))});
    EXPECT_TRUE(bar->core().Text(0).IsEmpty());
    // Tabs map to the bar's panes: 5 is the spectrum peak list, 1 the sample text.
    application.Call("OutputWindowDisplay", {Variant(int16_t(5))});
    EXPECT_EQ(bar->tabs()->currentIndex(), 2);
    application.Call("OutputWindowSort", {Variant(int16_t(1)), Variant(int16_t(2))});
    EXPECT_EQ(bar->tabs()->currentIndex(), 3);
    application.Call("OutputWindowDisplay", {Variant(int16_t(7))});
    EXPECT_EQ(bar->tabs()->currentIndex(), 3) << "a tab outside 0..6 does nothing";

    const std::string printed = folder + "/printed";
    std::filesystem::create_directories(printed);
    CMainFrame::SetPrintOutputFolder(printed);
    application.Call("PrintAllViews");
    CMainFrame::SetPrintOutputFolder({});
    EXPECT_TRUE(std::filesystem::exists(printed + "/All Korvane Views.pdf"));
  }
  client.Reset();

  // The program's host hands waiting members Qt's pending events and the UI queue's messages.
  bool queuedRan = false;
  QMetaObject::invokeMethod(
      frame, [&] { queuedRan = true; }, Qt::QueuedConnection);
  korvane::ui::post(korvane::ui::TargetHandle(), 0x0400);
  ASSERT_GT(korvane::ui::pendingMessages(), 0u);
  ASSERT_NE(korvane::automation::Host(), nullptr);
  korvane::automation::Host()->PumpMessages();
  EXPECT_TRUE(queuedRan);
  EXPECT_EQ(korvane::ui::pendingMessages(), 0u);
}

// A client's script on the LC run, opened in the program while a macro is recorded, records what the user's own
// commands record on a second copy of the run.
TEST_F(AppTest, AClientsViewScriptRecordsWhatTheUsersCommandsRecord) {
  using korvane::com::DispatchDriver;
  using korvane::com::Variant;
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  korvane::session::SampleFiles script, user;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/script", &script, &error)) << error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/user", &user, &error)) << error;
  char* args[] = {name, script.run.data(), user.run.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(3, args).run);
  CMainFrame* frame = app->mainFrame();
  korvane::automation::MacroCommands& macros = app->macros().commands();
  ASSERT_NE(macros.project(), nullptr);
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  auto* userDoc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[1]);
  ASSERT_NE(userDoc, nullptr);
  macros.runDialog = [](korvane::ui::DialogBase&) { return static_cast<int>(IDOK); };
  // The recorded body of macro `n` of the module.
  const auto body = [&](int n) {
    const std::string text = macros.host().Runtime()->ModuleText(0);
    const size_t sub = text.find("Sub Macro" + std::to_string(n) + "()");
    if (sub == std::string::npos) return std::string("missing:\n") + text;
    const size_t from = text.find("\t'\n", sub) + 3;
    return text.substr(from, text.find("End Sub", from) - from);
  };
  const auto rows = [](const VARIANT& v) { return v.parray ? v.parray->rgsabound[1].cElements : 0u; };
  const auto columns = [](const VARIANT& v) { return v.parray ? v.parray->rgsabound[0].cElements : 0u; };
  const auto ref = [](VARIANT& target) {
    Variant r;
    r.vt = VT_VARIANT | VT_BYREF;
    r.pvarVal = &target;
    return r;
  };

  korvane::com::ComPtr<IDispatch> client;
  ASSERT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(client.GetAddressOf())),
            S_OK);
  {
    DispatchDriver documents(DispatchDriver(client.Get()).Get("Documents").pdispVal);
    Variant opened = documents.Call("Item", {Variant(int32_t(0))});
    ASSERT_NE(opened.pdispVal, nullptr);
    DispatchDriver document(opened.pdispVal);
    ASSERT_EQ(document.Get("FullName").ToString(), std::filesystem::canonical(script.run).string());
    DispatchDriver chro(document.Get("ChroView").pdispVal);
    DispatchDriver spec(document.Get("SpecView").pdispVal);

    ASSERT_TRUE(frame->executeCommand(5178));
    EXPECT_TRUE(chro.Call("SetChromatogram", {int16_t(0)}).ToBool());
    const LONG size = chro.Get("RawDataSize").ToLong();
    EXPECT_GT(size, 100);
    Variant points;
    EXPECT_EQ(chro.Call("GetRawData", {0.0, 0.0, ref(points)}).ToLong(), size);
    EXPECT_EQ(rows(points), static_cast<ULONG>(size));
    DispatchDriver(document.Get("ChroSetup").pdispVal).Put("SmoothFilterWidth", Variant(int16_t(5)));
    EXPECT_TRUE(chro.Call("SmoothTrace").ToBool());
    EXPECT_TRUE(chro.Call("SaveAs", {Variant("smoothed")}).ToBool());
    EXPECT_TRUE(chro.Call("RestoreResult", {Variant("smoothed")}).ToBool());
    Variant chroPeaks;
    EXPECT_GE(chro.Call("GetPeakData", {int16_t(5), int16_t(0), 0.0, 0.0, ref(chroPeaks)}).ToLong(), 0);

    EXPECT_TRUE(spec.Call("SetSpectrumAt", {int16_t(2)}).ToBool());
    Variant specPoints;
    EXPECT_GT(spec.Call("GetRawData", {0.0, 0.0, ref(specPoints)}).ToLong(), 0);
    DispatchDriver(document.Get("SpecSetup").pdispVal).Put("SmoothFilterWidth", Variant(int16_t(7)));
    EXPECT_TRUE(spec.Call("SmoothTrace").ToBool());
    Variant specPeaks;
    EXPECT_GE(spec.Call("GetPeakData2", {int16_t(-1), int16_t(0), 0.0, 0.0, ref(specPeaks)}).ToLong(), 0);
    EXPECT_EQ(columns(specPeaks), 11u);
    EXPECT_TRUE(spec.Call("CalculateIsotopeDistribution", {Variant("C6H12O6"), Variant("H"), int16_t(1)}).ToBool());
    ASSERT_TRUE(frame->executeCommand(5179));
  }
  client.Reset();

  // The user's commands on the second copy.
  userDoc->views().front()->frame()->activateFrame();
  ASSERT_TRUE(frame->executeCommand(5178));
  userDoc->FindChroView()->SendCommand(5029, 0);
  userDoc->m_ChroSettings.SmoothFilterWidth = 5;
  const int chroSlot = userDoc->GetActiveChroTrace(FALSE);
  ASSERT_TRUE(userDoc->SmoothChromatogram(chroSlot, chroSlot, userDoc->m_ChroSettings.SmoothFilterType, 5));
  ASSERT_TRUE(userDoc->SaveResultChromatogram("smoothed"));
  ASSERT_TRUE(userDoc->RestoreResultChromatogram("smoothed"));
  ASSERT_TRUE(userDoc->ShowSpectrumAt(1, FALSE));
  userDoc->m_SpecSettings.SmoothFilterWidth = 7;
  const int specSlot = userDoc->GetActiveSpecTrace(FALSE);
  ASSERT_TRUE(userDoc->SmoothSpectrum(specSlot, specSlot, userDoc->m_SpecSettings.SmoothFilterType, 7));
  auto& s = userDoc->m_SpecSettings;
  ASSERT_TRUE(userDoc->CalculateIsotopeDistribution(0, "C6H12O6", "H", s.IsotopeCalcResPower, s.IsotopeCalcResUnit,
                                                    s.IsotopeCalcResType ? FALSE : TRUE, 1, s.IsotopeCalcThreshold,
                                                    TRUE));
  ASSERT_TRUE(frame->executeCommand(5179));

  const std::string scripted = body(1);
  EXPECT_NE(scripted.find("\tActiveDocument.ChroView.SmoothTrace"), std::string::npos) << scripted;
  EXPECT_NE(scripted.find("\tActiveDocument.ChroView.RestoreResult \"smoothed\""), std::string::npos) << scripted;
  EXPECT_NE(scripted.find("\tActiveDocument.SpecView.SmoothTrace"), std::string::npos) << scripted;
  EXPECT_EQ(scripted, body(2));

  app->ExitInstance();
  app.reset();
  ::unsetenv("KORVANE_MACRO_DIR");
}

// Closing the main window while the macro editor is open ends the program and the editor with it, by File > Exit
// as by the window system's Close; the macro typed into the editor meanwhile is in the project file.
TEST_F(AppTest, ClosingTheMainWindowWithTheMacroEditorOpenEndsTheProgram) {
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  struct Case {
    const char* name;
    bool windowSystem;
  } const cases[] = {{"File > Exit", false}, {"the window system's Close", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sub = "Typed" + std::to_string(++n);
    Start(true);
    ASSERT_TRUE(app->InitInstance(argc, argv).run);
    CMainFrame* frame = app->mainFrame();
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Tools", "&Visual Basic Editor..."}));
    QPointer<korvane::vba::MacroEditor> editor(app->macros().editor());
    ASSERT_FALSE(editor.isNull());
    ASSERT_TRUE(editor->isVisible());
    // A module of its own, added with the editor's Add button and named in its prompt.
    const QString moduleName = QString::fromStdString("Lab" + std::to_string(n));
    QPushButton* add = nullptr;
    for (QPushButton* b : editor->findChildren<QPushButton*>())
      if (b->text() == "Add") add = b;
    ASSERT_NE(add, nullptr);
    bool named = false;
    QTimer::singleShot(0, [&] {
      QWidget* prompt = QApplication::activeModalWidget();
      QLineEdit* field = prompt ? prompt->findChild<QLineEdit*>() : nullptr;
      if (!field) {
        if (prompt) prompt->close();
        return;
      }
      QTest::keyClicks(field, moduleName);
      QTest::keyClick(field, Qt::Key_Return);
      named = true;
    });
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(named) << "no prompt for the module's name";
    const int module = editor->currentModule();
    ASSERT_GE(module, 0);
    ASSERT_EQ(editor->moduleList()->item(module)->text(), moduleName);
    QPlainTextEdit* text = editor->editor(module);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->isVisible());
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QString::fromStdString("Sub " + sub + "()"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "End Sub");
    QTest::keyClick(text, Qt::Key_Return);

    // At the end the editor is closed, its window gone from the window system, not hidden behind a refused close.
    bool editorShownAtQuit = true, editorWindowKept = true, hung = false;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] {
      editorShownAtQuit = editor && editor->isVisible();
      editorWindowKept = editor && editor->windowHandle() && editor->windowHandle()->handle();
    });
    QTimer::singleShot(0, frame, [&] {
      if (c.windowSystem) {
        QCloseEvent close;
        QCoreApplication::sendEvent(frame->windowHandle(), &close);
      } else {
        EXPECT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "E&xit"}));
      }
    });
    // Only a guard against a program that never ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      hung = true;
      QCoreApplication::exit(1);
    });
    guard.start(120000);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_FALSE(hung) << "the program went on after its main window closed";
    EXPECT_FALSE(editorShownAtQuit);
    EXPECT_FALSE(editorWindowKept);
    guard.stop();
    app.reset();
    korvane::vba::ProjectContents project;
    ASSERT_EQ(korvane::vba::ReadProjectFile(korvane::automation::MacroProjectPath(), project), S_OK);
    const auto saved = std::find_if(project.modules.begin(), project.modules.end(),
                                    [&](const auto& m) { return m.first == moduleName.toStdString(); });
    ASSERT_NE(saved, project.modules.end());
    EXPECT_NE(saved->second.find("Sub " + sub + "()"), std::string::npos) << saved->second;
  }
  ::unsetenv("KORVANE_MACRO_DIR");
}

// The program itself: a first start opens its file and stays; a later start hands its file over and ends.
TEST(ShellTest, TheProgramOpensItsFileAndALaterStartsFile) {
  korvane::ui::testing::TempRegistry registry;
  RegisterServers();
  const std::string first = std::filesystem::canonical(WriteAcquisition(registry.path(), "first")).string();
  const std::string second = std::filesystem::canonical(WriteAcquisition(registry.path(), "second")).string();
  // Each opened file goes to the top of the recent-file list in the profile.
  auto recent = [] {
    RegistryResetCache();
    return AppProfile("Dunmere", "Korvane").GetProfileString("Recent File List", "File1");
  };
  QProcess program;
  program.start(KORVANE_PROGRAM, {QString::fromStdString(first)});
  ASSERT_TRUE(program.waitForStarted(10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return recent() == first || program.state() == QProcess::NotRunning; }, 60000));
  ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
  EXPECT_EQ(recent(), first);

  std::string out;
  EXPECT_EQ(RunProgram("", "'" + second + "'", &out), 0) << out;
  EXPECT_TRUE(QTest::qWaitFor([&] { return recent() == second; }, 30000));
  EXPECT_EQ(program.state(), QProcess::Running);
  program.terminate();
  program.waitForFinished(10000);
}

TEST(ShellTest, AboutShowsTheVersionAndTheProgramsPath) {
  // The warning line follows the new-features setting.
  for (const bool newFeatures : {false, true}) {
    SCOPED_TRACE(newFeatures);
    std::vector<std::string> labels;
    QTimer::singleShot(0, [&] {
      QWidget* about = QApplication::activeModalWidget();
      ASSERT_NE(about, nullptr);
      EXPECT_EQ(about->windowTitle(), "About Korvane");
      for (QLabel* l : about->findChildren<QLabel*>())
        if (!l->isHidden()) labels.push_back(l->text().toStdString());
      for (QPushButton* b : about->findChildren<QPushButton*>()) b->click();
    });
    ShowAbout(nullptr, newFeatures);
    ASSERT_GE(labels.size(), 5u);
    EXPECT_EQ(labels[0], "Korvane Version 4.5");
    EXPECT_EQ(labels[1], "Exe Name:");
    EXPECT_EQ(labels[2], QCoreApplication::applicationFilePath().toStdString());
    EXPECT_EQ(labels[3], "Build Date:");
    EXPECT_EQ(labels[4].size(), std::string("12/13/2026 15:49:06").size()) << labels[4];
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Warning: UNRELEASED FEATURES ARE ENABLED."),
              newFeatures ? 1 : 0);
  }
}

TEST(ShellTest, StartUpRegistersEveryLibrarysDialogTexts) {
  RegisterShellServices();
  // One text of each library whose windows read theirs from the string table: the calibration dialogs (the PSD
  // sheet's caption, the reference-file filter) and the record dialogs.
  const std::pair<UINT, const char*> texts[] = {
      {26223, "PSD Calibration"}, {26215, "Reference Files (*.ref)"}, {26095, "Error reading Instrument Setting file"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(korvane::ui::LoadString(id), text) << id;
}

TEST(ShellTest, TheLibrariesQuestionsBecomeYesNoBoxes) {
  RegisterShellServices();
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("Open read-only?", IDNO).expect("Open read-only?", IDYES);
  EXPECT_FALSE(VXRDataMessages::Ask(0, "Open read-only?"));
  EXPECT_TRUE(VXRDataMessages::Ask(0, "Open read-only?"));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].type & 0x0F, MB_YESNO);
}

TEST(ShellTest, TheProgramsSwitches) {
  korvane::ui::testing::TempRegistry registry;
  const std::string dataHome = registry.path() + "/data";
  const std::string env =
      "env KORVANE_REGISTRY_DIR='" + registry.path() + "' XDG_DATA_HOME='" + dataHome + "' QT_QPA_PLATFORM=offscreen";
  // Starts that end before reading the settings leave the stored ones as they were.
  {
    AppProfile profile("Dunmere", "Korvane");
    profile.WriteProfileString("MainFrame", "AutoMacroOpen", "Macros.Opened");
    profile.WriteProfileInt("MainFrame", "AutoMacroOpenOn", 1);
  }
  std::string out;
  EXPECT_EQ(RunProgram(env, "/Embedding", &out), 1);
  EXPECT_NE(out.find("embedding or automation"), std::string::npos) << out;
  EXPECT_EQ(RunProgram(env, "-Automation /tmp/x.spc", &out), 1);
  EXPECT_EQ(RunProgram(env, "/regserver", &out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(dataHome + "/applications/korvane.desktop"));
  EXPECT_TRUE(std::filesystem::exists(dataHome + "/mime/packages/korvane.xml"));
  RegistryResetCache();
  AppProfile profile("Dunmere", "Korvane");
  EXPECT_EQ(profile.GetProfileString("MainFrame", "AutoMacroOpen"), "Macros.Opened");
  EXPECT_EQ(profile.GetProfileInt("MainFrame", "AutoMacroOpenOn", 0), 1);
  EXPECT_EQ(profile.GetProfileString("MainFrame", "AutoMacroClose", "unset"), "unset");
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  EXPECT_EQ(RunProgram(noDisplay, "", &out), 1);
  EXPECT_NE(out.find("needs a graphical display"), std::string::npos) << out;
}

}  // namespace

TEST_F(AppTest, TheOutputWindowShowsTheActiveFileAndSavesItsPeakList) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  std::string arg = WriteAcquisition(folder, "run.v2");
  char* args[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(2, args).run);
  CMainFrame* frame = app->mainFrame();
  auto* dock = frame->findChild<QDockWidget*>("OutputBar");
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(frame->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
  EXPECT_EQ(dock->windowTitle(), "Output Window");
  COutputBar* bar = frame->outputBar();
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> labels;
  for (int i = 0; i < bar->tabs()->count(); ++i) labels.push_back(bar->tabs()->tabText(i).toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"Result", "Chro Peak List", "Spec Peak List", "Sample Info",
                                              "Instrument Setting", "Elemental Analysis", "Elemental Target"}));

  // The active file's texts are shown; the document's writes reach the bar.
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[0]);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(bar->core().Text(3).Text(), doc->GetSampleInfoText(static_cast<int>(doc->GetSpectrumIndex(1))));
  ASSERT_EQ(doc->host().OutputBar(), frame->GetOutputBar());
  doc->host().OutputBar()->WriteToActivePane("a report line");
  EXPECT_EQ(static_cast<QPlainTextEdit*>(bar->pane(0))->toPlainText(), "a report line");

  // Showing the spectrum list refills it from the active trace; Save As writes the shown rows.
  bar->core().ActivateTab(2);
  EXPECT_EQ(bar->tabs()->currentIndex(), 2);
  EXPECT_GE(bar->core().PeakList(true).GetColumnCount(), 8);
  std::string proposed;
  const std::string saved = folder + "/peaks\nlist.pkt";
  std::string target = saved;
  SetFileDialogScript([&](const FileDialogRequest& r) {
    proposed = r.fileName;
    return std::vector<std::string>{target};
  });
  bar->RunCommand(57604);
  EXPECT_EQ(proposed, "run.v2-Spec.pkt");
  EXPECT_TRUE(std::filesystem::exists(saved));
  // A failed write names the file and the reason.
  target = folder + "/missing/peaks.pkt";
  boxes.expect("Failed to save the peak list.\ncannot open '" + target + "': No such file or directory");
  bar->RunCommand(57604);
  SetFileDialogScript(nullptr);

  // The file tree lists the open file once; closing it removes the node.
  QTreeWidget* tree = frame->fileView()->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), doc->GetFileInfo()->m_path);
  EXPECT_NE(frame->findChild<QDockWidget*>("ProjectWorkspace"), nullptr);

  // The active file's views print under the page header; Print All puts every shown frame on one page with the
  // views' own footers.
  const std::string printed = folder + "/printed";
  std::filesystem::create_directories(printed);
  CMainFrame::SetPrintOutputFolder(printed);
  frame->PrintActiveView(false);
  const std::string page = printed + "/" + doc->GetTitleText() + " with Instrument Settings.pdf";
  const std::string pageText = PdfText(page);
  EXPECT_NE(pageText.find("Dunmere"), std::string::npos) << pageText;
  EXPECT_NE(pageText.find("Printed: "), std::string::npos) << pageText;
  EXPECT_NE(pageText.find(doc->GetFileName()), std::string::npos) << pageText;
  const std::string all = printed + "/All Korvane Views.pdf";
  EXPECT_TRUE(frame->executeCommand(5117));
  const std::string allText = PdfText(all);
  EXPECT_NE(allText.find("/.../run.v2.spc"), std::string::npos) << allText;
  CMainFrame::SetPrintOutputFolder({});

  // Hide and the View command toggle the dock; closing every file clears the file's panes.
  bar->RunCommand(43041);
  EXPECT_TRUE(dock->isHidden());
  EXPECT_TRUE(frame->executeCommand(5036));
  EXPECT_FALSE(dock->isHidden());
  app->CloseAllDocuments();
  EXPECT_TRUE(bar->core().Text(3).IsEmpty());
  EXPECT_EQ(bar->core().PeakList(true).RowCount(), 0);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// A user records document and window commands, stops, and replays the macro on a fresh copy of the file.
TEST_F(AppTest, ARecordedMacroReplaysOnAFreshCopyOfTheFile) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  const std::string first = registry.path() + "/first", second = registry.path() + "/second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  std::string arg = WriteAcquisition(first, "run"), copy = WriteAcquisition(second, "run");
  char* args[] = {name, arg.data(), copy.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(3, args).run);
  CMainFrame* frame = app->mainFrame();
  korvane::automation::MacroCommands& macros = app->macros().commands();
  ASSERT_NE(macros.project(), nullptr);
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[0]);
  auto* fresh = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[1]);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(fresh, nullptr);

  // A settings file whose processing settings differ from the file's own.
  const int width = doc->m_SpecSettings.SmoothFilterWidth;
  const std::string settings = registry.path() + "/wide.set";
  doc->m_SpecSettings.SmoothFilterWidth = width + 6;
  ASSERT_TRUE(doc->SavePreferences(settings, FALSE, TRUE));
  doc->m_SpecSettings.SmoothFilterWidth = width;

  // Record New Macro from the Tools menu, the proposed name confirmed.
  macros.runDialog = [](korvane::ui::DialogBase&) { return static_cast<int>(IDOK); };
  EXPECT_TRUE(frame->executeCommand(5178));
  ASSERT_EQ(macros.project()->m_nRecordState, 2);
  SetFileDialogScript([&](const FileDialogRequest&) { return std::vector<std::string>{settings}; });
  doc->OnRestoreProcessingSettings();
  SetFileDialogScript(nullptr);
  const std::string printed = registry.path() + "/printed";
  std::filesystem::create_directories(printed);
  CMainFrame::SetPrintOutputFolder(printed);
  EXPECT_TRUE(frame->executeCommand(5117));
  EXPECT_TRUE(frame->executeCommand(5179));
  EXPECT_EQ(macros.project()->m_nRecordState, 0);
  EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, width + 6);
  const std::string text = macros.host().Runtime()->ModuleText(0);
  const std::string body = text.substr(text.find("\t'\n") + 3);
  EXPECT_EQ(body, "\t' Restore Processing Settings\n\tActiveDocument.RestorePreferences2 \"" + settings +
                      "\", kvProcessingSettingsOnly\n\t' Send all views to printer\n\tApplication.PrintAllViews\nEnd "
                      "Sub\n");
  EXPECT_EQ(text.rfind("Sub Macro1()\n\t' Korvane Macro Recorded ", 0), 0u) << text;

  // The fresh copy of the file, made active, replayed.
  std::filesystem::remove(printed + "/All Korvane Views.pdf");
  fresh->views().front()->frame()->activateFrame();
  ASSERT_NE(frame->activeChild(), nullptr);
  ASSERT_EQ(frame->activeChild()->document(), fresh);
  EXPECT_EQ(fresh->m_SpecSettings.SmoothFilterWidth, width);
  EXPECT_TRUE(macros.RunMacroByName("Macros.Macro1"));
  CMainFrame::SetPrintOutputFolder({});
  EXPECT_EQ(fresh->m_SpecSettings.SmoothFilterWidth, width + 6);
  EXPECT_TRUE(std::filesystem::exists(printed + "/All Korvane Views.pdf"));
  // A short run shows no Stop window and leaves the main window enabled.
  EXPECT_EQ(app->macros().stopMonitor()->windowsShown(), 0);
  EXPECT_TRUE(frame->isEnabled());

  // The project is saved when the program ends and holds the macro at the next start.
  app->ExitInstance();
  korvane::vba::MacroRuntime saved;
  ASSERT_EQ(saved.Load(macroDir + "/Korvane.vb6"), S_OK);
  ASSERT_EQ(saved.ModuleCount(), 1u);
  EXPECT_EQ(saved.ModuleText(0), text);
  app.reset();
  ::unsetenv("KORVANE_MACRO_DIR");
}

// The program started on two copies of the sample run, with a macro folder of its own: `doc` the copy the user
// works on, `fresh` the one a recorded macro replays on.
class TwoCopiesTest : public AppTest {
 protected:
  void SetUp() override {
    Start(true);
    const std::string macroDir = registry.path() + "/macros";
    std::filesystem::create_directories(macroDir);
    ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
    korvane::session::SampleFiles original, copy;
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/first", &original, &error)) << error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/second", &copy, &error)) << error;
    char* args[] = {name, original.run.data(), copy.run.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(3, args).run);
    frame = app->mainFrame();
    ASSERT_EQ(app->docManager().documents().size(), 2u);
    doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[0]);
    fresh = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[1]);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(fresh, nullptr);
    macros().runDialog = [](korvane::ui::DialogBase&) { return static_cast<int>(IDOK); };
  }
  void TearDown() override {
    AppTest::TearDown();
    ::unsetenv("KORVANE_MACRO_DIR");
  }
  korvane::automation::MacroCommands& macros() { return app->macros().commands(); }
  // A trace's points, x and y in turn.
  static std::vector<double> Points(CTrace& t) {
    std::vector<double> v;
    for (int i = 0; i < t.GetArraySize(); ++i) {
      v.push_back(t.GetXVal(i));
      v.push_back(t.GetYVal(i));
    }
    return v;
  }

  CMainFrame* frame = nullptr;
  CKorvaneDoc* doc = nullptr;
  CKorvaneDoc* fresh = nullptr;
};

// A recorded smoothing carries only its width: a replay smooths with the filter the replaying copy's settings hold.
TEST_F(TwoCopiesTest, ARecordedSmoothingReplaysWithTheReplayingCopysFilter) {
  korvane::ui::testing::ScriptedBoxes boxes;
  korvane::automation::MacroCommands& macros = this->macros();
  for (CKorvaneDoc* d : {doc, fresh}) ASSERT_TRUE(d->ShowSpectrumAt(1, FALSE));
  const int spec = doc->GetActiveSpecTrace(FALSE), chro = doc->GetActiveChroTrace(FALSE);
  const int spareSpec = (spec + 1) % 8, spareChro = (chro + 1) % 8;
  // The user smooths with the Gaussian filter; the fresh copy's settings hold Savitzky-Golay. What Savitzky-Golay
  // makes of the same traces is kept aside on the user's copy.
  doc->m_SpecSettings.SmoothFilterType = doc->m_ChroSettings.SmoothFilterType = 0;
  fresh->m_SpecSettings.SmoothFilterType = fresh->m_ChroSettings.SmoothFilterType = 1;
  ASSERT_TRUE(doc->SmoothSpectrum(spec, spareSpec, 1, 7));
  ASSERT_TRUE(doc->SmoothChromatogram(chro, spareChro, 1, 5));

  ASSERT_TRUE(frame->executeCommand(5178));
  ASSERT_TRUE(doc->SmoothSpectrum(spec, spec, 0, 7));
  ASSERT_TRUE(doc->SmoothChromatogram(chro, chro, 0, 5));
  ASSERT_TRUE(frame->executeCommand(5179));
  const std::string text = macros.host().Runtime()->ModuleText(0);
  EXPECT_NE(text.find("\t' Smooth spectrum trace\n\tActiveDocument.SpecSetup.SmoothFilterWidth = 7\n"
                      "\tActiveDocument.SpecView.SmoothTrace\n\t' Smooth chromatogram trace\n"
                      "\tActiveDocument.ChroSetup.SmoothFilterWidth = 5\n\tActiveDocument.ChroView.SmoothTrace\n"),
            std::string::npos)
      << text;

  fresh->views().front()->frame()->activateFrame();
  ASSERT_EQ(frame->activeChild()->document(), fresh);
  EXPECT_TRUE(macros.RunMacroByName("Macros.Macro1"));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(fresh->m_SpecSettings.SmoothFilterType, 1);
  EXPECT_EQ(fresh->m_ChroSettings.SmoothFilterType, 1);
  ASSERT_EQ(fresh->GetActiveSpecTrace(FALSE), spec);
  ASSERT_EQ(fresh->GetActiveChroTrace(FALSE), chro);
  EXPECT_EQ(fresh->SpecTrace(spec).GetTraceTitle(), doc->SpecTrace(spareSpec).GetTraceTitle());
  EXPECT_EQ(fresh->GetChroTraceTitle(chro), doc->GetChroTraceTitle(spareChro));
  const std::vector<double> replayed = Points(fresh->SpecTrace(spec));
  ASSERT_FALSE(replayed.empty());
  EXPECT_TRUE(replayed == Points(doc->SpecTrace(spareSpec)));
  EXPECT_FALSE(replayed == Points(doc->SpecTrace(spec)));
  EXPECT_TRUE(Points(fresh->ChroTrace(chro)) == Points(doc->ChroTrace(spareChro)));
  EXPECT_FALSE(Points(fresh->ChroTrace(chro)) == Points(doc->ChroTrace(chro)));
}

// Answers each Select Spectrum window with a spectrum number once the window's own loop runs (driven by its show
// event, so no clock is involved).
class SpectrumNumberAnswer : public QObject {
 public:
  explicit SpectrumNumberAnswer(int number) : number_(number) { qApp->installEventFilter(this); }
  ~SpectrumNumberAnswer() override { qApp->removeEventFilter(this); }
  int answered() const { return answered_; }

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* window = dynamic_cast<CSelectSpectrumWnd*>(object);
    if (event->type() != QEvent::Show || !window) return false;
    QPointer<CSelectSpectrumWnd> shown(window);
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
          if (!shown) return;
          qobject_cast<QLineEdit*>(shown->control(CSelectSpectrumDlg::IDC_NUMBER))->setText(QString::number(number_));
          qobject_cast<QPushButton*>(shown->control(IDOK))->click();
          ++answered_;
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  int number_;
  int answered_ = 0;
};

// The user's commands recorded on one copy of a run write each command's lines, and the macro replayed on a fresh
// copy leaves the state the commands left: traces, peaks, the active spectrum, setup values and the saved result.
TEST_F(TwoCopiesTest, ARecordedSeriesOfCommandsReplaysOnAFreshCopy) {
  using korvane::com::DispatchDriver;
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  korvane::automation::MacroCommands& macros = this->macros();
  doc->views().front()->frame()->activateFrame();
  ASSERT_EQ(frame->activeChild()->document(), doc);
  CChroView* chro = doc->findView<CChroView>();
  ASSERT_NE(chro, nullptr);

  ASSERT_TRUE(frame->executeCommand(5178));
  {
    SpectrumNumberAnswer number(3);
    doc->OnSpectrumAt();
    ASSERT_EQ(number.answered(), 1);
  }
  // The tools report their OK through a message to their view.
  const auto confirm = [](TracePlotView* view, UINT message) {
    korvane::ui::post(view->handle(), message, 1);
    korvane::ui::drain();
  };
  CSpecView* spec = doc->findView<CSpecView>();
  ASSERT_NE(spec, nullptr);
  spec->OnCmdMsg(CSpecView::kSmoothing, nullptr);
  ASSERT_TRUE(spec->specTools().smoothing);
  spec->specTools().smoothing->m_width = 7;
  confirm(spec, CSmoothingDlg::kMessage);
  ASSERT_TRUE(chro->SendCommand(5024, 0));  // BPI
  ASSERT_TRUE(chro->SendCommand(korvane::views::ID_LINK_TRACES, 0));
  spec->OnCmdMsg(CSpecView::kNoiseFilterSmooth, nullptr);
  ASSERT_TRUE(spec->specTools().noiseFilter);
  spec->specTools().noiseFilter->m_method = CNoiseFilterDlg::kNoiseFilter;
  spec->specTools().noiseFilter->m_correlation = 0.5f;
  confirm(spec, CNoiseFilterDlg::kMessage);
  chro->OnCmdMsg(CChroView::kAddSubtractSpectra, nullptr);
  ASSERT_TRUE(chro->chroTools().addSubtract);
  chro->chroTools().addSubtract->m_mode = 1;
  chro->chroTools().addSubtract->m_add = {{1, 2}, {5, 6}};
  chro->chroTools().addSubtract->m_subtract = {{9, 9}};
  confirm(chro, CAddSubtractSpectraDlg::kMessage);
  ASSERT_TRUE(doc->SaveResultSpectrum("a \"b\""));
  ASSERT_TRUE(frame->executeCommand(5179));

  const std::string text = macros.host().Runtime()->ModuleText(0);
  const size_t head = text.find("\t'\n");
  ASSERT_NE(head, std::string::npos) << text;
  EXPECT_EQ(text.rfind("Sub Macro1()\n\t' Korvane Macro Recorded ", 0), 0u) << text;
  EXPECT_EQ(text.substr(head + 3),
            "\t' Display spectrum of a specified number\n"
            "\tActiveDocument.SpecView.SetSpectrumAt 3\n"
            "\t' Smooth spectrum trace\n"
            "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7\n"
            "\tActiveDocument.SpecView.SmoothTrace\n"
            "\t' Display BPI chromatogram trace\n"
            "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceBPI)\n"
            "\t' Link/unlink all traces in chromatogram view\n"
            "\tActiveDocument.ChroView.LinkTraces = false\n"
            "\t' Filter spectrum noise with noise filter\n"
            "\tActiveDocument.SpecSetup.NoiseFilterCoefficient = 0.500000\n"
            "\tActiveDocument.SpecView.FilterNoise kvKPXFilter\n"
            "\t' Combine spectra of given ranges\n"
            "\tDim sumStart(1) As Long, sumEnd(1) As Long, subStart(0) As Long, subEnd(0) As Long\n"
            "\tDim sumCount As Integer, subCount As Integer\n"
            "\tsumStart(0) = 2\n\tsumEnd(0) = 3\n\tsumStart(1) = 6\n\tsumEnd(1) = 7\n\tsumCount = 2\n"
            "\tsubStart(0) = 10\n\tsubEnd(0) = 10\n\tsubCount = 1\n"
            "\tActiveDocument.ChroView.CombineSpectra sumStart, sumEnd, sumCount, subStart, subEnd, subCount, "
            "kvCombineAccumulate, 0#\n"
            "\t' Save result spectrum\n"
            "\tActiveDocument.SpecView.SaveAs \"a \"\"b\"\"\"\n"
            "End Sub\n");

  fresh->views().front()->frame()->activateFrame();
  ASSERT_EQ(frame->activeChild()->document(), fresh);
  ASSERT_TRUE(macros.RunMacroByName("Macros.Macro1")) << macros.host().Runtime()->LastError().text;
  EXPECT_TRUE(boxes.shown().empty());

  const auto peaks = [](CKorvaneDoc* d, int slot) {
    VXPeakTable table;
    d->GetSpecPeakTable(slot, table);
    std::vector<std::array<double, 4>> out;
    for (int i = 0; i < table.GetNumPeaks(); ++i) {
      const VXPeakTableElement* p = table.GetPeak(i);
      out.push_back({p->apexX, p->apexY, p->centroidX, p->area});
    }
    return out;
  };
  EXPECT_EQ(fresh->GetSpectrumIndex(1), doc->GetSpectrumIndex(1));
  EXPECT_EQ(fresh->GetActiveSpecTrace(FALSE), doc->GetActiveSpecTrace(FALSE));
  EXPECT_EQ(fresh->GetActiveChroTrace(FALSE), doc->GetActiveChroTrace(FALSE));
  for (int slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    EXPECT_EQ(fresh->GetSpecTraceTitle(slot), doc->GetSpecTraceTitle(slot));
    EXPECT_TRUE(Points(fresh->SpecTrace(slot)) == Points(doc->SpecTrace(slot)));
    EXPECT_TRUE(peaks(fresh, slot) == peaks(doc, slot));
    EXPECT_EQ(fresh->GetChroTraceTitle(slot), doc->GetChroTraceTitle(slot));
    EXPECT_TRUE(Points(fresh->ChroTrace(slot)) == Points(doc->ChroTrace(slot)));
  }
  // Setup values read through the objects, alike on both copies.
  DispatchDriver global(macros.host().Runtime()->GlobalObject());
  const auto setups = [&](CKorvaneDoc* d) {
    d->views().front()->frame()->activateFrame();
    DispatchDriver document(global.Get("ActiveDocument").pdispVal);
    DispatchDriver setup(document.Get("SpecSetup").pdispVal);
    return std::vector<double>{setup.Get("SmoothFilterType").ToDouble(), setup.Get("SmoothFilterWidth").ToDouble(),
                               setup.Get("NoiseFilterCoefficient").ToDouble(),
                               DispatchDriver(document.Get("ChroView").pdispVal).Get("LinkTraces").ToDouble()};
  };
  const std::vector<double> replayed = setups(fresh);
  EXPECT_EQ(replayed, setups(doc));
  EXPECT_EQ(replayed[1], 7.0);
  EXPECT_EQ(replayed[3], 0.0);  // the chromatogram opens linked: its settings default; the command unlinked it
  // The result was saved under the user's name on each copy.
  std::vector<std::vector<double>> restored;
  for (CKorvaneDoc* d : {doc, fresh}) {
    ASSERT_TRUE(d->RestoreResultSpectrum("a \"b\""));
    restored.push_back(Points(d->SpecTrace(d->GetActiveSpecTrace(FALSE))));
  }
  EXPECT_FALSE(restored[0].empty());
  EXPECT_TRUE(restored[0] == restored[1]);
}

// The program's host gives the document what its workers and the toolkit commands need: the element file beside
// the program, the deconvolution library, the main window as the target of the workers' messages. A composition, a
// deconvolution and an isotope distribution run end to end on a file opened through the program.
TEST_F(AppTest, TheDocumentsWorkersAndChemistryRunInTheProgram) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  // 512 points from m/z 1000 in steps of 0.05: Gaussians of sigma 4 samples, 12 samples apart.
  std::vector<float> xs(512), ys(512);
  for (int i = 0; i < 512; ++i) {
    xs[i] = static_cast<float>(1000.0 + 0.05 * i);
    double y = 50.0;
    for (int c = 100; c <= 400; c += 12) y += 800.0 * std::exp(-0.5 * std::pow((i - c) / 4.0, 2));
    ys[i] = static_cast<float>(y);
  }
  const std::string path = registry.path() + "/peaks.rs1";
  std::ofstream(path, std::ios::binary) << flatfixture::ResultSpectrum(xs, ys, false, false, flatfixture::kAcqDate,
                                                                       "peaks", xs.front(), xs.back(),
                                                                       flatfixture::kAcqLog)
                                               .Str();
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  CMainFrame* frame = app->mainFrame();
  ASSERT_NE(app->OpenDocumentFile(path), nullptr);
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->findView<CSpecView>(), nullptr);

  DocHost& host = app->docHost();
  EXPECT_EQ(host.ElementFilePath(), app->GetAppDirectory() + "ZTElements.ini");
  EXPECT_TRUE(std::filesystem::is_regular_file(host.ElementFilePath()));
  ASSERT_NE(host.KPXTools(), nullptr);
  EXPECT_TRUE(host.KPXTools()->isLoaded()) << host.KPXTools()->error();
  EXPECT_EQ(host.MainWindowTarget(), frame->handle());
  EXPECT_FALSE(host.SilentMode());
  app->SetInAutomationCall(true);
  EXPECT_TRUE(host.SilentMode());
  app->SetInAutomationCall(false);

  // Every message a worker posts reaches a live target.
  const uint64_t dropped = korvane::ui::droppedMessages();
  auto drainUntil = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      korvane::ui::drain();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    korvane::ui::drain();
    return done();
  };

  // Composition of protonated glucose against a peak table of its cluster.
  auto& settings = doc->m_SpecSettings.ElemComp;
  settings.resultType = 0;
  settings.elecState = 0;
  settings.resDalton = 0.003;
  settings.resolution = 5000.0;
  settings.elementLimit = {{"C", 0, 12}, {"H", 0, 30}, {"N", 0, 4}, {"O", 0, 10}};
  settings.targetMasses = {181.07066};
  settings.targetCharges = {1};
  VXPeakTableList peaks;
  peaks.AddPeakTableToList();
  for (const auto& [m, a] : std::vector<std::pair<double, double>>{{181.0707, 1000}, {182.0740, 67}, {183.0750, 12}})
    peaks.GetPeakTableFromList(-1)->AddPeak(VXPeakTableElement(m, a, 0, m - 0.01, 0, 0, m + 0.01, 0, 0, m, a));
  VXPeakTableList kept;
  doc->SpecTrace(0).GetPeakTableList(kept);
  doc->SpecTrace(0).SetPeakTableList(peaks);
  ASSERT_TRUE(doc->StartElementalComposition(0));
  ASSERT_TRUE(drainUntil([&] { return !doc->m_bElemCompRunning.load(); }));
  EXPECT_EQ(doc->GetElemCompFailure(), "");
  const std::vector<std::string> lines = doc->GetElemCompResults();
  // The formula as the toolkit spells it, in the line and in the Elemental Analysis pane's cell, print-out and copy.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.size() > 11 && l.compare(l.size() - 11, 11, " C6 H13 O6\n") == 0;
  })) << ::testing::PrintToString(lines);
  const ElemAnalysisPane& pane = frame->outputBar()->core().ElemAnalysis();
  int glucose = -1;
  for (int r = 0; r < pane.RowCount(); ++r)
    if (pane.CellText(r, 6) == "C6 H13 O6") glucose = r;
  ASSERT_GE(glucose, 0) << ListCopyText(pane);
  EXPECT_NE(pane.PrintLine(glucose).find(" C6 H13 O6 "), std::string::npos) << pane.PrintLine(glucose);
  EXPECT_NE(ListCopyText(pane).find("\tC6 H13 O6\t"), std::string::npos) << ListCopyText(pane);
  doc->SpecTrace(0).SetPeakTableList(kept);

  // Deconvolution of the peaks between m/z 1005 and 1017.75 through the program's library.
  CPeakModelParams model;
  model.leftWidth = model.rightWidth = 4.7f;
  model.leftShape = model.rightShape = 2.0f;
  model.center = 128;
  model.height = 1.0f;
  model.degree = 1.0f;
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, model, FALSE, 2, 0, 1005.0, 1017.75, FALSE));
  EXPECT_EQ(frame->deconvolutionDocument(), doc->handle());
  // The worker records its end before it posts its last message: the run is over once the frame took that message,
  // however late a busy machine lets the worker post it.
  ASSERT_TRUE(drainUntil([&] { return !frame->deconvolutionDocument(); }));
  EXPECT_EQ(doc->GetDeconvState(), kDeconvStateCompleted);
  // The frame's completion handler applied the result; a second apply finds nothing left to take.
  doc->ApplyPeakDeconvolution(0, kDeconvCompleted);
  EXPECT_FALSE(doc->m_bDeconvRunning.load());
  EXPECT_EQ(doc->SpecTrace(0).GetArraySize(), 256);
  EXPECT_NE(doc->SpecTrace(0).GetTraceTitle().find("=>PKDCV"), std::string::npos) << doc->SpecTrace(0).GetTraceTitle();
  EXPECT_EQ(GraphPoints(doc->findView<CSpecView>()->Graph(0)).size(), 256u);
  // The frame's Deconvolution dialog opens with its window for the active file and goes when closed.
  EXPECT_TRUE(frame->executeCommand(5205));
  CDeconvolutionDlg* dialog = frame->workers().dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->hasWindow());
  dialog->notify(korvane::ui::IDCANCEL, korvane::ui::Notify::clicked);
  ASSERT_TRUE(drainUntil([&] { return frame->workers().dialog() == nullptr; }));

  // The isotope distribution with the program's element table, reported in the output window.
  ASSERT_TRUE(doc->CalculateIsotopeDistribution(0, "C6H12O6", "H", 0.1, 0, TRUE, 1, 0.01, TRUE));
  EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "ISO:C6H12O6 + (H)1");
  const std::string report = static_cast<QPlainTextEdit*>(frame->outputBar()->pane(0))->toPlainText().toStdString();
  EXPECT_NE(report.find("   181.07066        100.0000"), std::string::npos) << report;

  EXPECT_EQ(korvane::ui::droppedMessages(), dropped);
}

// Closing a file saves its settings with it, so the same file reopened starts from what the recording left; the
// macro then acts on the reopened document, not on the one that was closed.
TEST_F(AppTest, ARecordedMacroReplaysOnTheSameFileReopened) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  std::string path = WriteAcquisition(folder, "run");
  char* args[] = {name, path.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(2, args).run);
  CMainFrame* frame = app->mainFrame();
  korvane::automation::MacroCommands& macros = app->macros().commands();
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
  ASSERT_NE(doc, nullptr);
  const int width = doc->m_SpecSettings.SmoothFilterWidth;
  const std::string settings = registry.path() + "/wide.set";
  doc->m_SpecSettings.SmoothFilterWidth = width + 6;
  ASSERT_TRUE(doc->SavePreferences(settings, FALSE, TRUE));
  doc->m_SpecSettings.SmoothFilterWidth = width;

  macros.runDialog = [](korvane::ui::DialogBase&) { return static_cast<int>(IDOK); };
  EXPECT_TRUE(frame->executeCommand(5178));
  SetFileDialogScript([&](const FileDialogRequest&) { return std::vector<std::string>{settings}; });
  doc->OnRestoreProcessingSettings();
  SetFileDialogScript(nullptr);
  EXPECT_TRUE(frame->executeCommand(5179));
  ASSERT_EQ(doc->m_SpecSettings.SmoothFilterWidth, width + 6);

  // The close writes the settings beside the flat file; the reopened document reads them back.
  app->CloseAllDocuments();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(std::filesystem::exists(folder + "/run.set"));
  auto* reopened = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(path));
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(app->docManager().documents().size(), 1u);
  EXPECT_EQ(reopened->m_SpecSettings.SmoothFilterWidth, width + 6);

  // Changed again by hand, the replay reaches the open document.
  reopened->m_SpecSettings.SmoothFilterWidth = width;
  EXPECT_TRUE(macros.RunMacroByName("Macros.Macro1"));
  EXPECT_EQ(reopened->m_SpecSettings.SmoothFilterWidth, width + 6);
  app->CloseAllDocuments();
  ::unsetenv("KORVANE_MACRO_DIR");
}

// The automatic macros in the program: the open macro runs with the new document active, the close macro while the
// closing document is still active; a macro that opens or closes files does not start its own kind again.
TEST_F(AppTest, AutomaticMacrosRunAroundOpenAndClose) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  const std::string first = std::filesystem::canonical(WriteAcquisition(folder, "first")).string();
  const std::string second = std::filesystem::canonical(WriteAcquisition(folder, "second")).string();
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  korvane::automation::MacroCommands& macros = app->macros().commands();
  korvane::vba::MacroRuntime* rt = macros.host().Runtime();
  ASSERT_NE(rt, nullptr);
  if (rt->FindModule("Macros") < 0) rt->AddModule("Macros");
  rt->SetModuleText(static_cast<size_t>(rt->FindModule("Macros")),
                    "Sub Opened()\n"
                    "\tActiveDocument.SpecSetup.SmoothFilterWidth = 9\n"
                    "\tApplication.Documents.Open \"" +
                        second +
                        "\"\n"
                        "\tApplication.Documents.Open \"" +
                        first +
                        "\"\n"
                        "End Sub\n"
                        "Sub Closing()\n"
                        "\tActiveDocument.SpecSetup.SmoothFilterWidth = 13\n"
                        "\tActiveDocument.Close\n"
                        "\tApplication.Documents.Close\n"
                        "End Sub\n");
  korvane::automation::CAutoMacroSettings& automatic = *macros.autoMacroSettings();
  automatic.SetOpenMacro("Macros.Opened");
  automatic.SetOpenOn(1);

  // The open macro sees the new document; the file it opens gets no macro of its own, the open file is activated.
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(first));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  auto* other = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[1]);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetPathName(), second);
  EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, 9);
  EXPECT_NE(other->m_SpecSettings.SmoothFilterWidth, 9);
  EXPECT_EQ(app->docHost().ActiveDocument(), doc);

  // The close macro changes the closing document, whose close then saves that; its own close of the file is the
  // same close, not a second one, and the other file it closes gets no close macro of its own.
  automatic.SetOpenOn(0);
  automatic.SetCloseMacro("Macros.Closing");
  automatic.SetCloseOn(1);
  app->CloseAllDocuments();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app->docManager().documents().empty());
  EXPECT_TRUE(app->mainFrame()->frames().entries().empty());
  automatic.SetCloseOn(0);
  auto* reopened = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(first));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->m_SpecSettings.SmoothFilterWidth, 13);
  auto* otherReopened = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(second));
  ASSERT_NE(otherReopened, nullptr);
  EXPECT_NE(otherReopened->m_SpecSettings.SmoothFilterWidth, 13);
  app->CloseAllDocuments();
  ::unsetenv("KORVANE_MACRO_DIR");
}

// A macro button reached through the document object, numbers outside the buttons refused without a box; an
// endless macro ends at the Stop window with the main window disabled only while it runs.
TEST_F(AppTest, MacroButtonsAndTheStopWindowInTheProgram) {
  using korvane::com::DispatchDriver;
  using korvane::com::Variant;
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  std::string path = WriteAcquisition(registry.path(), "run");
  char* args[] = {name, path.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(2, args).run);
  CMainFrame* frame = app->mainFrame();
  korvane::automation::MacroCommands& macros = app->macros().commands();
  korvane::vba::MacroRuntime* rt = macros.host().Runtime();
  ASSERT_NE(rt, nullptr);
  if (rt->FindModule("Macros") < 0) rt->AddModule("Macros");
  rt->SetModuleText(static_cast<size_t>(rt->FindModule("Macros")),
                    "Sub Three()\n\tActiveDocument.SpecSetup.SmoothFilterWidth = 15\nEnd Sub\n"
                    "Sub Spin()\n\tDo\n\tLoop\nEnd Sub\n");
  macros.m_strMacroButton[2] = "Macros.Three";
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
  ASSERT_NE(doc, nullptr);

  korvane::com::ComPtr<IDispatch> client;
  ASSERT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(client.GetAddressOf())),
            S_OK);
  {
    DispatchDriver document(DispatchDriver(client.Get()).Get("ActiveDocument").pdispVal);
    EXPECT_TRUE(document.Call("RunAssignedMacro", {Variant(int16_t(3))}).ToBool());
    EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, 15);
    doc->m_SpecSettings.SmoothFilterWidth = 5;
    for (int16_t number : {int16_t(0), int16_t(11), int16_t(32767), int16_t(-32768)})
      EXPECT_FALSE(document.Call("RunAssignedMacro", {Variant(number)}).ToBool()) << number;
    EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, 5);
  }
  client.Reset();

  // The Stop window comes after a second; Stop ends the run as a success, and the window is enabled again.
  korvane::vba::StopWindowMonitor* monitor = app->macros().stopMonitor();
  ASSERT_NE(monitor, nullptr);
  bool disabledDuringRun = false, clicked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!monitor->window() || !monitor->window()->isVisible() || clicked) return;
    disabledDuringRun = !frame->isEnabled();
    clicked = true;
    QTest::keyClick(monitor->window(), Qt::Key_Escape);
  });
  poll.start(20);
  EXPECT_TRUE(macros.RunMacroByName("Macros.Spin"));
  poll.stop();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(disabledDuringRun);
  EXPECT_EQ(monitor->windowsShown(), 1);
  EXPECT_TRUE(frame->isEnabled());

  // Macros (Alt+F8) opens on module "Macros" with the host's option 1 and its first macro selected.
  int option = 0;
  std::string selected;
  QTimer::singleShot(0, [&] {
    auto* window = dynamic_cast<korvane::vba::MacrosWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    option = window->option();
    selected = window->selected();
    window->reject();
  });
  EXPECT_TRUE(frame->executeCommand(korvane::automation::ID_MACROS));
  EXPECT_EQ(option, 1);
  EXPECT_EQ(selected, "Macros.Three");
  app->CloseAllDocuments();
  ::unsetenv("KORVANE_MACRO_DIR");
}

// Closing one frame of a file copies its view's state into the document, which stays open with its other frame.
TEST_F(AppTest, AFramesCloseKeepsItsViewStateInTheDocument) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  std::string first = WriteAcquisition(registry.path(), "first"), second = WriteAcquisition(registry.path(), "second");
  char* args[] = {name, first.data(), second.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(3, args).run);
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  auto* a = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[0]);
  auto* b = dynamic_cast<CKorvaneDoc*>(app->docManager().documents()[1]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const auto closeFrameOf = [](korvane::ui::View* view) {
    auto* frame = dynamic_cast<CDataFrame*>(view->frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->sysCommand(0x10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  // The chromatogram frame: its graph setup and its x unit.
  CChroView* chro = a->findView<CChroView>();
  ASSERT_NE(chro, nullptr);
  chro->SetXAxisUnits(FALSE);
  a->m_ChroSettings.XAxisUnit = 0;
  a->m_ChroSettings.PlotSetup.PlotColor = 99;
  NQPlotSetup shown;
  chro->GetActiveGraphSetup(shown);
  ASSERT_NE(shown.PlotColor, 99);
  closeFrameOf(chro);
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  EXPECT_EQ(a->findView<CChroView>(), nullptr);
  EXPECT_EQ(a->m_ChroSettings.XAxisUnit, 1);
  EXPECT_EQ(a->m_ChroSettings.PlotSetup.PlotColor, shown.PlotColor);

  // The spectrum frame: its graph setup.
  CSpecView* spec = b->findView<CSpecView>();
  ASSERT_NE(spec, nullptr);
  b->m_SpecSettings.PlotSetup.PlotColor = 99;
  spec->GetActiveGraphSetup(shown);
  ASSERT_NE(shown.PlotColor, 99);
  closeFrameOf(spec);
  ASSERT_EQ(app->docManager().documents().size(), 2u);
  EXPECT_EQ(b->m_SpecSettings.PlotSetup.PlotColor, shown.PlotColor);
  app->CloseAllDocuments();
}

// While a file is open, File > Setting Files lists the recent settings files; one restores the active file's
// processing settings.
TEST_F(AppTest, TheSettingFilesSubmenuRestoresTheActiveFilesSettings) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  const auto settingFiles = [&]() -> QAction* {
    // The menu bar follows the active file: its File menu is looked up each time.
    QMenu* file = app->mainFrame()->menuBar()->actions().front()->menu();
    Q_EMIT file->aboutToShow();
    for (QAction* a : file->actions())
      if (a->menu() && a->text() == "Setting Files") return a;
    return nullptr;
  };
  ASSERT_NE(settingFiles(), nullptr);
  EXPECT_FALSE(settingFiles()->isVisible());

  auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(WriteAcquisition(registry.path(), "run")));
  ASSERT_NE(doc, nullptr);
  const int width = doc->m_SpecSettings.SmoothFilterWidth;
  const std::string settings = registry.path() + "/wide.set";
  doc->m_SpecSettings.SmoothFilterWidth = width + 6;
  ASSERT_TRUE(doc->SavePreferences(settings, FALSE, TRUE));
  doc->m_SpecSettings.SmoothFilterWidth = width;
  app->settingFileList()->Add(settings);
  QAction* item = settingFiles();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  EXPECT_TRUE(item->isEnabled());
  const QList<QAction*> entries = item->menu()->actions();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0]->text().left(3), "&1 ");
  entries[0]->trigger();
  EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, width + 6);

  app->CloseAllDocuments();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(settingFiles()->isVisible());
}

// Every menu of the data frames, with an electrospray LC/MS file and a MALDI file open: each item's command has a
// handler on the route and shows the state its update handler gives; every command of the views and the document
// sits in a menu, but for those only the toolbars and the graph's own menu carry; the items offered only with the
// new features are left out while they are off and come with them.
TEST_F(AppTest, EveryDataFrameMenuItemReachesAHandlerAndEveryCommandHasAMenu) {
  Start(true);
  ASSERT_TRUE(app->InitInstance(argc, argv).run);
  korvane::session::SampleFiles files;
  std::string error;
  ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error)) << error;
  ASSERT_NE(app->OpenDocumentFile(files.run), nullptr);
  ASSERT_NE(app->OpenDocumentFile(files.maldi), nullptr);
  CMainFrame* frame = app->mainFrame();
  // Toolbar buttons (Add Trace, Replace/Add, Toggle X axis, the calibration state, direct print, the page's zoom,
  // unzoom, blow-up and Remove Trace), the graph-selection notice, F1 and the resolution smoothing the new features
  // would bring without a menu text.
  const std::set<UINT> noMenu = {5065, 5152, 5103, 5250, 57608, 28018, 28019, 28020, 28042, 28043, 28065, 57670, 5207};
  // The spectrum frame keeps Advanced Baseline Correction; the chromatogram frame has no peak processing of these.
  const std::set<UINT> specNewFeatures = {5214, 5212, 5228, 5242, 5227, 5269};
  const std::set<UINT> chroNewFeatures = {5214, 5231, 5269};
  // Off after on: the items leave the menus as they open.
  for (const int features : {1, 0}) {
    korvane::views::Environment().newFeaturesEnabled = features;
    int frames = 0;
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
      auto* data = dynamic_cast<CDataFrame*>(w);
      ASSERT_NE(data, nullptr);
      SCOPED_TRACE(w->windowTitle().toStdString() + (features ? " with the new features" : ""));
      frame->mdiArea()->setActiveSubWindow(w);
      QApplication::processEvents();
      ASSERT_EQ(frame->activeChild(), data);
      EXPECT_EQ(frame->menuKind(), data->isSpectrumFrame() ? FrameMenuKind::Spectrum : FrameMenuKind::Chromatogram);
      ++frames;
      const korvane::ui::CommandRoute route = frame->route();
      std::set<UINT> shown;
      std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        Q_EMIT menu->aboutToShow();
        for (QAction* a : menu->actions()) {
          if (a->isSeparator()) continue;
          if (a->menu()) {
            walk(a->menu());
            continue;
          }
          const UINT id = a->data().toUInt();
          shown.insert(id);
          EXPECT_TRUE(route.hasHandler(id)) << id << " " << a->text().toStdString();
          korvane::ui::CmdUI ui(id);
          route.updateOrDisable(ui);
          if (ui.enabled()) {
            EXPECT_EQ(a->isEnabled(), *ui.enabled()) << id << " " << a->text().toStdString();
          }
        }
      };
      for (QAction* top : frame->menuBar()->actions()) walk(top->menu());
      const std::set<UINT>& newFeatures = data->isSpectrumFrame() ? specNewFeatures : chroNewFeatures;
      for (UINT id : newFeatures) EXPECT_EQ(shown.count(id), features ? 1u : 0u) << id;
      // The menus as built hold every command; some take themselves out where they do not apply (Apply Calibration
      // To All on a single-spectrum file).
      const std::vector<UINT> built = MenuCommands(FrameMenus(frame->menuKind()));
      std::vector<UINT> missing;
      for (korvane::ui::CmdTarget* t :
           {static_cast<korvane::ui::CmdTarget*>(data->view()), static_cast<korvane::ui::CmdTarget*>(data->document())})
        for (UINT id : t->commandIds()) {
          // History entries past the first come with the history.
          const bool laterHistory = (id > 5162 && id <= 5167) || (id > 5168 && id <= 5173);
          if (std::find(built.begin(), built.end(), id) == built.end() && !noMenu.count(id) && !laterHistory)
            missing.push_back(id);
        }
      EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }
    EXPECT_EQ(frames, 3);  // the run's spectrum and chromatogram frames and the MALDI file's spectrum frame
  }
  korvane::views::Environment().newFeaturesEnabled = 0;
}

// File > Open: the open files start the list; the dialog's Add, Add All and Remove change it, its settings choice
// applies to the files it opens, and Finish closes what left the list and opens what joined it.
TEST_F(AppTest, FileOpenAssemblesTheListAndTheSettingsChoice) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  std::string first = std::filesystem::canonical(WriteAcquisition(folder, "first")).string();
  const std::string second = std::filesystem::canonical(WriteAcquisition(folder, "second")).string();
  char* args[] = {name, first.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(2, args).run);
  app->settings().m_nSettingsSource = 0;
  const auto openPaths = [&] {
    std::vector<std::string> out;
    for (Document* d : app->docManager().documents()) out.push_back(d->GetPathName());
    return out;
  };
  std::function<void(FileOpenControls&)> script;
  std::vector<FileDialogRequest> asked;
  SetFileDialogScript([&](const FileDialogRequest& r) {
    asked.push_back(r);
    auto* controls = dynamic_cast<FileOpenControls*>(r.extra);
    if (controls && script) script(*controls);
    return std::vector<std::string>{};
  });

  // Add (a listed file again is no second entry); the settings-file choice needs a file before Finish.
  script = [&](FileOpenControls& c) {
    EXPECT_EQ(c.list()->headerItem()->text(0), "1 File Selected");
    c.Add({second, first});
    EXPECT_EQ(c.list()->headerItem()->text(0), "2 Files Selected");
    c.radio(2)->click();
    EXPECT_TRUE(c.browseButton()->isEnabled());
    boxes.expect("Set file is not selected");
    EXPECT_FALSE(c.Finish());
    c.radio(1)->click();
    EXPECT_FALSE(c.browseButton()->isEnabled());
    EXPECT_TRUE(c.Finish());
  };
  EXPECT_TRUE(app->mainFrame()->executeCommand(5249));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Select File(s)");
  EXPECT_EQ(asked[0].acceptLabel, "&Add");
  EXPECT_TRUE(static_cast<bool>(asked[0].onAccept));
  EXPECT_EQ(openPaths(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(app->settings().m_nSettingsSource, 1);

  // Add All takes the folder's data files; the first file taken off the list closes, the new one opens.
  const std::string third = std::filesystem::canonical(WriteAcquisition(folder, "third")).string();
  script = [&](FileOpenControls& c) {
    c.currentFolder = [&] { return folder; };
    c.currentFilter = [] { return 0; };
    c.AddAll();
    ASSERT_EQ(c.list()->topLevelItemCount(), 3);
    c.list()->topLevelItem(0)->setSelected(true);
    c.RemoveSelected();
    EXPECT_TRUE(c.Finish());
  };
  EXPECT_TRUE(app->mainFrame()->executeCommand(5249));
  EXPECT_EQ(openPaths(), (std::vector<std::string>{second, third}));

  // Cancel changes nothing; an emptied list closes every file.
  script = [&](FileOpenControls& c) {
    c.RemoveAll();
    c.Cancel();
  };
  EXPECT_TRUE(app->mainFrame()->executeCommand(5249));
  EXPECT_EQ(openPaths().size(), 2u);
  script = [&](FileOpenControls& c) {
    c.RemoveAll();
    EXPECT_FALSE(c.removeAllButton()->isEnabled());
    EXPECT_TRUE(c.Finish());
  };
  EXPECT_TRUE(app->mainFrame()->executeCommand(5249));
  EXPECT_TRUE(openPaths().empty());
  SetFileDialogScript(nullptr);
}

// The list's buttons follow its size: at the maximum no more can be added, an empty list has nothing to remove.
TEST(FileOpenControlsTest, ButtonsFollowTheListAndTheNinthFileIsRefused) {
  korvane::ui::testing::TempRegistry registry;
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    files.push_back(registry.path() + "/f" + std::to_string(i) + ".spc");
    std::ofstream(files.back()) << "x";
  }
  FileListPresenter list(kMaxOpenFiles, {});
  SettingsChoice choice{5, ""};  // out of range: the first radio
  FileOpenControls controls("Korvane Files (*.spc)|*.spc||", list, choice);
  EXPECT_TRUE(controls.radio(0)->isChecked());
  EXPECT_FALSE(controls.browseButton()->isEnabled());
  EXPECT_EQ(controls.list()->headerItem()->text(0), "0 Files Selected");
  EXPECT_FALSE(controls.removeButton()->isEnabled());
  EXPECT_TRUE(controls.addAllButton()->isEnabled());
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("The current selection will exceed maximum(8).");
  controls.Add(files);
  EXPECT_EQ(list.files().size(), 8u);
  EXPECT_EQ(controls.list()->headerItem()->text(0), "8 Files Selected");
  EXPECT_FALSE(controls.addAllButton()->isEnabled());
  EXPECT_TRUE(controls.removeButton()->isEnabled());
  // A file removed meanwhile is reported at Finish and leaves the list; the dialog stays open.
  std::filesystem::remove(files[3]);
  boxes.expect("File " + std::filesystem::canonical(registry.path()).string() + "/f3.spc does not exist");
  EXPECT_FALSE(controls.Finish());
  EXPECT_EQ(list.files().size(), 7u);
  EXPECT_TRUE(controls.Finish());
  EXPECT_TRUE(controls.finished());
  EXPECT_EQ(choice.choice, 0);
}

namespace {
// Opens the File Open dialog on `folder` and runs `steps` in it once it is up; steps that do not end it by Finish
// leave it closed, so that a failed step does not leave the test waiting. True when it ended by Finish.
bool StepThroughFileOpen(const std::string& folder, FileListPresenter& list, SettingsChoice& choice,
                         const std::function<void(QFileDialog&, FileOpenControls&)>& steps) {
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no file dialog";
      return;
    }
    FileOpenControls* controls = nullptr;  // no meta-object of its own: found by its C++ type
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (!controls) controls = dynamic_cast<FileOpenControls*>(w);
    if (controls) {
      dialog->activateWindow();
      QApplication::processEvents();
      steps(*dialog, *controls);
    } else {
      ADD_FAILURE() << "no file list in the dialog";
    }
    if (dialog->isVisible()) dialog->reject();
  });
  return RunFileOpenDialog("Korvane Files (*.spc)|*.spc||", folder, list, choice, nullptr);
}
}  // namespace

// As a person adds files one after another: a name typed and Enter, then a file clicked in the folder listing and
// Add clicked. After each Add the name field is empty and nothing is selected, ready for the next name, and the
// button still says Add. The folder listing keeps a usable height below which the list's controls add theirs,
// and the dialog stays on the screen.
TEST(FileOpenControlsTest, AfterEachAddTheNameFieldIsReadyForTheNextName) {
  korvane::ui::testing::TempRegistry registry;
  const std::string folder = std::filesystem::canonical(registry.path()).string();
  for (const char* name : {"a.spc", "b.spc"}) std::ofstream(folder + "/" + name) << "x";
  FileListPresenter list(kMaxOpenFiles, {});
  SettingsChoice choice;
  // A screen font larger than the test platform's own, as a desktop's is.
  const QFont before = QApplication::font();
  QFont larger = before;
  larger.setPointSizeF(before.pointSizeF() * 1.5);
  QApplication::setFont(larger);
  const bool finished = StepThroughFileOpen(folder, list, choice, [&](QFileDialog& dialog, FileOpenControls& c) {
    QPushButton* add = c.DialogAddButton();
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    auto* listing = dialog.findChild<QTreeView*>("treeView");
    ASSERT_TRUE(add && name && listing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing->model()->rowCount(listing->rootIndex()) == 2; }, 10000));

    // The screen holds the dialog; the listing shows at least eight rows.
    EXPECT_LE(dialog.height(), dialog.screen()->availableGeometry().height());
    const int row = listing->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_GE(listing->viewport()->height(), 8 * row) << listing->viewport()->height() << " / " << row;
    // Its size, type and date columns show their texts whole.
    for (int col : {1, 2, 3})
      EXPECT_GE(listing->columnWidth(col), static_cast<QAbstractItemView*>(listing)->sizeHintForColumn(col))
          << "column " << col;

    const auto ready = [&](const std::vector<std::string>& listed) {
      EXPECT_EQ(list.files(), listed);
      EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();
      EXPECT_FALSE(listing->selectionModel()->hasSelection());
      EXPECT_EQ(add->text(), "&Add");
    };
    name->setFocus();
    QTest::keyClicks(name, "a.spc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 10000));
    QTest::keyClick(name, Qt::Key_Return);
    QApplication::processEvents();
    ready({folder + "/a.spc"});

    const QModelIndex b = listing->model()->index(1, 0, listing->rootIndex());
    ASSERT_EQ(b.data().toString(), "b.spc");
    QTest::mouseClick(listing->viewport(), Qt::LeftButton, {}, listing->visualRect(b).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 10000));
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    ready({folder + "/a.spc", folder + "/b.spc"});
    c.finishButton()->click();
  });
  QApplication::setFont(before);
  EXPECT_TRUE(finished);
}

// The real file dialog: its "&Add" hands the selection to the list and the dialog stays open; the band sits in the
// hidden Cancel's column; Remove All gives the focus to Add, Add All to Finish; Finish ends the dialog.
TEST(FileOpenControlsTest, TheFileDialogStaysOpenAfterAddAndTheBandFollowsItsButtons) {
  korvane::ui::testing::TempRegistry registry;
  const std::string folder = std::filesystem::canonical(registry.path()).string();
  for (const char* name : {"a.spc", "b.spc"}) std::ofstream(folder + "/" + name) << "x";
  FileListPresenter list(kMaxOpenFiles, {});
  SettingsChoice choice;
  bool checked = false;
  const auto steps = [&](QFileDialog& d, FileOpenControls& c) {
    QFileDialog* dialog = &d;
    FileOpenControls* controls = &c;
    QPushButton* add = controls->DialogAddButton();
    ASSERT_NE(add, nullptr);
    // The name typed in the dialog; it lists its folder in the background and enables Add once it knows the file.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("a.spc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 10000));
    add->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list.files(), (std::vector<std::string>{folder + "/a.spc"}));
    EXPECT_EQ(controls->list()->topLevelItemCount(), 1);

    // The band: Add's column and size stand for the hidden Cancel, the band starting at the controls' top.
    const QPoint addAt = add->mapTo(dialog, QPoint(0, 0)) - controls->mapTo(dialog, QPoint(0, 0));
    const FileOpenBand band = LayoutFileOpenBand({addAt.x(), -(add->height() + 10), add->width(), add->height()});
    const auto rect = [](const FileOpenRect& r) { return QRect(r.x, r.y, r.w, r.h); };
    EXPECT_EQ(controls->frame()->geometry(), rect(band.frame));
    EXPECT_EQ(controls->list()->geometry(), rect(band.list));
    QPushButton* buttons[5] = {controls->addAllButton(), controls->removeButton(), controls->removeAllButton(),
                               controls->cancelButton(), controls->finishButton()};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->geometry(), rect(band.buttons[i])) << i;
    EXPECT_GE(controls->radio(0)->mapTo(controls, QPoint(0, 0)).y(), band.height);
    EXPECT_GE(controls->list()->columnWidth(0), controls->list()->viewport()->width());

    controls->removeAllButton()->click();
    EXPECT_TRUE(list.files().empty());
    EXPECT_TRUE(add->hasFocus());
    controls->currentFolder = [&] { return folder; };
    controls->addAllButton()->click();
    EXPECT_EQ(list.files().size(), 2u);
    EXPECT_TRUE(controls->finishButton()->hasFocus());
    checked = true;
    controls->finishButton()->click();
  };
  EXPECT_TRUE(StepThroughFileOpen(folder, list, choice, steps));
  EXPECT_TRUE(checked);
  EXPECT_EQ(list.files().size(), 2u);
}
