/*
 * Exercises a graph's text annotations and peak labels through its command methods for pasting,
 * copying, cutting, adding, editing and deleting. TextGraph turns a slot number into the kit
 * object behind it, so the tests read text, visibility and position from the kit itself. Commands
 * on an existing text take their target from the kit's selection, and new or edited text is placed
 * at rRMouseX and rRMouseY, so Select and ClickAt must come before the call. Dialogs are answered
 * by a runner that stays installed until it is removed; without one the real window opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/PeakLabels.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/TextAnnotationDlg.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

namespace {

using korvane::ui::DialogBase;
using korvane::ui::IDCANCEL;
using korvane::ui::IDOK;

// A graph over X 0..800 and right Y 0..200 with four annotation slots.
class TextGraph : public NQPlotGraph {
 public:
  // The arguments 1, 4 and texts are the numbers of traces, peak objects and annotation slots.
  explicit TextGraph(uint16_t texts = 4) : NQPlotGraph(0.0, 0.995, 0.0, 0.99, 1, 4, texts, nullptr, 0) {
    Kit()->resize(1000, 500);
    ShowXRange(0, 800);
    Kit()->setAxisRange(chart::Axis::RightY, 0, 200);
  }
  std::string Text(uint16_t slot) const { return korvane::ui::FromQt(Kit()->text(TextHandle(slot))); }
  // A slot counts as in use while its kit object is visible; deleting an annotation hides the
  // object, and the slot can then be filled again.
  bool InUse(uint16_t slot) const { return Kit()->objectVisible(TextHandle(slot)); }
  QPointF Position(uint16_t slot) const {
    double x = 0, y = 0, x2 = 0, y2 = 0;
    Kit()->objectPosition(TextHandle(slot), x, y, x2, y2);
    return {x, y};
  }
  void Select(uint16_t object) { Kit()->selectObject(object); }
  // rRMouseX is static, so its value is shared by all graphs and carries over from one test to the
  // next; a test that checks a position has to set it first.
  void ClickAt(double x, double y) { rRMouseX = x, rRMouseY = y; }
};

// Answers the graph's dialogs: sets the text edit (when given) and presses OK or Cancel.
class TextDialogs {
 public:
  TextDialogs(std::string text, int answer) {
    // The runner attaches a script to the dialog and then lets DoModal go through it. Both lambdas
    // hold this, so the object must outlive every dialog that is run through it. The script reads
    // shownText before it overwrites the edit, which is what lets a test see the text the dialog
    // opened with.
    vxgraphdlg::SetDialogRunner([this, text, answer](DialogBase& d, QWidget*) {
      d.setHeadlessScript([this, text, answer](DialogBase& dlg) {
        shownText = dlg.GetDlgItemText(VXEditTextDlg::IDC_TEXT);
        dlg.SetDlgItemText(VXEditTextDlg::IDC_TEXT, text);
        if (answer == IDOK)
          dlg.OnOK();
        else
          dlg.OnCancel();
      });
      return d.DoModal();
    });
  }
  // Left installed, the runner would use a destroyed object at the next dialog, and the test of
  // the real window would never get that window.
  ~TextDialogs() { vxgraphdlg::SetDialogRunner(nullptr); }
  std::string shownText;
};

// The marker tells a clipboard without text from one that holds an empty string.
std::string Clipboard() { return korvane::ui::GetClipboardText().value_or("<none>"); }

// At most 259 characters remain, a leading line feed included: a line feed and 400 letters become
// the line feed and 258 letters. The carriage return before the cutting line feed stays in the
// text. An embedded NUL also ends it, and that case passes its length of 5 because a plain literal
// would already stop at the NUL.
TEST(GraphTextTest, PastedTextEndsAtTheFirstLineFeedAndFitsTheBuffer) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc\r\ndef", "abc\r"},
      {"\nabc\ndef", "\nabc\ndef"},  // a leading line feed keeps the whole text
      {"\n\n", "\n\n"},
      {"no line end", "no line end"},
      {"", ""},
      {std::string("ab\0cd", 5), "ab"},
      {std::string(10000, 'a'), std::string(259, 'a')},
      {"\n" + std::string(400, 'b'), "\n" + std::string(258, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(NQPlotGraph::PastedAnnotationText(c.in), c.out) << c.in.substr(0, 20);
}

TEST(GraphTextTest, PasteAddsTheTextAtTheClick) {
  TextGraph graph;
  graph.ClickAt(120, 30);
  korvane::ui::SetClipboardText("abc\r\ndef");
  graph.OnEditPasteText();
  EXPECT_TRUE(graph.InUse(0));
  EXPECT_EQ(graph.Text(0), "abc\r");
  EXPECT_EQ(graph.Position(0), QPointF(120, 30));

  // Text outside cp1252 arrives replaced; clipboard without text adds nothing.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\xe6\x97\xa5 x"));
  graph.OnEditPasteText();
  EXPECT_TRUE(graph.InUse(1));
  // The three UTF-8 bytes form one character, which becomes one replacement byte; substr(1) skips
  // it, so the test does not depend on which byte is chosen.
  EXPECT_EQ(graph.Text(1).substr(1), " x");
  auto* image = new QMimeData;
  image->setImageData(QImage(4, 4, QImage::Format_RGB32));
  // The clipboard takes ownership of the QMimeData, so the test must not delete it.
  QGuiApplication::clipboard()->setMimeData(image);
  graph.OnEditPasteText();
  EXPECT_FALSE(graph.InUse(2));
}

TEST(GraphTextTest, CopyAndCutTakeAnnotationsAndCopyTakesPeakLabels) {
  TextGraph graph;
  const uint16_t note = graph.AddGraphText("note", 100, 20, 0);
  const uint16_t empty = graph.AddGraphText("", 200, 20, 0);
  VXGraphPeakLabelList& pool = *graph.PeakLabelPool();
  pool.SetText(0, "1234.5", 14, 300, 150);
  pool.ShowOne(0, 1);
  const uint16_t label = pool.GetTextObject(0);

  // The marker text shows whether a refused command touched the clipboard. Selecting object 0
  // stands for having no selection.
  korvane::ui::SetClipboardText("before");
  graph.Select(0);
  graph.OnCopyLabelText();
  graph.OnCutTextAnnote();
  EXPECT_EQ(Clipboard(), "before");
  graph.Select(empty);  // empty text: the clipboard stays
  graph.OnCopyLabelText();
  graph.OnCutTextAnnote();
  EXPECT_EQ(Clipboard(), "before");
  EXPECT_TRUE(graph.Kit()->objectVisible(empty));

  graph.Select(label);
  graph.OnCutTextAnnote();  // peak labels are not cut
  EXPECT_EQ(Clipboard(), "before");
  EXPECT_TRUE(graph.Kit()->objectVisible(label));
  graph.OnCopyLabelText();
  EXPECT_EQ(Clipboard(), "1234.5");

  graph.Select(note);
  graph.OnCopyLabelText();
  EXPECT_EQ(Clipboard(), "note");
  EXPECT_TRUE(graph.Kit()->objectVisible(note));
  // The copy has already left "note" on the clipboard, so other text is put there first to prove
  // that cutting stores the text itself.
  korvane::ui::SetClipboardText("other");
  graph.OnCutTextAnnote();
  EXPECT_EQ(Clipboard(), "note");
  EXPECT_FALSE(graph.Kit()->objectVisible(note));
}

// Cancelling leaves slot 1 free, so the next accepted text lands there, cut from 200 to 128
// characters. Both slots are then taken, and the further call must leave the two texts as they
// are.
TEST(GraphTextTest, AddRunsTheDialogAndStopsWhenSlotsRunOut) {
  TextGraph graph(2);
  graph.ClickAt(50, 60);
  {
    TextDialogs dialogs("first", IDOK);
    graph.OnAddTextAnnote();
  }
  EXPECT_EQ(graph.Text(0), "first");
  EXPECT_EQ(graph.Position(0), QPointF(50, 60));
  {
    TextDialogs dialogs("cancelled", IDCANCEL);
    graph.OnAddTextAnnote();
  }
  EXPECT_FALSE(graph.InUse(1));
  {
    TextDialogs dialogs(std::string(200, 'w'), IDOK);  // the edit holds 128 characters
    graph.OnAddTextAnnote();
    graph.OnAddTextAnnote();  // every slot in use: nothing
  }
  EXPECT_EQ(graph.Text(1), std::string(128, 'w'));
  EXPECT_EQ(graph.Text(0), "first");
}

// The timer is queued before OnAddTextAnnote because that call returns only after its modal dialog
// has closed. The dialog's own event loop fires the timer, by which time the window can be found
// as the active modal widget.
TEST(GraphTextTest, TheAnnotationWindowCarriesTheTextAndItsLimit) {
  TextGraph graph;
  graph.ClickAt(40, 40);
  // The window's own run: type into the edit and press OK once the dialog is up.
  QTimer::singleShot(0, [] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    auto* edit = window->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 128);
    edit->setText("typed");
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  graph.OnAddTextAnnote();
  EXPECT_EQ(graph.Text(0), "typed");
  EXPECT_EQ(graph.Position(0), QPointF(40, 40));
}

// Editing works in place: slot 1 gets the new text and the new position, its neighbour in slot 0
// keeps its text, and slot 2 stays free, which shows that no second annotation was added.
TEST(GraphTextTest, EditMovesTheAnnotationToTheClick) {
  TextGraph graph;
  const uint16_t keep = graph.AddGraphText("keep", 10, 10, 0);
  const uint16_t note = graph.AddGraphText("old", 100, 50, 0);
  graph.Select(note);
  graph.ClickAt(300, 80);
  {
    TextDialogs dialogs("new", IDOK);
    graph.OnEditTextAnnote();
    EXPECT_EQ(dialogs.shownText, "old");
  }
  EXPECT_EQ(graph.Text(1), "new");
  EXPECT_EQ(graph.Position(1), QPointF(300, 80));
  EXPECT_EQ(graph.Text(0), "keep");
  EXPECT_FALSE(graph.InUse(2));

  // Cancel, an empty annotation and no selection change nothing.
  graph.ClickAt(0, 0);
  {
    TextDialogs dialogs("changed", IDCANCEL);
    graph.OnEditTextAnnote();
  }
  EXPECT_EQ(graph.Position(1), QPointF(300, 80));
  const uint16_t empty = graph.AddGraphText("", 5, 5, 0);
  int runs = 0;
  // This runner only counts, so runs stays 0 if the empty annotation, the missing selection and
  // the title are all turned away before a dialog opens. It refers to a local variable and must be
  // removed before the test ends.
  vxgraphdlg::SetDialogRunner([&](DialogBase&, QWidget*) { return ++runs, IDOK; });
  graph.Select(empty);
  graph.OnEditTextAnnote();
  graph.Select(0);
  graph.OnEditTextAnnote();
  graph.Select(graph.TitleObject());
  graph.OnEditTextAnnote();
  vxgraphdlg::SetDialogRunner(nullptr);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(graph.Kit()->objectVisible(keep));
}

TEST(GraphTextTest, DeleteAndDeleteAllReleaseSlotsForReuseFromTheFirst) {
  TextGraph graph;
  for (const char* t : {"a", "b", "c"}) graph.AddGraphText(t, 10, 10, 0);
  graph.Select(graph.TextHandle(1));
  graph.OnDeleteTextAnnote();
  EXPECT_FALSE(graph.InUse(1));
  EXPECT_TRUE(graph.InUse(0));
  graph.ShowPlotTitle(1, "Title");
  graph.Select(graph.TitleObject());  // not an annotation: stays
  graph.OnDeleteTextAnnote();
  EXPECT_TRUE(graph.Kit()->objectVisible(graph.TitleObject()));

  graph.OnDeleteTextAll();
  for (uint16_t i = 0; i < 4; ++i) EXPECT_FALSE(graph.InUse(i)) << i;
  // Slots are handed out from the lowest free one, so after deleting all of them the first two
  // additions get slots 0 and 1 again.
  EXPECT_EQ(graph.AddGraphText("x", 1, 1, 0), graph.TextHandle(0));
  EXPECT_EQ(graph.AddGraphText("y", 1, 1, 0), graph.TextHandle(1));
}

TEST(GraphTextTest, PeakLabelStyleSetsTheAngleOnlyWhenItChanges) {
  TextGraph graph;
  VXGraphPeakLabelList& pool = *graph.PeakLabelPool();
  const uint16_t label = pool.GetTextObject(0);
  graph.Setup().PeakLabelSize = 12;
  graph.Setup().PeakLabelBold = 1;
  // Each pair is a style and the font angle it must give in tenths of a degree, so 450 means 45
  // degrees. Style 7 is stored as given but yields angle 0. Size and weight come from the setup
  // whatever the style.
  const int angles[][2] = {{1, 900}, {2, 450}, {0, 0}, {7, 0}};
  for (const auto& a : angles) {
    graph.SetPeakLabelStyle(uint16_t(a[0]));
    EXPECT_EQ(graph.GetPeakLabelStyle(), a[0]);
    EXPECT_EQ(graph.Kit()->font(label).angle, a[1]) << a[0];
    EXPECT_EQ(graph.Kit()->font(label).size, 12);
    EXPECT_EQ(graph.Kit()->font(label).weight, 700);
  }
  // The same style again does nothing.
  graph.SetPeakLabelStyle(2);
  // Overwriting the font makes a repeated update visible: if the second call set the font again,
  // the angle would return to 450.
  graph.Kit()->setFont(label, chart::Font{});
  graph.SetPeakLabelStyle(2);
  EXPECT_EQ(graph.Kit()->font(label).angle, 0);

  graph.SetPeakBoundsOn(1);
  EXPECT_EQ(graph.GetPeakBoundsOn(), 1);
  EXPECT_EQ(graph.Setup().PeakBoundsOn, 1);
}

// The principal direction of a label's ink, in degrees counter-clockwise from the X axis.
double InkAngle(const QImage& image, QRgb ink) {
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Only exact matches count, so pixels where the ink is blended with the background are left
      // out.
      if (image.pixel(x, y) != ink) continue;
      // Image rows grow downward; negating y makes text that rises to the right give a positive
      // angle.
      const double fy = -y;
      n += 1, sx += x, sy += fy, sxx += double(x) * x, syy += fy * fy, sxy += x * fy;
    }
  }
  // Too little ink gives no reliable direction, and NAN makes the caller's EXPECT_NEAR fail
  // instead of passing by chance.
  if (n < 20) return NAN;
  const double cxx = sxx / n - (sx / n) * (sx / n), cyy = syy / n - (sy / n) * (sy / n);
  const double cxy = sxy / n - (sx / n) * (sy / n);
  // This is the main axis of the ink's covariance. Leaving the count check aside, pixels (0, 1)
  // and (1, 0) give cxx = cyy = cxy = 0.25, hence atan2(0.5, 0) = 90 degrees, halved to 45.
  return 0.5 * std::atan2(2 * cxy, cxx - cyy) * 180.0 / M_PI;
}

TEST(GraphTextTest, StyleTwoTurnsALabelByFortyFiveDegrees) {
  const uint16_t ink = 12;  // a colour nothing else of the graph uses
  const auto picture = [&](uint16_t style) {
    TextGraph graph;
    graph.Setup().PeakLabelSize = 20;
    graph.SetPeakLabelStyle(style);
    VXGraphPeakLabelList& pool = *graph.PeakLabelPool();
    // Ten wide letters make the ink far longer than it is tall, so its main axis follows the line
    // of text and not the shape of a letter.
    pool.SetText(0, "MMMMMMMMMM", ink, 400, 100);
    pool.ShowOne(0, 1);
    return InkAngle(graph.Kit()->picture(), chart::Palette::rgb(ink));
  };
  const double flat = picture(0), slanted = picture(2);
  EXPECT_NEAR(flat, 0.0, 5.0);
  EXPECT_NEAR(slanted, 45.0, 5.0);
}

}  // namespace
