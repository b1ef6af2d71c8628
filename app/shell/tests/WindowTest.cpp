// The main window as a person meets it: the buttons' tips, the keys, help and closing.
#include "app/shell/CMainFrame.h"
#include "app/shell/CustomizeWindow.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/logic/MainFrameRules.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"

#include "app/document/CKorvaneDoc.h"
#include "app/processing/ui/PromptWindows.h"
#include "app/shell/OutputBar.h"
#include "app/views/CSpecView.h"
#include "platform/chart/GraphWidget.h"
#include "data/calibration/ui/CalibrationWnds.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/vba/ui/MacrosWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

using namespace korvane::ui;
using namespace korvane::shell;

namespace {

bool OnlyDigits(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

class WindowTest : public AppTest {
 protected:
  // Starts the program with the flat acquisition open under each name (each in a spectrum and a chromatogram
  // frame).
  void StartWithFile(const std::vector<std::string>& names = {"run"}) {
    Start(true);
    const std::string folder = registry.path() + "/data";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back(WriteAcquisition(folder, n));
    std::vector<char*> args = {name};
    for (std::string& f : files) args.push_back(f.data());
    args.push_back(nullptr);
    ASSERT_TRUE(app->InitInstance(static_cast<int>(files.size() + 1), args.data()).run);
    frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), static_cast<int>(2 * names.size()));
  }
  CKorvaneDoc* Doc() const { return dynamic_cast<CKorvaneDoc*>(app->docManager().documents().front()); }
  // The spectrum frame made active; its view.
  CSpecView* SpecView() {
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child); data && data->isSpectrumFrame()) {
        frame->mdiArea()->setActiveSubWindow(child);
        return dynamic_cast<CSpecView*>(data->view());
      }
    return nullptr;
  }
  template <class W>
  static W* OpenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<W*>(w); window && window->isVisible()) return window;
    return nullptr;
  }
  static void Type(DialogWindow* window, int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(window->control(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }
  static void Click(DialogWindow* window, int id) {
    auto* button = qobject_cast<QAbstractButton*>(window->control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
    QApplication::processEvents();
  }
  CMainFrame* frame = nullptr;
};

TEST_F(WindowTest, EveryButtonHasAWordedTipAndStatusTextAndTheCustomizeListsNameThem) {
  StartWithFile();
  for (QMdiSubWindow* child : frame->mdiArea()->subWindowList()) {
    frame->mdiArea()->setActiveSubWindow(child);
    int buttons = 0;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
      for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        ++buttons;
        const QString where = bar->windowTitle() + " " + QString::number(a->data().toUInt());
        EXPECT_FALSE(a->toolTip().isEmpty() || OnlyDigits(a->toolTip())) << where.toStdString();
        // The macro buttons name their macro only once one is assigned.
        if (a->data().toUInt() < 5181 || a->data().toUInt() > 5190) {
          EXPECT_FALSE(a->statusTip().isEmpty()) << where.toStdString();
        }
      }
    }
    EXPECT_GE(buttons, 40);
  }
  std::map<UINT, std::string> tips;
  for (QToolBar* bar : frame->findChildren<QToolBar*>())
    for (QAction* a : bar->actions()) tips[a->data().toUInt()] = a->toolTip().toStdString();
  EXPECT_EQ(tips[5126], "Peak Detection");
  EXPECT_EQ(tips[57608], "Print Current File with Settings");
  EXPECT_EQ(tips[5176], "Noise Filter");

  // Every command the Customize dialog offers goes by its name, never by its number.
  for (const ToolbarSpec& bar : CustomizeToolbars()) {
    for (UINT id : bar.buttons) {
      if (id == kSeparator) continue;
      const std::string name = CommandName(id);
      EXPECT_FALSE(name.empty() || name.rfind("Command ", 0) == 0 || OnlyDigits(QString::fromStdString(name)))
          << id << ": " << name;
    }
  }
  EXPECT_EQ(CommandName(5143), "Auto Calibration Setup");
  EXPECT_EQ(CommandName(5183), "Run Macro Three");
}

TEST_F(WindowTest, TheCalibrationDialogsOpenWithTheirControlsApplyAndClose) {
  StartWithFile();
  korvane::ui::testing::ScriptedBoxes boxes;
  CSpecView* view = SpecView();
  ASSERT_NE(view, nullptr);
  CKorvaneDoc* doc = Doc();

  // Automatic calibration: Save Settings keeps the dialog's values in the file's settings; a bad value keeps it open.
  const auto openAuto = [&] {
    EXPECT_TRUE(frame->executeCommand(5143));
    return OpenWindow<vxcaldlgui::VXAutoCalWnd>();
  };
  for (const char* how : {"Close button", "window close"}) {
    vxcaldlgui::VXAutoCalWnd* window = openAuto();
    ASSERT_NE(window, nullptr) << how;
    for (int id : std::initializer_list<int>{VXAutoCalDlg::IDC_REF_FILE, VXAutoCalDlg::IDC_MASS_TOLERANCE,
                                             VXAutoCalDlg::IDC_MIN_PEAKS, VXAutoCalDlg::IDC_REF_LIST, IDOK, IDCANCEL})
      EXPECT_TRUE(window->exists(id)) << id;
    Type(window, VXAutoCalDlg::IDC_MASS_TOLERANCE, "0.25");
    Type(window, VXAutoCalDlg::IDC_MIN_PEAKS, "0");
    Click(window, IDOK);
    EXPECT_DOUBLE_EQ(doc->m_SpecSettings.AutoRecal.massWindow, 0.25);
    ASSERT_NE(view->AutoCalibration(), nullptr);
    boxes.expect("Please enter a number.");
    Type(window, VXAutoCalDlg::IDC_MASS_TOLERANCE, "wide");
    Click(window, IDOK);
    EXPECT_NE(view->AutoCalibration(), nullptr) << "OK with a bad value keeps the dialog";
    if (std::string(how) == "Close button")
      Click(window, IDCANCEL);
    else
      window->close();
    QApplication::processEvents();
    EXPECT_EQ(view->AutoCalibration(), nullptr) << how;
    EXPECT_EQ(OpenWindow<vxcaldlgui::VXAutoCalWnd>(), nullptr) << how;
  }

  // Manual calibration: its Close keeps the settings; the window's close button closes it as well.
  for (const char* how : {"Close button", "window close"}) {
    EXPECT_TRUE(frame->executeCommand(5142));
    auto* window = OpenWindow<vxcaldlgui::CIntMassCalibWnd>();
    ASSERT_NE(window, nullptr) << how;
    for (int id : std::initializer_list<int>{CIntMassCalibDlg::IDC_REF_FILE, CIntMassCalibDlg::IDC_MASS_TOLERANCE,
                                             CIntMassCalibDlg::IDC_MATCH, CIntMassCalibDlg::IDC_MATCH_LIST,
                                             CIntMassCalibDlg::IDC_APPLY, CIntMassCalibDlg::IDC_CLOSE})
      EXPECT_TRUE(window->exists(id)) << id;
    Type(window, CIntMassCalibDlg::IDC_MASS_TOLERANCE, "0.3");
    if (std::string(how) == "Close button")
      Click(window, CIntMassCalibDlg::IDC_CLOSE);
    else
      window->close();
    QApplication::processEvents();
    EXPECT_EQ(view->ManualCalibration(), nullptr) << how;
    EXPECT_EQ(OpenWindow<vxcaldlgui::CIntMassCalibWnd>(), nullptr) << how;
    EXPECT_DOUBLE_EQ(doc->m_SpecSettings.ManualRecal.massWindow, 0.3) << how;
    doc->m_SpecSettings.ManualRecal.massWindow = 0.5;
  }
}

TEST_F(WindowTest, ThePrintButtonSaysWhenThereIsNoDefaultPrinter) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
  StartWithFile();
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect(
      "There is no default printer. Print File with Instrument Settings (Ctrl+P) lets you choose a printer or a PDF "
      "file.");
  EXPECT_TRUE(frame->executeCommand(57608));
}

// Alt+F8 and the Print button as a person meets them: with no file open, right after start and again after Close
// All, the Macros key opens nothing and the button is greyed; with a file open the key opens the Macros dialog and
// the button is enabled.
TEST_F(WindowTest, TheMacrosKeyAndThePrintButtonWorkOnlyWithAFileOpen) {
  const std::string macroDir = registry.path() + "/macros";
  std::filesystem::create_directories(macroDir);
  ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  Start(true);
  char* args[] = {name, nullptr};
  ASSERT_TRUE(app->InitInstance(1, args).run);
  frame = app->mainFrame();
  ASSERT_NE(frame, nullptr);
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  const std::string folder = registry.path() + "/data";
  std::filesystem::create_directories(folder);
  const std::string file = WriteAcquisition(folder, "run");
  // The bar's buttons are made anew when the window's kind changes.
  const auto printEnabled = [this] {
    QToolBar* bar = frame->findChild<QToolBar*>("FileBar");
    for (QAction* a : bar ? bar->actions() : QList<QAction*>{})
      if (a->data().toUInt() == 57608) return std::optional<bool>(bar->widgetForAction(a)->isEnabled());
    return std::optional<bool>();
  };
  // A Macros dialog that opens is counted and closed.
  int macrosShown = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* macros = dynamic_cast<korvane::vba::MacrosWindow*>(QApplication::activeModalWidget())) {
      ++macrosShown;
      macros->reject();
    }
  });
  watch.start(20);
  enum class Step { Started, FileOpened, AllClosed };
  for (const Step step : {Step::Started, Step::FileOpened, Step::AllClosed}) {
    const bool fileOpen = step == Step::FileOpened;
    SCOPED_TRACE(step == Step::Started ? "just started" : fileOpen ? "a file open" : "after Close All");
    if (step == Step::FileOpened) {
      ASSERT_NE(app->OpenDocumentFile(file), nullptr);
    } else if (step == Step::AllClosed) {
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "Close &All"}));
    }
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const int before = macrosShown;
    QTest::keyPress(frame->windowHandle(), Qt::Key_F8, Qt::AltModifier);
    QTest::keyRelease(frame->windowHandle(), Qt::Key_F8, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(macrosShown - before, fileOpen ? 1 : 0);
    // The Tools menu shows Macros as the key found it; the button follows once the program is idle.
    const QAction* item = FindMenuItem(frame->menuBar(), {"&Tools", "&Macros..."});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->isEnabled(), fileOpen);
    // The loop waits for events in between, and so has its idle time.
    for (int wait = 0; wait < 200 && printEnabled() != fileOpen; ++wait) {
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
    }
    EXPECT_EQ(printEnabled(), fileOpen);
  }
  app->CloseAllDocuments();
  ::unsetenv("KORVANE_MACRO_DIR");
}

// Qt's complaints about the workspace's windows, kept while the test runs.
std::vector<std::string>& WorkspaceWarnings() {
  static std::vector<std::string> warnings;
  return warnings;
}
void KeepWorkspaceWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.contains("QMdiArea")) WorkspaceWarnings().push_back(text.toStdString());
}

TEST_F(WindowTest, ClosingTheLastFrameOfAProcessedFileAsksAboutItsHistory) {
  WorkspaceWarnings().clear();
  const QtMessageHandler previous = qInstallMessageHandler(KeepWorkspaceWarnings);
  StartWithFile();
  CKorvaneDoc* doc = Doc();
  CProcHistoryOptions options = doc->GetHistoryOptions();
  options.enableState = 1;
  options.showDialog = 1;
  doc->SetHistoryOptions(options);
  ASSERT_TRUE(doc->AddSpecTraceToHistory(0));
  ASSERT_NE(doc->GetSpecHistoryTitles(), nullptr);
  ASSERT_FALSE(doc->GetSpecHistoryTitles()->empty());

  // The prompt is answered with Purge whenever it shows.
  int asked = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* prompt = dynamic_cast<CProcessingHistoryWnd*>(QApplication::activeModalWidget())) {
      ++asked;
      qobject_cast<QAbstractButton*>(prompt->control(CProcessingHistoryDlg::IDPURGE))->click();
    }
  });
  answer.start(20);
  // The frames go by their own close buttons, the spectrum frame first.
  const QList<QMdiSubWindow*> frames = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(frames.size(), 2);
  QPointer<QMdiSubWindow> first = frames[0], last = frames[1];
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(asked, 0) << "the file still has a frame";
  ASSERT_FALSE(last.isNull());
  last->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(app->docManager().documents().empty());
  EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
  qInstallMessageHandler(previous);
  EXPECT_TRUE(WorkspaceWarnings().empty()) << WorkspaceWarnings().front();
}

// Closes a file's frames by their close buttons, the spectrum frame first.
void CloseFrames(CMainFrame* frame, const Document* doc) {
  std::vector<QPointer<QMdiSubWindow>> frames;
  for (QMdiSubWindow* w : frame->mdiArea()->subWindowList(QMdiArea::CreationOrder))
    if (auto* child = dynamic_cast<ChildFrame*>(w); child && child->document() == doc) frames.emplace_back(w);
  for (const QPointer<QMdiSubWindow>& w : frames) {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

TEST_F(WindowTest, ThePeakListsFollowTheActiveFileAndEmptyWhenTheLastCloses) {
  StartWithFile({"alpha", "beta"});
  COutputBar* bar = frame->outputBar();
  bar->core().ActivateTab(2);
  const std::vector<Document*> docs = app->docManager().documents();
  ASSERT_EQ(docs.size(), 2u);
  const auto rows = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < bar->core().PeakList(true).RowCount(); ++r)
      out.push_back(bar->core().PeakList(true).RowLine(r));
    return out;
  };
  // Each file's spectrum frame made active in turn shows its peaks (the fixture's flat spectra have none: a row
  // stands for the shown file's peaks).
  std::vector<std::vector<std::string>> shown;
  for (Document* doc : docs) {
    doc->views().front()->frame()->activateFrame();
    QApplication::processEvents();
    shown.push_back(rows());
  }
  const auto addRow = [&] {
    bar->core().PeakList(true).AddPeakRow(999.5, 10, 999.5, 20, 1, 999, 1000, 100, 5, 1, 1, 20);
  };
  addRow();
  // The active file (beta) closes: alpha's peaks take its place.
  CloseFrames(frame, docs[1]);
  ASSERT_EQ(app->docManager().documents().size(), 1u);
  EXPECT_EQ(rows(), shown[0]);
  addRow();
  CloseFrames(frame, docs[0]);
  EXPECT_TRUE(app->docManager().documents().empty());
  EXPECT_EQ(bar->core().PeakList(true).RowCount(), 0);
  EXPECT_EQ(bar->core().PeakList(false).RowCount(), 0);
}

// File > Exit takes the main window out of sight before its files close: the person does not watch each file's
// windows go one after another.
TEST_F(WindowTest, TheMainWindowIsOutOfSightBeforeItsFilesClose) {
  StartWithFile({"alpha", "beta"});
  frame->show();
  QApplication::processEvents();
  ASSERT_TRUE(frame->isVisible());
  QTreeWidget* tree = frame->fileView()->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  std::vector<bool> shownAtClose;
  // Let go before this test's values do: the tree lives on until the program closes.
  const struct Watch {
    QMetaObject::Connection c;
    ~Watch() { QObject::disconnect(c); }
  } watch{QObject::connect(tree->model(), &QAbstractItemModel::rowsAboutToBeRemoved, tree,
                           [&](const QModelIndex& parent, int, int) {
                             if (!parent.isValid()) shownAtClose.push_back(frame->isVisible());
                           })};
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "E&xit"}));
  EXPECT_EQ(shownAtClose, (std::vector<bool>{false, false}));
  EXPECT_TRUE(app->docManager().documents().empty());
}

// Every action of the window with its key, menus and buttons alike.
void CollectKeys(const QList<QAction*>& actions, std::multimap<QString, UINT>& keys) {
  for (QAction* a : actions) {
    if (a->menu()) CollectKeys(a->menu()->actions(), keys);
    for (const QKeySequence& k : a->shortcuts()) keys.emplace(k.toString(), a->data().toUInt());
  }
}

TEST_F(WindowTest, NoTwoActionsShareAKeyAndHelpWithoutItsFileIsDisabled) {
  // The machine-wide settings name a help file that is not there.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string missing = registry.path() + "/no-help.html";
  RegSetValueExA(key, "HelpFileLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                 static_cast<DWORD>(missing.size() + 1));
  RegCloseKey(key);
  StartWithFile();
  for (QMdiSubWindow* child : frame->mdiArea()->subWindowList()) {
    frame->mdiArea()->setActiveSubWindow(child);
    std::multimap<QString, UINT> keys;
    CollectKeys(frame->menuBar()->actions(), keys);
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) CollectKeys(bar->actions(), keys);
    CollectKeys(frame->actions(), keys);
    for (const auto& [key, id] : keys) EXPECT_EQ(keys.count(key), 1u) << key.toStdString() << " on " << id;
    ASSERT_EQ(keys.count("Ctrl+O"), 1u);
    EXPECT_EQ(keys.find("Ctrl+O")->second, 5249u);
  }
  // The button keeps its key for a window whose menus lack the command.
  QToolBar* bar = frame->findChild<QToolBar*>("FileBar");
  ASSERT_NE(bar, nullptr);
  frame->setMenus({});
  const QList<QAction*> buttons = bar->actions();
  const auto open = std::find_if(buttons.begin(), buttons.end(), [](QAction* a) { return a->data().toUInt() == 5249; });
  ASSERT_NE(open, buttons.end());
  EXPECT_EQ((*open)->shortcut().toString(), "Ctrl+O");

  // Without the help file Contents and Index and the Help button are disabled.
  for (UINT id : {5273u, 57669u}) {
    CmdUI ui(id);
    ASSERT_TRUE(frame->route().update(ui)) << id;
    ASSERT_TRUE(ui.enabled().has_value()) << id;
    EXPECT_FALSE(*ui.enabled()) << id;
  }
}

}  // namespace
