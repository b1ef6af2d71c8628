#include "app/shell/logic/ViewPrintLayout.h"

#include "data/calculators/ui/tests/RecordingSurface.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

using calctest::RecordingSurface;

// A surface whose bitmaps are known by name.
class BitmapSurface : public RecordingSurface {
 public:
  using RecordingSurface::RecordingSurface;
  bool DrawBitmapFile(int x, int y, const std::string& path, int& width, int& height) override {
    // Any other name acts as an unreadable bitmap: nothing is recorded and the size is left unset.
    if (path != "logo.bmp") return false;
    bitmaps.push_back({x, y});
    width = 40;
    height = 25;
    return true;
  }
  std::vector<std::pair<int, int>> bitmaps;
};

std::string TextAt(const RecordingSurface& s, int x, int y) {
  for (const auto& t : s.texts)
    if (t.x == x && t.y == y) return t.text;
  return "<none>";
}

TEST(ViewPrintLayoutTest, TitlesByTypeAndStorage) {
  EXPECT_EQ(DefaultTitleLine(3, false, "SN-77"), "Dunmere Osprey System SN-77");
  EXPECT_EQ(DefaultTitleLine(5, true, "K1"), "Dunmere Kestrel Analyzer K1");
  EXPECT_EQ(DefaultTitleLine(5, false, "V1"), "Dunmere Vantor System V1");
  // Type 6 leaves out the serial but keeps the space before it.
  EXPECT_EQ(DefaultTitleLine(6, false, "V1"), "Dunmere Vantor System ");
  EXPECT_EQ(DefaultTitleLine(7, false, "X"), "Dunmere");

  struct Case {
    int type;
    std::optional<std::string> custom;
    std::optional<std::string> bitmap;
    std::string title;  // "<none>" when nothing is drawn at the top
    int top;
  } cases[] = {
      {0, std::nullopt, std::nullopt, "Dunmere Osprey System 1234", 10},
      {1, std::nullopt, std::nullopt, "Dunmere Osprey System 1234 SN 1234", 10},
      {1, "Lab 3", std::nullopt, "Lab 3 SN 1234", 10},
      {2, "Lab 3", std::nullopt, "Lab 3", 10},
      {3, "Lab 3", std::nullopt, "<none>", 0},
      {4, std::nullopt, "logo.bmp", "<none>", 25},
      {4, std::nullopt, "damaged.bmp", "<none>", 0},
      {4, std::nullopt, std::nullopt, "<none>", 0},
  };
  for (const Case& c : cases) {
    BitmapSurface printer(1000, 800);
    ViewPageHeader header;
    header.titleType = c.type;
    header.customTitle = c.custom;
    header.bitmapFile = c.bitmap;
    header.storageType = 2;
    header.serial = "1234";
    header.withSettings = false;
    const PageRect r = DrawViewPageHeader(printer, header, {0, 0, 1000, 800});
    EXPECT_EQ(TextAt(printer, 0, 0), c.title) << c.type;
    // The top moves down by what was drawn: 10 for a text line, 25 for the bitmap's height, and 0
    // when there is no title or the bitmap fails.
    EXPECT_EQ(r.top, c.top) << c.type;
    // An empty optional compares unequal to the name, so cases without a bitmap expect none drawn.
    EXPECT_EQ(printer.bitmaps.size(), c.bitmap == "logo.bmp" ? 1u : 0u);
  }
}

TEST(ViewPrintLayoutTest, FooterLinesAndTheSettingsBlock) {
  RecordingSurface printer(1000, 800);
  ViewPageHeader header;
  header.titleType = 3;
  header.path = "/data/run.spc";
  header.acquired = "01/02/26 09:30";
  header.printed = "10:05, December 14, 2026";
  header.settingsText = "Mode\tPositive\n\tIndented line\nVoltage\t\t20 kV\nBare";
  // The footer builds upwards from 800: the path at 790, then acquired and printed times sharing
  // the line at 780, which becomes the plot's bottom.
  const PageRect r = DrawViewPageHeader(printer, header, {0, 0, 1000, 800});
  EXPECT_EQ(TextAt(printer, 0, 790), "/data/run.spc");
  EXPECT_EQ(TextAt(printer, 0, 780), "Acquired: 01/02/26 09:30");  // no comments line between
  // The printed text has 33 characters and starts 35 units from the right edge, which leaves a gap
  // of 2.
  EXPECT_EQ(TextAt(printer, 1000 - 35, 780), "Printed: 10:05, December 14, 2026");
  EXPECT_EQ(r.bottom, 780);
  // Labels: "Mode", "Indented line" (leading white space trimmed), "Voltage", "Bare": longest 13; values
  // "Positive", "20 kV": longest 8.
  const int x = 1000 - (13 + 8 + 4);
  EXPECT_EQ(TextAt(printer, x, 0), "Mode");
  // Values start 2 units after the longest label: x is 975, and 975 + 13 + 2 = 990. The longest
  // value then ends at 998.
  EXPECT_EQ(TextAt(printer, x + 15, 0), "Positive");
  EXPECT_EQ(TextAt(printer, x, 10), "Indented line");
  EXPECT_EQ(TextAt(printer, x + 15, 20), "20 kV");
  EXPECT_EQ(TextAt(printer, x, 30), "Bare");
  EXPECT_EQ(r.right, x);
  EXPECT_EQ(r.top, 0);

  header.comments = "calibrant run";
  header.acquired.clear();
  header.withSettings = false;
  RecordingSurface second(1000, 800);
  // The comments take the line at 780 and push the printed time to 770, where it appears even
  // without an acquired time. With no settings block the plot keeps the full width.
  const PageRect r2 = DrawViewPageHeader(second, header, {0, 0, 1000, 800});
  EXPECT_EQ(TextAt(second, 0, 780), "calibrant run");
  EXPECT_EQ(TextAt(second, 1000 - 35, 770), "Printed: 10:05, December 14, 2026");
  EXPECT_EQ(r2, (PageRect{0, 0, 1000, 770}));
}

TEST(ViewPrintLayoutTest, SplittingTexts) {
  std::vector<std::string> pieces;
  EXPECT_FALSE(SplitText(pieces, "", '\n'));
  ASSERT_TRUE(SplitText(pieces, "\nA\n  B\n", '\n'));
  // White space before a piece is dropped, so the line break at the start yields no piece, while
  // the one at the end yields an empty last piece.
  EXPECT_EQ(pieces, (std::vector<std::string>{"A", "B", ""}));
  std::vector<std::string> labels, values;
  // A run of tabs counts as one separator, but a leading tab stays in the label. The limit of 4
  // cuts labels and values alike, so "\tWhole" becomes a tab and "Who".
  ASSERT_TRUE(SplitLabelsAndValues({"Gain\t\t\t5", "\tWhole", "NoTab", "LongLabel\tLongValue"}, labels, values, 4));
  EXPECT_EQ(labels, (std::vector<std::string>{"Gain", "\tWho", "NoTa", "Long"}));
  EXPECT_EQ(values, (std::vector<std::string>{"5", "", "", "Long"}));
}

TEST(ViewPrintLayoutTest, TwoViewsAndThePrintAllGrid) {
  const auto [chro, spec] = SplitForTwoViews({0, 30, 900, 781});
  // The cut is at half the bottom coordinate, 781 / 2 = 390, and the top of 30 does not enter into
  // it. The second view starts one unit lower.
  EXPECT_EQ(chro, (PageRect{0, 30, 900, 390}));
  EXPECT_EQ(spec, (PageRect{0, 391, 900, 781}));
  EXPECT_TRUE(PrintAllCells(0, 1001, 800).empty());
  EXPECT_EQ(PrintAllCells(1, 1001, 800), (std::vector<PageRect>{{0, 0, 1001, 800}}));
  // Two columns split 1001 at 500, and the right one takes the odd unit.
  EXPECT_EQ(PrintAllCells(3, 1001, 800),
            (std::vector<PageRect>{{0, 0, 500, 400}, {500, 0, 1001, 400}, {0, 400, 500, 800}}));
  // Five cells need three rows of 800 / 3 = 266, so the fifth runs from 532 to 798 and the last 2
  // units stay unused.
  EXPECT_EQ(PrintAllCells(5, 1000, 800).back(), (PageRect{0, 532, 500, 798}));
}

TEST(ViewPrintLayoutTest, PrintTimeUsesEnglishMonths) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 4;
  t.tm_hour = 9;
  t.tm_min = 5;
  // With -1, mktime works out daylight saving itself. It reads the fields as local time, so the
  // text must be local time too. Years count from 1900 and months from 0.
  t.tm_isdst = -1;
  EXPECT_EQ(PrintTimeText(std::mktime(&t)), "09:05, December 04, 2026");
}

}  // namespace
}  // namespace korvane::shell
