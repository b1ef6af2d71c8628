// Dialogs as a person meets them: opened from the menu bar, filled with keys and pressed with the mouse, in the
// program with the sample run open.
#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/ElemCompDlgs.h"
#include "app/processing/logic/IsotopeDlgs.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/SPLPeakDetectSheet.h"
#include "app/processing/logic/SpectrumPrompts.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/ui/PromptWindows.h"
#include "app/session/SampleData.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/TracePlotView.h"
#include "app/views/ViewEnvironment.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/analysis/tests/WrapperFixture.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CPSDCalibPropPage.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CPSDSegPropPage.h"
#include "data/calibration/ui/logic/VXAutoCalDlg.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXUserLabelEntryDlg.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/core/Crt.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/Services.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <gtest/gtest.h>

using namespace korvane::ui;
using namespace korvane::shell;

namespace {

// The item at a path of menu texts in the menu bar; each menu's update handlers run as when it opens.
QAction* MenuItem(CMainFrame* frame, const std::vector<QString>& path) {
  QList<QAction*> actions = frame->menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& text : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->isVisible() && a->text() == text) found = a;
    if (!found) return nullptr;
    if (QMenu* menu = found->menu()) {
      Q_EMIT menu->aboutToShow();
      actions = menu->actions();
    }
  }
  return found;
}

// Chooses an item as a person does: it must be there and enabled.
void Choose(CMainFrame* frame, const std::vector<QString>& path) {
  QAction* item = MenuItem(frame, path);
  ASSERT_NE(item, nullptr) << path.back().toStdString();
  ASSERT_TRUE(item->isEnabled()) << path.back().toStdString();
  item->trigger();
}

// A left click at a point of a widget, delivered to its window as the window system does: whatever lies on top
// of that point takes it.
void Click(QWidget* widget, QPoint at = QPoint(-1, -1)) {
  ASSERT_NE(widget, nullptr);
  QWidget* top = widget->window();
  ASSERT_NE(top->windowHandle(), nullptr);
  const QPoint local = at == QPoint(-1, -1) ? widget->rect().center() : at;
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
  QApplication::processEvents();
}

// A click into the field, then its text replaced by keys.
void Type(QWidget* field, const char* text) {
  Click(field);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

// The shown top-level dialog with a title.
DialogWindow* Shown(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title)
      if (auto* d = dynamic_cast<DialogWindow*>(w)) return d;
  return nullptr;
}

// The titles of a list's columns, in order, each followed by "|".
std::string ColumnTitles(QWidget* widget) {
  std::string titles;
  if (auto* list = qobject_cast<QTreeWidget*>(widget))
    for (int c = 0; c < list->columnCount(); ++c) titles += list->headerItem()->text(c).toStdString() + "|";
  return titles;
}

// Answers modal windows as they come up, polling so that it never waits on one: `answer` gets each modal window
// (dialog or message box) and says whether it was one expected. Any other modal window, and any still open at the
// deadline, fails the test and is closed so the test goes on.
class ModalPoller {
 public:
  explicit ModalPoller(std::function<bool(QWidget&)> answer, int deadlineMs = 10000)
      : answer_(std::move(answer)), left_(deadlineMs / kStepMs) {
    timer_.setInterval(kStepMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  int answered() const { return answered_; }

 private:
  static constexpr int kStepMs = 50;
  static void Close(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (--left_ < 0) {
      ADD_FAILURE() << "modal window still open: " << modal->windowTitle().toStdString();
      Close(modal);
      return;
    }
    if (modal == last_) return;  // answered already: a click it ignored shows at the deadline
    last_ = modal;
    modal->activateWindow();
    QApplication::processEvents();
    if (answer_(*modal)) {
      ++answered_;
      return;
    }
    ADD_FAILURE() << "unexpected modal window: " << modal->windowTitle().toStdString();
    Close(modal);
  }
  std::function<bool(QWidget&)> answer_;
  int left_;
  int answered_ = 0;
  QPointer<QWidget> last_;
  QTimer timer_;
};

class ByHandTest : public AppTest {
 protected:
  void SetUp() override {
    Start(true);
    ASSERT_TRUE(app->InitInstance(argc, argv).run);
    frame = app->mainFrame();
    frame->show();
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error)) << error;
  }
  CKorvaneDoc* OpenRun() {
    auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(files.run));
    QApplication::processEvents();
    return doc;
  }
  // Brings the file's spectrum or chromatogram frame to the front.
  void Activate(bool spectrum) {
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
      auto* data = dynamic_cast<CDataFrame*>(w);
      if (data && data->isSpectrumFrame() == spectrum) frame->mdiArea()->setActiveSubWindow(w);
    }
    QApplication::processEvents();
    ASSERT_EQ(frame->menuKind(), spectrum ? FrameMenuKind::Spectrum : FrameMenuKind::Chromatogram);
  }
  // Peaks > Peak Label ... on the active chromatogram: the dialog it shows.
  DialogWindow* OpenChroPeakLabel() {
    Choose(frame, {"Pea&ks", "Peak &Label ..."});
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<DialogWindow*>(w);
          d && d->isVisible() && d->control(CChroPeakLabelDlg::IDC_VIAL_NUMBER))
        return d;
    return nullptr;
  }
  korvane::ui::testing::ScriptedBoxes boxes;
  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
};

// Process > Mass Calibration > Manual Calibration ...: each column of the matched peaks holds a mass.
TEST_F(ByHandTest, ManualCalibrationColumnsHoldAMass) {
  ASSERT_NE(OpenRun(), nullptr);
  Activate(true);
  Choose(frame, {"&Process", "&Mass Calibration", "&Manual Calibration ..."});
  DialogWindow* w = Shown("Manual Mass Calibration");
  ASSERT_NE(w, nullptr);
  auto* list = qobject_cast<QTreeWidget*>(w->control(CIntMassCalibDlg::IDC_MATCH_LIST));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->columnCount(), 3);
  const QFontMetrics metrics(list->font());
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(list->columnWidth(c), metrics.horizontalAdvance("1234.56789")) << c;
    EXPECT_GE(list->columnWidth(c), list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c))) << c;
  }
  Click(w->control(CIntMassCalibDlg::IDC_CLOSE));
}

// Applications > Elemental Composition ...: the mass type clicked is what Calculate searches with, and the
// calculator opens again showing it.
TEST_F(ByHandTest, TheCompositionCalculatorKeepsTheMassTypeClicked) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  Activate(true);
  const auto open = [&] {
    Choose(frame, {"&Applications", "&Elemental Composition ..."});
    return Shown("Elemental Composition Calculator");
  };
  const auto radio = [](DialogWindow* w, int id) { return qobject_cast<QRadioButton*>(w->control(id)); };
  DialogWindow* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(radio(w, CElemCompCalcDlg::IDC_MONO)->isChecked()) << "a new document searches monoisotopic masses";
  EXPECT_FALSE(radio(w, CElemCompCalcDlg::IDC_AVERAGE)->isChecked());
  Click(radio(w, CElemCompCalcDlg::IDC_AVERAGE));
  {
    korvane::ui::testing::ScriptedBoxes told;
    told.expect("No Matches found!");  // no target masses listed
    Click(w->control(IDOK));
    EXPECT_EQ(doc->m_SpecSettings.ElemComp.massType, 1);
    for (int i = 0; i < 3000 && told.pending() > 0; ++i) {
      korvane::ui::drain();
      QTest::qWait(20);
    }
    ASSERT_EQ(told.pending(), 0u) << "the search did not end";
  }
  Click(w->control(IDCANCEL));
  ASSERT_EQ(Shown("Elemental Composition Calculator"), nullptr);

  w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(radio(w, CElemCompCalcDlg::IDC_AVERAGE)->isChecked());
  EXPECT_FALSE(radio(w, CElemCompCalcDlg::IDC_MONO)->isChecked());
  Click(w->control(IDCANCEL));
}

// Peaks > Filter Peak List ...: a filter switched off keeps its charge state for when it is switched on again, and
// automatic calibration then filters the peaks by intensity alone.
TEST_F(ByHandTest, ASwitchedOffPeakFilterLeavesCalibrationToTheIntensity) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  Activate(true);
  {
    korvane::ui::testing::ScriptedBoxes asked;
    asked.expect("Disabling saturation correction could affect mass accuracy. Do you still want to disable?", IDYES);
    Choose(frame, {"&Process", "A&uto Saturation Correction", "O&ff"});
  }
  // The run's references, as Save Settings of the automatic calibration dialog leaves them.
  const korvane::session::SampleSet& samples = korvane::session::Samples();
  for (const korvane::session::RunPeak& p : samples.peaks)
    doc->m_SpecSettings.AutoRecal.refMasses.emplace_back(p.reference, 1, 0, "Reference", "");

  // A check box is clicked on its box, at its left end.
  const auto tick = [](QWidget* box) { Click(box, QPoint(6, box->height() / 2)); };
  const auto filterDialog = [&] {
    Choose(frame, {"Pea&ks", "&Filter Peak List ..."});
    return Shown("Mass Peak List Filter");
  };
  DialogWindow* filter = filterDialog();
  ASSERT_NE(filter, nullptr);
  tick(filter->control(CPeakListFilterDlg::IDC_ENABLE));  // a new document's filter starts switched off
  tick(filter->control(CPeakListFilterDlg::IDC_CHARGE_CHECK));
  QWidget* charge = filter->control(CPeakListFilterDlg::IDC_CHARGE);
  Type(charge, "2");
  Click(filter->control(IDOK));
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.labelFilterFlags, 0x10u);
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.labelChargeState, 2);
  filter = filterDialog();
  ASSERT_NE(filter, nullptr);
  tick(filter->control(CPeakListFilterDlg::IDC_ENABLE));
  EXPECT_FALSE(filter->control(CPeakListFilterDlg::IDC_CHARGE)->isEnabled());
  Click(filter->control(IDOK));
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.labelFilterFlags, 0x11u);

  Choose(frame, {"&Process", "Auto Calibrate &State", "O&n"});
  bool typed = false;
  WhenModal(
      [](DialogWindow& d) {
        QWidget* number = d.control(CSelectSpectrumDlg::IDC_NUMBER);
        Type(number, "100");
        Click(d.control(IDOK));
      },
      &typed);
  Choose(frame, {"&Display", "&Spectrum", "At ..."});
  ASSERT_TRUE(typed);
  ASSERT_EQ(doc->GetSpectrumIndex(1), 99);

  const std::string result = static_cast<QPlainTextEdit*>(frame->outputBar()->pane(0))->toPlainText().toStdString();
  EXPECT_NE(result.find("Successful calibration"), std::string::npos) << result;
  EXPECT_NE(result.find(StringPrintf("%d remaining matches", static_cast<int>(samples.peaks.size()))),
            std::string::npos)
      << result;
  const int trace = doc->GetActiveSpecTrace(FALSE);
  ASSERT_GE(trace, 0);
  const std::string title = doc->SpecTrace(trace).GetTraceTitle();
  EXPECT_NE(title.find(" AC"), std::string::npos) << title;
  EXPECT_EQ(title.find("AC-Failed"), std::string::npos) << title;
  // The calibrated peaks sit on their references.
  VXPeakTable after;
  doc->GetSpecPeakTable(trace, after);
  const int centroid = doc->m_SpecSettings.GlobalPeaks.topType;
  for (const korvane::session::RunPeak& p : samples.peaks)
    EXPECT_NEAR(after.GetPeak(after.GetPeakNearest(p.reference, centroid))->GetXVal(centroid), p.reference, 0.01);
  EXPECT_EQ(doc->m_SpecSettings.GlobalPeaks.labelFilterFlags, 0x11u);  // the stored word stays as it was
}

// Noise Reduction ... sits under Process after Noise Filter/Smooth ... in both windows and runs on the active trace.
TEST_F(ByHandTest, NoiseReductionIsReachedFromTheProcessMenu) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  for (const bool spectrum : {true, false}) {
    SCOPED_TRACE(spectrum ? "spectrum" : "chromatogram");
    Activate(spectrum);
    QAction* item = MenuItem(frame, {"&Process", "Noise &Reduction ..."});
    ASSERT_NE(item, nullptr);
    const QList<QAction*> process = MenuItem(frame, {"&Process"})->menu()->actions();
    const qsizetype at = process.indexOf(item);
    ASSERT_GT(at, 0);
    EXPECT_EQ(process[at - 1]->text(), "Noise &Filter/Smooth ...");
    const std::string before = spectrum ? doc->GetSpecTraceTitle(0) : doc->GetChroTraceTitle(0);
    bool ran = false;
    WhenModal(
        [&](DialogWindow& d) {
          EXPECT_EQ(d.windowTitle(), "Noise Reduction");
          Click(d.control(IDOK));
        },
        &ran);
    Choose(frame, {"&Process", "Noise &Reduction ..."});
    EXPECT_TRUE(ran);
    EXPECT_NE(spectrum ? doc->GetSpecTraceTitle(0) : doc->GetChroTraceTitle(0), before);
  }
}

// Display > Dark Background, then White Background: graph 0 of both windows takes each preset's background.
TEST_F(ByHandTest, BackgroundPresetsReachTheGraphs) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  const auto background = [doc](bool spectrum) -> int {
    auto* view = spectrum ? dynamic_cast<TracePlotView*>(doc->FindSpecView())
                          : dynamic_cast<TracePlotView*>(doc->FindChroView());
    NQPlotGraph* graph = view ? view->Graph(0) : nullptr;
    return graph ? graph->GetGraphBckgrnd() : -1;
  };
  for (const bool spectrum : {true, false}) {
    SCOPED_TRACE(spectrum ? "spectrum" : "chromatogram");
    Activate(spectrum);
    Choose(frame, {"&Display", "&Dark Background"});
    EXPECT_EQ(background(true), 0);
    EXPECT_EQ(background(false), 0);
    Choose(frame, {"&Display", "&White Background"});
    EXPECT_EQ(background(true), 15);
    EXPECT_EQ(background(false), 15);
  }
}

// Window > Tile Vertical with the three sample files open in the main window at its first size (1024 x 720): the
// run's spectrum window is narrow, and its mass labels must stay apart. Ink in the row band of the X tick labels is gathered into groups
// (glyph gaps of up to three columns join a group); each group must be a single label.
TEST_F(ByHandTest, TiledWindowsKeepTheirMassLabelsApart) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(app->OpenDocumentFile(files.flat), nullptr);
  frame->resize(800, 720);  // three windows tile side by side, each under 300 pixels wide
  QApplication::processEvents();
  Choose(frame, {"&Window", "Tile &Vertical"});
  QApplication::processEvents();
  auto* view = dynamic_cast<TracePlotView*>(doc->FindSpecView());
  ASSERT_NE(view, nullptr);
  NQPlotGraph* graph = view->Graph(0);
  ASSERT_NE(graph, nullptr);
  chart::GraphWidget* kit = graph->Kit();
  ASSERT_NE(kit, nullptr);
  ASSERT_LT(kit->width(), 300) << "the tiled window is not narrow";
  const QImage image = kit->picture().convertToFormat(QImage::Format_RGB32);
  const QRect plot = kit->plotRect();
  const chart::Font font = kit->axis(chart::Axis::X).labelFont;
  const QSizeF label = kit->textSize("888", font);  // the widest tick label of 760 to 920
  const int labelWidth = int(std::ceil(label.width() * kit->width())) + 1;
  const int top = plot.bottom() + 5, bottom = std::min(image.height(), top + int(label.height() * kit->height()) + 4);
  const QRgb background = image.pixel(plot.left() - 1, top);
  std::vector<int> widths;
  int start = -1, last = -10;
  for (int x = plot.left() - labelWidth; x <= plot.right() + labelWidth; ++x) {
    bool ink = false;
    for (int y = top; y < bottom && x >= 0 && x < image.width(); ++y) ink = ink || image.pixel(x, y) != background;
    if (!ink) continue;
    if (x - last > 3) {
      if (start >= 0) widths.push_back(last - start + 1);
      start = x;
    }
    last = x;
  }
  if (start >= 0) widths.push_back(last - start + 1);
  ASSERT_GE(widths.size(), 2u);
  for (int w : widths) EXPECT_LE(w, labelWidth) << "mass labels run into each other";
}

// File > Export > New Data Format...: a mouse click on OK of "Convert to .DAT Format" runs the conversion, whose
// notice is closed with a click too.
TEST_F(ByHandTest, NewDataFormatConvertsOnAClickOnOk) {
  const std::filesystem::path folder = registry.path() + "/spc";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "run.cgm", std::ios::binary) << flatfixture::AcquisitionCgm().Str();
  std::ofstream(folder / "run.spc", std::ios::binary) << flatfixture::AcquisitionSpc().Str();
  ASSERT_NE(app->OpenDocumentFile((folder / "run.spc").string()), nullptr);
  QApplication::processEvents();
  Activate(true);
  const std::string target = (folder / "run.dat").string();
  ModalPoller poller([&](QWidget& w) {
    if (auto* d = dynamic_cast<DialogWindow*>(&w); d && w.windowTitle() == "Convert to .DAT Format") {
      Click(d->control(IDOK));
      return true;
    }
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box || box->text().toStdString() != "Conversion complete. New file\nname is " + target) return false;
    Click(box->button(QMessageBox::Ok));
    return true;
  });
  Choose(frame, {"&File", "&Export", "&New Data Format..."});
  EXPECT_EQ(poller.answered(), 2);
  EXPECT_TRUE(std::filesystem::exists(target));
}

// Over an existing .dat the dialog asks before overwriting; the click on Yes ends in the new file in its place,
// with nothing left beside it.
TEST_F(ByHandTest, NewDataFormatReplacesAnExistingDatOnYes) {
  const std::filesystem::path folder = registry.path() + "/spc";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "run.cgm", std::ios::binary) << flatfixture::AcquisitionCgm().Str();
  std::ofstream(folder / "run.spc", std::ios::binary) << flatfixture::AcquisitionSpc().Str();
  std::ofstream(folder / "run.dat", std::ios::binary) << "an older analysis";
  ASSERT_NE(app->OpenDocumentFile((folder / "run.spc").string()), nullptr);
  QApplication::processEvents();
  Activate(true);
  const std::string target = (folder / "run.dat").string();
  std::vector<std::string> boxes;
  ModalPoller poller([&](QWidget& w) {
    if (auto* d = dynamic_cast<DialogWindow*>(&w); d && w.windowTitle() == "Convert to .DAT Format") {
      // Clicked from the event loop, not from inside the poller, so the poller can answer the question the click
      // brings up.
      QTimer::singleShot(0, [ok = QPointer<QWidget>(d->control(IDOK))] {
        if (ok) Click(ok);
      });
      return true;
    }
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) return false;
    boxes.push_back(box->text().toStdString());
    Click(box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok));
    return true;
  });
  Choose(frame, {"&File", "&Export", "&New Data Format..."});
  EXPECT_EQ(poller.answered(), 3);
  EXPECT_EQ(boxes,
            (std::vector<std::string>{target + " exists, Conversion will overwite the File\nDo you want to continue",
                                      "Conversion complete. New file\nname is " + target}));
  std::ifstream in(target, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << "a compound file";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().rfind("run.dat.", 0), std::string::npos) << entry.path();
}

// With the run and the MALDI file open, a click into a window selects that window's file in the Project
// Workspace, and the window clicked stays the active one.
TEST_F(ByHandTest, TheProjectTreeFollowsTheClickedWindow) {
  CKorvaneDoc* run = OpenRun();
  auto* maldi = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(files.maldi));
  QApplication::processEvents();
  ASSERT_TRUE(run && maldi);
  QTreeWidget* tree = frame->fileView()->tree();
  const auto selectedFile = [tree]() -> std::string {
    QTreeWidgetItem* item = tree->currentItem();
    while (item && item->parent()) item = item->parent();
    return item ? item->text(0).toStdString() : std::string();
  };
  const auto frameOf = [this](CKorvaneDoc* doc, bool spectrum) -> CDataFrame* {
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(w);
          data && data->document() == doc && data->isSpectrumFrame() == spectrum)
        return data;
    return nullptr;
  };
  struct Case {
    const char* name;
    CKorvaneDoc* doc;
    bool spectrum;
    std::string path;
  };
  const Case cases[] = {{"run chromatogram", run, false, files.run},
                        {"maldi spectrum", maldi, true, files.maldi},
                        {"run spectrum", run, true, files.run}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDataFrame* target = frameOf(c.doc, c.spectrum);
    ASSERT_NE(target, nullptr);
    Click(target->widget());
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), target);
    EXPECT_EQ(selectedFile(), c.path);
  }
}

// Process > Convert to Zero-charge Spectrum ...: OK in the tool window puts a spectrum of neutral masses in the
// graph, whose axis is titled "Mass"; the next spectrum of the run brings "Mass (m/z)" back.
TEST_F(ByHandTest, AZeroChargeSpectrumIsTitledInMasses) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  Activate(true);
  auto* view = dynamic_cast<TracePlotView*>(doc->FindSpecView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Graph(0)->GetXAxisTitle(), "Mass (m/z)");
  Choose(frame, {"&Process", "&Convert to Zero-charge Spectrum ..."});
  DialogWindow* w = Shown("Zero Charge Spectrum Conversion");
  ASSERT_NE(w, nullptr);
  Click(w->control(IDOK));
  ASSERT_NE(doc->GetSpecTraceTitle(0).find("=>DECONV"), std::string::npos) << doc->GetSpecTraceTitle(0);
  EXPECT_EQ(view->Graph(0)->GetXAxisTitle(), "Mass");
  Choose(frame, {"&Display", "&Spectrum", "&Next Spectrum"});
  ASSERT_EQ(doc->GetSpecTraceTitle(0).find("=>DECONV"), std::string::npos) << doc->GetSpecTraceTitle(0);
  EXPECT_EQ(view->Graph(0)->GetXAxisTitle(), "Mass (m/z)");
}

// Applications > Isotope Calculator ...: Calculate shows the whole profile, its mass range rounded outward to
// whole masses, in a graph the user had zoomed elsewhere, and again for another resolution.
TEST_F(ByHandTest, TheIsotopeProfileIsShownWhole) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  Activate(true);
  auto* view = dynamic_cast<TracePlotView*>(doc->FindSpecView());
  ASSERT_NE(view, nullptr);
  Choose(frame, {"&Applications", "&Isotope Calculator ..."});
  DialogWindow* w = Shown("Isotope Calculator");
  ASSERT_NE(w, nullptr);
  Click(w->control(CIsotopeCalcDlg::IDC_TYPE_ELEMENTAL));
  auto* formula = qobject_cast<QComboBox*>(w->control(CIsotopeCalcDlg::IDC_ELEMENTAL));
  ASSERT_NE(formula, nullptr);
  Type(formula->lineEdit(), "C6H12O6");
  Click(w->control(CIsotopeCalcDlg::IDC_RES_DALTON));
  for (const char* resolution : {"0.1", "0.2"}) {
    SCOPED_TRACE(resolution);
    const int slot = view->GetActiveTraceIndex(FALSE);
    NQPlotGraph* graph = view->Graph(slot);
    ASSERT_NE(graph, nullptr);
    double low = 0.0, high = 0.0;
    graph->GetCurXRange(&low, &high);
    graph->ZoomGraph(low + (high - low) * 0.4, low + (high - low) * 0.6);
    Type(w->control(CIsotopeCalcDlg::IDC_DALTON), resolution);
    Click(w->control(IDOK));
    ASSERT_EQ(doc->GetSpecTraceTitle(slot), "ISO:C6H12O6");
    const CSpecTrace& trace = doc->SpecTrace(slot);
    ASSERT_GT(trace.GetArraySize(), 1);
    double first = trace.GetXVal(0), last = first;
    for (int i = 0; i < trace.GetArraySize(); ++i) {
      first = std::min(first, trace.GetXVal(i));
      last = std::max(last, trace.GetXVal(i));
    }
    graph->GetCurXRange(&low, &high);
    EXPECT_EQ(low, std::floor(first));
    EXPECT_EQ(high, std::ceil(last));
    EXPECT_EQ(doc->m_SpecSettings.IsotopeCalcResDalton, std::stof(resolution)) << "computed with the typed value";
  }
  Click(w->control(IDCANCEL));
}

// Process > Noise Reduction ... applied `times` to the active window's file, OK pressed each time: each step adds
// to the graph title and to the processing history.
void ReduceNoise(CMainFrame* frame, int times) {
  for (int i = 0; i < times; ++i) {
    bool ran = false;
    WhenModal([](DialogWindow& d) { Click(d.control(IDOK)); }, &ran);
    Choose(frame, {"&Process", "Noise &Reduction ..."});
    ASSERT_TRUE(ran);
  }
}

// A spectrum whose steps make its title wider than its graph shows the title's beginning, where the file and the
// spectrum number stand, and ends it in an ellipsis.
TEST_F(ByHandTest, ALongSpectrumTitleShowsItsBeginning) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  Activate(true);
  ASSERT_TRUE(doc->ShowSpectrumAt(99, FALSE));
  auto* view = dynamic_cast<TracePlotView*>(doc->FindSpecView());
  ASSERT_NE(view, nullptr);
  chart::GraphWidget* kit = view->Graph(0)->Kit();
  ReduceNoise(frame, 8);
  const QString full = kit->text(kit->graphTitleObject());
  const qsizetype number = full.indexOf("#100");
  ASSERT_GE(number, 0) << full.toStdString();
  ASSERT_GT(kit->textSize(full, kit->font(kit->graphTitleObject())).width(), 1.0) << "the title fits its graph";
  const QString shown = kit->shownGraphTitle(kit->size());
  EXPECT_TRUE(shown.startsWith(full.left(number + 4))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
}

// Process > Processing History > Remove History ... after steps whose titles differ only at their end: every row
// can be read whole, in a list as wide as the widest title where the screen has room and scrolled sideways where it
// has not, so no two rows read the same.
TEST_F(ByHandTest, RemoveHistoryRowsShowWhatTellsThemApart) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  Activate(true);
  ASSERT_TRUE(doc->ShowSpectrumAt(99, FALSE));
  int done = 0;
  for (const int steps : {4, 12}) {  // titles that fit the screen, then ones wider than it
    SCOPED_TRACE(steps);
    ReduceNoise(frame, steps - std::exchange(done, steps));
    ASSERT_NE(doc->GetSpecHistoryTitles(), nullptr);
    ASSERT_GE(doc->GetSpecHistoryTitles()->size(), size_t(steps));
    bool ran = false;
    WhenModal(
        [&](DialogWindow& d) {
          auto* list = qobject_cast<QListWidget*>(d.control(CRemoveHistoryDlg::IDC_LIST));
          ASSERT_NE(list, nullptr);
          ASSERT_EQ(list->count(), int(doc->GetSpecHistoryTitles()->size()));
          const QFontMetrics metrics(list->font());
          // The item's text is drawn inside the focus frame's margin at either side.
          const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
          const int view = list->viewport()->width();
          std::set<QString> seen;
          int widest = 0;
          for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            const int need = metrics.horizontalAdvance(text) + 2 * margin;
            widest = std::max(widest, need);
            EXPECT_GE(list->visualRect(list->model()->index(i, 0)).width(), need) << "row " << i << " is cut short";
            QString visible = text;  // what the list shows of the row before it is scrolled
            while (!visible.isEmpty() && metrics.horizontalAdvance(visible) + margin > view) visible.chop(1);
            seen.insert(visible);
          }
          const QRect screen = d.screen()->availableGeometry();
          EXPECT_LE(d.frameGeometry().width(), screen.width());
          EXPECT_GE(view + list->horizontalScrollBar()->maximum(), widest) << "the widest row's end is out of reach";
          if (list->horizontalScrollBar()->maximum() == 0) {
            EXPECT_EQ(int(seen.size()), list->count()) << "rows that read the same";
          } else {
            EXPECT_GE(d.frameGeometry().width(), screen.width() * 9 / 10) << "scrolls though the screen has room";
          }
        },
        &ran);
    Choose(frame, {"&Process", "Pro&cessing History", "&Remove History ..."});
    EXPECT_TRUE(ran);
  }
}

}  // namespace

// A sample file opened, processed and closed with Purge in the "Processing History" prompt keeps its bytes: the
// settings and user labels stored on the close before are stored again unchanged and nothing of the history stays
// in the file.
TEST_F(ByHandTest, APurgedSessionLeavesTheDataFileAsItWas) {
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const std::string& path : {files.run, files.maldi}) {
    SCOPED_TRACE(path);
    // The first close stores the file's settings and the user labels given here (and a MALDI file's first opening
    // seeds its recalibrations).
    auto* first = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(first, nullptr);
    QApplication::processEvents();
    const auto label = [](VXUserPkLabels* list, const char* text, double x, double tolerance) {
      VXUserPeakLabelItem item;
      item.SetUserLabel(x, tolerance, text, 0);
      list->AddUserLabel(item, -1);
    };
    label(first->GetSpecUserLabels(), "M1", 500.0, 0.5);
    if (path == files.run) label(first->GetChroUserLabels(), "pk", first->GetChroTimeXVal(0, 1), 0.001);
    Choose(frame, {"&File", "Close &All"});
    QApplication::processEvents();
    const std::string before = bytes(path);

    CKorvaneDoc* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    Activate(true);
    WhenModal([](DialogWindow& d) { Click(d.control(IDOK)); });
    Choose(frame, {"&Process", "Noise &Reduction ..."});
    ASSERT_NE(doc->GetSpecHistoryTitles(), nullptr);
    ASSERT_FALSE(doc->GetSpecHistoryTitles()->empty()) << "the step is in the history, so the prompt shows";
    ModalPoller poller([](QWidget& w) {
      auto* prompt = dynamic_cast<CProcessingHistoryWnd*>(&w);
      if (!prompt) return false;
      qobject_cast<QAbstractButton*>(prompt->control(CProcessingHistoryDlg::IDPURGE))->click();
      return true;
    });
    Choose(frame, {"&File", "Close &All"});
    QApplication::processEvents();
    EXPECT_EQ(poller.answered(), 1);
    ASSERT_TRUE(app->docManager().documents().empty());
    EXPECT_TRUE(bytes(path) == before) << "the data file changed";
  }
}

namespace {

// A MALDI acquisition of two PSD segments in `folder`; the path made.
std::string WritePsdAcquisition(const std::string& folder) {
  VXVantorAnalysis a;
  std::string name;
  EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", folder, "psd", 0, &name, "app", "title", "", "notes"), 1);
  for (const char* mirror : {"1.0", "0.7"}) {
    std::vector<double> y(200, 10.0);
    for (int k = 90; k < 110; ++k) y[k] = 10.0 + 1000.0 * std::exp(-std::pow((k - 100) / 4.0, 2));
    EXPECT_GT(a.WriteRawSpectrum(y.data(), y.size(), 49.0, 2.0, RAW_PSD, wrapperfixture::MaldiSettings(2), "sp",
                                 vantortest::PsdContext(mirror), "log", ""),
              0u);
  }
  a.TerminateAnalysis();
  return name;
}

// The visible top-level windows other than the main window.
std::vector<QWidget*> ToolWindows(CMainFrame* frame) {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != frame && w->isVisible() && !qobject_cast<QMenu*>(w)) shown.push_back(w);
  return shown;
}

// The Calibration page of the sheet Process > Mass Calibration > PSD Calibration... opens.
DialogWindow* OpenPsdCalibrationPage(CMainFrame* frame) {
  Choose(frame, {"&Process", "&Mass Calibration", "PS&D Calibration..."});
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* sheet = dynamic_cast<SheetWindow*>(w); sheet && sheet->isVisible())
      for (DialogWindow* page : sheet->findChildren<DialogWindow*>())
        if (page->control(CPSDCalibPropPage::IDC_TOLERANCE_UNITS) && page->isVisible()) return page;
  return nullptr;
}

// A reference file chosen through the page's Browse...
void BrowseReferenceFile(DialogWindow* page, const std::string& path) {
  korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest&) { return std::vector{path}; });
  Click(page->control(CPSDCalibPropPage::IDC_BROWSE));
  korvane::ui::SetFileDialogScript(nullptr);
  ASSERT_EQ(qobject_cast<QLineEdit*>(page->control(CPSDCalibPropPage::IDC_REF_FILE))->text().toStdString(), path);
}

// The sheet's Close.
void CloseSheetOf(DialogWindow* page) {
  auto* sheet = dynamic_cast<SheetWindow*>(page->window());
  ASSERT_NE(sheet, nullptr);
  Click(sheet->okButton());
  QApplication::processEvents();
}

// The texts of a list's column, row by row.
std::vector<std::string> ColumnTexts(QWidget* widget, int column) {
  std::vector<std::string> texts;
  if (auto* list = qobject_cast<QTreeWidget*>(widget))
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts.push_back(list->topLevelItem(i)->text(column).toStdString());
  return texts;
}

}  // namespace

// The spectrum view's modeless tools stay with the main window: each is a window of its own whose transient parent
// is the main window, so a click in the main window never buries it; the reference editor a calibration window
// opens belongs to that window in turn.
TEST_F(ByHandTest, TheViewsToolWindowsBelongToTheMainWindow) {
  const std::string psd = WritePsdAcquisition(registry.path() + "/samples");
  ASSERT_FALSE(psd.empty());
  struct Case {
    bool psdFile;
    std::vector<QString> path;
    int referenceButton;  // a button that opens the reference editor, or 0
  } const cases[] = {
      {false, {"&Process", "&Mass Calibration", "&Manual Calibration ..."}, 0},
      {false, {"&Process", "&Mass Calibration", "&Automatic Calibration ..."}, VXAutoCalDlg::IDC_ADD_REF},
      {true, {"&Process", "&Mass Calibration", "PS&D Calibration..."}, 0},
      {false, {"Pea&ks", "&S/N Calculator ..."}, 0},
      {false, {"Pea&ks", "&Resolution Calculator ..."}, 0},
  };
  ASSERT_NE(OpenRun(), nullptr);
  ASSERT_NE(app->OpenDocumentFile(psd), nullptr);
  QApplication::processEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back().toStdString());
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
      auto* data = dynamic_cast<CDataFrame*>(w);
      if (data && data->isSpectrumFrame() && data->document() && (data->document()->GetPathName() == psd) == c.psdFile)
        frame->mdiArea()->setActiveSubWindow(w);
    }
    QApplication::processEvents();
    const std::vector<QWidget*> before = ToolWindows(frame);
    Choose(frame, c.path);
    QApplication::processEvents();
    QWidget* tool = nullptr;
    for (QWidget* w : ToolWindows(frame))
      if (std::find(before.begin(), before.end(), w) == before.end()) tool = w;
    ASSERT_NE(tool, nullptr) << "no window opened";
    EXPECT_TRUE(tool->isWindow());
    ASSERT_NE(tool->windowHandle(), nullptr);
    EXPECT_EQ(tool->windowHandle()->transientParent(), frame->windowHandle()) << tool->windowTitle().toStdString();
    if (c.referenceButton) {
      bool ran = false;
      WhenModal(
          [tool](DialogWindow& editor) {
            ASSERT_NE(editor.windowHandle(), nullptr);
            EXPECT_EQ(editor.windowHandle()->transientParent(), tool->windowHandle());
          },
          &ran);
      Click(static_cast<DialogWindow*>(tool)->control(c.referenceButton));
      EXPECT_TRUE(ran) << "no reference editor";
    }
    tool->close();
    QApplication::processEvents();
  }
}

// Process > PSD Processing...: a precursor mass typed through Change Precursor Mass... and applied with Apply
// Precursor Mass becomes the file's, without a message: the sheet opened again starts at it, and each segment's
// precursor is its mirror ratio times it. The composite spectrum keeps both segments, in ascending mass.
TEST_F(ByHandTest, AnAppliedPsdPrecursorMassIsTheOneTheSheetOpensWith) {
  korvane::ui::testing::ScriptedBoxes asked;  // any message fails the test
  const std::string psd = WritePsdAcquisition(registry.path() + "/samples");
  ASSERT_FALSE(psd.empty());
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(psd));
  ASSERT_NE(doc, nullptr);
  QApplication::processEvents();
  Activate(true);
  const auto composite = [doc] {
    CSpecTrace& t = doc->SpecTrace(doc->GetActiveSpecTrace(FALSE));
    std::vector<double> x;
    for (int i = 0; i < t.GetArraySize(); ++i) x.push_back(t.GetXVal(i));
    return x;
  };
  ASSERT_EQ(composite().size(), 400u);  // two segments of 200 points
  // The Segments page of the sheet the menu item opens.
  const auto openSegments = [&]() -> DialogWindow* {
    Choose(frame, {"&Process", "PS&D Processing..."});
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* sheet = dynamic_cast<SheetWindow*>(w); sheet && sheet->isVisible())
        for (DialogWindow* page : sheet->findChildren<DialogWindow*>())
          if (page->control(CPSDSegPropPage::IDC_CHANGE)) return page;
    return nullptr;
  };
  const auto shown = [](DialogWindow* page) {
    std::vector<std::string> texts{
        qobject_cast<QLabel*>(page->control(CPSDSegPropPage::IDC_PREC_MASS))->text().toStdString()};
    auto* list = qobject_cast<QTreeWidget*>(page->control(CPSDSegPropPage::IDC_LIST));
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
      texts.push_back(list->topLevelItem(i)->text(list->columnCount() - 1).toStdString());
    return texts;
  };

  DialogWindow* page = openSegments();
  ASSERT_NE(page, nullptr) << "no Segments page";
  ASSERT_EQ(shown(page), (std::vector<std::string>{"2000", "2000.000", "1400.000"}));  // mirror ratios 1 and 0.7
  bool typed = false;
  WhenModal(
      [](DialogWindow& d) {
        // The dialog opens with the mass selected, so what the person types replaces it.
        QWidget* mass = d.control(CPSDPrecMassChangeDlg::IDC_MASS);
        ASSERT_EQ(QApplication::focusWidget(), mass);
        QTest::keyClicks(mass, "1234.5");
        Click(d.control(IDOK));
      },
      &typed);
  Click(page->control(CPSDSegPropPage::IDC_CHANGE));
  ASSERT_TRUE(typed);
  ASSERT_EQ(shown(page).front(), "1234.5");
  Click(page->control(CPSDSegPropPage::IDC_APPLY));
  const std::vector<double> applied = composite();
  EXPECT_EQ(applied.size(), 400u) << "a segment was left out";
  EXPECT_TRUE(std::is_sorted(applied.begin(), applied.end()));
  auto* sheet = dynamic_cast<SheetWindow*>(page->window());
  ASSERT_NE(sheet, nullptr);
  Click(sheet->okButton());  // "Close"
  QApplication::processEvents();

  page = openSegments();
  ASSERT_NE(page, nullptr) << "no Segments page the second time";
  EXPECT_EQ(shown(page), (std::vector<std::string>{"1234.5", "1234.500", "864.150"}));
}

// Process > Mass Calibration > PSD Calibration... with the tolerance switched to ppm and the sheet closed: the
// calibration page opened again lists errors in ppm, its column title and a peak then picked in the spectrum alike.
TEST_F(ByHandTest, APsdCalibrationInPpmListsItsErrorsInPpmWhenOpenedAgain) {
  korvane::ui::testing::ScriptedBoxes asked;  // any message fails the test
  const std::string psd = WritePsdAcquisition(registry.path() + "/samples");
  ASSERT_FALSE(psd.empty());
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(psd));
  ASSERT_NE(doc, nullptr);
  QApplication::processEvents();
  Activate(true);
  auto* view = dynamic_cast<TracePlotView*>(doc->FindSpecView());
  ASSERT_NE(view, nullptr);
  const int trace = doc->GetActiveSpecTrace(FALSE);
  ASSERT_GE(trace, 0);
  VXPeakTable* peaks = doc->SpecTrace(trace).GetPeakTable(-1);
  ASSERT_TRUE(peaks && peaks->GetNumPeaks() > 0) << "no peak detected";
  const VXPeakTableElement* top = peaks->GetPeak(0);
  for (int i = 1; i < peaks->GetNumPeaks(); ++i)
    if (peaks->GetPeak(i)->apexY > top->apexY) top = peaks->GetPeak(i);
  const double apex = top->apexX, centroid = top->centroidX;
  // A reference 0.5 below the peak: its error is 0.5 m/z, or 0.5e6 / reference ppm.
  const double reference = std::round(centroid * 1000.0) / 1000.0 - 0.5;
  const std::string refs = registry.path() + "/samples/psd.ref";
  std::ofstream(refs, std::ios::binary) << StringPrintf("%.3f\t1\tr\tP\tC\r\n", reference);

  const auto units = [](DialogWindow* page) {
    return qobject_cast<QComboBox*>(page->control(CPSDCalibPropPage::IDC_TOLERANCE_UNITS))->currentText().toStdString();
  };

  DialogWindow* page = OpenPsdCalibrationPage(frame);
  ASSERT_NE(page, nullptr) << "no Calibration page";
  ASSERT_EQ(units(page), "m/z");
  EXPECT_EQ(ColumnTitles(page->control(CPSDCalibPropPage::IDC_LIST)),
            "Reference Mass|Peak Mass|Mirror Ratio|Error (m/z)|");
  // The reference file chosen through Browse..., the unit with the arrow key from the tolerance before it.
  BrowseReferenceFile(page, refs);
  QWidget* tolerance = page->control(CPSDCalibPropPage::IDC_MASS_TOLERANCE);
  Click(tolerance);
  QTest::keyClick(tolerance, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->control(CPSDCalibPropPage::IDC_TOLERANCE_UNITS));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(units(page), "ppm");
  CloseSheetOf(page);

  page = OpenPsdCalibrationPage(frame);
  ASSERT_NE(page, nullptr) << "no Calibration page the second time";
  ASSERT_EQ(units(page), "ppm");
  QWidget* list = page->control(CPSDCalibPropPage::IDC_LIST);
  EXPECT_EQ(ColumnTitles(list), "Reference Mass|Peak Mass|Mirror Ratio|Error (ppm)|");
  // A right drag over the peak offers the file's nearest reference; OK lists the pair.
  bool offered = false;
  WhenModal([](DialogWindow& d) { Click(d.control(IDOK)); }, &offered);
  chart::GraphWidget* kit = view->Graph(0)->Kit();
  const QRect plot = kit->plotRect();
  const QPoint from(kit->pixelPosition(apex - 6.0, 0).x(), plot.center().y()),
      to(kit->pixelPosition(apex + 6.0, 0).x(), plot.center().y());
  QTest::mousePress(kit, Qt::RightButton, Qt::NoModifier, from);
  QTest::mouseMove(kit, to);
  QTest::mouseRelease(kit, Qt::RightButton, Qt::NoModifier, to);
  QApplication::processEvents();
  ASSERT_TRUE(offered) << "no reference editor";
  auto* rows = qobject_cast<QTreeWidget*>(list);
  ASSERT_EQ(rows->topLevelItemCount(), 1);
  EXPECT_EQ(rows->topLevelItem(0)->text(0).toStdString(), StringPrintf("%.3f", reference));
  double error = 0;
  ASSERT_NE(ParseCNumber(rows->topLevelItem(0)->text(3).toStdString(), error), nullptr);
  EXPECT_NEAR(error, (centroid - reference) * 1e6 / reference, 0.01);
  CloseSheetOf(page);
}

// Process > Mass Calibration > PSD Calibration... with a reference file naming the composite's tallest peak: Match
// lists the peak that segment's own data show there, with the segment's mirror ratio.
TEST_F(ByHandTest, PsdMatchListsThePeakWithItsSegmentsMirrorRatio) {
  korvane::ui::testing::ScriptedBoxes asked;  // any message fails the test
  const std::string psd = WritePsdAcquisition(registry.path() + "/samples");
  ASSERT_FALSE(psd.empty());
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(psd));
  ASSERT_NE(doc, nullptr);
  QApplication::processEvents();
  Activate(true);
  VXPeakTable* peaks = doc->SpecTrace(doc->GetActiveSpecTrace(FALSE)).GetPeakTable(-1);
  ASSERT_TRUE(peaks && peaks->GetNumPeaks() > 0) << "no peak detected";
  const VXPeakTableElement* top = peaks->GetPeak(0);
  for (int i = 1; i < peaks->GetNumPeaks(); ++i)
    if (peaks->GetPeak(i)->apexY > top->apexY) top = peaks->GetPeak(i);
  ASSERT_GT(top->centroidX, 1737.0) << "not the peak of the segment of mirror ratio 1";
  // A wide peak: the reference is of the average kind, within the default tolerance of 0.2.
  const double reference = std::round(top->centroidX * 1000) / 1000 + 0.1;
  const std::string refs = registry.path() + "/samples/top.ref";
  std::ofstream(refs, std::ios::binary) << StringPrintf("%.3f\t1\ta\tP\tC\r\n", reference);

  DialogWindow* page = OpenPsdCalibrationPage(frame);
  ASSERT_NE(page, nullptr) << "no Calibration page";
  BrowseReferenceFile(page, refs);
  Click(page->control(CPSDCalibPropPage::IDC_MATCH));
  QWidget* list = page->control(CPSDCalibPropPage::IDC_LIST);
  EXPECT_EQ(ColumnTexts(list, 0), std::vector<std::string>{StringPrintf("%.3f", reference)});
  EXPECT_EQ(ColumnTexts(list, 2), std::vector<std::string>{"1.0000"});
  EXPECT_TRUE(page->control(CPSDCalibPropPage::IDC_SOLVE_PLOT)->isEnabled());
  CloseSheetOf(page);
}

// Peaks > S/N Peak Detection... with the threshold typed into its prompt: a small peak whose right bound is where a
// large peak starts to rise counts that rise in its swing, so both peaks pass a threshold the small one's own slopes
// would not, and both come to the peak list.
TEST_F(ByHandTest, SignalToNoisePeakDetectionCountsTheRiseAtAPeaksRightBound) {
  korvane::ui::testing::ScriptedBoxes asked;  // any message fails the test
  // One point per unit from m/z 400 on a baseline of 10 with a little noise away from the peaks: a bump of 3 at 422
  // between bounds at 418 and 425, and a peak of 800 at 428 rising from 425.
  std::vector<float> x(60), y(60);
  const float noise[] = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f};
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 400.0f + static_cast<float>(i);
    y[i] = 10.0f + (i < 18 || i > 34 ? noise[i % 5] : 0.0f);
  }
  const float bump[] = {1, 2, 3, 2, 1}, peak[] = {400, 800, 400};
  for (size_t k = 0; k < 5; ++k) y[20 + k] += bump[k];
  for (size_t k = 0; k < 3; ++k) y[27 + k] += peak[k];
  const std::string path = registry.path() + "/samples/rise.rs1";
  std::ofstream(path, std::ios::binary) << flatfixture::ResultSpectrum(x, y, false, false, flatfixture::kAcqDate, "",
                                                                       400.0, 459.0, flatfixture::kAcqLog)
                                               .Str();
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(path));
  ASSERT_NE(doc, nullptr);
  QApplication::processEvents();
  Activate(true);
  frame->outputBar()->tabs()->setCurrentIndex(kSpecPeakTab);  // as a click on the tab does
  QApplication::processEvents();
  // The item comes with the new features, as the program's setting turns them on at start.
  korvane::views::Environment().newFeaturesEnabled = 1;
  bool typed = false;
  WhenModal(
      [](DialogWindow& d) {
        QWidget* threshold = d.control(CSignalToNoiseThresholdDlg::IDC_THRESHOLD);
        Type(threshold, "10");
        Click(d.control(IDOK));
      },
      &typed);
  Choose(frame, {"Pea&ks", "S/&N Peak Detection..."});
  korvane::views::Environment().newFeaturesEnabled = 0;
  ASSERT_TRUE(typed);
  QApplication::processEvents();

  const int trace = doc->GetActiveSpecTrace(FALSE);
  ASSERT_GE(trace, 0);
  EXPECT_NE(doc->SpecTrace(trace).GetTraceTitle().find("=>DPD(10.0)"), std::string::npos);
  const PeakListPane& list = frame->outputBar()->core().PeakList(true);
  std::vector<double> masses;
  for (int i = 0; i < list.RowCount(); ++i) masses.push_back(list.Row(i).x);
  std::sort(masses.begin(), masses.end());
  ASSERT_EQ(masses.size(), 2u);
  EXPECT_NEAR(masses[0], 422.0, 0.01);
  EXPECT_NEAR(masses[1], 428.0, 0.01);
}

// Report lists show exactly their own columns, opened as a person opens them: the chromatogram's detection ranges
// with their bounds beside each range, User Label Setup (from the Peak Label tool) with the columns of spectrum or
// chromatogram labels, the spectrum's second column following the label type chosen, and the spectrum resolution
// points of the SPL peak detection's Basic page. The columns fill the list's client width: the ranges' first column
// as wide as its title plus 15 and the bounds halving the rest; the label lists' fixed columns 70, 90 and 60 wide and
// their centred label column taking the rest; the points' first column as wide as its title, Mass and Resolution
// halving the rest but 15 pixels. No column is narrower than its title.
TEST_F(ByHandTest, ReportListsShowExactlyTheirOwnColumns) {
  constexpr int kRest = -1;       // the client width the other columns leave
  constexpr int kHalf = -2;       // half the client width the fixed columns (and the reserve) leave
  constexpr int kTitle = -3;      // the title's length in average characters, plus 15
  constexpr int kTitleOnly = -4;  // the title's length in average characters
  struct Case {
    bool spectrum;
    QString item;    // of the Peaks menu
    QString opener;  // the window the item opens, whose User Label Setup button opens the list's; empty: none
    QString title;   // the start of the list's window's title
    int list;
    const char* columns;
    std::vector<int> widths;
    bool centredFirst;
    int reserve;  // the client width the columns leave free
  } const cases[] = {
      {false,
       "&Peak Detection...",
       "",
       "Chromatogram Peak Detection Setup",
       CChroPkDetectSetupDlg::IDC_LIST,
       "Range(s)|Lower Bound|Upper Bound|",
       {kTitle, kHalf, kHalf},
       false,
       0},
      {true,
       "Peak &Label ...",
       "Spectrum Peak Label",
       "Spectrum User Label Setup",
       VXUserLabelListDlg::IDC_LIST,
       "Label|Peak Mass|Mass Tolerance (m/z)|Charge|",
       {kRest, 70, 90, 60},
       true,
       0},
      {false,
       "Peak &Label ...",
       "Chromatogram Peak Label",
       "Chromatogram User Label Setup",
       VXUserLabelListDlg::IDC_LIST,
       "Label|X Value|X Tolerance|",
       {kRest, 70, 90},
       true,
       0},
      {true,
       "&Peak Detection...",
       "",
       "SPL Peak Detect Setup",
       CBasicPeakSetupPage::IDC_LIST,
       "Point(s)|Mass|Resolution|",
       {kTitleOnly, kHalf, kHalf},
       false,
       15},
  };
  // Checks each column's width against the case's rule.
  const auto checkWidths = [](QTreeWidget* list, const std::vector<int>& rules, int reserve) {
    QHeaderView* header = list->header();
    ASSERT_EQ(header->count(), static_cast<int>(rules.size()));
    const int client = list->viewport()->width();
    int fixed = 0, halves = 0;
    for (int c = 0; c < header->count(); ++c) {
      int want = rules[static_cast<size_t>(c)];
      if (want == kTitle || want == kTitleOnly)
        want = static_cast<int>(list->headerItem()->text(c).size()) * QFontMetrics(list->font()).averageCharWidth() +
               (want == kTitle ? 15 : 0);
      if (want >= 0) {
        EXPECT_EQ(header->sectionSize(c), std::max(want, header->sectionSizeHint(c))) << "column " << c;
        fixed += header->sectionSize(c);
      } else if (want == kHalf) {
        ++halves;
      }
    }
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
      total += header->sectionSize(c);
      if (rules[static_cast<size_t>(c)] == kHalf) {
        EXPECT_LE(std::abs(header->sectionSize(c) - (client - fixed - reserve) / halves), 1) << "column " << c;
      }
    }
    EXPECT_EQ(total, client - reserve);
  };
  ASSERT_NE(OpenRun(), nullptr);
  const auto cancelAll = [] {
    for (int round = 0; round < 3; ++round) {
      // A window closed goes with the windows it owns.
      std::vector<QPointer<QWidget>> windows;
      for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
      for (const QPointer<QWidget>& w : windows) {
        if (!w || !w->isVisible()) continue;
        if (auto* d = dynamic_cast<DialogWindow*>(w.data()); d && d->control(IDCANCEL))
          Click(d->control(IDCANCEL));
        else if (auto* sheet = dynamic_cast<SheetWindow*>(w.data()))
          Click(sheet->cancelButton());
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    Activate(c.spectrum);
    Choose(frame, {"Pea&ks", c.item});
    QApplication::processEvents();
    if (!c.opener.isEmpty()) {
      DialogWindow* opener = Shown(c.opener);
      ASSERT_NE(opener, nullptr);
      Click(opener->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP));
    }
    // The list's window, or the sheet whose page holds the list.
    QWidget* w = nullptr;
    QTreeWidget* shownList = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || !top->windowTitle().startsWith(c.title)) continue;
      std::vector<DialogWindow*> holders = {dynamic_cast<DialogWindow*>(top)};
      for (DialogWindow* page : top->findChildren<DialogWindow*>()) holders.push_back(page);
      for (DialogWindow* holder : holders)
        if (holder && holder->isVisible() && holder->control(c.list)) {
          w = top;
          shownList = qobject_cast<QTreeWidget*>(holder->control(c.list));
        }
    }
    ASSERT_NE(w, nullptr);
    ASSERT_NE(shownList, nullptr);
    EXPECT_EQ(ColumnTitles(shownList), c.columns);
    checkWidths(shownList, c.widths, c.reserve);
    EXPECT_EQ(shownList->headerItem()->textAlignment(0) & Qt::AlignHCenter, c.centredFirst ? Qt::AlignHCenter : 0);
    // A person widening the window widens the columns that share the rest.
    const int before = shownList->viewport()->width();
    w->resize(w->width() + 90, w->height());
    QApplication::processEvents();
    EXPECT_GT(shownList->viewport()->width(), before) << "the list widens with its window";
    checkWidths(shownList, c.widths, c.reserve);
    if (c.list == CChroPkDetectSetupDlg::IDC_LIST && !c.spectrum) {
      // The trace's one range, with both its bounds shown.
      ASSERT_GE(shownList->topLevelItemCount(), 1);
      EXPECT_EQ(shownList->topLevelItem(0)->text(0), "Range 1");
      EXPECT_FALSE(shownList->topLevelItem(0)->text(1).isEmpty());
      EXPECT_FALSE(shownList->topLevelItem(0)->text(2).isEmpty());
    }
    if (c.spectrum && c.list == VXUserLabelListDlg::IDC_LIST) {
      auto* labels = dynamic_cast<DialogWindow*>(w);
      ASSERT_NE(labels, nullptr);
      QWidget* difference = labels->control(VXUserLabelListDlg::IDC_MASS_DIFF);
      ASSERT_NE(difference, nullptr);
      Click(difference, QPoint(8, difference->height() / 2));
      EXPECT_EQ(ColumnTitles(shownList), "Label|Mass Diff|Mass Tolerance (m/z)|Charge|");
    }
    cancelAll();
  }
}

namespace {

// The largest window that fits a 1280 x 800 screen with its title bar and frame.
constexpr int kMostWidth = 1270;
constexpr int kMostHeight = 760;

// What a person sees of a window laid out whole: it fits the screen, every control lies inside it, no page of it
// needs a scroll bar, and every radio button stands in a titled frame of its own choice, so no frame shows two set.
void ExpectLaidOutWhole(QWidget* window, const std::string& name) {
  QApplication::processEvents();
  const QSize size = window->size().expandedTo(window->minimumSizeHint());
  EXPECT_LE(size.width(), kMostWidth) << name;
  EXPECT_LE(size.height(), kMostHeight) << name;
  // A control on the window's edge runs under its frame: each keeps a margin, but for a main window's bars and
  // central area, which span it.
  auto* main = qobject_cast<QMainWindow*>(window);
  const auto spans = [main](QWidget* w) {
    if (!main) return false;
    if (w == main->centralWidget()) return true;
    for (QWidget* p = w; p && p != main; p = p->parentWidget())
      if (qobject_cast<QToolBar*>(p) || qobject_cast<QStatusBar*>(p) || qobject_cast<QMenuBar*>(p)) return true;
    return false;
  };
  const QRect inside = window->rect().adjusted(2, 2, -2, -2);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || spans(w)) continue;
    const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
    EXPECT_TRUE(inside.contains(at)) << name << ": a " << w->metaObject()->className() << " at " << at.x() << ","
                                     << at.y() << " " << at.width() << " x " << at.height() << " runs out of the "
                                     << window->width() << " x " << window->height() << " window";
  }
  // A page shown whole, without scrolling, on the screen whatever the test platform's screen is: the window around
  // the page at the page's own size still fits.
  for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
    if (!area->isVisible() || !area->widget()) continue;
    const QSize whole = area->widget()->sizeHint().expandedTo(area->widget()->minimumSizeHint()) +
                        (window->size() - area->viewport()->size());
    EXPECT_LE(whole.width(), kMostWidth) << name << ": a page needs a scroll bar";
    EXPECT_LE(whole.height(), kMostHeight) << name << ": a page needs a scroll bar";
  }
  std::map<QGroupBox*, int> setPerFrame;
  for (QRadioButton* radio : window->findChildren<QRadioButton*>()) {
    if (!radio->isVisible()) continue;
    auto* frame = qobject_cast<QGroupBox*>(radio->parentWidget());
    EXPECT_TRUE(frame && !frame->title().trimmed().isEmpty())
        << name << ": \"" << radio->text().toStdString() << "\" stands in no titled frame";
    if (frame && radio->isChecked()) ++setPerFrame[frame];
  }
  for (const auto& [frame, set] : setPerFrame)
    EXPECT_LE(set, 1) << name << ": frame \"" << frame->title().toStdString() << "\" shows " << set << " set";
}

// The new visible top-level window, other than the main window and its menus.
QWidget* NewWindow(CMainFrame* frame, const std::set<QWidget*>& before) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != frame && w->isVisible() && !qobject_cast<QMenu*>(w) && !before.count(w)) return w;
  return nullptr;
}

}  // namespace

// The tools a person opens from the menus show whole on a 1280 x 800 screen, each group of choices in a titled
// frame: the charge tools' picking and method choices, the Isotope Calculator's formula type, group, resolution and
// peak width, the Elemental Composition Calculator's tolerance and mass type, Peak Label's choices of either view
// with its User Label Setup button in the Label Content frame, each tab of Graphic Options (Graph #1 Setup among
// them) without a scroll bar, the Macro Editor's panes within its window, and the S/N calculator in both methods,
// back at its Auto height after Manual.
TEST_F(ByHandTest, ToolsShowWholeWithEachChoiceInItsOwnFrame) {
  struct Case {
    bool spectrum;
    std::vector<QString> path;
    bool modal;
  } const cases[] = {
      {true, {"&Process", "Multi&ple Charge", "Mass &Deconvolution ..."}, false},
      {true, {"&Applications", "&Isotope Calculator ..."}, false},
      {true, {"Pea&ks", "&S/N Calculator ..."}, false},
      {false, {"Pea&ks", "&S/N Calculator ..."}, false},
      {true, {"Pea&ks", "Peak &Label ..."}, false},
      {false, {"Pea&ks", "Peak &Label ..."}, false},
      {true, {"&Applications", "&Elemental Composition ..."}, false},
      {true, {"&Display", "&Graphic Options ..."}, true},
      {true, {"&Tools", "&Visual Basic Editor..."}, false},
  };
  ASSERT_NE(OpenRun(), nullptr);
  for (const Case& c : cases) {
    const std::string name = c.path.back().toStdString();
    SCOPED_TRACE(name);
    Activate(c.spectrum);
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    if (c.modal) {
      bool ran = false;
      QTimer::singleShot(0, [&] {
        auto* sheet = dynamic_cast<SheetWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        ran = true;
        QTabBar* bar = sheet->tabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
          QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
          ExpectLaidOutWhole(sheet, name + " tab " + bar->tabText(i).toStdString());
        }
        sheet->reject();
      });
      Choose(frame, c.path);
      EXPECT_TRUE(ran) << "no sheet";
      continue;
    }
    Choose(frame, c.path);
    QApplication::processEvents();
    QWidget* tool = NewWindow(frame, before);
    ASSERT_NE(tool, nullptr) << "no window opened";
    ExpectLaidOutWhole(tool, name);
    // Peak Label's User Label Setup button belongs to what the labels hold.
    if (auto* labels = dynamic_cast<DialogWindow*>(tool);
        labels && labels->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP)) {
      auto* content =
          qobject_cast<QGroupBox*>(labels->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP)->parentWidget());
      ASSERT_NE(content, nullptr) << "User Label Setup stands in no frame";
      EXPECT_EQ(content->title(), "Label Content");
    }
    if (auto* sn = dynamic_cast<DialogWindow*>(tool); sn && sn->control(VXSigToNoiseDlg::IDC_METHOD)) {
      auto* method = qobject_cast<QComboBox*>(sn->control(VXSigToNoiseDlg::IDC_METHOD));
      ASSERT_NE(method, nullptr);
      method->setFocus();
      // The view keeps the method last chosen; the round starts in Auto.
      if (method->currentText() != "Auto") QTest::keyClick(method, Qt::Key_Up);
      QApplication::processEvents();
      ASSERT_EQ(method->currentText(), "Auto");
      const int autoHeight = sn->height();
      for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(method, key);
        QApplication::processEvents();
        ExpectLaidOutWhole(sn, name + " " + method->currentText().toStdString());
        if (key == Qt::Key_Down) {
          ASSERT_EQ(method->currentText(), "Manual");
          EXPECT_GT(sn->height(), autoHeight) << "Manual shows three more rows";
        }
      }
      EXPECT_EQ(method->currentText(), "Auto");
      EXPECT_EQ(sn->height(), autoHeight) << "back at its Auto height";
    }
    tool->close();
    QApplication::processEvents();
  }
}

// Peaks > Peak Label ... on the run's chromatogram: the run carries segments, so Vial Number is offered whenever
// labelling is on, and greyed with it.
TEST_F(ByHandTest, TheRunsChromatogramOffersVialNumberLabels) {
  ASSERT_NE(OpenRun(), nullptr);
  Activate(false);
  DialogWindow* d = OpenChroPeakLabel();
  ASSERT_NE(d, nullptr);
  auto* enable = qobject_cast<QAbstractButton*>(d->control(CPeakLabelDlgBase::IDC_ENABLE));
  ASSERT_NE(enable, nullptr);
  // Two clicks on Enable Labeling: one state each way, from whichever it opened in.
  for (int round = 0; round < 2; ++round) {
    Click(enable, QPoint(6, enable->height() / 2));
    QApplication::processEvents();
    SCOPED_TRACE(enable->isChecked() ? "labelling on" : "labelling off");
    EXPECT_EQ(d->control(CChroPeakLabelDlg::IDC_VIAL_NUMBER)->isEnabled(), enable->isChecked());
    EXPECT_EQ(d->control(CChroPeakLabelDlg::IDC_TIME)->isEnabled(), enable->isChecked());
  }
  Click(d->control(IDCANCEL));
}

// A chromatogram holding a user label: Cancel on its Peak Label dialog re-matches and redraws the labels (bringing
// the chromatogram forward) only while labelling and user labels are both on; otherwise the window the person went
// to stays in front.
TEST_F(ByHandTest, CancelOnPeakLabelRedrawsTheChromatogramOnlyWithUserLabelsShown) {
  ASSERT_NE(OpenRun(), nullptr);
  Activate(false);
  // One user label, entered through User Label Setup.
  DialogWindow* d = OpenChroPeakLabel();
  ASSERT_NE(d, nullptr);
  Click(d->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP));
  DialogWindow* setup = Shown("Chromatogram User Label Setup");
  ASSERT_NE(setup, nullptr);
  Click(setup->control(VXUserLabelListDlg::IDC_NEW));
  DialogWindow* entry = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = dynamic_cast<DialogWindow*>(w); e && e->isVisible() && e->control(VXUserLabelEntryDlg::IDC_X))
      entry = e;
  ASSERT_NE(entry, nullptr);
  Type(entry->control(VXUserLabelEntryDlg::IDC_LABEL), "Caffeine");
  Type(entry->control(VXUserLabelEntryDlg::IDC_X), "3");
  Click(entry->control(IDOK));
  ASSERT_EQ(qobject_cast<QTreeWidget*>(setup->control(VXUserLabelListDlg::IDC_LIST))->topLevelItemCount(), 1);
  Click(setup->control(IDOK));
  ASSERT_TRUE(d->isVisible());

  struct Case {
    bool enable, user, chromatogramInFront;
  };
  const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "labelling " << c.enable << ", user labels " << c.user);
    if (!d) d = OpenChroPeakLabel();
    ASSERT_NE(d, nullptr);
    // User Labels first: it greys with Enable Labeling.
    for (const auto& [id, on] : {std::pair{int{CPeakLabelDlgBase::IDC_ENABLE}, true},
                                 std::pair{int{CPeakLabelDlgBase::IDC_USER_LABELS}, c.user},
                                 std::pair{int{CPeakLabelDlgBase::IDC_ENABLE}, c.enable}}) {
      auto* box = qobject_cast<QAbstractButton*>(d->control(id));
      ASSERT_NE(box, nullptr);
      if (box->isChecked() != on) Click(box, QPoint(6, box->height() / 2));
      ASSERT_EQ(box->isChecked(), on);
    }
    Click(d->control(IDOK));
    QApplication::processEvents();
    d = OpenChroPeakLabel();
    ASSERT_NE(d, nullptr);
    Activate(true);
    Click(d->control(IDCANCEL));
    QApplication::processEvents();
    d = nullptr;
    EXPECT_EQ(frame->menuKind(), c.chromatogramInFront ? FrameMenuKind::Chromatogram : FrameMenuKind::Spectrum);
    Activate(false);
  }
}
