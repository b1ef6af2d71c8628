/*
 * Prints panes onto surfaces that record every call, and checks page breaks, font sizes, line
 * formats and the order of document and font calls. Lists print a file name, a trace line and a
 * heading before their rows, so texts from index 3 on are rows. Peak and elemental lists shrink
 * their font until the columns fit the page width, while text panes expand tabs. The positions
 * expected on the recording surface rest on a line height of 10.
 */
#include "app/shell/logic/OutputPrinting.h"

#include "data/calculators/ui/tests/RecordingSurface.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

using calctest::RecordingSurface;

TEST(OutputPrintingTest, PeakRowsNeverRunPastThePageBottom) {
  PeakListPane pane(false, [] { return 0; });
  pane.SetChroColumns(TRUE);
  for (int i = 0; i < 7; ++i) pane.AddPeakRow(1.5 + i, 100, 0, 10, 0, 1, 2, 0, 0, 0, 0, 0);
  pane.fileTitle = "/data/run.v2.dat - (Read Only)";
  pane.traceTitle = "TIC";
  // Lines are 20 apart from y 20. The three header lines leave room for one row at 80 on the first
  // page, and later pages take four rows each without repeating the header, so seven rows split
  // into 1, 4 and 2.
  RecordingSurface printer(500, 100);
  ASSERT_TRUE(PrintPeakList(printer, pane));
  EXPECT_EQ(printer.calls.front(), "font Courier New 10");
  EXPECT_EQ(printer.calls[1], "doc List");
  // The font is selected before the document starts, so it is given back after the document has
  // ended.
  EXPECT_EQ(printer.calls.back(), "restore font");
  EXPECT_EQ(printer.openPages, 0);
  ASSERT_GE(printer.texts.size(), 10u);
  EXPECT_EQ(printer.texts[0].y, 20);
  EXPECT_EQ(printer.texts[1].text, "Trace: TIC");
  EXPECT_EQ(printer.texts[2].text.substr(0, 20), "Index  Time (T)     ");
  std::vector<std::pair<int, int>> rows;  // page and y of each row
  for (size_t i = 3; i < printer.texts.size(); ++i) {
    rows.emplace_back(printer.texts[i].page, printer.texts[i].y);
    EXPECT_LE(printer.texts[i].y + 10, 100) << i;
  }
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 80}, {2, 20}, {2, 40}, {2, 60}, {2, 80}, {3, 20}, {3, 40}}));
}

// A surface whose characters are as wide as the font's points.
class ScalingSurface : public RecordingSurface {
 public:
  using RecordingSurface::RecordingSurface;
  bool SelectFont(const std::string& face, int points, bool bold) override {
    // Works as a stack: each selection pushes its size and each restore pops one, so a list left
    // empty at the end means that every selection was undone.
    sizes.push_back(points);
    return RecordingSurface::SelectFont(face, points, bold);
  }
  void RestoreFont() override {
    if (!sizes.empty()) sizes.pop_back();
    RecordingSurface::RestoreFont();
  }
  int AverageCharWidth() override { return sizes.empty() ? 0 : sizes.back(); }
  int LineHeight() override { return sizes.empty() ? 0 : 2 * sizes.back(); }
  void TextOut(int x, int y, const std::string& text) override {
    RecordingSurface::TextOut(x, y, text);
    // Stores the right edge of each text. Ten characters at x 40 in a 10 point font end at 40 + 10
    // * 10 = 140.
    widths.push_back(x + static_cast<int>(text.size()) * AverageCharWidth());
  }
  std::vector<int> sizes, widths;
};

TEST(OutputPrintingTest, ListsNarrowTheirFontUntilEveryColumnFitsThePage) {
  PeakListPane spectrum(true, [] { return 0; });
  spectrum.SetSpecColumns(FALSE);
  for (int i = 0; i < 3; ++i) spectrum.AddPeakRow(1234.5678 + i, 98765, 1234.6, 1e6, 3, 1234, 1236, 55.5, 120, 0.9, 8000, 2e6);
  ElemAnalysisPane analysis;
  analysis.AddRow(301.1, 301.2, 0.1, 0.2, 7.5f, "C17H21NO4", 0.9f, 0);
  // A page as wide as a share of the list's width at 10 points.
  const struct {
    double share;
    bool fits;  // whether the list's columns can fit at all (4 points at the least)
    bool narrowed;
  } cases[] = {{1.2, true, false}, {0.75, true, true}, {0.45, true, true}, {0.2, false, true}};
  const auto print = [&](int list, ScalingSurface& printer) {
    return list == 0 ? PrintPeakList(printer, spectrum) : PrintElemAnalysis(printer, analysis);
  };
  for (int list = 0; list < 2; ++list) {
    // On a page this wide nothing has to shrink, so the run yields the list's natural width at 10
    // points.
    ScalingSurface wide(1000000, 100000);
    ASSERT_TRUE(print(list, wide));
    const int natural = *std::max_element(wide.widths.begin() + 2, wide.widths.end());
    ASSERT_GT(natural, 500);
    for (const auto& c : cases) {
      // A share of 0.75 calls for about 7 points and 0.45 for about 4. A share of 0.2 would need 2
      // points, below the smallest size of 4, so that list stays wider than its page.
      const int page = static_cast<int>(natural * c.share);
      ScalingSurface printer(page, 100000);
      ASSERT_TRUE(print(list, printer));
      EXPECT_TRUE(printer.sizes.empty()) << "every font selected is given back";
      const auto fonts = std::count_if(printer.calls.begin(), printer.calls.end(),
                                       [](const std::string& call) { return call.rfind("font", 0) == 0; });
      // A list that fits selects one font; each further selection is another try at a smaller
      // size.
      EXPECT_EQ(fonts > 1, c.narrowed) << c.share << " list " << list;
      // The heading and the rows (after the file name and the trace).
      const int widest = *std::max_element(printer.widths.begin() + 2, printer.widths.end());
      if (c.fits) {
        EXPECT_LE(widest, page) << c.share << " list " << list;
        // The 80 percent leaves room for whole point sizes and for the unshrunk case, where the
        // list fills about 1 / 1.2 = 83 percent of the page.
        EXPECT_GT(widest, page * 8 / 10) << "the font is as large as the page allows";
      } else {
        EXPECT_NE(std::find(printer.calls.begin(), printer.calls.end(), "font Courier New 4"), printer.calls.end());
      }
    }
  }
}

TEST(OutputPrintingTest, ElementalRowsUseTheirPrintFormats) {
  ElemTargetPane target;
  target.AddRow(524.265, 1, "C27H35N6O5", 0.95f, 0.87f);
  RecordingSurface printer(500, 1000);
  ASSERT_TRUE(PrintElemTarget(printer, target));
  EXPECT_EQ(printer.calls[1], "doc Korvane Elemental Targeting");
  ASSERT_EQ(printer.texts.size(), 4u);
  EXPECT_EQ(printer.texts[2].text,
            "Index   Formula                      Mass   Charge   Score        Isotope Match Intensity");
  EXPECT_EQ(printer.texts[3].text, "1       C27H35N6O5               524.2650   1        0.95000      0.87000");
  EXPECT_EQ(printer.texts[3].y, 80);

  ElemAnalysisPane analysis;
  for (int i = 0; i < 5; ++i) analysis.AddRow(301.1 + i, 301.2, 0.1, 0.2, 7.5f, "C17H21NO4", 0.9f, 0);
  // With 130 units of height, a row at 100 still has 30 left, which is three lines. At 110 just 20
  // would be left, so the fourth row opens the second page.
  RecordingSurface small(500, 130);
  ASSERT_TRUE(PrintElemAnalysis(small, analysis));
  std::vector<std::pair<int, int>> rows;
  for (size_t i = 3; i < small.texts.size(); ++i) rows.emplace_back(small.texts[i].page, small.texts[i].y);
  // A page ends once fewer than three lines stay below the next row.
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 80}, {1, 90}, {1, 100}, {2, 10}, {2, 20}}));
  EXPECT_EQ(small.texts[3].text.substr(0, 19), "1         301.10000");
}

TEST(OutputPrintingTest, TextPanesExpandTabsAndStartWithTheirTitle) {
  RecordingSurface printer(200, 1000);
  // Tab stops lie six characters apart. "12345" needs one blank to reach the next stop, while
  // "123456" already stands on one and gets six more. The empty line is printed as well and keeps
  // its place on the page.
  ASSERT_TRUE(PrintTextPane(printer, "\tzero\n12345\tfive\n\n123456\tsix", ""));
  // Text panes start the document before they select a font, the other way round from the lists.
  EXPECT_EQ(printer.calls[0], "doc Korvane Output");
  ASSERT_EQ(printer.texts.size(), 4u);
  EXPECT_EQ(printer.texts[0].text, "      zero");
  EXPECT_EQ(printer.texts[0].y, 20);
  EXPECT_EQ(printer.texts[0].x, 10);
  EXPECT_EQ(printer.texts[1].text, "12345 five");
  EXPECT_EQ(printer.texts[2].text, "");
  EXPECT_EQ(printer.texts[3].text, "123456      six");
  EXPECT_EQ(printer.texts[3].y, 50);

  RecordingSurface titled(200, 1000);
  ASSERT_TRUE(PrintTextPane(titled, "line", "run"));
  ASSERT_EQ(titled.texts.size(), 2u);
  EXPECT_EQ(titled.texts[0].text, "File Name: run");
  EXPECT_EQ(titled.texts[1].y, 30);
  EXPECT_EQ(titled.pages, 1);

  RecordingSurface noFont(200, 1000);
  // The document is already open when the font fails, so it still has to be ended, although no
  // text is drawn and the result is false.
  noFont.failFont = true;
  EXPECT_FALSE(PrintTextPane(noFont, "line", ""));
  EXPECT_TRUE(noFont.texts.empty());
  EXPECT_EQ(noFont.calls.back(), "end doc");
}

}  // namespace
}  // namespace korvane::shell
