/*
 * Drives the options sheet and its pages headless: control texts are set, notifications are sent,
 * and then controls, members and modified marks are compared. FakeFonts replaces the font source
 * for the length of a test and must exist before any page is built, as the pages take their font
 * list from the current source. GraphWindow stands in for the graph as parent and counts Apply
 * commands. DoModal returns at once here with the sheet still usable, so the tests go on working
 * with its pages after the call.
 */
#include "graph/ui/logic/GraphOptsSheet.h"

#include "platform/ui/core/Messages.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using G = VXGenericSetupPage;
using V = VXViewSetupPage;

namespace {

// Families as a font database reports them (unsorted, one twice); "Arial" is an alias of an installed family.
class FakeFonts : public GraphFontSource {
 public:
  // The previous source is kept and put back by the destructor, so one test's fonts do not leak
  // into the next.
  FakeFonts() : previous_(SetGraphFontSource(this)) {}
  ~FakeFonts() override { SetGraphFontSource(previous_); }
  std::vector<std::string> Families() const override {
    // The second "Zeta" tests that duplicates survive, and the lower-case "adobe" tells byte order
    // from alphabetical order.
    return {"Zeta", "DejaVu Sans", "Liberation Sans", "adobe", "Zeta"};
  }
  bool Substitutes(const std::string& face) const override { return face == "Arial"; }

 private:
  GraphFontSource* previous_;
};

struct GraphWindow : MessageTarget {
  int applies = 0;
  GraphWindow() {
    on(WM_COMMAND, [this](const Message& m) {
      // Other commands are ignored, so the count rises only for Apply.
      if (m.wParam == VXGraphOptsSheet::kApplyCommand) ++applies;
      return LRESULT{0};
    });
  }
};

// A sheet of one graph page, filled as the graph fills it, with the graph page shown.
struct ShownPage {
  // Members are built in the order they are declared: the sheet needs both the font source and the
  // parent handle, and the page reference needs the sheet.
  FakeFonts fonts;
  GraphWindow graph;
  VXGraphOptsSheet sheet{graph.handle(), 1};
  G& page = *sheet.GraphPage(0);
  explicit ShownPage(int lineType = 0) {
    // These selections start at -1, which is no entry, so each gets a valid one before the page is
    // shown.
    page.m_nLineType = lineType;
    page.m_nCursorType = 0;
    page.m_nCursorLineStyle = 0;
    sheet.DoModal();
    // Index 0 is the view page, so the first graph page is at index 1.
    sheet.SetActivePage(1);
  }
  std::string text(int id) const { return page.GetDlgItemText(id); }
  void leave(int id, const char* typed) {
    page.SetDlgItemText(id, typed);
    // The correction hangs on losing the focus; setting the text alone does not trigger it.
    page.notify(id, Notify::killFocus);
  }
};

}  // namespace

TEST(GraphOptsSheet, SizesAndWidthsAreCorrectedWhenLeft) {
  // Font sizes are held to 1 to 72; an empty one becomes 10, and "x" reads as 0 and so becomes 1.
  // Axis and cursor widths are held to 0 to 20. The line width depends on the line type: lines
  // keep even -3 and turn an empty text into 0, while bars need at least 1.
  struct Case {
    int lineType, id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {0, G::IDC_TITLE_SIZE, "0", "1"},      {0, G::IDC_PEAK_SIZE, "100", "72"},   {0, G::IDC_TICK_SIZE, "", "10"},
      {0, G::IDC_AXIS_TITLE_SIZE, "x", "1"}, {0, G::IDC_CURSOR_SIZE, "72", "72"},  {0, G::IDC_LINE_WIDTH, "-3", "-3"},
      {1, G::IDC_LINE_WIDTH, "-3", "1"},     {1, G::IDC_LINE_WIDTH, "", "1"},      {0, G::IDC_LINE_WIDTH, "", "0"},
      {0, G::IDC_AXIS_WIDTH, "-1", "0"},     {0, G::IDC_CURSOR_WIDTH, "30", "20"}, {1, G::IDC_AXIS_WIDTH, "25", "20"},
  };
  for (const Case& c : cases) {
    ShownPage p(c.lineType);
    p.leave(c.id, c.typed);
    EXPECT_EQ(p.text(c.id), c.shown) << c.id << " typed \"" << c.typed << "\" line type " << c.lineType;
  }
  // Switching to bars corrects the width again and marks the page.
  ShownPage p;
  p.leave(G::IDC_LINE_WIDTH, "0");
  // A width of 0 is fine for lines, and leaving the edit does not mark the page by itself.
  EXPECT_FALSE(p.page.modified());
  p.page.controls().setCurSel(G::IDC_LINE_TYPE, 1);
  p.page.notify(G::IDC_LINE_TYPE, Notify::selChange);
  EXPECT_EQ(p.text(G::IDC_LINE_WIDTH), "1");
  EXPECT_TRUE(p.page.modified());
}

TEST(GraphOptsSheet, BarsLoadWithAtLeastWidthOneAndTraceNumberIsChecked) {
  ShownPage p(1);
  // The page was filled with the default width of 0; loading it as bars raises both the edit and
  // the member to 1.
  EXPECT_EQ(p.text(G::IDC_LINE_WIDTH), "1");
  EXPECT_EQ(p.page.m_nLineWidth, 1);
  p.page.SetDlgItemText(G::IDC_TRACE_NUMBER, "16");
  ScriptedBoxes boxes;
  boxes.expect("Please enter an integer between 0 and 15.");
  EXPECT_FALSE(p.page.UpdateData(TRUE));
}

TEST(GraphOptsSheet, AnnotationSpinStopsAtFourteenButATypedValueStays) {
  FakeFonts fonts;
  GraphWindow graph;
  VXGraphOptsSheet sheet(graph.handle(), 1);
  V& page = sheet.ViewPage();
  page.m_nAnnotSize = 12;
  sheet.DoModal();
  // Starting from 12, the first two steps reach 14 and the other two change nothing.
  for (int i = 0; i < 4; ++i) page.notify(Notification{V::IDC_ANNOT_SIZE_SPIN, Notify::deltaPos, -1, -1, 1});
  EXPECT_EQ(page.GetDlgItemText(V::IDC_ANNOT_SIZE), "14");
  page.SetDlgItemText(V::IDC_ANNOT_SIZE, "30");
  page.notify(V::IDC_ANNOT_SIZE, Notify::killFocus);
  // The spin's upper bound does not apply to typing: 30 survives both leaving the edit and saving.
  EXPECT_EQ(page.GetDlgItemText(V::IDC_ANNOT_SIZE), "30");
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_EQ(page.m_nAnnotSize, 30);
  // A typed value at the end of int's range steps back into the spin's range without overflowing.
  const struct {
    const char* typed;
    int delta;
    const char* want;
  } ends[] = {{"2147483647", 1, "14"}, {"99999999999", 1, "14"}, {"-2147483648", -1, "1"}};
  // The second text does not even fit an int, yet it ends at the spin's maximum like the first;
  // stepping down from the lowest int ends at the minimum, 1.
  for (const auto& e : ends) {
    page.SetDlgItemText(V::IDC_ANNOT_SIZE, e.typed);
    page.notify(Notification{V::IDC_ANNOT_SIZE_SPIN, Notify::deltaPos, -1, -1, e.delta});
    EXPECT_EQ(page.GetDlgItemText(V::IDC_ANNOT_SIZE), e.want) << e.typed;
  }
}

TEST(GraphOptsSheet, CursorGroupFollowsShowTypeAndLineStyle) {
  // The Y label box is enabled for the types with a Y part (1, 2 and 4), the X-X label box for the
  // two with a pair of X cursors (3 and 4). The width needs a solid line here, as style 2 turns it
  // off. With the cursor hidden the whole group is disabled, whatever its type.
  struct Case {
    int show, type, style;
    bool typeBox, yLabel, xxLabel, width, color;
  } cases[] = {
      {1, 0, 0, true, false, false, true, true},  // X Cursor
      {1, 4, 0, true, true, true, true, true},    // X-Y-X Cursor
      {1, 1, 0, true, true, false, true, true},   // Y Cursor
      {1, 3, 0, true, false, true, true, true},   // X-X Cursor
      {1, 2, 2, true, true, false, false, true},  // a dotted line has no width
      {0, 4, 0, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    ShownPage p;
    Controls& ctl = p.page.controls();
    ctl.setCurSel(G::IDC_CURSOR_TYPE, c.type);
    ctl.setCurSel(G::IDC_CURSOR_LINE_STYLE, c.style);
    p.page.CheckDlgButton(G::IDC_SHOW_DATA_CURSOR, c.show);
    // Type and style were changed without a notification of their own, so this one click has to
    // bring the whole group up to date.
    p.page.notify(G::IDC_SHOW_DATA_CURSOR, Notify::clicked);
    const std::string where = "show " + std::to_string(c.show) + " type " + std::to_string(c.type);
    EXPECT_EQ(ctl.isEnabled(G::IDC_CURSOR_TYPE), c.typeBox) << where;
    EXPECT_EQ(ctl.isEnabled(G::IDC_CURSOR_Y_LABEL), c.yLabel) << where;
    EXPECT_EQ(ctl.isEnabled(G::IDC_CURSOR_XX_LABEL), c.xxLabel) << where;
    EXPECT_EQ(ctl.isEnabled(G::IDC_CURSOR_WIDTH), c.width) << where;
    EXPECT_EQ(ctl.isEnabled(G::IDC_CURSOR_COLOR), c.color) << where;
    // Only a change of the box against the page's value marks the page.
    EXPECT_EQ(p.page.modified(), c.show != 0) << where;
  }
}

TEST(GraphOptsSheet, TickLabelControlsFollowTheirBox) {
  ShownPage p;
  // The page's tick label flag starts at 0, so the group loads disabled.
  EXPECT_FALSE(p.page.controls().isEnabled(G::IDC_TICK_FONT));
  p.page.CheckDlgButton(G::IDC_SHOW_TICK_LABELS, 1);
  p.page.notify(G::IDC_SHOW_TICK_LABELS, Notify::clicked);
  for (int id : {G::IDC_TICK_COLOR, G::IDC_TICK_FONT, G::IDC_TICK_SIZE, G::IDC_TICK_BOLD, G::IDC_TICK_UNDER})
    EXPECT_TRUE(p.page.controls().isEnabled(id)) << id;
  EXPECT_TRUE(p.page.modified());
}

TEST(GraphOptsSheet, FontsAreSortedByByteAndChosenByName) {
  FakeFonts fonts;
  G page;
  // Upper-case letters sort before lower-case ones in byte order, which puts "adobe" after both
  // "Zeta" entries.
  EXPECT_EQ(page.FontList(), (std::vector<std::string>{"DejaVu Sans", "Liberation Sans", "Zeta", "Zeta", "adobe"}));
  EXPECT_EQ(page.m_nFontCount, 5);
  page.SetFontByName("Zeta", G::kTitleFont);
  // A face that is neither installed nor substituted falls back to index 0, the first family in
  // the list.
  page.SetFontByName("No Such Face", G::kAxisTitleFont);
  page.SetFontByName("zeta", G::kTickLabelFont);  // names compare exactly
  page.SetFontByName("Arial", G::kPeakLabelFont);
  page.SetFontByName("Arial", G::kCursorFont);
  // "Zeta" stands at 2 and 3; the first entry wins.
  EXPECT_EQ(page.m_nTitleFont, 2);
  EXPECT_STREQ(page.GetFontName(G::kAxisTitleFont), "DejaVu Sans");
  EXPECT_EQ(page.m_nTickLabelFont, 0);
  // The substituted face is listed once, after the installed ones, and keeps its name.
  EXPECT_EQ(page.m_nPeakLabelFont, 5);
  EXPECT_EQ(page.m_nCursorFont, 5);
  // The count follows the list when a face is appended, going from 5 to 6.
  EXPECT_EQ(page.m_nFontCount, 6);
  EXPECT_STREQ(page.GetFontName(G::kPeakLabelFont), "Arial");
  // 7 is no FontSel value, so there is no name to return.
  EXPECT_EQ(page.GetFontName(7), nullptr);
  // The six names have indices 0 to 5, so 6 is just past the end.
  page.m_nTitleFont = 6;
  EXPECT_EQ(page.GetFontName(G::kTitleFont), nullptr);
  page.m_nTitleFont = 2;
  page.OnInitDialog();
  page.OnSetActive();
  EXPECT_EQ(page.controls().itemCount(G::IDC_PEAK_FONT), 6);
  EXPECT_EQ(page.controls().curSel(G::IDC_PEAK_FONT), 5);
  EXPECT_EQ(page.controls().itemText(G::IDC_TITLE_FONT, 2), "Zeta");
  EXPECT_EQ(page.controls().curSel(G::IDC_TITLE_FONT), 2);
}

TEST(GraphOptsSheet, PagesOnlyWithAParentAndAtMostSixteenGraphs) {
  FakeFonts fonts;
  GraphWindow graph;
  EXPECT_EQ(VXGraphOptsSheet(TargetHandle{}, 2).GetPageCount(), 0);
  // One page too many yields no pages at all, not even the view page, rather than a sheet cut to
  // sixteen.
  VXGraphOptsSheet tooMany(graph.handle(), 17);
  EXPECT_EQ(tooMany.GetPageCount(), 0);
  EXPECT_EQ(tooMany.GraphPageCount(), 0);
  VXGraphOptsSheet full(graph.handle(), 16);
  // Sixteen graph pages plus the view page.
  ASSERT_EQ(full.GetPageCount(), 17);
  EXPECT_EQ(full.GetPage(0)->caption(), "View Setup");
  EXPECT_EQ(full.GetPage(2)->caption(), "Graph #2 Setup");
  // GraphPage counts from 0 but the tabs from 1, so index 15 is graph 16.
  EXPECT_EQ(full.GraphPage(15)->m_strTabTitle, "Graph #16 Setup");
  EXPECT_EQ(full.WindowCaption(), "Graph and Plot Options");
  full.SetCaptionPrefix("Spectrum");
  EXPECT_EQ(full.WindowCaption(), "Spectrum - Graph and Plot Options");
}

TEST(GraphOptsSheet, SameSettingsCopyTheShownPageIntoEveryGraphPage) {
  for (int same : {0, 1}) {
    FakeFonts fonts;
    GraphWindow graph;
    VXGraphOptsSheet sheet(graph.handle(), 3);
    sheet.ViewPage().m_bSameSettings = same;
    for (int i = 0; i < 3; ++i) {
      G& page = *sheet.GraphPage(i);
      page.m_nLineType = 0;
      page.m_nLineWidth = i + 1;
      page.m_nTitleSize = 10 + i;
      page.m_nTraceColor = i;
      page.m_strGraphName = "graph " + std::to_string(i);
    }
    sheet.DoModal();  // shows the view page
    // Sheet index 2 is graph page 1. With same settings on, its width 2, title size 11 and colour
    // 1 must reach all three pages; with it off each page keeps its own.
    ASSERT_TRUE(sheet.SetActivePage(2));
    for (int i = 0; i < 3; ++i) {
      const G& page = *sheet.GraphPage(i);
      const int from = same ? 1 : i;
      EXPECT_EQ(page.m_nLineWidth, from + 1) << "same " << same << " page " << i;
      EXPECT_EQ(page.m_nTitleSize, 10 + from) << "same " << same << " page " << i;
      EXPECT_EQ(page.m_nTraceColor, from) << "same " << same << " page " << i;
      // Name and tab title are not part of VXGraphPageValues, so the copy leaves them alone.
      EXPECT_EQ(page.m_strGraphName, "graph " + std::to_string(i));
      EXPECT_EQ(page.m_strTabTitle, "Graph #" + std::to_string(i + 1) + " Setup");
    }
  }
}

TEST(GraphOptsSheet, ApplySavesEveryPageSendsTheCommandAndTurnsCancelIntoClose) {
  FakeFonts fonts;
  GraphWindow graph;
  VXGraphOptsSheet sheet(graph.handle(), 2);
  // With same settings on, showing a page would copy its title size over the 12 set on the other
  // one.
  sheet.ViewPage().m_bSameSettings = 0;
  sheet.GraphPage(1)->m_nTitleSize = 12;
  sheet.DoModal();
  ASSERT_TRUE(sheet.SetActivePage(1));
  sheet.GraphPage(0)->SetDlgItemText(G::IDC_TITLE_SIZE, "18");
  // The text is changed from code, so the edit is reported by hand to mark the page and enable
  // Apply.
  sheet.GraphPage(0)->notify(G::IDC_TITLE_SIZE, Notify::changed);
  EXPECT_TRUE(sheet.applyEnabled());
  sheet.OnApplyNow();
  EXPECT_EQ(graph.applies, 1);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(sheet.GraphPage(0)->m_nTitleSize, 18);
  // This page was never shown. Apply creates it, so it is loaded before it is saved and its 12
  // survives.
  EXPECT_TRUE(sheet.GraphPage(1)->created());
  EXPECT_EQ(sheet.GraphPage(1)->m_nTitleSize, 12);
  EXPECT_TRUE(sheet.cancelIsClose());
  for (int i = 0; i < sheet.GetPageCount(); ++i) EXPECT_FALSE(sheet.GetPage(i)->modified()) << i;
}
