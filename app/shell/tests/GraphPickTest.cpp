// The tools that take their input from the graph, used as a person does: the tool opened from the Process menu,
// its range or peaks dragged with the right mouse button over the spectrum, its button pressed.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocWorkers.h"
#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/MainFrameWorkers.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/ui/VXCalcWnds.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "peakutil/ui/logic/CResPeakDetectPage.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "peakutil/ui/VXPeakSetupWnds.h"
#include "platform/ui/SheetWindow.h"
#include "platform/chart/GraphWidget.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace korvane::shell;

namespace {

class GraphPickTest : public AppTest {
 protected:
  // The sample LC run open at spectrum 100, its spectrum window in front.
  void SetUp() override {
    Start(true);
    korvane::session::SampleFiles files;
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error)) << error;
    char* args[] = {name, files.run.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(2, args).run);
    frame = app->mainFrame();
    doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().front());
    ASSERT_NE(doc, nullptr);
    spec = ActivateSpectrumWindow(frame);
    ASSERT_NE(spec, nullptr);
    frame->show();
    QApplication::processEvents();
    ASSERT_TRUE(doc->ShowSpectrumAt(99, FALSE));
    trace = spec->GetActiveTraceIndex(FALSE);
    ASSERT_GE(trace, 0);
  }

  ::testing::AssertionResult Choose(const std::vector<std::string>& path) { return ChooseMenu(frame->menuBar(), path); }

  // The open tool window of a type.
  template <class W>
  static W* Window() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<W*>(w); window && window->isVisible()) return window;
    return nullptr;
  }
  static void Click(korvane::ui::DialogWindow* window, int id) {
    auto* button = qobject_cast<QAbstractButton*>(window->control(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    // On the box or the start of the label, where a person clicks a radio button or a check box.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
    QApplication::processEvents();
  }
  static std::string Text(korvane::ui::DialogWindow* window, int id) {
    auto* edit = qobject_cast<QLineEdit*>(window->control(id));
    return edit ? edit->text().toStdString() : std::string("<no edit>");
  }

  // A click into a tool's field as a person gives it the focus: the tool's window is active first.
  static void ClickInto(korvane::ui::DialogWindow* window, int id) {
    QWidget* top = window->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    QWidget* field = window->control(id);
    ASSERT_NE(field, nullptr) << id;
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field) << id;
  }

  // A drag with the right button over the active graph from mass x1 to mass x2, halfway up the plot.
  void RightDrag(double x1, double x2) { RightDrag(spec->Graph(trace), x1, x2); }
  // The same over any graph, from x1 to x2 in its axis units.
  static void RightDrag(NQPlotGraph* graph, double x1, double x2) {
    ASSERT_NE(graph, nullptr);
    chart::GraphWidget* kit = graph->Kit();
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(kit->isVisible());
    const QRect plot = kit->plotRect();
    const int y = plot.center().y();
    const QPoint from(kit->pixelPosition(x1, 0).x(), y), to(kit->pixelPosition(x2, 0).x(), y);
    ASSERT_TRUE(plot.contains(from) && plot.contains(to)) << x1 << " " << x2;
    QTest::mousePress(kit, Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(kit, QPoint((from.x() + to.x()) / 2, y));
    QTest::mouseMove(kit, to);
    QTest::mouseRelease(kit, Qt::RightButton, Qt::NoModifier, to);
    QApplication::processEvents();
  }

  // Puts a spectrum into the active trace and shows it, as a file's spectrum would be.
  void ShowSpectrum(std::vector<double> x, std::vector<double> y) {
    doc->SpecTrace(trace).UpdateTraceData(std::move(x), std::move(y), nullptr, doc->GetSpecUserLabels(), 1.0, "Series",
                                          9, 0, 0, nullptr);
    doc->DetectSpecPeaks(trace);
    doc->UpdateAllViews(nullptr, HINT_SPECTRUM + trace);
    spec->DisplayAllX();
    QApplication::processEvents();
  }

  double MeanY(double x1, double x2) {
    CSpecTrace& t = doc->SpecTrace(trace);
    double sum = 0;
    int n = 0;
    for (int i = 0; i < t.GetArraySize(); ++i)
      if (t.GetXVal(i) >= x1 && t.GetXVal(i) <= x2) {
        sum += t.GetYVal(i);
        ++n;
      }
    return n ? sum / n : NAN;
  }

  // The last line of the output bar's results.
  std::string LastResultLine() const {
    std::string text = frame->outputBar()->core().Text(kResultTab).Text();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.substr(text.find_last_of('\n') + 1);
  }

  // An S/N calculator set to Manual with its peak and baseline dragged, OK pressed: the result reports the baseline
  // level and RMS noise the dialog shows, and the ratio is the peak's height above that level in units of that noise.
  void ExpectSignalToNoiseFromTheDialogsFields(VXSigToNoiseWnd* window, double apexY) {
    const std::string levelText = Text(window, VXSigToNoiseDlg::IDC_BASELINE),
                      noiseText = Text(window, VXSigToNoiseDlg::IDC_NOISE);
    double level = 0, noise = 0;
    ASSERT_NE(ParseCNumber(levelText, level), nullptr) << levelText;
    ASSERT_NE(ParseCNumber(noiseText, noise), nullptr) << noiseText;
    ASSERT_GT(noise, 0.0);
    // The fields are rounded to the decimals they show: half their last digit bounds the error of each.
    const auto halfDigit = [](const std::string& text) {
      const size_t dot = text.find('.');
      return 0.5 * std::pow(10.0, dot == std::string::npos ? 0.0 : -double(text.size() - dot - 1));
    };
    Click(window, korvane::ui::IDOK);
    EXPECT_EQ(Window<VXSigToNoiseWnd>(), nullptr);
    const std::string line = LastResultLine();
    ASSERT_EQ(line.rfind("S/N is: ", 0), 0u) << line;
    EXPECT_NE(line.find(StringPrintf(", RMS Noise: %.1f, Baseline %.1f", noise, level)), std::string::npos)
        << line << "\ndialog: baseline " << levelText << ", noise " << noiseText;
    double ratio = 0;
    ASSERT_NE(ParseCNumber(line.substr(8), ratio), nullptr) << line;
    const double expected = (apexY - level) / noise;
    const double slack = 0.05 + (halfDigit(levelText) + std::fabs(expected) * halfDigit(noiseText)) / noise;
    EXPECT_NEAR(ratio, expected, slack) << line << "\ndialog: baseline " << levelText << ", noise " << noiseText;
  }

  // A field of a tool filled as a person does: a click into it, its text selected with Ctrl+A and typed over.
  static void TypeInto(korvane::ui::DialogWindow* window, int id, const std::string& text) {
    QWidget* edit = window->control(id);
    ASSERT_NE(edit, nullptr) << id;
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QApplication::processEvents();
  }

  // Peaks > S/N Calculator ..., set to Manual; null when it did not open so.
  VXSigToNoiseWnd* OpenManualSignalToNoise() {
    if (!Choose({"Pea&ks", "&S/N Calculator ..."})) return nullptr;
    auto* window = Window<VXSigToNoiseWnd>();
    if (!window) return nullptr;
    auto* method = qobject_cast<QComboBox*>(window->control(VXSigToNoiseDlg::IDC_METHOD));
    if (method && method->currentText() != "Manual") {
      method->setFocus();
      QTest::keyClick(method, Qt::Key_Down);
      QApplication::processEvents();
    }
    return method && method->currentText() == "Manual" ? window : nullptr;
  }

  // Peaks > S/N Calculator ... in Manual mode over every way of giving it a baseline: the peak dragged over
  // [peak1, peak2] on `graph` of trace `slot` (`kind` 1 spectrum, 0 chromatogram), then per case the baseline range [base1, base2] dragged or not and the Baseline and
  // RMS Noise fields typed into or not, OK. A typed value is used as typed, an untouched field after a drag stands
  // for the level and noise measured over the range at full precision, and without either the document's estimate
  // for the peak is used; the Result line reports the values used. A negative noise is refused with the tool open.
  void ExpectSignalToNoiseUsesWhatTheFieldsHold(int kind, int slot, NQPlotGraph* graph, double peak1, double peak2,
                                                double base1, double base2) {
    struct Case {
      const char* name;
      bool dragBaseline;
      double baselineShare, noiseShare;  // typed as these shares of the peak's height; negative: not typed
    };
    const Case cases[] = {
        {"typed only", false, 0.1, 0.01},   {"typed baseline only, the noise estimated", false, 0.2, -1.0},
        {"dragged only", true, -1.0, -1.0}, {"dragged then the noise typed over", true, -1.0, 0.02},
        {"neither", false, -1.0, -1.0},
    };
    const std::string resultName = kind == 1 ? "spectrum" : "chromatogram";
    auto openManual = [&] { return OpenManualSignalToNoise(); };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      VXSigToNoiseWnd* window = openManual();
      ASSERT_NE(window, nullptr);
      auto& dialog = static_cast<VXSigToNoiseDlg&>(window->dialog());
      RightDrag(graph, peak1, peak2);
      double peakX = 0;
      ASSERT_NE(ParseCNumber(Text(window, VXSigToNoiseDlg::IDC_PEAK), peakX), nullptr);
      CTrace& measured = kind == 1 ? static_cast<CTrace&>(doc->SpecTrace(slot)) : doc->ChroTrace(slot);
      VXPeakTable* table = measured.GetPeakTable(-1);
      ASSERT_NE(table, nullptr);
      const int nearest = table->GetPeakNearest(peakX, 0);
      ASSERT_GE(nearest, 0);
      const double apexY = table->GetPeak(nearest)->apexY;

      double level = 0, noise = 0;
      if (c.dragBaseline) {
        RightDrag(graph, base1, base2);
        ASSERT_TRUE(
            doc->ComputeBaseline(kind, slot, dialog.GetBaselineStart(), dialog.GetBaselineEnd(), 2, level, noise));
      } else {
        ASSERT_TRUE(doc->EstimatePeakBaseline(kind, slot, peakX, level, noise));
      }
      const auto type = [&](int id, double share, double& value) {
        if (share < 0) return;
        const std::string text = StringPrintf("%.1f", share * apexY);
        TypeInto(window, id, text);
        ASSERT_NE(ParseCNumber(text, value), nullptr);
      };
      type(VXSigToNoiseDlg::IDC_BASELINE, c.baselineShare, level);
      type(VXSigToNoiseDlg::IDC_NOISE, c.noiseShare, noise);
      Click(window, korvane::ui::IDOK);
      EXPECT_EQ(Window<VXSigToNoiseWnd>(), nullptr);
      const double ratio = noise == 0.0 ? apexY - level : (apexY - level) / noise;
      const std::string line = LastResultLine();
      EXPECT_EQ(line.rfind(StringPrintf("S/N is: %.1lf to 1 at %s peak", ratio, resultName.c_str()), 0), 0u) << line;
      EXPECT_NE(line.find(StringPrintf(", RMS Noise: %.1f, Baseline %.1f", noise, level)), std::string::npos) << line;
    }

    SCOPED_TRACE("a negative noise");
    VXSigToNoiseWnd* window = openManual();
    ASSERT_NE(window, nullptr);
    RightDrag(graph, peak1, peak2);
    RightDrag(graph, base1, base2);
    TypeInto(window, VXSigToNoiseDlg::IDC_NOISE, "-5");
    const std::string before = LastResultLine();
    {
      korvane::ui::testing::ScriptedBoxes boxes;
      boxes.expect("RMS Noise cannot be less than zero");
      Click(window, korvane::ui::IDOK);
    }
    EXPECT_EQ(Window<VXSigToNoiseWnd>(), window) << "the tool stays for the noise to be mended";
    EXPECT_EQ(LastResultLine(), before);
    Click(window, korvane::ui::IDCANCEL);
    EXPECT_EQ(Window<VXSigToNoiseWnd>(), nullptr);
  }
  // Peaks > S/N Calculator ...: its Method list sits on a row of its own beside the label "Method", and is chosen
  // with the mouse as a person chooses (a click where the list shows, delivered to whatever lies on top there, then
  // a click on the item in its popup): Manual shows the peak, baseline and noise fields, and Auto, chosen again from
  // Manual, the one peak field of Auto. No field covers the list in either.
  void ExpectMethodChosenBothWays() {
    ASSERT_TRUE(Choose({"Pea&ks", "&S/N Calculator ..."}));
    auto* window = Window<VXSigToNoiseWnd>();
    ASSERT_NE(window, nullptr);
    auto* method = qobject_cast<QComboBox*>(window->control(VXSigToNoiseDlg::IDC_METHOD));
    ASSERT_NE(method, nullptr);
    const QLabel* label = nullptr;
    for (const QLabel* l : window->findChildren<QLabel*>())
      if (l->isVisible() && l->text() == "Method") label = l;
    ASSERT_NE(label, nullptr) << "no \"Method\" label";
    EXPECT_LT(label->geometry().right(), method->geometry().left());
    EXPECT_TRUE(method->geometry().contains(method->geometry().left(), label->geometry().center().y()))
        << "the label is not beside the list";
    using D = VXSigToNoiseDlg;
    // Auto -> Manual -> Auto, from whichever the view opened it in.
    std::vector<const char*> choices{"Manual", "Auto"};
    if (method->currentText() == "Manual") choices.insert(choices.begin(), "Auto");
    for (const char* choice : choices) {
      SCOPED_TRACE(choice);
      QWidget* top = method->window();
      QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, method->mapTo(top, method->rect().center()));
      QApplication::processEvents();
      QAbstractItemView* popup = method->view();
      ASSERT_TRUE(popup->isVisible()) << "the click on the list opened no popup";
      // The popup takes a click only once a double click's time has passed since it opened.
      QTest::qWait(QApplication::doubleClickInterval() + 100);
      const int row = method->findText(choice);
      ASSERT_GE(row, 0);
      const QPoint at = popup->visualRect(method->model()->index(row, 0)).center();
      QTest::mouseMove(popup->viewport(), at);
      QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
      QApplication::processEvents();
      ASSERT_FALSE(popup->isVisible());
      EXPECT_EQ(method->currentText(), choice);
      const bool manual = std::string(choice) == "Manual";
      for (const int id : {int{D::IDC_PEAK}, int{D::IDC_BASELINE}, int{D::IDC_NOISE}})
        EXPECT_EQ(window->control(id)->isVisible(), manual) << id;
      EXPECT_EQ(window->control(D::IDC_AUTO_PEAK)->isVisible(), !manual);
      for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (child == method || child->parentWidget() != window || !child->isVisible()) continue;
        EXPECT_FALSE(child->geometry().intersects(method->geometry()))
            << child->metaObject()->className() << " covers the Method list";
      }
    }
    Click(window, korvane::ui::IDCANCEL);
    EXPECT_EQ(Window<VXSigToNoiseWnd>(), nullptr);
  }

  // Peaks > Peak Label ..., User Label Setup, "+": the Setup hides and User Label Entry belongs to the main window,
  // not to the hidden Setup, so picking on the graph never buries it. A right drag over a peak on `graph` between
  // x1 and x2 (axis units) fills its X with the peak's position; Cancel brings the Setup back.
  void ExpectUserLabelEntryStaysWithTheMainWindow(NQPlotGraph* graph, double x1, double x2) {
    ASSERT_TRUE(Choose({"Pea&ks", "Peak &Label ..."}));
    korvane::ui::DialogWindow* peakLabel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<korvane::ui::DialogWindow*>(w);
          d && d->isVisible() && d->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP))
        peakLabel = d;
    ASSERT_NE(peakLabel, nullptr);
    Click(peakLabel, CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
    auto* setup = Window<VXUserLabelListWnd>();
    ASSERT_NE(setup, nullptr);
    Click(setup, VXUserLabelListDlg::IDC_NEW);
    auto* entry = Window<VXUserLabelEntryWnd>();
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(setup->isVisible());
    ASSERT_NE(entry->windowHandle(), nullptr);
    EXPECT_EQ(entry->windowHandle()->transientParent(), frame->windowHandle());

    frame->activateWindow();
    RightDrag(graph, x1, x2);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(entry->windowHandle()->transientParent(), frame->windowHandle());
    double x = 0;
    ASSERT_NE(ParseCNumber(Text(entry, VXUserLabelEntryDlg::IDC_X), x), nullptr)
        << Text(entry, VXUserLabelEntryDlg::IDC_X);
    EXPECT_GE(x, x1);
    EXPECT_LE(x, x2);

    Click(entry, korvane::ui::IDCANCEL);
    EXPECT_EQ(Window<VXUserLabelEntryWnd>(), nullptr);
    EXPECT_TRUE(setup->isVisible());
    Click(setup, korvane::ui::IDCANCEL);
    Click(peakLabel, korvane::ui::IDCANCEL);
  }

  bool DrainUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QApplication::processEvents();
    return done();
  }

  CMainFrame* frame = nullptr;
  CKorvaneDoc* doc = nullptr;
  CSpecView* spec = nullptr;
  int trace = -1;
};

// Baseline Offset: one drag over a quiet stretch on each side gives the two baseline points; OK subtracts the line
// through them, so the stretches come down to zero.
TEST_F(GraphPickTest, BaselineOffsetTakesItsTwoPointsFromRightDrags) {
  korvane::ui::testing::ScriptedBoxes boxes;
  double low = 0, high = 0;
  doc->SpecTrace(trace).GetTraceXRange(low, high);
  const double span = high - low;
  const double left1 = low + 0.01 * span, left2 = low + 0.04 * span, right1 = high - 0.04 * span,
               right2 = high - 0.01 * span;
  const double before = MeanY(left1, left2);
  ASSERT_GT(before, 5.0) << "the run's spectra stand on a baseline";
  ASSERT_TRUE(Choose({"&Process", "Base&line Offset ..."}));
  auto* window = Window<CBaselineOffsetWnd>();
  ASSERT_NE(window, nullptr);
  RightDrag(left1, left2);
  RightDrag(right1, right2);
  Click(window, korvane::ui::IDOK);
  EXPECT_EQ(Window<CBaselineOffsetWnd>(), nullptr);
  EXPECT_LT(std::fabs(MeanY(left1, left2)), before * 0.2);
  EXPECT_LT(std::fabs(MeanY(right1, right2)), before * 0.2);
}

// Mass Deconvolution: a drag over each of two peaks of a charge series lists them; OK finds the series and its
// neutral mass.
TEST_F(GraphPickTest, MassDeconvolutionTakesItsPeaksFromRightDrags) {
  korvane::ui::testing::ScriptedBoxes boxes;
  const double neutral = 16950.0, proton = 1.00728;
  std::vector<double> x, y;
  for (double m = 800.0; m <= 1200.0; m += 0.02) {
    double v = 20.0;
    for (int z = 15; z <= 20; ++z) v += 1000.0 * std::exp(-std::pow((m - (neutral + z * proton) / z) / 0.15, 2));
    x.push_back(m);
    y.push_back(v);
  }
  ShowSpectrum(std::move(x), std::move(y));
  ASSERT_TRUE(Choose({"&Process", "Multi&ple Charge", "Mass &Deconvolution ..."}));
  auto* window = Window<CMultiChargeDeconvWnd>();
  ASSERT_NE(window, nullptr);
  CMultiChargeDeconvDlg* dialog = spec->chargeTools().multiCharge.get();
  ASSERT_NE(dialog, nullptr);
  for (int z : {17, 18}) {
    const double mz = (neutral + z * proton) / z;
    RightDrag(mz - 1.0, mz + 1.0);
  }
  const std::vector<CMultiChargeDeconvDlg::Ion> ions = dialog->Ions();
  ASSERT_EQ(ions.size(), 2u);
  Click(window, korvane::ui::IDOK);
  EXPECT_EQ(Window<CMultiChargeDeconvWnd>(), nullptr);
  const std::string result = frame->outputBar()->core().Text(kResultTab).Text();
  const size_t at = result.find("Mean Mass = ");
  ASSERT_NE(at, std::string::npos) << result;
  double mean = 0;
  ParseCNumber(std::string_view(result).substr(at + 12), mean);
  EXPECT_NEAR(mean, neutral, 1.0) << result;
}

// Generate Model: a drag over one peak fills the read-only range and the model's data; Calculate Parameters
// fits the model and OK keeps it. Perform Deconvolution then takes its range from a drag and deconvolves it.
TEST_F(GraphPickTest, GenerateModelAndPerformDeconvolutionTakeTheirRangesFromRightDrags) {
  korvane::ui::testing::ScriptedBoxes boxes;
  ASSERT_FALSE(doc->m_SpecSettings.PeakModel.IsValid());
  ASSERT_TRUE(Choose({"&Process", "Peak Decon&volution", "&Generate Model..."}));
  auto* model = Window<CPeakModelingWnd>();
  ASSERT_NE(model, nullptr);
  RightDrag(800.9, 802.9);
  EXPECT_EQ(Text(model, CPeakModelingDlg::IDC_START), "801");
  EXPECT_EQ(Text(model, CPeakModelingDlg::IDC_END), "803");
  Click(model, CPeakModelingDlg::IDC_CALC_PARAMS);
  Click(model, korvane::ui::IDOK);
  EXPECT_EQ(Window<CPeakModelingWnd>(), nullptr);
  ASSERT_TRUE(doc->m_SpecSettings.PeakModel.IsValid());

  ASSERT_TRUE(Choose({"&Process", "Peak Decon&volution", "Perform &Deconvolution..."}));
  auto* deconvolution = Window<CDeconvolutionWnd>();
  ASSERT_NE(deconvolution, nullptr);
  Click(deconvolution, CDeconvolutionDlg::IDC_SELECTED_RANGE);
  ASSERT_EQ(frame->workers().dialog()->m_rangeChoice, CDeconvolutionDlg::kSelectedRange);
  RightDrag(795.0, 810.0);
  double start = 0, end = 0;
  ParseCNumber(Text(deconvolution, CDeconvolutionDlg::IDC_START), start);
  ParseCNumber(Text(deconvolution, CDeconvolutionDlg::IDC_END), end);
  EXPECT_NEAR(start, 795.0, 1.0);
  EXPECT_NEAR(end, 810.0, 1.0);
  Click(deconvolution, korvane::ui::IDOK);
  ASSERT_TRUE(DrainUntil([&] { return doc->GetDeconvState() != kDeconvStateRunning; }));
  EXPECT_EQ(doc->GetDeconvState(), kDeconvStateCompleted);
  ASSERT_TRUE(DrainUntil([&] { return doc->SpecTrace(trace).GetTraceTitle().find("=>PKDCV") != std::string::npos; }))
      << doc->SpecTrace(trace).GetTraceTitle();
}

// Peaks > S/N Calculator ... on the spectrum, set to Manual: a drag over the compound's peak, one over a quiet
// stretch for the baseline, OK.
TEST_F(GraphPickTest, SignalToNoiseUsesTheBaselineMeasuredOverTheDraggedRange) {
  ASSERT_TRUE(Choose({"Pea&ks", "&S/N Calculator ..."}));
  auto* window = Window<VXSigToNoiseWnd>();
  ASSERT_NE(window, nullptr);
  auto* method = qobject_cast<QComboBox*>(window->control(VXSigToNoiseDlg::IDC_METHOD));
  ASSERT_NE(method, nullptr);
  method->setFocus();
  QTest::keyClick(method, Qt::Key_Down);
  QApplication::processEvents();
  ASSERT_EQ(method->currentText(), "Manual");
  RightDrag(772.0, 772.8);
  double peakX = 0;
  ASSERT_NE(ParseCNumber(Text(window, VXSigToNoiseDlg::IDC_PEAK), peakX), nullptr)
      << Text(window, VXSigToNoiseDlg::IDC_PEAK);
  double low = 0, high = 0;
  doc->SpecTrace(trace).GetTraceXRange(low, high);
  RightDrag(low + 0.01 * (high - low), low + 0.04 * (high - low));
  VXPeakTable* table = doc->SpecTrace(trace).GetPeakTable(-1);
  ASSERT_NE(table, nullptr);
  const int nearest = table->GetPeakNearest(peakX, 0);
  ASSERT_GE(nearest, 0);
  ExpectSignalToNoiseFromTheDialogsFields(window, table->GetPeak(nearest)->apexY);
}

// Peaks > S/N Calculator ... set to Manual: a drag fills the field a person clicked into, Baseline or Peak; the
// other field keeps what it held.
TEST_F(GraphPickTest, SignalToNoiseFillsTheFieldClickedInto) {
  VXSigToNoiseWnd* window = OpenManualSignalToNoise();
  ASSERT_NE(window, nullptr);
  auto& dialog = static_cast<VXSigToNoiseDlg&>(window->dialog());
  double low = 0, high = 0;
  doc->SpecTrace(trace).GetTraceXRange(low, high);
  const double quiet1 = low + 0.01 * (high - low), quiet2 = low + 0.04 * (high - low);
  const double slack = 0.01 * (high - low);

  ClickInto(window, VXSigToNoiseDlg::IDC_BASELINE);
  EXPECT_FALSE(dialog.IsPeakEditActive());
  const std::string peakBefore = Text(window, VXSigToNoiseDlg::IDC_PEAK);
  RightDrag(quiet1, quiet2);
  EXPECT_EQ(Text(window, VXSigToNoiseDlg::IDC_PEAK), peakBefore);
  EXPECT_NEAR(dialog.GetBaselineStart(), quiet1, slack);
  EXPECT_NEAR(dialog.GetBaselineEnd(), quiet2, slack);
  double level = 0;
  EXPECT_NE(ParseCNumber(Text(window, VXSigToNoiseDlg::IDC_BASELINE), level), nullptr);

  ClickInto(window, VXSigToNoiseDlg::IDC_PEAK);
  EXPECT_TRUE(dialog.IsPeakEditActive());
  const std::string baselineBefore = Text(window, VXSigToNoiseDlg::IDC_BASELINE);
  RightDrag(772.0, 772.8);
  double peakX = 0;
  ASSERT_NE(ParseCNumber(Text(window, VXSigToNoiseDlg::IDC_PEAK), peakX), nullptr);
  EXPECT_NEAR(peakX, 772.4, 0.4);
  EXPECT_NEAR(dialog.GetBaselineStart(), quiet1, slack);
  EXPECT_EQ(Text(window, VXSigToNoiseDlg::IDC_BASELINE), baselineBefore);
  Click(window, korvane::ui::IDCANCEL);
}

// The sample run as in GraphPickTest, with the simple peak-detection sheet chosen.
class PeakSheetPickTest : public GraphPickTest {
 protected:
  void SetUp() override {
    AppProfile("Dunmere", "Korvane").WriteProfileInt("MainFrame", "PeakDetectType", 0);
    GraphPickTest::SetUp();
  }
};

// Peaks > Peak Detection..., Advanced chosen, on its Advanced Settings page: with the Noise Threshold field clicked
// into, a drag over a quiet stretch sets the noise threshold from the noise measured there; with % BP Intensity
// clicked into, a drag over a peak sets the relative threshold instead.
TEST_F(PeakSheetPickTest, NoiseThresholdComesFromADragWhileItsFieldHasTheFocus) {
  ASSERT_TRUE(Choose({"Pea&ks", "&Peak Detection..."}));
  PeakDetectSheet* sheet = spec->PeakDetection();
  ASSERT_NE(sheet, nullptr);
  auto* window = Window<korvane::ui::SheetWindow>();
  ASSERT_NE(window, nullptr);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Detection by the advanced settings rather than by resolution, chosen on the first page.
  korvane::ui::DialogWindow* basic = window->pageWindow(&sheet->m_basic);
  ASSERT_NE(basic, nullptr);
  Click(basic, CResPeakDetectPage::IDC_USE_ADVANCED);
  QTabBar* tabs = window->tabs()->tabBar();
  int advanced = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i).remove('&') == "Advanced Settings") advanced = i;
  ASSERT_GE(advanced, 0);
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(advanced).center());
  QApplication::processEvents();
  ASSERT_TRUE(sheet->AdvancedActive());
  korvane::ui::DialogWindow* page = window->pageWindow(&sheet->m_advanced);
  ASSERT_NE(page, nullptr);
  using Adv = CAdvancedPeakSetupPage;
  double low = 0, high = 0;
  doc->SpecTrace(trace).GetTraceXRange(low, high);
  const double quiet1 = low + 0.01 * (high - low), quiet2 = low + 0.04 * (high - low);

  const struct {
    int clicked, filled, kept;
    double from, to;
  } cases[] = {{Adv::IDC_NOISE, Adv::IDC_NOISE, Adv::IDC_PCT_BPI, quiet1, quiet2},
               {Adv::IDC_PCT_BPI, Adv::IDC_PCT_BPI, Adv::IDC_NOISE, 772.0, 772.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicked);
    ClickInto(page, c.clicked);
    EXPECT_EQ(sheet->IsNoiseThresholdActive(), c.clicked == Adv::IDC_NOISE);
    // A value that no drag gives, left with the field still focused.
    QWidget* filled = page->control(c.filled);
    QTest::keyClick(filled, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(filled, "0");
    const std::string kept = Text(page, c.kept);
    RightDrag(c.from, c.to);
    double value = 0;
    ASSERT_NE(ParseCNumber(Text(page, c.filled), value), nullptr) << Text(page, c.filled);
    EXPECT_GT(value, 0.0) << Text(page, c.filled);
    EXPECT_EQ(Text(page, c.kept), kept);
  }
  QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
  QApplication::processEvents();
}

// Peaks > Peak Detection...: while the sheet is open, Graphic Options and the peak tools that read the trace under
// it are greyed; its OK or its Cancel closes it and gives them back. Its three tabs show their whole titles, and a
// threshold dragged on the graph enables Apply as typing it does.
TEST_F(PeakSheetPickTest, TheSheetGreysItsWindowsPeakToolsOnlyWhileItIsOpen) {
  const std::vector<std::vector<std::string>> waiting = {{"&Display", "&Graphic Options ..."},
                                                         {"Pea&ks", "&Peak Detection..."},
                                                         {"Pea&ks", "&Insert Peak..."},
                                                         {"Pea&ks", "&Resolution Calculator ..."},
                                                         {"Pea&ks", "&S/N Calculator ..."}};
  const auto offered = [this](const std::vector<std::string>& path) {
    QAction* item = FindMenuItem(frame->menuBar(), path);
    return item && item->isEnabled();
  };
  // Each round drags over another peak, so that its threshold differs from what the round before kept.
  const struct {
    bool ok;
    double from, to;
  } rounds[] = {{true, 772.0, 772.8}, {false, 858.8, 859.8}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.ok ? "OK" : "Cancel");
    for (const auto& path : waiting) EXPECT_TRUE(offered(path)) << path.back() << " before the sheet";
    ASSERT_TRUE(Choose({"Pea&ks", "&Peak Detection..."}));
    QPointer<korvane::ui::SheetWindow> window = Window<korvane::ui::SheetWindow>();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (const auto& path : waiting) EXPECT_FALSE(offered(path)) << path.back() << " beside the sheet";

    const QTabBar* tabs = window->tabs()->tabBar();
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < tabs->count(); ++i) {
      const QRect tab = tabs->tabRect(i);
      EXPECT_TRUE(tabs->rect().contains(tab)) << tabs->tabText(i).toStdString() << " lies beyond the tab bar";
      EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
          << tabs->tabText(i).toStdString() << " is cut";
    }

    PeakDetectSheet* sheet = spec->PeakDetection();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), sheet->m_linkAllTraces ? "Spectrum Peak Detection Setup - All Traces"
                                                                          : "Spectrum Peak Detection Setup - Trace 1");
    korvane::ui::PropertyPage* shown =
        sheet->AdvancedActive() ? static_cast<korvane::ui::PropertyPage*>(&sheet->m_advanced) : &sheet->m_basic;
    korvane::ui::DialogWindow* page = window->pageWindow(shown);
    ASSERT_NE(page, nullptr);
    const int bpi = sheet->AdvancedActive() ? static_cast<int>(CAdvancedPeakSetupPage::IDC_PCT_BPI)
                                            : static_cast<int>(CResPeakDetectPage::IDC_PCT_BPI);
    ClickInto(page, bpi);
    const std::string before = Text(page, bpi);
    ASSERT_FALSE(window->applyButton()->isEnabled());
    RightDrag(round.from, round.to);
    EXPECT_NE(Text(page, bpi), before) << "the drag set no threshold";
    EXPECT_TRUE(window->applyButton()->isEnabled());

    QTest::mouseClick(round.ok ? window->okButton() : window->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(spec->PeakDetection(), nullptr);
    EXPECT_TRUE(!window || !window->isVisible());
  }
  for (const auto& path : waiting) EXPECT_TRUE(offered(path)) << path.back() << " after the sheet";
}

// Peaks > S/N Calculator ... on the spectrum: what the Baseline and RMS Noise fields hold is what is used.
TEST_F(GraphPickTest, SignalToNoiseUsesTheTypedOrMeasuredBaselineAndNoise) {
  double low = 0, high = 0;
  doc->SpecTrace(trace).GetTraceXRange(low, high);
  ExpectSignalToNoiseUsesWhatTheFieldsHold(1, trace, spec->Graph(trace), 772.0, 772.8, low + 0.01 * (high - low),
                                           low + 0.04 * (high - low));
}

// The run's chromatogram window as the tools that measure one trace meet it: the extracted-ion trace of the
// first compound, dragged out of spectrum 100, in graph 1 and active, the TIC added below it in graph 2.
TEST_F(GraphPickTest, SignalToNoiseMethodIsChosenBothWays) { ExpectMethodChosenBothWays(); }

TEST_F(GraphPickTest, UserLabelEntryStaysWithTheMainWindowWhileAPeakIsPicked) {
  ExpectUserLabelEntryStaysWithTheMainWindow(spec->Graph(trace), 772.0, 772.8);
}

class ChroGraphPickTest : public GraphPickTest {
 protected:
  void SetUp() override {
    GraphPickTest::SetUp();
    if (HasFatalFailure()) return;
    RightDrag(772.0, 772.8);
    chro = dynamic_cast<CChroView*>(doc->FindChroView());
    ASSERT_NE(chro, nullptr);
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(w); data && !data->isSpectrumFrame())
        frame->mdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
    ASSERT_EQ(doc->GetChroTraceTitle(kXic).rfind("XIC ", 0), 0u) << doc->GetChroTraceTitle(kXic);
    doc->m_ChroSettings.TraceReplaceMode = 1;
    ASSERT_TRUE(Choose({"&Display", "&TIC"}));
    ASSERT_TRUE(chro->IsTraceVisible(kTic));
    ASSERT_FALSE(chro->IsTraceVisible(kTic + 1));
    ASSERT_EQ(doc->GetChroTraceTitle(kTic).rfind("TIC", 0), 0u) << doc->GetChroTraceTitle(kTic);
    chro->SetActiveTrace(kXic);
    QApplication::processEvents();
    // The TIC's tallest peak, in spectrum numbers as the axis shows them, and a quiet stretch before it.
    const VXPeakTableElement* top = nullptr;
    VXPeakTable* table = doc->ChroTrace(kTic).GetPeakTable(-1);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < table->GetNumPeaks(); ++i)
      if (!top || table->GetPeak(i)->apexY > top->apexY) top = table->GetPeak(i);
    ASSERT_NE(top, nullptr);
    peakNumber = double(top->apexIndex) + 1.0;
  }

  std::vector<double> Ys(int slot) {
    std::vector<double> y;
    CChroTrace& t = doc->ChroTrace(slot);
    for (int i = 0; i < t.GetArraySize(); ++i) y.push_back(t.GetYVal(i));
    return y;
  }

  int Graphs() const {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += chro->IsTraceVisible(i) ? 1 : 0;
    return n;
  }

  static constexpr int kXic = 0, kTic = 1;
  CChroView* chro = nullptr;
  double peakNumber = 0;
};

TEST_F(ChroGraphPickTest, SignalToNoiseMethodIsChosenBothWays) { ExpectMethodChosenBothWays(); }

TEST_F(ChroGraphPickTest, UserLabelEntryStaysWithTheMainWindowWhileAPeakIsPicked) {
  ExpectUserLabelEntryStaysWithTheMainWindow(chro->Graph(kTic), peakNumber - 4, peakNumber + 4);
}

// A right drag over the TIC's quiet start while a tool that takes a peak from the chromatogram is open: the person
// is told that no peak lies there, and the tool's peak field keeps what it showed.
TEST_F(ChroGraphPickTest, APickWithoutAPeakSaysSo) {
  // The windows each tool opened, the tool's own last.
  std::vector<korvane::ui::DialogWindow*> opened;
  const auto add = [&](korvane::ui::DialogWindow* window) {
    if (window) opened.push_back(window);
    return window != nullptr;
  };
  struct Case {
    const char* name;
    std::function<bool()> open;
    int field;
  };
  const Case cases[] = {
      {"S/N Calculator",
       [&] {
         return Choose({"Pea&ks", "&S/N Calculator ..."}) && add(Window<VXSigToNoiseWnd>());
       },
       VXSigToNoiseDlg::IDC_PEAK},
      {"user label entry",
       [&] {
         if (!Choose({"Pea&ks", "Peak &Label ..."})) return false;
         for (QWidget* w : QApplication::topLevelWidgets())
           if (auto* d = dynamic_cast<korvane::ui::DialogWindow*>(w);
               d && d->isVisible() && d->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP))
             add(d);
         if (opened.empty()) return false;
         Click(opened.back(), CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
         if (!add(Window<VXUserLabelListWnd>())) return false;
         Click(opened.back(), VXUserLabelListDlg::IDC_NEW);
         return add(Window<VXUserLabelEntryWnd>());
       },
       VXUserLabelEntryDlg::IDC_X},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    ASSERT_TRUE(c.open());
    korvane::ui::DialogWindow* tool = opened.back();
    const std::string before = Text(tool, c.field);
    {
      korvane::ui::testing::ScriptedBoxes boxes;
      boxes.expect("No peaks found in selected range.\nTry adjusting peak detection parameters.");
      RightDrag(chro->Graph(kTic), 2, 12);
    }
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(Text(tool, c.field), before);
    for (auto w = opened.rbegin(); w != opened.rend(); ++w) Click(*w, korvane::ui::IDCANCEL);
  }
}

// Peaks > S/N Calculator ... with the XIC active: drags on the TIC give the peak and the baseline, and the TIC
// is measured at OK even after a click has made the XIC active again.
TEST_F(ChroGraphPickTest, SignalToNoiseMeasuresThePickedTrace) {
  ASSERT_TRUE(Choose({"Pea&ks", "&S/N Calculator ..."}));
  auto* window = Window<VXSigToNoiseWnd>();
  ASSERT_NE(window, nullptr);
  VXSigToNoiseDlg* dialog = chro->chroTools().sigToNoise.get();
  ASSERT_NE(dialog, nullptr);
  RightDrag(chro->Graph(kTic), peakNumber - 4, peakNumber + 4);
  RightDrag(chro->Graph(kTic), 2, 12);
  double peakX = 0;
  ASSERT_NE(ParseCNumber(Text(window, VXSigToNoiseDlg::IDC_PEAK), peakX), nullptr)
      << Text(window, VXSigToNoiseDlg::IDC_PEAK);
  const double start = dialog->GetBaselineStart(), end = dialog->GetBaselineEnd();
  ASSERT_LT(start, end);
  chart::GraphWidget* xicGraph = chro->Graph(kXic)->Kit();
  QTest::mouseClick(xicGraph, Qt::LeftButton, Qt::NoModifier, xicGraph->plotRect().center());
  QApplication::processEvents();
  ASSERT_EQ(chro->GetActiveTraceIndex(FALSE), kXic);
  VXPeakTable* table = doc->ChroTrace(kTic).GetPeakTable(-1);
  ASSERT_NE(table, nullptr);
  const int nearest = table->GetPeakNearest(peakX, 0);
  ASSERT_GE(nearest, 0);
  ExpectSignalToNoiseFromTheDialogsFields(window, table->GetPeak(nearest)->apexY);
}

// Peaks > S/N Calculator ... with only the peak dragged, OK: without a baseline range the level and noise are
// estimated, so the Result pane reports a ratio for that peak. A range too short to measure says so.
TEST_F(ChroGraphPickTest, SignalToNoiseWithoutABaselineRangeEstimatesIt) {
  ASSERT_TRUE(Choose({"Pea&ks", "&S/N Calculator ..."}));
  auto* window = Window<VXSigToNoiseWnd>();
  ASSERT_NE(window, nullptr);
  VXSigToNoiseDlg* dialog = chro->chroTools().sigToNoise.get();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->m_method, "Manual");
  RightDrag(chro->Graph(kTic), peakNumber - 2, peakNumber + 2);
  EXPECT_EQ(dialog->GetBaselineStart(), 0.0);
  EXPECT_EQ(dialog->GetBaselineEnd(), 0.0);
  Click(window, korvane::ui::IDOK);
  EXPECT_EQ(Window<VXSigToNoiseWnd>(), nullptr);
  std::string line = LastResultLine();
  ASSERT_EQ(line.rfind("S/N is: ", 0), 0u) << line;
  double ratio = 0;
  ASSERT_NE(ParseCNumber(line.substr(8), ratio), nullptr) << line;
  EXPECT_GT(ratio, 3.0) << line;
  EXPECT_NE(line.find("at chromatogram peak"), std::string::npos) << line;

  // A range whose two ends meet one point holds no baseline: the pane says so rather than nothing.
  ASSERT_TRUE(Choose({"Pea&ks", "&S/N Calculator ..."}));
  window = Window<VXSigToNoiseWnd>();
  ASSERT_NE(window, nullptr);
  dialog = chro->chroTools().sigToNoise.get();
  RightDrag(chro->Graph(kTic), peakNumber - 2, peakNumber + 2);
  const double beyond = doc->GetChroTraceSize(kTic) + 50.0;
  dialog->SetBaselineStart(beyond);
  dialog->SetBaselineEnd(beyond + 10.0);
  Click(window, korvane::ui::IDOK);
  line = LastResultLine();
  EXPECT_NE(line.find("failed: no baseline could be measured"), std::string::npos) << line;
}

// Peaks > S/N Calculator ... on the chromatogram's TIC: what the Baseline and RMS Noise fields hold is what is used.
TEST_F(ChroGraphPickTest, SignalToNoiseUsesTheTypedOrMeasuredBaselineAndNoise) {
  ExpectSignalToNoiseUsesWhatTheFieldsHold(0, kTic, chro->Graph(kTic), peakNumber - 4, peakNumber + 4, 2, 12);
}

// Process > Baseline Offset ... with the XIC active: the two baseline points dragged on the TIC's ends, OK. The
// TIC is offset, into a new graph in add mode and in its own graph in replace mode; the XIC is left as it was.
TEST_F(ChroGraphPickTest, BaselineOffsetChangesThePickedTrace) {
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::vector<double> xic = Ys(kXic);
  const std::string ticTitle = doc->GetChroTraceTitle(kTic);
  const std::vector<double> tic = Ys(kTic);
  const double ticTop = *std::max_element(tic.begin(), tic.end()), ticFoot = tic.front();
  ASSERT_GT(ticTop - ticFoot, 40000.0) << "the TIC stands on a baseline below its hump";
  struct Case {
    int replaceMode;
    int result;  // the slot that takes the offset trace
  } const cases[] = {{1, kTic + 1}, {0, kTic}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaceMode ? "add mode" : "replace mode");
    doc->m_ChroSettings.TraceReplaceMode = c.replaceMode;
    chro->SetActiveTrace(kXic);
    ASSERT_TRUE(Choose({"&Process", "Base&line Offset ..."}));
    auto* window = Window<CBaselineOffsetWnd>();
    ASSERT_NE(window, nullptr);
    const int points = doc->GetChroTraceSize(kTic), graphs = Graphs();
    RightDrag(chro->Graph(kTic), 2, 8);
    RightDrag(chro->Graph(kTic), points - 7, points - 1);
    Click(window, korvane::ui::IDOK);
    EXPECT_EQ(Window<CBaselineOffsetWnd>(), nullptr);
    EXPECT_TRUE(chro->IsTraceVisible(c.result));
    EXPECT_EQ(Graphs(), graphs + c.replaceMode);
    const std::string title = doc->GetChroTraceTitle(c.result);
    EXPECT_EQ(title.rfind(ticTitle, 0), 0u) << title;
    EXPECT_NE(title.find("=>BO"), std::string::npos) << title;
    const std::vector<double> y = Ys(c.result);
    ASSERT_EQ(int(y.size()), points);
    EXPECT_LT(std::fabs(y[4]), 2000.0);
    EXPECT_LT(std::fabs(y[points - 4]), 2000.0);
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), ticTop - ticFoot, 5000.0);
    EXPECT_EQ(Ys(kXic), xic);
  }
}

// Display > Overlay Traces, then Display > TIC in add mode: the TIC opens in a graph of its own below the active
// one and the overlay ends, every trace in its own graph again.
TEST_F(ChroGraphPickTest, ATraceOpenedWhileOverlaidEndsTheOverlay) {
  ASSERT_TRUE(Choose({"&Display", "&Overlay Traces"}));
  ASSERT_TRUE(chro->Graph(kXic)->Kit()->isVisible() != chro->Graph(kTic)->Kit()->isVisible())
      << "the two traces share one graph";
  ASSERT_TRUE(Choose({"&Display", "&TIC"}));
  EXPECT_EQ(Graphs(), 3);
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_TRUE(chro->Graph(slot)->Kit()->isVisible()) << slot;
    EXPECT_TRUE(doc->GetChroTraceTitle(slot).rfind(slot == kXic ? "XIC " : "TIC", 0) == 0u)
        << doc->GetChroTraceTitle(slot);
  }
}

// Peaks > Peak Detection... on the last graph, then Display > TIC in add mode: the new graph below becomes the
// active one and the open dialog follows it, as its title shows.
TEST_F(ChroGraphPickTest, PeakDetectionFollowsATraceOpenedBelowTheActiveOne) {
  doc->m_ChroSettings.LinkPeakSettings = 0;
  NQPlotGraph* tic = chro->Graph(kTic);
  QTest::mouseClick(tic->Kit(), Qt::LeftButton, Qt::NoModifier, tic->Kit()->plotRect().center());
  QApplication::processEvents();
  ASSERT_TRUE(Choose({"Pea&ks", "&Peak Detection..."}));
  QPointer<CChroPkDetectSetupWnd> window = Window<CChroPkDetectSetupWnd>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Chromatogram Peak Detection Setup - Trace #2");
  ASSERT_TRUE(Choose({"&Display", "&TIC"}));
  ASSERT_TRUE(chro->IsTraceVisible(kTic + 1));
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(window->windowTitle().toStdString(), "Chromatogram Peak Detection Setup - Trace #3");
  Click(window, korvane::ui::IDCANCEL);
}

// Process > Realign UV Trace ...: a right drag over the TIC's tallest peak puts the peak's time, in minutes, into
// the UV peak time field; the next drag goes to the time it is aligned to.
TEST_F(ChroGraphPickTest, RealignUVTraceTakesThePeakTimeFromADrag) {
  ASSERT_TRUE(Choose({"&Process", "Realign UV Trace ..."}));
  auto* window = Window<CUVTraceOffsetWnd>();
  ASSERT_NE(window, nullptr);
  // Spectrum n of the sample run is taken 0.5 s + 1.5 s per spectrum before it into the run.
  const std::string apexMinutes = StringPrintf("%.3f", (500.0 + 1500.0 * (peakNumber - 1)) / 60000.0);
  ASSERT_NE(apexMinutes, "0.000");
  const std::string alignBefore = Text(window, CUVTraceOffsetDlg::IDC_ALIGN_TIME);
  RightDrag(chro->Graph(kTic), peakNumber - 4, peakNumber + 4);
  EXPECT_EQ(Text(window, CUVTraceOffsetDlg::IDC_PEAK_TIME), apexMinutes);
  EXPECT_EQ(Text(window, CUVTraceOffsetDlg::IDC_ALIGN_TIME), alignBefore);
  RightDrag(chro->Graph(kTic), peakNumber - 4, peakNumber + 4);
  EXPECT_EQ(Text(window, CUVTraceOffsetDlg::IDC_ALIGN_TIME), apexMinutes);
  Click(window, korvane::ui::IDCANCEL);
}

// The README's paragraph on Perform Deconvolution names only choices the dialog shows a person.
TEST_F(GraphPickTest, TheReadmeNamesOnlyTheChoicesPerformDeconvolutionShows) {
  std::string readme;
  ASSERT_TRUE(ReadRegularFile(KORVANE_README, 1 << 20, readme).Ok());
  const size_t at = readme.find("Perform Deconvolution...");
  ASSERT_NE(at, std::string::npos);
  const std::string paragraph = readme.substr(at, readme.find("\n- ", at) - at);
  std::vector<std::string> quoted;
  for (size_t open = paragraph.find('"'); open != std::string::npos; open = paragraph.find('"', open + 1)) {
    const size_t close = paragraph.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << paragraph;
    // A name the README wraps over two lines reads as one.
    QString name = QString::fromStdString(paragraph.substr(open + 1, close - open - 1)).simplified();
    quoted.push_back(name.toStdString());
    open = close;
  }
  ASSERT_FALSE(quoted.empty()) << paragraph;

  korvane::ui::testing::ScriptedBoxes boxes;
  ASSERT_TRUE(Choose({"&Process", "Peak Decon&volution", "Perform &Deconvolution..."}));
  auto* deconvolution = Window<CDeconvolutionWnd>();
  ASSERT_NE(deconvolution, nullptr);
  for (const std::string& choice : quoted) {
    bool shown = false;
    for (auto* button : deconvolution->findChildren<QAbstractButton*>())
      shown = shown || (button->isVisible() && button->text().remove('&').toStdString() == choice);
    EXPECT_TRUE(shown) << "the README names \"" << choice << "\", which the dialog does not show";
  }
}

}  // namespace
