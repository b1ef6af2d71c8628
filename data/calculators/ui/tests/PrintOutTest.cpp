#include "data/calculators/ui/logic/IonCalcPrintOut.h"

#include "data/calculators/IonResultTables.h"
#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"
#include "data/calculators/ui/tests/RecordingSurface.h"

#include <gtest/gtest.h>

namespace {

using calctest::RecordingSurface;

// Every character of every line up to its trailing blanks lands in exactly one piece, in order.
void ExpectPiecesRebuildLines(const TextBlock& block, const std::vector<int>& widths) {
  const std::vector<TextBlock> slices = CutIntoSlices(block, widths);
  for (size_t l = 0; l < block.size(); ++l) {
    std::string joined;
    for (const TextBlock& slice : slices) joined += slice[l];
    const std::string text = block[l].substr(0, block[l].find_last_not_of(' ') + 1);
    EXPECT_EQ(joined.substr(0, joined.find_last_not_of(' ') + 1), text) << "line " << l;
  }
}

std::string Residues(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "PEPTIDE"[i % 7];
  return s;
}

TEST(PrintOutTest, SliceWidthsCutAtBlanksAndAlwaysCoverEveryLine) {
  const std::string sequenceLine = "Sequence: H - " + Residues(300) + " - OH";
  struct Case {
    const char* name;
    TextBlock block;
    int charsPerLine;
    std::vector<int> widths;
  } cases[] = {
      {"no text", {"", "   "}, 80, {}},
      {"fits", {"Ions(charge)   P", "short"}, 80, {80}},
      {"cut at the gap between columns", {"aaaa bbbb cccc", "dddd eeee ffff"}, 12, {9, 12}},
      // A blank only at a slice's first character would give width 0: the slice is cut at the full width.
      {"long sequence line", {sequenceLine}, 80, {13, 80, 80, 80, 80}},
      // The second line narrows the first slice; the first line's text past the second slice needs a third.
      {"a later line narrows an earlier one", {std::string(19, 'a'), "bb cccccccc"}, 10, {2, 10, 10}},
      {"one character per line", {"ab c"}, 1, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> widths = SetPageDelimIdxs(c.block, c.charsPerLine);
    EXPECT_EQ(widths, c.widths);
    ExpectPiecesRebuildLines(c.block, widths);
  }
}

TEST(PrintOutTest, LongestLineAndCharactersPerLine) {
  EXPECT_EQ(FindMaxLenStr({"ab   ", "abc", ""}), 3u);
  EXPECT_EQ(FindMaxLenStr({}), 0u);
  EXPECT_EQ(CharsPerLine(84, 1), 80);
  EXPECT_EQ(CharsPerLine(2100, 25), 79);
  EXPECT_EQ(CharsPerLine(10, 100), 1);  // below one character: one
  EXPECT_EQ(CharsPerLine(100, 0), 95);  // a font without width counts as one unit
}

class PrintOutWithTables : public ::testing::Test {
 protected:
  void Fragment(const std::string& sequence, bool internal) {
    CIonFragmCalcDlgSettings settings;
    settings.SetOptsDlgData(0, 0, 6, 1.0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, internal ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0);
    calc = std::make_unique<CIonFragmCalcDlg>(korvane::ui::TargetHandle{}, &settings);
    calc->Create();
    calc->SetDlgItemText(CIonFragmCalcDlg::IDC_SEQUENCE, sequence);
    calc->OnBtnFragment();
  }
  std::unique_ptr<CIonFragmCalcDlg> calc;
};

TEST_F(PrintOutWithTables, BlocksNameTheInputsAndPadTheColumns) {
  Fragment("PEPTIDE", true);
  TextBlock first, second;
  SetCtrlTextOutput(calc->PrintInputs(), calc->IonsTable(), calc->InternalTable(), first, second);
  ASSERT_GT(first.size(), 13u);
  EXPECT_EQ(first[0], "Sequence: H - PEPTIDE - OH");
  EXPECT_EQ(first[2], "Cystines modified by: Unmodified");
  EXPECT_EQ(first[3], "Fragment ion masses calculated as: Monoisotopic");
  EXPECT_EQ(first[6], "Peptide Mass MH+(monoisotopic): 800.367775");
  EXPECT_EQ(first[9], "Ions Table");
  EXPECT_EQ(first[11].substr(0, 16), "Ions(charge)   P");
  EXPECT_EQ(first[11].size(), 7 * 15u + 1);  // eight headers, the last trimmed
  // The dash line never runs past the longest row line.
  size_t longestRow = 0;
  for (size_t i = 13; i < first.size(); ++i) longestRow = std::max(longestRow, first[i].size());
  EXPECT_EQ(first[12], std::string(longestRow, '-'));
  EXPECT_EQ(second[0], "Internal Fragments Table");
  EXPECT_EQ(second[2].substr(0, 40), "Internal sequence   b ions              ");
  EXPECT_GT(second.size(), 4u);
}

TEST_F(PrintOutWithTables, BlankTablesPrintTheirHeadingsAndTheControls) {
  calc = std::make_unique<CIonFragmCalcDlg>(korvane::ui::TargetHandle{}, nullptr);
  calc->Create();
  calc->SetDlgItemText(CIonFragmCalcDlg::IDC_SEQUENCE, "GAS");
  calc->controls().setCurSel(CIonFragmCalcDlg::IDC_NTERM, 4);
  calc->controls().setCurSel(CIonFragmCalcDlg::IDC_CYSTINES, -1);
  calc->UpdateData(TRUE);
  TextBlock first, second;
  SetCtrlTextOutput(calc->PrintInputs(), calc->IonsTable(), calc->InternalTable(), first, second);
  const TextBlock expectedFirst = {"Sequence: C7H6NS - GAS - OH",
                                   "",
                                   "Cystines modified by: Unmodified",
                                   "Fragment ion masses calculated as: Monoisotopic",
                                   "",
                                   "Peptide Mass MH+(average):",
                                   "Peptide Mass MH+(monoisotopic):",
                                   "",
                                   "",
                                   "Ions Table",
                                   "",
                                   "Ions(charge)",
                                   ""};
  EXPECT_EQ(first, expectedFirst);
  EXPECT_EQ(second, (TextBlock{"Internal Fragments Table", "", "Internal sequence", ""}));
}

TEST_F(PrintOutWithTables, InternalLabelsPrintWholeSoChargesStayApart) {
  CIonFragmCalcDlgSettings settings;
  settings.SetOptsDlgData(1, 0, 6, 1.0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  calc = std::make_unique<CIonFragmCalcDlg>(korvane::ui::TargetHandle{}, &settings);
  calc->Create();
  calc->SetDlgItemText(CIonFragmCalcDlg::IDC_SEQUENCE, "K" + std::string(50, 'R') + "K");
  calc->OnBtnFragment();
  TextBlock first, second;
  SetCtrlTextOutput(calc->PrintInputs(), calc->IonsTable(), calc->InternalTable(), first, second);
  const CIntrnlFragmTableData& internal = calc->InternalTable();
  ASSERT_EQ(second.size(), 4u + internal.GetNumRows());
  bool sawLongCharged = false;
  for (int r = 0; r < internal.GetNumRows(); ++r) {
    const std::string label = internal.GetCellText(r, 0);
    EXPECT_EQ(second[4 + r].substr(0, label.size()), label);
    sawLongCharged = sawLongCharged || (label.size() > 50 && label.find("(+2)") != std::string::npos);
  }
  EXPECT_TRUE(sawLongCharged);
}

TEST(PrintOutPagesTest, SlicesPrintOnPagesOfTheirOwnAndContinueOneLineDown) {
  RecordingSurface surface(84, 100);  // 80 characters per line; a page ends after y 70
  TextBlock block;
  for (int i = 0; i < 9; ++i) block.push_back(std::string(60, 'a') + " " + std::string(30, 'b'));
  block.push_back("");
  PrintTableText(surface, block);
  // Two slices of ten lines each; six lines fit on a first page (20..70), the rest continue at 10.
  EXPECT_EQ(surface.pages, 4);
  EXPECT_EQ(surface.openPages, 0);
  ASSERT_FALSE(surface.texts.empty());
  EXPECT_EQ(surface.texts[0].y, 20);
  EXPECT_EQ(surface.texts[5].y, 70);
  EXPECT_EQ(surface.texts[6].y, 10);
  EXPECT_EQ(surface.texts[6].page, 2);
  EXPECT_EQ(surface.texts[9].text, " " + std::string(30, 'b'));
  EXPECT_EQ(surface.texts[9].page, 3);
  EXPECT_EQ(surface.texts[0].x, 0);
  // Every page begun once and ended once, in turn.
  std::string order;
  for (const std::string& c : surface.calls) order += c == "page" ? "(" : c == "end page" ? ")" : "";
  EXPECT_EQ(order, "()()()()");
}

TEST_F(PrintOutWithTables, OneJobWithTheFontRestored) {
  Fragment("PEPTIDEPEPTIDE", true);
  RecordingSurface surface(21, 1000);  // 20 characters per line: every ions column on pages of its own
  ASSERT_TRUE(PrintIonCalc(surface, calc->PrintInputs(), calc->IonsTable(), calc->InternalTable()));
  EXPECT_EQ(surface.calls.front(), "font Courier New 10");
  EXPECT_EQ(surface.calls[1], "doc Korvane: Ion Fragm Calc");
  EXPECT_EQ(surface.calls[surface.calls.size() - 2], "end doc");
  EXPECT_EQ(surface.calls.back(), "restore font");
  EXPECT_GT(surface.pages, 10);
  EXPECT_EQ(surface.openPages, 0);
  for (const auto& t : surface.texts) EXPECT_LE(t.text.size(), 20u) << t.text;

  RecordingSurface noFont(84, 1000);
  noFont.failFont = true;
  EXPECT_FALSE(PrintIonCalc(noFont, calc->PrintInputs(), calc->IonsTable(), calc->InternalTable()));
  EXPECT_EQ(noFont.pages, 0);
}

}  // namespace
