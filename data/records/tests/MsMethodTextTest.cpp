/*
 * Checks the exact text that VXMsMethod builds from its segments and events, and how that text is
 * laid out on a print surface. The fixture pins the clock and the user name, because the text
 * opens with a stamp made from both. Each method is built from the inside out: events are filled
 * and moved into a segment, then the segment is moved into the method, so setters have to run
 * before the move. The printing test sends such text through RecordingSurface, which keeps the
 * pages in memory and can be told to refuse the font or the document.
 */
#include "data/records/LcMethod.h"
#include "data/records/VXMsMethod.h"
#include "data/records/VXPrintSurface.h"

#include <gtest/gtest.h>

namespace {

// Records what is printed: pages, and the lines with their positions.
class RecordingSurface : public VXPrintSurface {
 public:
  // The face and size are recorded even when fontOk makes the call fail. The third argument is
  // dropped, so tests can't see it.
  bool SelectFont(const std::string& face, int points, bool) override {
    font = face + " " + std::to_string(points);
    return fontOk;
  }
  // A counter rather than a flag, so a test can tell one restore from two.
  void RestoreFont() override { ++restored; }
  int LineHeight() override { return 10; }
  int AverageCharWidth() override { return 6; }
  int PageWidth() override { return 400; }
  int PageHeight() override { return height; }
  bool StartDoc(const std::string& name) override {
    doc = name;
    return docOk;
  }
  void EndDoc() override { ++docsEnded; }
  void StartPage() override { pages.emplace_back(); }
  void EndPage() override { ++pagesEnded; }
  // Needs an open page: pages.back() is valid only after StartPage has added one.
  void TextOut(int x, int y, const std::string& text) override { pages.back().push_back({x, y, text}); }

  struct Line {
    int x, y;
    std::string text;
  };
  // The outer index is the page, the inner one the order of printing: pages[1][0] is the first
  // line of the second page.
  std::vector<std::vector<Line>> pages;
  std::string font, doc;
  // height can be changed before printing to force page breaks; 1000 leaves room for short texts
  // on one page.
  int height = 1000, restored = 0, docsEnded = 0, pagesEnded = 0;
  // Clearing one of these makes SelectFont or StartDoc report failure, to test how printing backs
  // out.
  bool fontOk = true, docOk = true;
};

class MsMethodPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hour 13 and the one-digit day, minute and second bring out the 12-hour form and the padding:
    // 01:05:09 PM, with the day as a blank and a 5.
    LcMethod::SetClock([] {
      SYSTEMTIME t{};
      t.wYear = 2026, t.wMonth = 1, t.wDayOfWeek = 1, t.wDay = 5, t.wHour = 13, t.wMinute = 5, t.wSecond = 9;
      return t;
    });
    // Longer than the 99 characters that reach the stamp, so the cut shows.
    VXMsMethod::SetUserName([] { return std::string(120, 'u'); });
  }
  void TearDown() override {
    // Both hooks are static and outlive the fixture, so they are reset here to keep the fixed time
    // and name out of later tests in the same process.
    LcMethod::SetClock(nullptr);
    VXMsMethod::SetUserName(nullptr);
  }
  const std::string stamp = "Printed on: Mon Jan  5 01:05:09 PM by " + std::string(99, 'u') + "\n";
};

TEST_F(MsMethodPrint, AnEmptyMethodPrintsItsHeader) {
  VXMsMethod m;
  std::string text = "kept\n";
  // The text is appended: what the string held before the call stays in front of the stamp.
  EXPECT_TRUE(m.BuildParmsIntoString(text));
  EXPECT_EQ(text, "kept\n" + stamp + "Total MS Method Run Time:\t000000\nNumber of Segments:\t\t0\n");
}

TEST_F(MsMethodPrint, LinesFollowTheLabelLengths) {
  // In these cases the number of tabs behind a label is 5 minus its length / 6, rounded down: 5
  // characters give 5 tabs, 6 and 11 give 4, 12 gives 3, 18 gives 2 and 24 gives 1. The indent
  // adds its own tabs in front without changing that count. At indent 4 the label and its tabs are
  // left out and only the indent and the value remain.
  struct Case {
    UINT indent;
    std::string label;
    std::string line;
  } cases[] = {
      {0, "abcde", "abcde\t\t\t\t\tv\n"},
      {0, "abcdef", "abcdef\t\t\t\tv\n"},
      {1, "abcdefghijk", "\tabcdefghijk\t\t\t\tv\n"},
      {2, "abcdefghijkl", "\t\tabcdefghijkl\t\t\tv\n"},
      {3, std::string(18, 'x'), "\t\t\t" + std::string(18, 'x') + "\t\tv\n"},
      {0, std::string(24, 'x'), std::string(24, 'x') + "\tv\n"},
      {4, "dropped", "\t\t\t\tv\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    VXMsMethod::BuildDispString(c.indent, out, c.label, "v");
    EXPECT_EQ(out, c.line) << c.label;
  }
}

TEST_F(MsMethodPrint, EventsPrintTheirConditionsTagsAndTargets) {
  VXMsMethod m;
  // The segment lasts from 0 to 1.5 minutes, which prints as 000130, one minute and thirty
  // seconds. As the only segment it also gives the total.
  auto s = std::make_unique<VXMsSegment>(0.0f, 1.5f, 1);
  s->EnableSegmentContact(TRUE);
  // Two parallel lists: contacts 45 and 46 print as #1 and #2, and their states 1 and 2 print as
  // OPEN and CLOSE.
  s->SetContactOut({{45, 46}, {1, 2}});
  auto e1 = std::make_unique<VXMsEvent>(1);
  // Each named bit adds a tag, lowest bit first: bit 0 is NEG and bit 1 is CID, so 0x3 prints
  // NEG,CID.
  e1->SetEventType(0x3);
  e1->SetEventSwitchMode(EVENT_SWITCH_CONTACT);  // contact input 69: no "Contact In:" line
  // Only the true target is set; the false one prints as segment 0, event 0.
  e1->SetOnTrueJumpSegment({1, 2});
  s->AddEvent(std::move(e1));
  auto e2 = std::make_unique<VXMsEvent>(2);
  e2->EnableAcquizition(FALSE);
  e2->EnableEventContact(TRUE);
  e2->SetContactRepeatMode(TRUE);
  // State 3 prints as IGNORE, the third of the contact states after OPEN and CLOSE.
  e2->SetContactOut({{45}, {3}});
  // Bit 2 has no tag name. The type isn't zero, so the value stays blank instead of reading NONE.
  e2->SetEventType(0x4);
  e2->SetEventSwitchMode(EVENT_SWITCH_MASS);
  // The lists are columns, and a row takes one value from each. Only the first and third are
  // printed, so the nines must not show up in the text.
  e2->SetMassTable({{100.5, 2000}, {9, 9}, {0.25, 1}});
  s->AddEvent(std::move(e2));
  auto e3 = std::make_unique<VXMsEvent>(3);
  e3->SetEventSwitchMode(EVENT_SWITCH_TIC);
  // The fraction is cut, not rounded: 1234.9 prints as 1234, as 77.7 prints as 77 for the base
  // intensity below.
  e3->SetTicValue(1234.9);
  // The highest bit is T8, while bit 24 in the next event is T1.
  e3->SetEventType(0x80000000u);
  s->AddEvent(std::move(e3));
  auto e4 = std::make_unique<VXMsEvent>(4);
  e4->SetEventSwitchMode(EVENT_SWITCH_CONTACT);
  // Input 23 prints as I/O contact #2, while event 1 keeps the default input and gets no such
  // line.
  e4->SetContactIn(23);
  e4->SetEventType(0x01000002);
  // A conditional event prints its true and false targets, so this jump target must not appear.
  // Event 6 sets the same target without a switch mode and prints it as "Always Go To".
  e4->SetJumpSegment({1, 1});
  s->AddEvent(std::move(e4));
  auto e5 = std::make_unique<VXMsEvent>(5);
  e5->SetEventSwitchMode(EVENT_SWITCH_BI);
  e5->SetBaseInten(77.7);
  e5->SetJumpSegment({1, 1});
  s->AddEvent(std::move(e5));
  auto e6 = std::make_unique<VXMsEvent>(6);
  e6->SetJumpSegment({1, 1});
  s->AddEvent(std::move(e6));
  m.AddSegment(std::move(s));
  std::string text;
  m.BuildParmsIntoString(text);
  const std::string expected = stamp +
                               "Total MS Method Run Time:\t000130\n"
                               "Number of Segments:\t\t1\n"
                               "----> Segment Number 1 <-----\n"
                               "\tSegment Run Time:\t\t\t000130\n"
                               "\tNumber of Events:\t\t\t6\n"
                               "\tContact Closure Enabled:\tYES\n"
                               "\t\tContactOut #1:\t\t\tOPEN\n"
                               "\t\tContactOut #2:\t\t\tCLOSE\n"
                               "\t----> Event Number 1 <----\n"
                               "\t\tStore Spectrum Data:\t\tYES\n"
                               "\t\tContact Closure Enabled:\tNO\n"
                               "\t\tEvent Tags:\t\t\t\tNEG,CID\n"
                               "\t\tEvent Switch Condition:\t\tON CONTACT\n"
                               "\t\t\tOn True Go To:\t\t\tSeg. #1  Evt. #2\n"
                               "\t\t\tOn False Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\tApply Instrument Settings:\tNO\n"
                               "\t----> Event Number 2 <----\n"
                               "\t\tStore Spectrum Data:\t\tNO\n"
                               "\t\tContact Closure Enabled:\tYES\n"
                               "\t\tContact Repeat Mode:\t\tREPEAT\n"
                               "\t\t\tContactOut #1:\t\t\tIGNORE\n"
                               "\t\tEvent Tags:\t\t\t\t\n"
                               "\t\tEvent Switch Condition:\t\tON MASS\n"
                               "\t\t\tMass\t\tTolerance\n"
                               "\t\t\t100.50\t0.25\n"
                               "\t\t\t2000.00\t1.00\n"
                               "\t\t\tOn True Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\t\tOn False Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\tApply Instrument Settings:\tNO\n"
                               "\t----> Event Number 3 <----\n"
                               "\t\tStore Spectrum Data:\t\tYES\n"
                               "\t\tContact Closure Enabled:\tNO\n"
                               "\t\tEvent Tags:\t\t\t\tT8\n"
                               "\t\tEvent Switch Condition:\t\tON TIC\n"
                               "\t\t\tTotal Ion Current:\t\t1234\n"
                               "\t\t\tOn True Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\t\tOn False Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\tApply Instrument Settings:\tNO\n"
                               "\t----> Event Number 4 <----\n"
                               "\t\tStore Spectrum Data:\t\tYES\n"
                               "\t\tContact Closure Enabled:\tNO\n"
                               "\t\tEvent Tags:\t\t\t\tCID,T1\n"
                               "\t\tEvent Switch Condition:\t\tON CONTACT\n"
                               "\t\t\tContact In:\t\t\t\tI/O Contact #2\n"
                               "\t\t\tOn True Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\t\tOn False Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\tApply Instrument Settings:\tNO\n"
                               "\t----> Event Number 5 <----\n"
                               "\t\tStore Spectrum Data:\t\tYES\n"
                               "\t\tContact Closure Enabled:\tNO\n"
                               "\t\tEvent Tags:\t\t\t\tNONE\n"
                               "\t\tEvent Switch Condition:\t\tON BI\n"
                               "\t\t\tBase Intensity:\t\t\t77\n"
                               "\t\t\tOn True Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\t\tOn False Go To:\t\t\tSeg. #0  Evt. #0\n"
                               "\t\tApply Instrument Settings:\tNO\n"
                               "\t----> Event Number 6 <----\n"
                               "\t\tStore Spectrum Data:\t\tYES\n"
                               "\t\tContact Closure Enabled:\tNO\n"
                               "\t\tEvent Tags:\t\t\t\tNONE\n"
                               "\t\tEvent Switch Condition:\t\tUNCONDITIONAL\n"
                               "\t\t\tAlways Go To:\t\t\tSeg. #1  Evt. #1\n"
                               "\t\tApply Instrument Settings:\tNO\n";
  EXPECT_EQ(text, expected);
}

TEST_F(MsMethodPrint, EventConfigurationsAreAppendedToThePrintText) {
  VXMsMethod m;
  auto s = std::make_unique<VXMsSegment>(0.0f, 1.0f, 1);
  for (int k = 1; k <= 2; ++k) {
    auto e = std::make_unique<VXMsEvent>(k);
    e->EnableInstrSettings(TRUE);
    s->AddEvent(std::move(e));
  }
  m.AddSegment(std::move(s));
  std::string config;
  // Indent 3 has to match the one used inside the method text, or the searches below find nothing.
  CInstrumentConfig().BuildConfigParmsIntoString(config, 3);
  // An empty string would be found at any position and make the searches below meaningless.
  ASSERT_FALSE(config.empty());
  std::string text = "kept\n";
  ASSERT_TRUE(m.BuildParmsIntoString(text));
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("kept\n" + stamp + "Total MS Method Run Time:", 0), 0u);
  // The second search starts behind the first match, so one block can't be counted twice.
  const size_t first = text.find(config), second = text.find(config, first + config.size());
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // No event heading follows the first configuration: the blocks come after all events, not below
  // their own event.
  EXPECT_NE(text.find("----> Event Number 2 <----", first), std::string::npos);
  EXPECT_EQ(second + config.size(), text.size());
}

TEST_F(MsMethodPrint, PrintingPaginatesAndExpandsTabs) {
  VXMsMethod m;
  for (UINT i = 1; i <= 3; ++i) {
    auto s = std::make_unique<VXMsSegment>(0.0f, 1.0f, i);
    s->AddEvent(std::make_unique<VXMsEvent>(1));
    m.AddSegment(std::move(s));
  }
  std::string text;
  m.BuildParmsIntoString(text);
  size_t lines = 0;
  // Each text line ends with a newline, so this count is the number of lines to be printed.
  for (char c : text) lines += c == '\n';

  RecordingSurface printer;
  printer.height = 100;  // room for lines at 20..90 on a page, then a new one
  ASSERT_TRUE(m.Print(printer, "a.msm"));
  EXPECT_EQ(printer.font, "Courier New 10");
  EXPECT_EQ(printer.doc, "MS Method Configuration");
  // Stops the test here if there are too few pages, since the checks below index pages 0 and 1
  // directly.
  ASSERT_GE(printer.pages.size(), 3u);
  EXPECT_EQ(printer.pages[0][0].text, "File Name: a.msm");
  EXPECT_EQ(printer.pages[0][0].y, 20);
  EXPECT_EQ(printer.pages[0][1].y, 30);
  EXPECT_EQ(printer.pages[0][1].x, 20);  // the width / 20
  EXPECT_EQ(printer.pages[1][0].y, 20);
  // Eight lines at a step of 10 fill a page from 20 to 90.
  EXPECT_EQ(printer.pages[1].back().y, 90);
  size_t printed = 0;
  for (const auto& page : printer.pages) printed += page.size();
  // The extra line is the file name. The stamp is far wider than the page, at least 99 * 6 = 594
  // units against 400, yet it counts as one line, so long lines aren't wrapped.
  EXPECT_EQ(printed, lines + 1);
  EXPECT_EQ(printer.pagesEnded, static_cast<int>(printer.pages.size()));
  EXPECT_EQ(printer.docsEnded, 1);
  EXPECT_EQ(printer.restored, 1);
  // "Number of Segments:" (19) plus two tabs: stops at 24 and 30.
  EXPECT_EQ(printer.pages[0][3].text, "Number of Segments:           3");
  // A label ending on a 6-column stop still gets six blanks.
  std::string out;
  VXMsMethod::BuildDispString(0, out, "abcdef", "v");
  RecordingSurface one;
  ASSERT_TRUE(PrintTextPages(one, out, "t", 20, ""));
  // Four tabs follow the label and lead to columns 12, 18, 24 and 30, which makes 30 - 6 = 24
  // blanks. The empty last argument adds no heading, so the text itself is the first line.
  EXPECT_EQ(one.pages[0][0].text, "abcdef" + std::string(24, ' ') + "v");

  RecordingSurface noFont;
  noFont.fontOk = false;
  EXPECT_FALSE(m.Print(noFont, ""));
  // Without the font no page may be started.
  EXPECT_TRUE(noFont.pages.empty());
  RecordingSurface noDoc;
  noDoc.docOk = false;
  EXPECT_FALSE(m.Print(noDoc, ""));
  // The font was already selected when the document was refused, so it still has to be put back,
  // once.
  EXPECT_EQ(noDoc.restored, 1);
}

}  // namespace
