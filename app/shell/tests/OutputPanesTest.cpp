/*
 * Checks the output bar's logic without widgets: which pane a line or peak goes to, how rows are
 * formatted and sorted, and what is saved, copied or put in the context menu. The OutputBarTest
 * cases go through OutputBarCore, which asks a context for the document, the detector type and the
 * automation state. The later cases build the panes directly and pass the detector type as a
 * callback. Column sets must be built before headings, cell texts or saved tables are read from a
 * peak list.
 */
#include "app/shell/logic/OutputPanes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvane::shell {
namespace {

// The answers are public fields because tests change them after the core is built; the core has to
// ask again at each call and not keep the first answer.
class FakeContext : public OutputBarContext {
 public:
  bool AutomatedProcessing() const override { return automated; }
  bool HasActiveDocument() const override { return hasDocument; }
  std::string ActiveTitleText() const override { return "run.dat"; }
  std::string ActiveTraceTitle(bool spectrum) const override { return spectrum ? "Spec 1" : "Chro 1"; }
  int PeakDetectType() const override { return detectType; }
  bool automated = false;
  bool hasDocument = true;
  int detectType = 1;
};

// Splits a saved or printed line into cells by the fixed widths (7, then 13 each).
std::vector<std::string> FixedWidthCells(const std::string& line, size_t columns) {
  // Cells start at 0, 7, 20, 33 and so on. The line must reach the start of its last column, since
  // substr throws when the start lies past the end.
  std::vector<std::string> cells;
  size_t at = 0;
  for (size_t c = 0; c < columns; ++c) {
    const size_t width = c ? 13 : 7;
    std::string cell = line.substr(at, width);
    // For a blank cell find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole cell is
    // erased and comes back empty.
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
    at += width;
  }
  return cells;
}

TEST(OutputBarTest, LinesGoToTheActivePaneByItsKind) {
  // The two counts and two texts are the state of all four line-taking panes after the write, so a
  // line that lands in the wrong pane fails its case too.
  struct Case {
    int tab;
    std::string line;
    int analysisRows, targetRows;
    std::string result, sampleInfo;
  } cases[] = {
      {kResultTab, "Calibration done", 0, 0, "first\nCalibration done", ""},
      {kSampleInfoTab, "operator: A", 0, 0, "first", "operator: A"},
      {kSpecPeakTab, "dropped", 0, 0, "first", ""},
      {kElemAnalysisTab, "301.14133 301.14103 0.300000 0.996200 7.500000 0.912000 3 C17 H21 N O4 ", 1, 0, "first", ""},
      {kElemAnalysisTab, "301.14133 301.14103 0.3 0.9962 7.5 0.912 C17H21NO4", 0, 0, "first", ""},  // seven fields
      {kElemTargetTab, "524.2650 0.950000 0.870000 1 C27H35N6O5", 0, 1, "first", ""},
      {kElemTargetTab, "524.2650 0.950000 0.870000 1", 0, 0, "first", ""},  // no formula word
  };
  for (const Case& c : cases) {
    FakeContext context;
    OutputBarCore bar(context);
    // No tab has been activated yet, so this shows that a new core starts with the result pane in
    // front. A later line for that pane is joined to it with '\n'.
    bar.WriteToActivePane("first");
    bar.ActivateTab(c.tab);
    bar.WriteToActivePane(c.line);
    EXPECT_EQ(bar.ElemAnalysis().RowCount(), c.analysisRows) << c.line;
    EXPECT_EQ(bar.ElemTarget().RowCount(), c.targetRows) << c.line;
    EXPECT_EQ(bar.Text(kResultTab).Text(), c.result) << c.line;
    EXPECT_EQ(bar.Text(kSampleInfoTab).Text(), c.sampleInfo) << c.line;
  }
}

TEST(OutputBarTest, ParsedRowsKeepTheirWholeTrimmedFormula) {
  ElemAnalysisRow a;
  // The formula is everything after the seventh number. Blanks and the line end around it are
  // trimmed, but the blanks between its elements stay.
  ASSERT_TRUE(ParseElemAnalysisLine("301.1 301.2 -0.5 -1.25 7.5 0.9 3   C17 H21 N O4  \n", a));
  EXPECT_EQ(a.formula, "C17 H21 N O4");
  EXPECT_DOUBLE_EQ(a.errorPpm, -1.25);
  EXPECT_EQ(a.extra, 3);
  // A formula of 150 characters must come through whole, so the parser may not cut it to a short
  // fixed length.
  const std::string longFormula(150, 'C');
  ASSERT_TRUE(ParseElemAnalysisLine("1 2 3 4 5 6 7 " + longFormula, a));
  EXPECT_EQ(a.formula.size(), 150u);
  ElemTargetRow t;
  // Here the charge is the fourth number, just before the formula, and it may be negative.
  ASSERT_TRUE(ParseElemTargetLine("524.265 0.95 0.87 -2 C27H35N6O5 ", t));
  EXPECT_EQ(t.formula, "C27H35N6O5");
  EXPECT_EQ(t.charge, -2);
}

TEST(OutputBarTest, AutomatedProcessingAddsNothingButClearsAndRebuilds) {
  FakeContext context;
  OutputBarCore bar(context);
  bar.AddSpecPeak(100, 5, 0, 1, 1, 99, 101, 50, 3, 0, 0, 0);
  bar.WriteToActivePane("kept");
  // Set after a row and a text are in place, so that the clear below has something to remove and
  // "kept" shows that later writes are dropped.
  context.automated = true;
  bar.ClearPeakList(TRUE);
  // Columns are still rebuilt under automation: detector type 1 gives the spectrum list its 11
  // columns, though no row may be added afterwards.
  bar.SetPeakListColumns(TRUE, TRUE);
  bar.AddSpecPeak(200, 5, 0, 1, 1, 199, 201, 50, 3, 0, 0, 0);
  bar.AddChroPeak(1, 2, 3, 0.5, 1.5);
  bar.WriteToActivePane("dropped");
  bar.SetSampleInfoText("dropped");
  bar.SortPane(kSpecPeakTab, 3);
  EXPECT_EQ(bar.PeakList(true).RowCount(), 0);
  EXPECT_EQ(bar.PeakList(false).RowCount(), 0);
  EXPECT_EQ(bar.PeakList(true).GetColumnCount(), 11);
  // -1 means no column has been chosen, so the sort request was ignored as a whole.
  EXPECT_EQ(bar.PeakList(true).SortColumn(), -1);
  EXPECT_EQ(bar.Text(kResultTab).Text(), "kept");
  EXPECT_TRUE(bar.Text(kSampleInfoTab).IsEmpty());
  bar.ClearActivePane();
  EXPECT_TRUE(bar.Text(kResultTab).IsEmpty());
  // Without an active document the columns stay as they are.
  context.hasDocument = false;
  // The first argument picks the chromatogram list, whose columns have not been built, so its
  // count stays 0.
  bar.SetPeakListColumns(FALSE, TRUE);
  EXPECT_EQ(bar.PeakList(false).GetColumnCount(), 0);
}

TEST(OutputBarTest, ContextMenuFollowsTheActivePane) {
  struct Case {
    int tab;
    bool filled;
    std::string items;  // id and '-' when greyed
  } cases[] = {
      {kResultTab, false, "0 5042 57634- 57607- 57604-"},
      {kResultTab, true, "0 5042 57634 57607 57604-"},
      {kChroPeakTab, false, "0 5042- 57634- 57607- 57604-"},
      {kChroPeakTab, true, "0 5042- 57634 57607 57604 5209"},
      {kSpecPeakTab, false, "0 5042- 57634- 1318- 57607- 57604- 5148"},
      {kSpecPeakTab, true, "0 5042- 57634 1318 57607 57604 5209 5148"},
      {kSampleInfoTab, true, "0 5042- 57634 57607 57604-"},
      {kElemTargetTab, false, "0 5042 57634- 57607- 57604-"},
  };
  for (const Case& c : cases) {
    FakeContext context;
    OutputBarCore bar(context);
    bar.ActivateTab(c.tab);
    if (c.filled) {
      // Fills both peak lists and the sample info whatever tab is in front; the write that follows
      // adds text just where the active pane takes plain lines.
      bar.SetSampleInfoText("info");
      bar.AddSpecPeak(100, 5, 0, 1, 1, 99, 101, 50, 3, 0, 0, 0);
      bar.AddChroPeak(1, 2, 3, 0.5, 1.5);
      bar.WriteToActivePane("text");
    }
    std::string items;
    // Joining the ids into one string checks their order, their presence and their state in a
    // single comparison. For example, 5209 is left out of an empty peak list and not greyed, while
    // 5148 is there for the spectrum list with or without rows.
    for (const OutputMenuItem& item : bar.ContextMenuItems())
      items += (items.empty() ? "" : " ") + std::to_string(item.id) + (item.enabled ? "" : "-");
    EXPECT_EQ(items, c.items) << c.tab << " " << c.filled;
  }
}

TEST(OutputBarTest, HeaderTitlesComeFromTheActiveDocument) {
  FakeContext context;
  OutputBarCore bar(context);
  bar.ActivateTab(kChroPeakTab);
  bar.UpdateActivePaneTitles();
  EXPECT_EQ(bar.PeakList(false).fileTitle, "run.dat");
  EXPECT_EQ(bar.PeakList(false).traceTitle, "Chro 1");
  // The elemental analysis pane takes the spectrum's trace title, as its masses come with a
  // spectrum, so the context is asked with true here.
  bar.ActivateTab(kElemAnalysisTab);
  bar.UpdateActivePaneTitles();
  EXPECT_EQ(bar.ElemAnalysis().traceTitle, "Spec 1");
}

TEST(PeakListPaneTest, ColumnSetsFollowTheDetectorType) {
  struct Case {
    bool spectrum;
    int detectType;
    int columns;
    std::string lastHeading;
    std::string lastCell;
  } cases[] = {{true, 1, 11, "Isotope Cluster Area", "77.25"},
               {true, 2, 10, "Confidence", "0.75"},
               {true, 0, 8, "Area (A)", "12.50"},
               {false, 1, 6, "Area (A)", "12.5"}};
  for (const Case& c : cases) {
    // The callback refers to this local variable, so it has to outlive the pane declared after it.
    int type = c.detectType;
    PeakListPane pane(c.spectrum, [&type] { return type; });
    if (c.spectrum)
      pane.SetSpecColumns(TRUE);
    else
      pane.SetChroColumns(TRUE);
    // One full set of values serves every column set, and each set shows its own part. The last
    // column takes the twelfth value for type 1, the tenth for type 2 and the fourth, the area,
    // for type 0 and for chromatograms.
    pane.AddPeakRow(500.25, 1234.4, 500.3, 12.5, 2, 499.991, 500.512, 45.678, 9.87, 0.75, 1500.5, 77.25);
    // Must stop the test on a mismatch, because the checks below use the column count as an index.
    ASSERT_EQ(pane.GetColumnCount(), c.columns);
    EXPECT_EQ(pane.Columns().back().heading, c.lastHeading);
    EXPECT_EQ(pane.CellText(0, c.columns - 1), c.lastCell);
  }
  PeakListPane spec(true, [] { return 1; });
  spec.SetSpecColumns(TRUE);
  spec.AddPeakRow(500.25, 1234.4, 500.3, 12.5, 2, 499.991, 500.512, 45.678, 9.87, 0.75, 1500.5, 77.25);
  std::vector<std::string> cells;
  for (int col = 0; col < 11; ++col) cells.push_back(spec.CellText(0, col));
  // Each column has its own rounding: 500.3 gets five decimals, 499.991 becomes 499.99 and the
  // height 1234.4 becomes 1234. The confidence 0.75 is missing because type 1 has no column for
  // it.
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "500.30000", "499.99", "500.51", "2", "1234", "45.68", "12.50",
                                             "9.87", "1500.50", "77.25"}));
  PeakListPane chro(false, [] { return 1; });
  // FALSE heads the position column with a spectrum number and not with a time.
  chro.SetChroColumns(FALSE);
  chro.AddPeakRow(42, 900.6, 0, 3.25, 0, 40, 44, 0, 0, 0, 0, 0);
  EXPECT_EQ(chro.Columns()[1].heading, "Spectrum # ");
  // 900.6 is rounded to 901, while 3.25 is an exact tie in binary and goes to the even digit, 3.2.
  // Blanks fill the first cell to 7 characters and the others to 13.
  EXPECT_EQ(chro.RowLine(0), "1      42           40           44           901          3.2          ");
}

TEST(PeakListPaneTest, ASpectrumPeakWithoutCentroidStaysASpectrumRow) {
  PeakListPane pane(true, [] { return 0; });
  pane.SetSpecColumns(TRUE);
  // A centroid of 0 means there is none, so the apex mass 300.5 is shown in its place.
  pane.AddPeakRow(300.5, 10, 0, 2, 1, 300, 301, 5, 0, 0, 0, 0);
  pane.AddPeakRow(200.5, 90, 200.4, 8, 1, 200, 201, 95, 0, 0, 0, 0);
  EXPECT_EQ(pane.CellText(0, 1), "300.50000");  // apex mass, spectrum format
  EXPECT_EQ(pane.CellText(0, 4), "1");          // charge, not the height
  pane.SortByColumn(5);                         // height, larger first
  EXPECT_EQ(pane.CellText(0, 1), "200.40000");
}

TEST(PeakListPaneTest, SortingKeepsTheClickedColumnAndIsStable) {
  PeakListPane pane(false, [] { return 0; });
  pane.SetChroColumns(TRUE);
  // -1 asks for the last chosen column. With none chosen yet it falls back to column 0 and returns
  // false.
  EXPECT_FALSE(pane.SetSortColumn(-1));
  EXPECT_EQ(pane.SortColumn(), 0);
  EXPECT_TRUE(pane.SetSortColumn(3));
  // Six columns run from 0 to 5, so 6 is refused and column 3 stays chosen.
  EXPECT_FALSE(pane.SetSortColumn(6));
  EXPECT_FALSE(pane.SetSortColumn(-1));
  EXPECT_EQ(pane.SortColumn(), 3);
  // The second row has the largest height and the first and third are equal, so sorting larger
  // first gives 2, 1, 3, 4, with the equal pair in order of entry.
  const double heights[] = {5, 9, 5, 1};
  for (double h : heights) pane.AddPeakRow(h, h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0);
  // Reads the index each row got when it was added. One digit per row keeps the joined string
  // unambiguous, which holds for up to nine rows.
  auto order = [&pane] {
    std::string s;
    for (int r = 0; r < pane.RowCount(); ++r) s += pane.CellText(r, 0);
    return s;
  };
  pane.SortByColumn(4);
  EXPECT_EQ(order(), "2134");
  pane.SortByColumn(4);  // a second click keeps the order
  EXPECT_EQ(order(), "2134");
  pane.SortByColumn(-1);  // a refill sorts by the last clicked column
  EXPECT_EQ(pane.SortColumn(), 4);
  // The index column sorts upwards, which brings back the order of entry.
  pane.SortByColumn(0);
  EXPECT_EQ(order(), "1234");
}

TEST(PeakListPaneTest, SavedTablesReadBackCellByCell) {
  for (int type : {0, 1, 2}) {
    PeakListPane pane(true, [type] { return type; });
    pane.SetSpecColumns(FALSE);
    // Large values test the widths: the area 1234567.891 must still fit its 13 characters, or the
    // cells after it would shift and read back wrong.
    pane.AddPeakRow(1234.56789, 1e6, 1234.6, 1234567.891, 12, 1230.1, 1240.2, 100, 55.5, 0.5, 25000, 99.9);
    pane.AddPeakRow(99.5, 3, 99.6, 1, 1, 99, 100, 0.01, 1, 0.1, 10, 1);
    const std::string text = pane.PeakTableText();
    std::istringstream in(text);
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
      // Lines end in "\r\n"; getline takes off the '\n' and leaves the '\r' to be checked and
      // removed here.
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      const size_t columns = static_cast<size_t>(pane.GetColumnCount());
      // For the 11 columns of type 1 this is 7 + 13 * 10 = 137 characters, so the last cell is
      // padded too.
      EXPECT_EQ(line.size(), 7 + 13 * (columns - 1));
      const std::vector<std::string> cells = FixedWidthCells(line, columns);
      for (size_t c = 0; c < columns; ++c) EXPECT_EQ(cells[c], pane.CellText(row, static_cast<int>(c)));
      ++row;
    }
    // Two lines for two rows: the saved table carries no heading line.
    EXPECT_EQ(row, 2);
  }
  PeakListPane empty(false, [] { return 0; });
  empty.SetChroColumns(TRUE);
  EXPECT_EQ(empty.PeakTableText(), "");
  EXPECT_EQ(empty.HeadingLine(), "Index  Time (T)     Lower Bound  Upper Bound  Height (H)   Area (A)     ");
}

TEST(PeakListPaneTest, DefaultFileNameDropsTheLastExtensionOnly) {
  struct Case {
    std::string title;
    bool spectrum;
    std::string name;
  } cases[] = {{"run.v2.dat", true, "run.v2-Spec.pkt"},
               {"run.dat - (Read Only)", false, "run-Chro.pkt"},
               {"plain", true, "plain-Spec.pkt"},
               {"", false, "-Chro.pkt"}};
  // Everything from the last dot on is dropped, so the "(Read Only)" note goes with the extension.
  // A title without a dot is kept whole, and an empty one leaves just the suffix.
  for (const Case& c : cases) EXPECT_EQ(PeakTableFileName(c.title, c.spectrum), c.name) << c.title;
}

TEST(ElementalPaneTest, CopyPrintAndAbsoluteErrorSort) {
  ElemAnalysisPane analysis;
  analysis.AddRow(301.14133, 301.14103, 0.3, 1.5, 7.5f, "C17H21NO4", 0.912f, 3);
  analysis.AddRow(301.14133, 301.14193, -0.6, -2.0, 8.0f, "C16H19N3O3", 0.5f, 4);
  analysis.AddRow(301.14133, 301.14130, 0.03, 0.1, 6.5f, "C15H23N3O2S", 0.7f, 5);
  // Errors are compared by size without their sign: 0.1, 1.5, 2.0. The row with -2.0 therefore
  // ends up last, where a signed sort would put it first.
  analysis.SortByColumn(4);
  EXPECT_EQ(analysis.CellText(0, 6), "C15H23N3O2S");
  EXPECT_EQ(analysis.CellText(2, 4), "-2.0000");
  EXPECT_EQ(analysis.PrintLine(0),
            "3         301.14133     301.14130       0.03000       0.10000   6.50     C15H23N3O2S            0.70000");
  // The heading line takes 84 characters with its tabs and line end, and the 15 after it are the
  // start of the first row. A tab follows every cell, the last one included.
  EXPECT_EQ(ListCopyText(analysis).substr(0, 99),
            "Index\tInput m/z\tCalc. Mass\tError (mDa)\tError (ppm)\tDBE\tFormula\tIsotope Match Score\t\n"
            "3\t301.14133\t301");

  ElemTargetPane target;
  EXPECT_EQ(ListCopyText(target), "Index\tFormula\tM/Z\tCharge\tIsotope Match Score\tIsotope Match Intensity\t\n");
  target.AddRow(524.265, 1, "C27H35N6O5", 0.95f, 0.87f);
  target.AddRow(262.6, 2, "A27H35N6O5", 0.99f, 0.5f);
  target.SortByColumn(3);  // Charge compares equal
  EXPECT_EQ(target.CellText(0, 1), "C27H35N6O5");
  target.SortByColumn(1);
  EXPECT_EQ(target.CellText(0, 1), "A27H35N6O5");
  // The printed line gives the scores five decimals, while the copied text below gives them six.
  // The index 2 stays with its row after sorting.
  EXPECT_EQ(target.PrintLine(0), "2       A27H35N6O5               262.6000   2        0.99000      0.50000");
  EXPECT_EQ(ListCopyText(target),
            "Index\tFormula\tM/Z\tCharge\tIsotope Match Score\tIsotope Match Intensity\t\n"
            "2\tA27H35N6O5\t262.6000\t2\t0.990000\t0.500000\t\n"
            "1\tC27H35N6O5\t524.2650\t1\t0.950000\t0.870000\t\n");
}

}  // namespace
}  // namespace korvane::shell
