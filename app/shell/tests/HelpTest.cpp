// Help as a person meets it: F1 and the Help buttons open the program's help window at the topic of the window
// asked, over the help file shipped beside the program; a help file that cannot serve the topic is told.
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "data/calculators/ui/IonFragmCalcWnd.h"
#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "platform/core/Registry.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/HelpWindow.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace korvane::shell;
using korvane::ui::DialogWindow;
using korvane::ui::HelpWindow;

namespace {

class HelpTest : public AppTest {
 protected:
  void SetUp() override {
    macroDir = registry.path() + "/macros";
    std::filesystem::create_directories(macroDir);
    ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  }
  void TearDown() override {
    AppTest::TearDown();
    ::unsetenv("KORVANE_MACRO_DIR");
  }
  // The program on the sample run, the main window active. `helpFile`, when given, is named in the machine-wide
  // settings; otherwise the help file beside the program serves.
  void StartWithRun(const std::string& helpFile = {}) {
    Start(true);
    if (!helpFile.empty()) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "HelpFileLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(helpFile.c_str()),
                     static_cast<DWORD>(helpFile.size() + 1));
      RegCloseKey(key);
    }
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, 40)) << error;
    char* args[] = {name, files.run.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(2, args).run);
    frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }

  static HelpWindow* Help() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* help = dynamic_cast<HelpWindow*>(w); help && help->isVisible()) return help;
    return nullptr;
  }
  // What the person reads: the heading of the topic the help window was opened at, when that heading is in its
  // view; "(no help window)" or "(topic out of view)" otherwise.
  static std::string ShownTopic() {
    QApplication::processEvents();
    HelpWindow* help = Help();
    if (!help) return "(no help window)";
    QTextBrowser* browser = help->browser();
    const QString anchor = browser->source().fragment();
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it)
        if (!anchor.isEmpty() && it.fragment().charFormat().anchorNames().contains(anchor)) {
          const QRectF place = browser->document()->documentLayout()->blockBoundingRect(block);
          const double top = place.top() - browser->verticalScrollBar()->value();
          if (top < 0 || top + place.height() > browser->viewport()->height()) return "(topic out of view)";
          return block.text().toStdString();
        }
    return "(no topic " + anchor.toStdString() + ")";
  }
  // The help window closed; the window manager hands the focus back to the main window.
  void CloseHelp() {
    while (HelpWindow* help = Help()) help->close();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }

  // A left click on a widget as the window system delivers it: whatever lies on top of that point takes it.
  static void Click(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
    QApplication::processEvents();
  }
  // F1 as the window system delivers it to the active window, press and release apart.
  static void PressF1() {
    QWidget* active = QApplication::activeWindow();
    ASSERT_NE(active, nullptr);
    QTest::keyPress(active->windowHandle(), Qt::Key_F1);
    QTest::keyRelease(active->windowHandle(), Qt::Key_F1);
    QApplication::processEvents();
  }
  // The file's window of a kind brought to the front; its active graph's chart.
  chart::GraphWidget* FrontGraph(bool spectrum) {
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child); data && data->isSpectrumFrame() == spectrum) {
        Click(child);
        frame->mdiArea()->setActiveSubWindow(child);
        auto* view = dynamic_cast<TracePlotView*>(data->view());
        NQPlotGraph* graph = view ? view->Graph(view->GetActiveTraceIndex(FALSE)) : nullptr;
        return graph ? graph->Kit() : nullptr;
      }
    return nullptr;
  }
  // The shown top-level window of a type that holds a control.
  template <class W>
  static W* Shown(int id) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<W*>(w); window && window->isVisible() && window->control(id)) return window;
    return nullptr;
  }
  // The text of the next message box, answered with OK.
  static void AnswerBox(std::string* text) {
    QTimer::singleShot(0, [text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        ADD_FAILURE() << "no message box";
        return;
      }
      *text = box->text().toStdString();
      Click(box->button(QMessageBox::Ok));
    });
  }

  std::string macroDir;
  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
};

// F1 opens the topic of where the person is working: the view clicked last, or the output pane; Help > Contents
// and Index opens the contents.
TEST_F(HelpTest, F1OpensTheTopicOfTheWindowInFront) {
  StartWithRun();
  struct Case {
    const char* where;
    std::function<QWidget*()> click;
    const char* topic;
  };
  const Case cases[] = {
      {"spectrum view", [&] { return static_cast<QWidget*>(FrontGraph(true)); }, "The spectrum window"},
      {"output pane", [&] { return frame->outputBar()->GetActivePane(); }, "The Output Window"},
      {"spectrum view, in front already", [&] { return static_cast<QWidget*>(FrontGraph(true)); },
       "The spectrum window"},
      {"chromatogram view", [&] { return static_cast<QWidget*>(FrontGraph(false)); }, "The chromatogram window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    CloseHelp();
    QWidget* target = c.click();
    ASSERT_NE(target, nullptr);
    Click(target);
    PressF1();
    EXPECT_EQ(ShownTopic(), c.topic);
  }
  CloseHelp();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Help", "&Contents and Index"}));
  EXPECT_EQ(ShownTopic(), "Korvane Help");
  EXPECT_EQ(Help()->windowTitle(), "Korvane Help");
}

// A dialog without help of its own opens the program's help at its own topic, from F1 as from its Help button; the
// macro windows share the macros' topic. The help window takes the person's input over the modal dialog and stays
// open once the dialog is gone.
TEST_F(HelpTest, DialogsWithoutHelpOfTheirOwnOpenTheirTopic) {
  StartWithRun();
  ASSERT_NE(ActivateSpectrumWindow(frame), nullptr);
  struct Case {
    std::vector<std::string> menu;
    const char* topic;
  };
  const Case cases[] = {
      {{"&Tools", "Processing &History Options..."}, "Processing History Options"},
      {{"&Tools", "&Assign Macro..."}, "Macros"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu.back());
    CloseHelp();
    std::string shown;
    bool paged = false;
    WhenModal([&](DialogWindow&) {
      PressF1();
      shown = ShownTopic();
      // A page back (Shift+Space), typed into the help window while the dialog is still up.
      HelpWindow* help = Help();
      ASSERT_NE(help, nullptr);
      QScrollBar* bar = help->browser()->verticalScrollBar();
      const int before = bar->value();
      QTest::keyPress(help->windowHandle(), Qt::Key_Space, Qt::ShiftModifier);
      QTest::keyRelease(help->windowHandle(), Qt::Key_Space, Qt::ShiftModifier);
      paged = bar->value() < before;
      help->browser()->scrollToAnchor(help->browser()->source().fragment());
    });
    EXPECT_TRUE(ChooseMenu(frame->menuBar(), c.menu));
    EXPECT_EQ(shown, c.topic);
    EXPECT_TRUE(paged) << "the help window takes keys over the modal dialog";
    EXPECT_EQ(ShownTopic(), c.topic) << "help stays open after the dialog";
  }

  // The Macros window, the macro runtime's own, shares that topic too.
  CloseHelp();
  std::string shown;
  QTimer::singleShot(0, [&shown] {
    QPointer<QWidget> macros = QApplication::activeModalWidget();
    ASSERT_NE(macros, nullptr);
    macros->activateWindow();
    QApplication::processEvents();
    PressF1();
    shown = ShownTopic();
    if (macros) macros->close();
  });
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Tools", "&Macros..."}));
  EXPECT_EQ(shown, "Macros");

  // User-defined Amino Acids, opened from the ion calculator, has a Help button of the framework's.
  CloseHelp();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Applications", "Ion &Fragmentation Calculator ..."}));
  auto* calculator = Shown<CIonFragmCalcWnd>(CIonFragmCalcDlg::IDC_USER_AAS);
  ASSERT_NE(calculator, nullptr);
  shown.clear();
  WhenModal([&](DialogWindow& aminoAcids) {
    auto* help = qobject_cast<QAbstractButton*>(aminoAcids.control(CUserDefAAsDlg::IDC_HELP_BUTTON));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isEnabled());
    Click(help);
    shown = ShownTopic();
  });
  auto* button = qobject_cast<QAbstractButton*>(calculator->control(CIonFragmCalcDlg::IDC_USER_AAS));
  ASSERT_NE(button, nullptr);
  Click(button);
  EXPECT_EQ(shown, "User-defined Amino Acids");
}

// F1 in File > Open's dialog, the toolkit's file dialog with the file list below it, opens that dialog's topic.
TEST_F(HelpTest, F1InTheFileOpenDialogOpensItsTopic) {
  StartWithRun();
  std::string shown;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ran = true;
    // The dialog fills its view after it shows; it is the active window once that settles.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (QApplication::activeWindow() == dialog) return true;
          dialog->activateWindow();
          return false;
        },
        60000));
    PressF1();
    shown = ShownTopic();
    FileOpenControls* controls = nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (auto* c = dynamic_cast<FileOpenControls*>(w)) controls = c;
    ASSERT_NE(controls, nullptr);
    Click(controls->cancelButton());
  });
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "&Open..."}));
  EXPECT_TRUE(ran);
  EXPECT_EQ(shown, "Select File(s)");
}

// A help file that cannot serve the topic asked says so, and no help window claims otherwise; Contents and Index
// with a file that lacks its topic shows the file from its top.
TEST_F(HelpTest, AHelpFileThatCannotServeIsTold) {
  const std::string helpFile = registry.path() + "/help/Korvane.html";
  std::filesystem::create_directories(registry.path() + "/help");
  StartWithRun(helpFile);
  ASSERT_NE(FrontGraph(true), nullptr);
  struct Case {
    const char* what;
    const char* content;  // null: no file
    std::string box;
  };
  const Case cases[] = {
      {"a file without the topic", "<html><body><h1><a name=\"20082\">Chromatograms</a></h1></body></html>",
       "Help cannot be shown: the help file '" + helpFile + "' has no topic 20083."},
      {"a compiled help file", "ITSF\x03\x00\x00\x00",
       "Help cannot be shown: '" + helpFile + "' is not an HTML help file."},
      {"no file", nullptr, "Help cannot be shown: cannot open '" + helpFile + "': No such file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.content)
      std::ofstream(helpFile, std::ios::binary) << c.content;
    else
      std::filesystem::remove(helpFile);
    // The box of the round before gone, the window manager hands the focus back to the main window.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Click(FrontGraph(true));
    std::string box;
    AnswerBox(&box);
    PressF1();
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(Help(), nullptr);
  }

  std::ofstream(helpFile, std::ios::binary) << "<html><body><h1>Other help</h1><p>Its own pages.</p></body></html>";
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Help", "&Contents and Index"}));
  HelpWindow* help = Help();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->browser()->document()->begin().text(), "Other help");
  EXPECT_EQ(help->browser()->verticalScrollBar()->value(), 0);
}

// The user-label tool of either view, reached from its Peak Label dialog: F1 in it opens its topic for that view.
TEST_F(HelpTest, F1InTheUserLabelToolOpensItsTopic) {
  StartWithRun();
  for (const auto& [spectrum, topic] :
       {std::pair{true, "Spectrum user labels"}, std::pair{false, "Chromatogram user labels"}}) {
    SCOPED_TRACE(topic);
    CloseHelp();
    ASSERT_NE(FrontGraph(spectrum), nullptr);
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"Pea&ks", "Peak &Label ..."}));
    auto* peakLabels = Shown<DialogWindow>(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
    ASSERT_NE(peakLabels, nullptr);
    Click(peakLabels->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP));
    auto* userLabels = Shown<VXUserLabelListWnd>(korvane::ui::IDCANCEL);
    ASSERT_NE(userLabels, nullptr);
    userLabels->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(userLabels));
    PressF1();
    EXPECT_EQ(ShownTopic(), topic);
    EXPECT_TRUE(userLabels->isVisible()) << "help leaves the tool open";
    Click(userLabels->control(korvane::ui::IDCANCEL));
    // The Peak Label dialog is modeless: closed, so that the other view's round finds its own.
    QPointer<DialogWindow> closing(peakLabels);
    Click(peakLabels->control(korvane::ui::IDCANCEL));
    ASSERT_TRUE(!closing || !closing->isVisible());
  }
}

// Help asked from a dialog opens beside it, so the dialog stays in sight, and on the screen: narrowed to the room
// beside the dialog when the screen is small, over the dialog's edge only when there is no room beside it at all.
// Asked again from another dialog, it moves beside that one.
TEST_F(HelpTest, HelpOpensBesideTheDialogAskingForIt) {
  StartWithRun();
  ASSERT_NE(FrontGraph(true), nullptr);
  const QRect screen = frame->screen()->availableGeometry();
  // F1 in `dialog`, moved first as a person drags it (to the screen's left edge or its middle): the help's place.
  const auto helpFrom = [&](QWidget& dialog, bool atLeftEdge) {
    const QRect at = dialog.frameGeometry();
    dialog.move(atLeftEdge ? screen.left() : screen.center().x() - at.width() / 2, screen.top() + 40);
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    PressF1();
    HelpWindow* help = Help();
    if (!help) {
      ADD_FAILURE() << "no help window";
      return;
    }
    const QRect shown = help->frameGeometry(), asked = dialog.frameGeometry();
    EXPECT_TRUE(screen.contains(shown)) << "on the screen";
    const bool roomBeside = std::max(screen.right() - asked.right(), asked.left() - screen.left()) >= 320;
    if (roomBeside) {
      EXPECT_FALSE(shown.intersects(asked)) << "beside the dialog";
    }
  };
  struct Case {
    const char* what;
    bool modal;
    bool atLeftEdge;
  } const cases[] = {
      {"a modal dialog at the screen's edge", true, true},
      {"a modal dialog in the screen's middle", true, false},
      {"a modeless dialog at the screen's edge", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseHelp();
    if (c.modal) {
      bool ran = false;
      WhenModal([&](DialogWindow& options) { helpFrom(options, c.atLeftEdge); }, &ran);
      EXPECT_TRUE(ChooseMenu(frame->menuBar(), {"&Tools", "Processing &History Options..."}));
      EXPECT_TRUE(ran);
      continue;
    }
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"Pea&ks", "Peak &Label ..."}));
    auto* peakLabels = Shown<DialogWindow>(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
    ASSERT_NE(peakLabels, nullptr);
    helpFrom(*peakLabels, c.atLeftEdge);
    // The user-label tool asks next: the help moves beside it.
    Click(peakLabels->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP));
    auto* userLabels = Shown<VXUserLabelListWnd>(korvane::ui::IDCANCEL);
    ASSERT_NE(userLabels, nullptr);
    helpFrom(*userLabels, true);
    Click(userLabels->control(korvane::ui::IDCANCEL));
    Click(peakLabels->control(korvane::ui::IDCANCEL));
  }
}

}  // namespace
