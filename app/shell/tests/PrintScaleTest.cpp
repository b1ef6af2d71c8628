// The printed view as a person reads it: the page's labels at their point sizes and inside their rectangles, every
// window of Print All Views drawn whole, and a print that cannot happen says so, from the key as from a macro.
#include "app/automation/CVBAHost.h"
#include "app/automation/MacroCommands.h"
#include "app/document/CKorvaneDoc.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/MacroHost.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CSpecView.h"
#include "app/shell/tests/PdfText.h"
#include "app/session/SampleData.h"
#include "data/calculators/ui/IonFragmCalcWnd.h"
#include "data/calculators/ui/IonTableCtrls.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PageWidget.h"
#include "platform/core/Crt.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/vba/MacroRuntime.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvane::shell;

namespace {

// A word of a PDF page as pdftotext lays it out, in points from the page's top left.
struct PdfWord {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  double height() const { return bottom - top; }
};

// The value of attribute `name` in a pdftotext -bbox line.
double Attribute(const std::string& line, const char* name) {
  const std::string key = std::string(name) + "=\"";
  const size_t at = line.find(key);
  double value = 0;
  if (at != std::string::npos) ParseCNumber(std::string_view(line).substr(at + key.size()), value);
  return value;
}

std::vector<PdfWord> PdfWords(const std::string& pdf) {
  std::vector<PdfWord> words;
  FILE* in = popen(("pdftotext -bbox '" + pdf + "' - 2>/dev/null").c_str(), "r");
  if (!in) return words;
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  pclose(in);
  size_t from = 0;
  while ((from = text.find("<word ", from)) != std::string::npos) {
    const size_t close = text.find('>', from), end = text.find("</word>", from);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string tag = text.substr(from, close - from);
    words.push_back({text.substr(close + 1, end - close - 1), Attribute(tag, "xMin"), Attribute(tag, "yMin"),
                     Attribute(tag, "xMax"), Attribute(tag, "yMax")});
    from = end;
  }
  return words;
}

class PrintScaleTest : public AppTest {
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
  // The program on the flat acquisition, its spectrum window in front and the main window active.
  void StartWithFile() {
    Start(true);
    const std::string folder = registry.path() + "/data";
    std::filesystem::create_directories(folder);
    std::string file = WriteAcquisition(folder, "run");
    char* args[] = {name, file.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(2, args).run);
    frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    spec = ActivateSpectrumWindow(frame);
    ASSERT_NE(spec, nullptr);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  // The program on the three sample files (four windows), the main window active.
  void StartWithSamples() {
    Start(true);
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &samples, &error, 40)) << error;
    char* args[] = {name, samples.run.data(), samples.flat.data(), samples.maldi.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(4, args).run);
    frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  // The printed PDF file of a menu item or key, through the folder a test gives the printing.
  std::string PrintFolder() {
    const std::string out = registry.path() + "/printed";
    std::filesystem::create_directories(out);
    return out;
  }
  std::string macroDir;
  korvane::session::SampleFiles samples;
  CMainFrame* frame = nullptr;
  CSpecView* spec = nullptr;
};

// The area a page's drawing goes into, in points from the page's top left, as the program's printer lays out a
// PDF page.
QRectF PrintedArea() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  return printer.pageLayout().paintRect(QPageLayout::Point);
}

bool IsNumber(const std::string& text) {
  double value = 0;
  return !text.empty() && ParseCNumber(text, value) == text.data() + text.size();
}

bool Inside(const PdfWord& w, const QRectF& r) {
  const double slack = 0.5;
  return w.left >= r.left() - slack && w.right <= r.right() + slack && w.top >= r.top() - slack &&
         w.bottom <= r.bottom() + slack;
}

std::string Describe(const PdfWord& w) {
  return "\"" + w.text + "\" at " + std::to_string(w.left) + ".." + std::to_string(w.right) + " x " +
         std::to_string(w.top) + ".." + std::to_string(w.bottom);
}

// Ctrl+P prints the window's picture under the page header into a PDF: the axis numbers and titles stand at the
// point sizes the window gives them, measured on the page, not scaled with the page's picture.
TEST_F(PrintScaleTest, CtrlPPrintsTheViewsLabelsAtTheirPointSizes) {
  StartWithFile();
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string out = registry.path() + "/printed";
  std::filesystem::create_directories(out);
  CMainFrame::SetPrintOutputFolder(out);
  QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
  QApplication::processEvents();
  CMainFrame::SetPrintOutputFolder({});
  const std::string pdf = out + "/run.spc with Instrument Settings.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "Ctrl+P printed nothing";
  const std::vector<PdfWord> words = PdfWords(pdf);
  ASSERT_FALSE(words.empty());

  NQPlotGraph* graph = spec->Graph(spec->GetActiveTraceIndex(FALSE));
  ASSERT_NE(graph, nullptr);
  const chart::GraphWidget::AxisSettings& x = graph->Kit()->axis(chart::Axis::X);
  ASSERT_FALSE(x.title.isEmpty());
  // A word's box is about 0.9 to 1.2 times its point size high.
  const auto atPointSize = [](const PdfWord& w, int points) {
    return w.height() >= 0.8 * points && w.height() <= 1.5 * points;
  };
  const std::string titleWord = x.title.split(' ').front().toStdString();
  int titles = 0, numbers = 0;
  double tallest = 0;
  std::string tallestWord;
  for (const PdfWord& w : words) {
    // A turned title (the Y axis's) stands on end: its box is as high as the word is long.
    if (w.height() > tallest && w.height() < 2 * (w.right - w.left)) {
      tallest = w.height();
      tallestWord = w.text;
    }
    if (w.text == titleWord) {
      ++titles;
      EXPECT_TRUE(atPointSize(w, x.titleFont.size)) << w.text << " " << w.height() << " pt for " << x.titleFont.size;
    }
    double value = 0;
    const char* end = ParseCNumber(w.text, value);
    if (end == w.text.data() + w.text.size()) {
      ++numbers;
      EXPECT_TRUE(atPointSize(w, x.labelFont.size) || atPointSize(w, 8))
          << w.text << " " << w.height() << " pt for " << x.labelFont.size;
    }
  }
  EXPECT_GE(titles, 1) << "the X axis title \"" << titleWord << "\" is on the page";
  EXPECT_GE(numbers, 4) << "axis numbers are on the page";
  EXPECT_LT(tallest, 20.0) << "no text on the page is larger than a title: " << tallestWord;
}

// A graph title wider than the printed graph keeps its beginning on the paper and ends in an ellipsis inside the
// page.
TEST_F(PrintScaleTest, CtrlPPrintsALongGraphTitleFromItsBeginning) {
  StartWithFile();
  korvane::ui::testing::ScriptedBoxes boxes;
  NQPlotGraph* graph = spec->Graph(spec->GetActiveTraceIndex(FALSE));
  ASSERT_NE(graph, nullptr);
  std::string title = "Wideband Spec #7";  // a first word found nowhere else on the page
  for (int i = 0; i < 40; ++i) title += " NR(1.00)";
  graph->ShowPlotTitle(1, title.c_str());
  const std::string out = PrintFolder();
  CMainFrame::SetPrintOutputFolder(out);
  QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
  QApplication::processEvents();
  CMainFrame::SetPrintOutputFolder({});
  const std::vector<PdfWord> words = PdfWords(out + "/run.spc with Instrument Settings.pdf");
  ASSERT_FALSE(words.empty()) << "Ctrl+P printed nothing";
  const auto first = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "Wideband"; });
  ASSERT_NE(first, words.end()) << "the title's beginning is not on the page";
  // The title's last word: the rightmost on its line.
  const PdfWord* last = &*first;
  for (const PdfWord& w : words)
    if (std::abs(w.top - first->top) < 1.0 && w.right > last->right) last = &w;
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_TRUE(last->text.size() >= ellipsis.size() &&
              last->text.compare(last->text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
      << Describe(*last);
  const QRectF page = PrintedArea();
  EXPECT_TRUE(Inside(*first, page)) << Describe(*first);
  EXPECT_TRUE(Inside(*last, page)) << Describe(*last);
}

// A Ctrl+P recorded into a macro and replayed where no default printer is set up says that a macro prints to the
// default printer, not to use the key the person recorded; a macro's Print View says the same, and its Print All
// Views that it cannot connect. The macro goes on.
TEST_F(PrintScaleTest, AReplayedCtrlPSaysThatAMacroPrintsToTheDefaultPrinter) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
  StartWithFile();
  korvane::ui::testing::ScriptedBoxes boxes;
  korvane::automation::MacroCommands& macros = app->macros().commands();
  macros.runDialog = [](korvane::ui::DialogBase&) { return static_cast<int>(korvane::ui::IDOK); };
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Tools", "R&ecord New Macro..."}));
  CMainFrame::SetPrintOutputFolder(PrintFolder());
  QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
  QApplication::processEvents();
  CMainFrame::SetPrintOutputFolder({});
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Tools", "S&top Macro Recording"}));
  korvane::vba::MacroRuntime* rt = macros.host().Runtime();
  ASSERT_NE(rt, nullptr);
  const int module = rt->FindModule("Macros");
  ASSERT_GE(module, 0);
  std::string text = rt->ModuleText(static_cast<size_t>(module));
  ASSERT_NE(text.find("\tActiveDocument.SpecView.PrintView\n"), std::string::npos) << text;

  const std::string noPrinter = "A macro prints to the default printer, and no default printer is set up.";
  boxes.expect(noPrinter);
  EXPECT_TRUE(macros.RunMacroByName("Macros.Macro1"));

  text +=
      "Sub Print2()\n"
      "\tActiveDocument.SpecView.PrintView2\n"
      "\tApplication.PrintAllViews\n"
      "End Sub\n";
  rt->SetModuleText(static_cast<size_t>(module), text);
  boxes.expect(noPrinter).expect("Error connecting to printer!\nCheck device and try again");
  EXPECT_TRUE(macros.RunMacroByName("Macros.Print2"));
}

// Print All Views with the windows in tabs: each of the four windows is printed whole in its cell, the tab in
// front and the three behind it alike: its graph with numbered and titled axes and its footer, every word of the
// page inside a cell, the axis titles grown with the cell's text included.
TEST_F(PrintScaleTest, PrintAllViewsPrintsTheWindowsBehindTheFrontTabWhole) {
  StartWithSamples();
  korvane::ui::testing::ScriptedBoxes boxes;
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tabbed Window"}));
  ASSERT_EQ(frame->mdiArea()->viewMode(), QMdiArea::TabbedView);
  ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 4);
  // The plot areas the windows show, which the print's own layout leaves as they were.
  const auto plotAreas = [&] {
    std::vector<QRectF> areas;
    for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(sub))
        if (auto* page = dynamic_cast<chart::PageWidget*>(data->view()))
          for (chart::GraphWidget* graph : page->graphs())
            if (graph) areas.push_back(graph->plotArea());
    return areas;
  };
  const std::vector<QRectF> shown = plotAreas();
  ASSERT_FALSE(shown.empty());
  const std::string out = PrintFolder();
  CMainFrame::SetPrintOutputFolder(out);
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "Print All Views ..."}));
  CMainFrame::SetPrintOutputFolder({});
  EXPECT_EQ(plotAreas(), shown) << "the windows keep their own layout";
  const std::vector<PdfWord> words = PdfWords(out + "/All Korvane Views.pdf");
  ASSERT_FALSE(words.empty()) << "Print All Views printed nothing";

  int spectra = 0;
  for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
    if (auto* data = dynamic_cast<CDataFrame*>(sub)) spectra += data->isSpectrumFrame() ? 1 : 0;
  ASSERT_EQ(spectra, 3) << "a spectrum window for each sample file";

  // Two columns and two rows of cells; a word belongs to the cell its centre is in, and lies wholly inside it.
  const QRectF page = PrintedArea();
  const double w = page.width() / 2, h = page.height() / 2;
  std::vector<bool> placed(words.size(), false);
  int massTitled = 0;
  for (int cell = 0; cell < 4; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    const QRectF r(page.left() + (cell % 2) * w, page.top() + (cell / 2) * h, w, h);
    int numbers = 0, footers = 0, intensityTitles = 0, massTitles = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      const PdfWord& word = words[i];
      if (!r.contains(QPointF((word.left + word.right) / 2, (word.top + word.bottom) / 2))) continue;
      placed[i] = true;
      EXPECT_TRUE(Inside(word, r)) << Describe(word);
      if (!Inside(word, r)) continue;
      numbers += IsNumber(word.text) ? 1 : 0;
      footers += word.text.starts_with("/.../") ? 1 : 0;
      intensityTitles += word.text == "Intensity" ? 1 : 0;
      massTitles += word.text == "(m/z)" ? 1 : 0;
    }
    EXPECT_EQ(footers, 1) << "the window's footer";
    EXPECT_GE(numbers, 6) << "the graph's axes with their numbers";
    EXPECT_GE(intensityTitles, 1) << "the \"% Intensity\" axis title";
    massTitled += massTitles > 0 ? 1 : 0;
  }
  EXPECT_EQ(massTitled, spectra) << "each spectrum's \"Mass (m/z)\" axis title";
  for (size_t i = 0; i < words.size(); ++i) EXPECT_TRUE(placed[i]) << Describe(words[i]) << " lies outside every cell";
}

// Print All Views puts the file's comment under each window's picture, on the line above the file's path.
TEST_F(PrintScaleTest, PrintAllViewsFootsEachWindowWithTheFilesComment) {
  StartWithFile();  // the acquisition's comment: "Osprey Mass Spectrum"
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string out = PrintFolder();
  CMainFrame::SetPrintOutputFolder(out);
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "Print All Views ..."}));
  CMainFrame::SetPrintOutputFolder({});
  const std::vector<PdfWord> words = PdfWords(out + "/All Korvane Views.pdf");
  ASSERT_FALSE(words.empty()) << "Print All Views printed nothing";

  std::vector<const PdfWord*> paths, comments;
  for (const PdfWord& w : words) {
    if (w.text == "/.../run.spc") paths.push_back(&w);
    if (w.text == "Osprey") comments.push_back(&w);
  }
  ASSERT_EQ(paths.size(), 2u) << "a footer for the spectrum and the chromatogram window";
  for (const PdfWord* path : paths) {
    const auto above = std::find_if(comments.begin(), comments.end(), [&](const PdfWord* c) {
      return std::abs(c->left - path->left) < 1.0 && c->bottom <= path->top + 0.5 &&
             path->top - c->bottom < path->height();
    });
    EXPECT_NE(above, comments.end()) << "no comment line right above " << Describe(*path);
  }
}

// Ctrl+P on the sample run: every word of the printed graphs lies inside the page and left of the instrument
// settings when the spectrum has them, the right axis's top numbers whole.
TEST_F(PrintScaleTest, CtrlPKeepsEveryLabelOfTheGraphsInsideTheirRectangle) {
  StartWithSamples();
  korvane::ui::testing::ScriptedBoxes boxes;
  spec = ActivateSpectrumWindow(frame);
  ASSERT_NE(spec, nullptr);
  auto* doc = dynamic_cast<CKorvaneDoc*>(spec->GetDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->GetFileName(), samples.run);
  std::string settings;
  doc->GetInstrumentSettingsText(static_cast<unsigned>(doc->GetSpectrumIndex(1)), settings);

  const std::string out = PrintFolder();
  CMainFrame::SetPrintOutputFolder(out);
  QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
  QApplication::processEvents();
  CMainFrame::SetPrintOutputFolder({});
  const std::vector<PdfWord> words = PdfWords(out + "/" + doc->GetTitleText() + " with Instrument Settings.pdf");
  ASSERT_FALSE(words.empty()) << "Ctrl+P printed nothing";

  // The settings block, when there is one, starts at its first label's left edge near the page's top.
  const QRectF page = PrintedArea();
  double block = page.right();
  if (!settings.empty()) {
    const std::string firstLabel = settings.substr(0, settings.find_first_of("\t\n"));
    const std::string firstWord = firstLabel.substr(0, firstLabel.find(' '));
    for (const PdfWord& word : words)
      if (word.text == firstWord && word.top < page.top() + 0.1 * page.height()) block = std::min(block, word.left);
    ASSERT_LT(block, page.right()) << "the settings block \"" << firstLabel << "\" is printed at the top right";
  }
  const QRectF graphs(page.topLeft(), QPointF(block, page.bottom()));
  int numbers = 0;
  for (const PdfWord& word : words) {
    EXPECT_TRUE(Inside(word, page)) << Describe(word);
    if ((word.left + word.right) / 2 >= block) continue;
    EXPECT_TRUE(Inside(word, graphs)) << Describe(word);
    numbers += IsNumber(word.text) ? 1 : 0;
  }
  EXPECT_GE(numbers, 12) << "both windows' axes with their numbers";
}

// What each plot window of the main frame shows: its picture as painted on the screen, and per graph the numbers
// its axes are labelled at and the font they are drawn in.
struct ShownView {
  std::string name;
  QImage picture;
  std::vector<std::string> axes;
};

std::vector<ShownView> ShownViews(CMainFrame* frame) {
  std::vector<ShownView> views;
  for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList()) {
    auto* data = dynamic_cast<CDataFrame*>(sub);
    auto* page = data ? dynamic_cast<chart::PageWidget*>(data->view()) : nullptr;
    if (!page) continue;
    ShownView view{sub->windowTitle().toStdString(), page->grab().toImage(), {}};
    for (chart::GraphWidget* graph : page->graphs()) {
      if (!graph || graph->isHidden()) continue;
      for (const chart::Axis a : {chart::Axis::X, chart::Axis::LeftY, chart::Axis::RightY}) {
        const chart::GraphWidget::AxisSettings& axis = graph->axis(a);
        char text[160];
        std::snprintf(text, sizeof text, "axis %d: %g..%g every %g, %s %d pt, text x%g", static_cast<int>(a),
                      axis.min, axis.max, axis.tickSpacing, axis.labelFont.face.toStdString().c_str(), axis.labelFont.size,
                      graph->textScale());
        view.axes.push_back(text);
      }
    }
    views.push_back(std::move(view));
  }
  return views;
}

// The pixels in which two pictures of a window differ (all of them when the sizes differ).
long DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return static_cast<long>(std::max(a.width() * a.height(), b.width() * b.height()));
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  long differing = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) differing += x.pixel(col, row) != y.pixel(col, row) ? 1 : 0;
  return differing;
}

// Answers the print dialogs that come up while it lives as a person printing to a file does: picks "Print to File
// (PDF)", types the file's name and presses Print.
class PdfPrintAnswer {
 public:
  explicit PdfPrintAnswer(const std::string& pdf) : state_(std::make_shared<State>()) {
    state_->pdf = QString::fromStdString(pdf);
    Poll(state_);
  }
  ~PdfPrintAnswer() { state_->done = true; }
  bool answered() const { return state_->answered; }

 private:
  struct State {
    QString pdf;
    bool answered = false, done = false;
  };
  static void Poll(std::shared_ptr<State> state) {
    QTimer::singleShot(20, [state] {
      if (state->done) return;
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog) return Poll(state);
      auto* printers = dialog->findChild<QComboBox*>("printers");
      auto* name = dialog->findChild<QLineEdit*>("filename");
      QPushButton* print = nullptr;
      for (auto* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) print = ok;
      const int toFile = printers ? printers->findText("Print to File (PDF)") : -1;
      if (!name || !print || toFile < 0) {
        ADD_FAILURE() << "the print dialog offers no PDF file to print to";
        dialog->reject();
        return;
      }
      printers->setFocus();
      while (printers->currentIndex() < toFile) QTest::keyClick(printers, Qt::Key_Down);
      while (printers->currentIndex() > toFile) QTest::keyClick(printers, Qt::Key_Up);
      name->setFocus();
      QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(name, state->pdf);
      state->answered = true;
      QTest::mouseClick(print, Qt::LeftButton);
    });
  }
  std::shared_ptr<State> state_;
};

// Printing to a PDF file, by the key and by each print item of the File menu, leaves both windows of the file as they
// were: the same picture, pixel for pixel, the same axis numbers and fonts, also once the spectrum has been stepped
// on and back.
TEST_F(PrintScaleTest, PrintingLeavesTheWindowsAsTheyWere) {
  StartOnSamples(samples, {&korvane::session::SampleFiles::run});
  frame = app->mainFrame();
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  korvane::ui::testing::ScriptedBoxes boxes;
  spec = ActivateSpectrumWindow(frame);
  ASSERT_NE(spec, nullptr);
  QApplication::processEvents();
  const std::vector<ShownView> before = ShownViews(frame);
  ASSERT_EQ(before.size(), 2u) << "the run's chromatogram and spectrum windows";

  const auto expectAsBefore = [&](const std::string& when) {
    SCOPED_TRACE(when);
    QApplication::processEvents();
    const std::vector<ShownView> after = ShownViews(frame);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].axes, before[i].axes) << before[i].name;
      EXPECT_EQ(DifferingPixels(after[i].picture, before[i].picture), 0) << before[i].name;
    }
  };
  const auto menu = [&](std::vector<std::string> path) {
    return [this, path] { ASSERT_TRUE(ChooseMenu(frame->menuBar(), path)); };
  };
  const struct {
    const char* how;
    std::function<void()> print;
  } prints[] = {
      {"Ctrl+P", [&] { QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier); }},
      {"File > Print File with Instrument Settings", menu({"&File", "&Print File with Instrument Settings..."})},
      {"File > Print View", menu({"&File", "Print View ..."})},
      {"File > Print Spectrum Trace", menu({"&File", "Print Spectrum Trace..."})},
      {"File > Print All Views", menu({"&File", "Print All Views ..."})},
  };
  int printed = 0;
  for (const auto& p : prints) {
    SCOPED_TRACE(p.how);
    const std::string pdf = registry.path() + "/print" + std::to_string(++printed) + ".pdf";
    PdfPrintAnswer answer(pdf);
    p.print();
    QApplication::processEvents();
    ASSERT_TRUE(answer.answered()) << "no print dialog";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing printed";
    expectAsBefore(std::string("after ") + p.how);
  }
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", "&Spectrum", "&Next Spectrum"}));
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", "&Spectrum", "&Previous Spectrum"}));
  expectAsBefore("after stepping the spectrum on and back");
}

// The Ion Fragmentation Calculator prints its whole ions table: PEPTIDE's table is wider than a page, so the columns
// that do not fit go on pages of their own; every residue's column, heading and masses, is on the paper.
TEST_F(PrintScaleTest, TheIonCalculatorPrintsEveryResidueColumnOfAWideTable) {
  StartWithFile();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Applications", "Ion &Fragmentation Calculator ..."}));
  CIonFragmCalcWnd* calc = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = dynamic_cast<CIonFragmCalcWnd*>(w); c && c->isVisible()) calc = c;
  ASSERT_NE(calc, nullptr) << "the calculator did not open";
  auto* sequence = calc->findChild<QLineEdit*>();
  ASSERT_NE(sequence, nullptr);
  sequence->setFocus();
  QTest::keyClicks(sequence, "PEPTIDE");
  QTest::keyClick(sequence, Qt::Key_Return);
  QApplication::processEvents();
  QAbstractItemModel* ions = calc->IonsList()->model();
  ASSERT_EQ(ions->columnCount(), 8) << "Ions(charge) and the seven residues";
  ASSERT_GT(ions->rowCount(), 0);

  // The print dialog is answered with a PDF file, as a person choosing "Print to File (PDF)" does.
  const std::string pdf = registry.path() + "/ions.pdf";
  bool answered = false;
  std::function<void()> answer = [&] {
    if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
      dialog->done(QDialog::Accepted);
      answered = true;
    } else {
      QTimer::singleShot(20, answer);
    }
  };
  QTimer::singleShot(0, answer);
  QPushButton* print = nullptr;
  for (QPushButton* b : calc->findChildren<QPushButton*>())
    if (b->text() == "&Print...") print = b;
  ASSERT_NE(print, nullptr);
  QTest::mouseClick(print, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(answered) << "no print dialog";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty());
  // Every heading and every cell stands on the paper as a word of its own.
  const auto printed = [&](const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
      const size_t end = at + word.size();
      if (startsWord && (end == text.size() || std::isspace(static_cast<unsigned char>(text[end])))) return true;
    }
    return false;
  };
  for (int c = 1; c < ions->columnCount(); ++c) {
    const std::string heading = ions->headerData(c, Qt::Horizontal).toString().trimmed().toStdString();
    ASSERT_FALSE(heading.empty());
    EXPECT_TRUE(printed(heading)) << "column " << c << " heading " << heading;
    for (int r = 0; r < ions->rowCount(); ++r) {
      const std::string cell = ions->data(ions->index(r, c)).toString().trimmed().toStdString();
      if (!cell.empty()) {
        EXPECT_TRUE(printed(cell)) << "column " << heading << " row " << r << ": " << cell;
      }
    }
  }
}

}  // namespace
