/*
 * Tests the data plot's property pages at two levels. The page rules are driven directly, with
 * controls held in memory and notifications made by hand, to check ranges, enabling and what Apply
 * writes. The frame tests open a PropertyFrame with real widgets over a plot, edit fields and
 * press Apply; they need the page classes registered first, because the frame is initialised from
 * the class ids the plot gives. The plots log their title, border and X axis puts and still carry
 * them out, so a test can check the order of the writes as well as the values that result.
 */
#include "platform/com/ComApi.h"
#include "platform/ui/control/PropertyFrame.h"
#include "toolkit/ui/ZTDataPlot.h"
#include "toolkit/ui/ZTDataPlotPages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::ui::MemoryControls;
using korvane::ui::Notification;
using korvane::ui::Notify;
using namespace zt::ui;

namespace {

// A plot that records the names of the puts the pages make, in order.
class RecordingPlot : public CZTDataPlot {
 public:
  // Grows with a test's own setup puts too, so a test that compares the whole list clears it first
  // or uses a plot it has not yet written to.
  std::vector<std::string> puts;
// The name is logged before the call goes on to the base class, so a put the plot refuses is
// recorded as well. The text is the bare property name, such as "TitleText".
#define RECORD(name, T)                \
  HRESULT put_##name(T v) override {   \
    puts.push_back(#name);             \
    return CZTDataPlot::put_##name(v); \
  }
  // There are no Y axis puts here: the base class carries those out and they leave no entry, so
  // the expected orders below end with the X axis.
  RECORD(TitleText, BSTR)
  RECORD(SubTitleText1, BSTR)
  RECORD(SubTitleText2, BSTR)
  RECORD(TitleAlignment, LONG)
  RECORD(SubTitleAlignment1, LONG)
  RECORD(SubTitleAlignment2, LONG)
  RECORD(BorderVisible, VARIANT_BOOL)
  RECORD(BorderWidth, LONG)
  RECORD(TitleFontHeight, SHORT)
  RECORD(SubTitleFontHeight1, SHORT)
  RECORD(SubTitleFontHeight2, SHORT)
  RECORD(AxisScaleStyleX, LONG)
  RECORD(AxisRangeStyleX, LONG)
  RECORD(AxisAutoTickX, VARIANT_BOOL)
  RECORD(AxisForceZeroX, VARIANT_BOOL)
  RECORD(AxisLabelX, BSTR)
  RECORD(AxisLabelFontHeightX, SHORT)
  RECORD(AxisMajorTickCountX, SHORT)
  RECORD(AxisMinorTickCountX, SHORT)
  RECORD(AxisMajorTickLengthX, SHORT)
  RECORD(AxisMinorTickLengthX, SHORT)
  RECORD(AxisTickDecimalPlacesX, SHORT)
  RECORD(AxisMajorTickIncrementX, double)
  RECORD(AxisRangeMinimumX, double)
  RECORD(AxisRangeMaximumX, double)
  RECORD(AxisMajorTickStyleX, LONG)
  RECORD(AxisMinorTickStyleX, LONG)
#undef RECORD
};

ComPtr<IZTDataPlot> NewPlot() { return ComPtr<IZTDataPlot>(static_cast<IZTDataPlot*>(new RecordingPlot)); }
// The cast is not checked at run time, so it is valid only for plots that came from NewPlot.
RecordingPlot* Recorder(const ComPtr<IZTDataPlot>& p) { return static_cast<RecordingPlot*>(p.Get()); }

// Plays what an edit field goes through: the text is in place before the change is announced, so
// the rules can read it, and the loss of focus ends the entry.
void Type(MemoryControls& c, TitlePageRules& rules, int id, const char* text) {
  c.setText(id, text);
  rules.Notify(c, Notification{id, Notify::changed});
  rules.Notify(c, Notification{id, Notify::killFocus});
}

TEST(TitlePageRulesTest, TypedValuesAreCorrectedIntoTheirRange) {
  ComPtr<IZTDataPlot> plot = NewPlot();
  plot->put_TitleText(Bstr("Spectrum"));
  plot->put_SubTitleAlignment1(Right);
  MemoryControls c;
  // Starts true so that the check after Open passes only if Open itself reports the page as
  // unchanged.
  bool dirty = true;
  TitlePageRules rules([&](bool d) { dirty = d; });
  rules.Open(c, plot.Get());
  EXPECT_FALSE(dirty);
  EXPECT_EQ(c.text(IDC_TITLE_TEXT), "Spectrum");
  EXPECT_EQ(c.itemCount(IDC_TITLE_ALIGN), 3);
  EXPECT_EQ(c.curSel(IDC_SUBTITLE1_ALIGN), 2);
  EXPECT_EQ(c.text(IDC_TITLE_HEIGHT), "10");
  EXPECT_FALSE(c.isEnabled(IDC_BORDER_WIDTH));  // the border is not visible

  // Font heights are held to 1 .. 99 and the border width to 1 .. 15: 150 becomes 99, -4 becomes 1
  // and 20 becomes 15. Text that is no number ends at 1, and 12 shows that a value within the
  // range stays as typed.
  struct Case {
    int id;
    const char* typed;
    const char* kept;
  } cases[] = {
      {IDC_TITLE_HEIGHT, "150", "99"}, {IDC_TITLE_HEIGHT, "0", "1"},   {IDC_SUBTITLE2_HEIGHT, "-4", "1"},
      {IDC_BORDER_WIDTH, "20", "15"},  {IDC_BORDER_WIDTH, "abc", "1"}, {IDC_SUBTITLE1_HEIGHT, "12", "12"},
  };
  // The notifications go straight to the rules, so the border width is corrected even though its
  // edit is disabled at this point.
  for (const Case& k : cases) {
    Type(c, rules, k.id, k.typed);
    EXPECT_EQ(c.text(k.id), k.kept) << k.typed;
  }
  EXPECT_TRUE(dirty);

  // A spin refuses a step out of range.
  c.setText(IDC_TITLE_HEIGHT, "99");
  // A named variable, because the rules answer through it: handled is read back after the call.
  // One step up from 99 would give 100, so the text has to stay as it is.
  Notification up{IDC_TITLE_HEIGHT_SPIN, Notify::deltaPos};
  up.delta = 1;
  rules.Notify(c, up);
  EXPECT_TRUE(up.handled);
  EXPECT_EQ(c.text(IDC_TITLE_HEIGHT), "99");

  // Setting the check alone tells the rules nothing; the click notification makes them enable the
  // width edit and its spin.
  c.setCheck(IDC_BORDER_VISIBLE, 1);
  rules.Notify(c, Notification{IDC_BORDER_VISIBLE, Notify::clicked});
  EXPECT_TRUE(c.isEnabled(IDC_BORDER_WIDTH));
  EXPECT_TRUE(c.isEnabled(IDC_BORDER_WIDTH_SPIN));
}

TEST(AxisPageRulesTest, RangeAndTickChoicesEnableTheirEdits) {
  MemoryControls c;
  AxisPageRules rules(false, [](bool) {});
  rules.Open(c, nullptr);  // not a plot: the start values
  EXPECT_EQ(c.text(IDC_MAJOR_COUNT), "10");
  EXPECT_EQ(c.text(IDC_MINOR_LENGTH), "5");
  EXPECT_EQ(c.text(IDC_RANGE_TO), "100.000");
  // The rows depend on their order, as each click acts on the state the one before it left. The
  // two tick rows expect force zero enabled because the automatic range was chosen just before
  // them.
  struct Case {
    int clicked;
    bool forceZero, from, to, count, increment, minor;
  } cases[] = {
      {IDC_RANGE_MANUAL, false, true, true, false, false, false},
      {IDC_RANGE_PERCENT, false, false, false, false, false, false},
      {IDC_RANGE_AUTO, true, false, false, false, false, false},
      {IDC_TICKS_FIXED, true, false, false, true, true, true},
      {IDC_TICKS_AUTO, true, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    rules.Notify(c, Notification{k.clicked, Notify::clicked});
    // The test sends only the click and never sets the mark itself, so the rules have to do it.
    EXPECT_EQ(c.check(k.clicked), 1) << k.clicked;
    EXPECT_EQ(c.isEnabled(IDC_FORCE_ZERO), k.forceZero) << k.clicked;
    EXPECT_EQ(c.isEnabled(IDC_RANGE_FROM), k.from) << k.clicked;
    EXPECT_EQ(c.isEnabled(IDC_RANGE_TO), k.to) << k.clicked;
    EXPECT_EQ(c.isEnabled(IDC_MAJOR_COUNT), k.count) << k.clicked;
    EXPECT_EQ(c.isEnabled(IDC_INCREMENT), k.increment) << k.clicked;
    EXPECT_EQ(c.isEnabled(IDC_MINOR_COUNT), k.minor) << k.clicked;
  }
  // Marked by the first row and cleared by the later range choices, which shows that the range
  // buttons exclude one another.
  EXPECT_EQ(c.check(IDC_RANGE_MANUAL), 0);
}

TEST(AxisPageRulesTest, UnchangedValuesGoBackAsTheyWereAndApplyReachesEveryPlot) {
  ComPtr<IZTDataPlot> a = NewPlot(), b = NewPlot();
  a->put_AxisMajorTickIncrementY(0.0025);
  a->put_AxisForceZeroY(VARIANT_TRUE);
  MemoryControls c;
  // The first argument picks the axis: true for Y, false for X.
  AxisPageRules y(true, [](bool) {});
  y.Open(c, a.Get());
  EXPECT_EQ(c.text(IDC_INCREMENT), "0.003");
  EXPECT_EQ(c.check(IDC_FORCE_ZERO), 1);
  // The edit shows 0.0025 as "0.003". Reading that text back would change the plot, so an edit
  // nobody touched has to return the exact value it was opened with.
  y.Apply({ComPtr<IUnknown>(a.Get())});
  double inc = 0;
  a->get_AxisMajorTickIncrementY(&inc);
  EXPECT_EQ(inc, 0.0025);
  VARIANT_BOOL zero = 0;
  a->get_AxisForceZeroY(&zero);
  EXPECT_EQ(zero, VARIANT_TRUE);

  // Values beyond 16 bits saturate; the X page writes both plots, in its order.
  AxisPageRules x(false, [](bool) {});
  x.Open(c, a.Get());
  c.setText(IDC_MAJOR_LENGTH, "40000");
  x.Notify(c, Notification{IDC_MAJOR_LENGTH, Notify::changed});
  x.Notify(c, Notification{IDC_MAJOR_LENGTH, Notify::killFocus});
  x.Apply({ComPtr<IUnknown>(a.Get()), ComPtr<IUnknown>(b.Get())});
  // The page was opened from a alone, yet b gets the typed length too, and 40000 arrives in both
  // as 32767, the largest SHORT.
  for (const auto& p : {a, b}) {
    SHORT length = 0;
    p->get_AxisMajorTickLengthX(&length);
    EXPECT_EQ(length, 32767);
  }
  const std::vector<std::string> order = {
      "AxisScaleStyleX",      "AxisRangeStyleX",      "AxisAutoTickX",          "AxisForceZeroX",
      "AxisLabelX",           "AxisLabelFontHeightX", "AxisMajorTickCountX",    "AxisMinorTickCountX",
      "AxisMajorTickLengthX", "AxisMinorTickLengthX", "AxisTickDecimalPlacesX", "AxisMajorTickIncrementX",
      "AxisRangeMinimumX",    "AxisRangeMaximumX",    "AxisMajorTickStyleX",    "AxisMinorTickStyleX"};
  // b had no puts before this Apply, so its list needs no clearing. One field was edited, but all
  // sixteen properties are written.
  EXPECT_EQ(Recorder(b)->puts, order);
}

// The title page and the two axis pages. The frame test counts four tabs; the Color page does not
// come from this table.
const korvane::com::ClassEntry kPages[] = {
    {CLSID_TitlePage, &korvane::com::CreateObject<CTitlePage>, "T.1", "T", "T"},
    {CLSID_XAxisPage, &korvane::com::CreateObject<CXAxisPage>, "X.1", "X", "X"},
    {CLSID_YAxisPage, &korvane::com::CreateObject<CYAxisPage>, "Y.1", "Y", "Y"},
};
const korvane::com::ServerInfo kPageServer{LIBID_ZTCONTROLSLib, "1.0", nullptr, kPages};

// The pages' classes registered while in scope.
struct RegisteredPages {
  // A member and not a local of the constructor, so that it outlives the registrations, which end
  // in the destructor's body.
  std::atomic<LONG> locks{0};
  std::vector<DWORD> cookies;
  // COM's class table holds its own reference to each factory, so the local one may go at the end
  // of each pass. REGCLS_MULTIPLEUSE lets one registration serve repeated creations, as when a
  // test opens the pages twice. The checks are EXPECT because googletest's ASSERT cannot be used
  // in a constructor.
  RegisteredPages() {
    for (const auto& page : kPages) {
      ComPtr<IUnknown> factory;
      EXPECT_EQ(korvane::com::ServerGetClassObject(kPageServer, page.clsid, IID_IClassFactory,
                                                   reinterpret_cast<void**>(factory.GetAddressOf()), locks),
                S_OK);
      DWORD cookie = 0;
      EXPECT_EQ(CoRegisterClassObject(page.clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                S_OK);
      cookies.push_back(cookie);
    }
  }
  // Revoking drops the table's references and lets the next test register the same class ids
  // again.
  ~RegisteredPages() {
    for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
  }
};

// The frame over the plot with the pages the plot names, and its window created.
bool ShowPages(korvane::ui::PropertyFrame& frame, const ComPtr<IZTDataPlot>& plot) {
  ComPtr<IWidgetControl> control;
  plot->QueryInterface(control.GetAddressOf());
  // The ids come from the plot and not from a list in the test, so the tabs checked later are the
  // plot's own choice and order.
  std::vector<CLSID> pages;
  control->GetPages(&pages);
  IUnknown* objects[] = {plot.Get()};
  // The window is created only after Init succeeds; either failure gives false, which the callers
  // assert on.
  return frame.Init(objects, pages) == S_OK && frame.sheet().Create(korvane::ui::TargetHandle{});
}

TEST(DataPlotFrameTest, TheFrameShowsThePlotsPagesAndApplyWritesInThePagesOrder) {
  // Declared before the plot and the frame, so it is destroyed after them and the classes stay
  // registered as long as the pages exist.
  RegisteredPages registered;
  {
    ComPtr<IZTDataPlot> plot = NewPlot();
    korvane::ui::PropertyFrame frame(nullptr, "Data Plot Properties");
    ASSERT_TRUE(ShowPages(frame, plot));
    QTabWidget* tabs = frame.window().tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Color");
    EXPECT_EQ(tabs->tabText(2), "X Axis");
    EXPECT_EQ(tabs->tabText(3), "Y Axis");

    auto* general = frame.window().pageWindow(frame.page(0)->Dialog());
    ASSERT_NE(general, nullptr);
    auto* title = static_cast<QLineEdit*>(general->control(IDC_TITLE_TEXT));
    title->setFocus();
    title->selectAll();
    title->insert("Typed");  // typed, and still focused when Apply is pressed
    EXPECT_TRUE(frame.window().applyButton()->isEnabled());
    // Leaves the General page with its edit pending, so that one Apply has changes from two pages
    // to write.
    tabs->setCurrentIndex(2);
    auto* xPage = frame.window().pageWindow(frame.page(2)->Dialog());
    ASSERT_NE(xPage, nullptr);
    auto* label = static_cast<QLineEdit*>(xPage->control(IDC_AXIS_LABEL));
    label->setFocus();
    label->insert("m/z");
    // Drops the puts made so far, so the list holds those of Apply alone.
    Recorder(plot)->puts.clear();
    frame.sheet().PressApply();

    // The title page's eleven puts come first and the X axis page's sixteen follow, in the order
    // of the tabs. Unedited properties are written as well.
    const std::vector<std::string> order = {"TitleText",
                                            "SubTitleText1",
                                            "SubTitleText2",
                                            "TitleAlignment",
                                            "SubTitleAlignment1",
                                            "SubTitleAlignment2",
                                            "BorderVisible",
                                            "BorderWidth",
                                            "TitleFontHeight",
                                            "SubTitleFontHeight1",
                                            "SubTitleFontHeight2",
                                            "AxisScaleStyleX",
                                            "AxisRangeStyleX",
                                            "AxisAutoTickX",
                                            "AxisForceZeroX",
                                            "AxisLabelX",
                                            "AxisLabelFontHeightX",
                                            "AxisMajorTickCountX",
                                            "AxisMinorTickCountX",
                                            "AxisMajorTickLengthX",
                                            "AxisMinorTickLengthX",
                                            "AxisTickDecimalPlacesX",
                                            "AxisMajorTickIncrementX",
                                            "AxisRangeMinimumX",
                                            "AxisRangeMaximumX",
                                            "AxisMajorTickStyleX",
                                            "AxisMinorTickStyleX"};
    EXPECT_EQ(Recorder(plot)->puts, order);
    // Each get hands over a string the caller must free. Attach takes it over and frees it, so the
    // same raw pointer can serve the next get.
    BSTR text = nullptr;
    plot->get_TitleText(&text);
    EXPECT_EQ(Bstr::Attach(text), Bstr("Typed"));
    plot->get_AxisLabelX(&text);
    EXPECT_EQ(Bstr::Attach(text), Bstr("m/z"));
    EXPECT_FALSE(frame.window().applyButton()->isEnabled());
  }
}

// Texts typed into one field after another of the shown page, each left by a click into the next, and Apply clicked:
// every one reaches the plot.
TEST(DataPlotFrameTest, TextsTypedIntoSeveralFieldsAllReachThePlotOnApply) {
  RegisteredPages registered;
  ComPtr<IZTDataPlot> plot = NewPlot();
  korvane::ui::PropertyFrame frame(nullptr, "Data Plot Properties");
  ASSERT_TRUE(ShowPages(frame, plot));
  QWidget* window = frame.window().window();
  window->activateWindow();
  // The fields get real mouse and key events here, and the focus changes the test relies on need
  // an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* general = frame.window().pageWindow(frame.page(0)->Dialog());
  ASSERT_NE(general, nullptr);
  const struct {
    int id;
    const char* typed;
  } typed[] = {{IDC_TITLE_TEXT, "Main"}, {IDC_SUBTITLE1_TEXT, "First"}, {IDC_SUBTITLE2_TEXT, "Second"}};
  // The click into a field takes the focus from the previous one, which is how each earlier text
  // is left.
  for (const auto& t : typed) {
    QWidget* field = general->control(t.id);
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    // Selects the text already there, so that the typed text replaces it instead of being added to
    // it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, t.typed);
  }
  QPushButton* apply = frame.window().applyButton();
  ASSERT_TRUE(apply->isEnabled());
  // The third field still has the focus at this moment, so its text must reach the plot without a
  // click into another field.
  QTest::mouseClick(apply, Qt::LeftButton);
  BSTR text = nullptr;
  plot->get_TitleText(&text);
  EXPECT_EQ(Bstr::Attach(text), Bstr("Main"));
  plot->get_SubTitleText1(&text);
  EXPECT_EQ(Bstr::Attach(text), Bstr("First"));
  plot->get_SubTitleText2(&text);
  EXPECT_EQ(Bstr::Attach(text), Bstr("Second"));
  EXPECT_FALSE(apply->isEnabled());
}

// A log X axis is made linear on its page, and the pages are opened again: the X page marks Linear alone, as the
// Y page of an axis that was always linear does.
TEST(DataPlotFrameTest, ScaleMarksShowTheAxisEachTimeThePagesOpen) {
  RegisteredPages registered;
  ComPtr<IZTDataPlot> plot = NewPlot();
  plot->put_AxisScaleStyleX(Log);
  // Brings the tab to the front and returns its Linear and Log buttons. Both are null when the
  // page has no window, so callers assert on the pair before using it.
  const auto marks = [](korvane::ui::PropertyFrame& frame, int tab) {
    frame.window().tabs()->setCurrentIndex(tab);
    auto* page = frame.window().pageWindow(frame.page(tab)->Dialog());
    if (!page) return std::pair<QRadioButton*, QRadioButton*>{};
    auto* linear = static_cast<QRadioButton*>(page->control(IDC_SCALE_LINEAR));
    auto* log = static_cast<QRadioButton*>(page->control(IDC_SCALE_LOG));
    return std::pair{linear, log};
  };
  {
    // The inner block destroys this frame before the pages are opened again, so the second frame
    // has to take its marks from the plot.
    korvane::ui::PropertyFrame frame(nullptr, "Data Plot Properties");
    ASSERT_TRUE(ShowPages(frame, plot));
    QWidget* window = frame.window().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto [linear, log] = marks(frame, 2);
    ASSERT_TRUE(linear && log);
    EXPECT_FALSE(linear->isChecked());
    EXPECT_TRUE(log->isChecked());
    ASSERT_TRUE(linear->isVisible());
    // Half the button's height from its left and top edges lands on the round mark whatever the
    // width of the label: at a height of 20 the click is at (10, 10).
    QTest::mouseClick(linear, Qt::LeftButton, {}, QPoint(linear->height() / 2, linear->height() / 2));  // the mark
    EXPECT_TRUE(linear->isChecked());
    EXPECT_FALSE(log->isChecked());
    QTest::mouseClick(frame.window().applyButton(), Qt::LeftButton);
  }
  LONG style = -1;
  plot->get_AxisScaleStyleX(&style);
  EXPECT_EQ(style, Linear);

  korvane::ui::PropertyFrame again(nullptr, "Data Plot Properties");
  ASSERT_TRUE(ShowPages(again, plot));
  // Tab 2 is the X axis, which was changed from log, and tab 3 the Y axis, whose scale the test
  // never set; both must look the same.
  for (int tab : {2, 3}) {
    auto [linear, log] = marks(again, tab);
    ASSERT_TRUE(linear && log) << tab;
    EXPECT_TRUE(linear->isChecked()) << tab;
    EXPECT_FALSE(log->isChecked()) << tab;
  }
}

}  // namespace
