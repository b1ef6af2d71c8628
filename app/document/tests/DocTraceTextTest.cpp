// One trace as text: the writer's exact file and clipboard forms, the reader's results on small fixtures, and the
// document's copy, export and import through file and clipboard.
#include "app/document/CTraceTextExchange.h"
#include "app/document/DocRules.h"
#include "app/document/tests/DocFixture.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

#include <cmath>
#include <random>
#include <sys/stat.h>

namespace {

using doctesting::DocTest;

// Checks the text form of a trace at two levels. The first tests drive CTraceTextExchange
// directly: the writer must give exact bytes, and the reader must give a result code plus the
// parsed title, type and points. The DocTraceText tests go through the document, where the host's
// list of clipboard texts and files in the test folder carry the data from export to import. Slurp
// reads a whole file as raw bytes, so line ends count in the comparisons.
std::string Slurp(const std::string& path) {
  std::string bytes;
  ReadRegularFile(path, size_t{1} << 30, bytes);
  return bytes;
}

// Fills the fields from which the header is built. In the tests below type 5 is written as UVSPEC,
// 6 as UVCHRO, 9 as MASSSPEC and 10 as MASSCHRO.
CTraceTextExchange Exchange(uint32_t type, const std::string& title, const std::string& source, BOOL centroid) {
  CTraceTextExchange e;
  e.m_nType = type;
  e.m_strTitle = title;
  e.m_strSourceName = source;
  e.m_bCentroid = centroid;
  return e;
}

struct TraceText : DocTest {};

TEST_F(TraceText, TheFileAndClipboardFormsAreExact) {
  const double x[] = {512.25, 600.5, 700.0};
  const double y[] = {10234, 1.5e6, 3};
  // The upper bound of 650 leaves out the point at 700, so both forms below hold two of the three
  // points.
  double low = 0, high = 650;
  CTraceTextExchange file = Exchange(9, "Spec 12", "run12", TRUE);
  const std::string path = dir / "t.txt";
  ASSERT_EQ(file.WriteFile(path, x, y, 3, low, high), 1);
  // The file form ends its lines with CR LF and the clipboard form with LF alone. Positions use
  // six decimals, while intensities use the shortest %g form, which turns 1.5e6 into 1.5e+06.
  EXPECT_EQ(Slurp(path),
            "TITLE \"<<run12>> Spec 12\" CENTROID\r\nTYPE MASSSPEC\r\n512.250000\t10234\r\n600.500000\t1.5e+06\r\n");
  CTraceTextExchange clip = Exchange(6, "TIC", "run12", FALSE);
  std::string put;
  // The comma operator stores the text and then returns true, which tells the writer that the
  // clipboard accepted it.
  ASSERT_TRUE(clip.CopyToClipboard(x, y, 3, low, high, [&](const std::string& t) { return put = t, true; }));
  EXPECT_EQ(put, "TITLE \"<<run12>> TIC\" \nTYPE UVCHRO\n512.250000\t10234\n600.500000\t1.5e+06\n");

  // A range that holds no point: the two header lines; a NaN x compares with no bound.
  const double nanX[] = {std::nan(""), 10.0};
  CTraceTextExchange empty = Exchange(10, "TIC", "r", FALSE);
  double lo = 1, hi = 5;
  EXPECT_EQ(empty.FormatText(nanX, y, 2, lo, hi), "TITLE \"<<r>> TIC\" \nTYPE MASSCHRO\n");
  // Both ends of the range are included.
  CTraceTextExchange ends = Exchange(5, "", "r", FALSE);
  EXPECT_EQ(ends.FormatText(x, y, 3, 512.25, 700.0),
            "TITLE \"<<r>> \" \nTYPE UVSPEC\n512.250000\t10234\n600.500000\t1.5e+06\n700.000000\t3\n");
}

TEST_F(TraceText, AnEarlierTagIsReplaced) {
  struct Case {
    const char* title;
    const char* line;
  };
  // The tag goes together with one neighbouring character: the space after a leading tag, the
  // space before a trailing one, and in the third case the X itself. In the last case the closing
  // marks come before the opening ones, so there is no tag and the title is kept whole.
  const Case cases[] = {{"<<run11>> Spec 12", "TITLE \"<<run12>> Spec 12\" \n"},
                        {"Spec 12 <<run11>>", "TITLE \"<<run12>> Spec 12\" \n"},
                        {"<<run11>>X", "TITLE \"<<run12>> \" \n"},
                        {"a>> b<<", "TITLE \"<<run12>> a>> b<<\" \n"}};
  for (const Case& c : cases) {
    CTraceTextExchange e = Exchange(9, c.title, "run12", FALSE);
    e.BuildHeader();
    // BuildHeader puts its result back into m_strTitle, so the field holds the finished header
    // line after the call and no longer the plain title.
    EXPECT_EQ(e.m_strTitle, c.line) << c.title;
  }
}

TEST_F(TraceText, PointLinesMatchPrintfOnRandomDoubles) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> exponent(-30, 30);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 20000; ++i) {
    double x = std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    // Every third y is a random bit pattern, which can also be a NaN, an infinity or a subnormal.
    // The others, like x, are spread evenly over the exponents from -30 to 30.
    double y = i % 3 ? std::pow(10.0, exponent(random)) : std::bit_cast<double>(bits(random));
    std::string line;
    CTraceTextExchange::AppendPointLine(line, x, y);
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%f\t%g\n", x, y);
    ASSERT_EQ(line, expected) << x << " " << y;
  }
}

TEST_F(TraceText, TheReaderGivesItsResults) {
  // Kind 0 asks for a spectrum and 1 for a chromatogram. A result of 0 is success, and each
  // negative number names one reason for failing.
  struct Case {
    const char* name;
    std::string text;
    int kind;
    int result;
    uint32_t type;
  };
  const std::string points = "1.5\t10\n2.5\t20\n";
  // The rows show the codes: -1 when no data lines are found where expected, -2 when type and
  // requested kind disagree, -3 for a first line without the right TITLE, and -4 for fewer than
  // two points. A prefix beats the TYPE line, so CHRO TITLE gives 10 although UVCHRO alone would
  // mean 6.
  const Case cases[] = {
      {"three text lines", "a\nb\nc\n" + points, 0, -1, 0},
      {"minus signs are header lines", "TITLE \"x\"\n-1 2\n-3 4\n", 0, -1, 0},
      {"no data", "TITLE \"x\"\nTYPE MASSSPEC\n", 0, -1, 0},
      {"chromatogram as spectrum", "TITLE \"x\"\nTYPE MASSCHRO\n" + points, 0, -2, 0},
      {"kind 2", "TITLE \"x\"\n" + points, 2, -2, 0},
      {"no TITLE", "Name \"x\"\nTYPE MASSSPEC\n" + points, 0, -3, 0},
      {"spectrum prefix read as chromatogram", "SPEC TITLE \"x\"\n" + points, 1, -3, 0},
      {"one point", "TITLE \"x\"\n1 2\n", 0, -4, 0},
      {"lower-case type", "TITLE \"x\"\ntype uvspec\n" + points, 0, 0, 5},
      {"chromatogram prefix overrides the type line", "CHRO TITLE \"x\"\nTYPE UVCHRO\n" + points, 1, 0, 10},
      {"CR-only line ends", "TITLE \"x\"\rTYPE MASSSPEC\r1 2\r3 4\r", 0, 0, 9},
      {"a line over 1 MiB", "TITLE \"x\"\n" + points + std::string(1100000, ' ') + "\n", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTraceTextExchange e;
    EXPECT_EQ(e.ReadText(c.text, "src", c.kind), c.result);
    // The type column has a meaning for successful rows alone; the failing ones just carry 0.
    if (c.result == 0) {
      EXPECT_EQ(e.m_nType, c.type);
    }
  }
  CTraceTextExchange missing;
  // A missing file and a folder given as a file both answer -5, whereas a clipboard without text
  // has its own code, -100.
  EXPECT_EQ(missing.ReadFile(dir / "none.txt", 0), -5);
  EXPECT_EQ(missing.ReadFile(dir.Path(), 0), -5);
  EXPECT_EQ(missing.ReadClipboard(nullptr, 0), -100);
}

TEST_F(TraceText, TitlesPointsAndSkippedLinesAreReadAsGiven) {
  CTraceTextExchange spec;
  // Two of the six lines survive. The comma-separated pair, the words and the lines with nan or
  // inf are skipped without ending the read, so the points are x = 1 and x = 2.
  ASSERT_EQ(spec.ReadText("1 10\n12.5,300\nn/a\nnan 5\n3 inf\n2 30\n", "C:/d/50% run.txt", 0), 0);
  // Without a header the title is made from the source name. It contains printf fields for the
  // base peak, so the percent sign of the name is doubled to print as itself.
  EXPECT_EQ(spec.GetTitle(), "<<C:/d/50%% run.txt>> Spec [BP = %.1f, %.0f]");
  EXPECT_EQ(spec.m_pX, (std::vector<double>{1, 2}));
  EXPECT_EQ(spec.m_bCentroid, FALSE);

  CTraceTextExchange chro;
  ASSERT_EQ(chro.ReadText("1 10\n2 30\n3 5\n", "p.txt", 1), 0);
  EXPECT_EQ(chro.GetTitle(), "<<p.txt>> ");
  EXPECT_EQ(chro.m_nType, 10u);
  // The text has no scan numbers, so the points are numbered from 1 in order.
  EXPECT_EQ(chro.m_pSpecNum, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(chro.m_dMinY, 5);
  EXPECT_EQ(chro.m_dMaxY, 30);

  CTraceTextExchange quote;
  // With its closing quote missing the title comes back blank, yet the word centroid is still
  // recognised, in lower case too.
  ASSERT_EQ(quote.ReadText("TITLE \"one quote centroid\n1 1\n2 2\n", "", 0), 0);
  EXPECT_EQ(quote.GetTitle(), " ");
  EXPECT_EQ(quote.m_bCentroid, TRUE);

  // Clipboard text ends at its NUL.
  CTraceTextExchange clip;
  // The visible text is 18 characters long, so a count of 19 takes in the literal's own
  // terminator. Reading stops there, and the point at x = 3 behind it is not counted.
  const std::string withNul = std::string("TITLE \"t\"\n1 1\n2 2\n", 19) + '\0' + "3 3\n";
  ASSERT_EQ(clip.ReadClipboard(&withNul, 0), 0);
  EXPECT_EQ(clip.m_nPoints, 2);

  std::string many = "TITLE \"big\"\n";
  for (int i = 0; i < 300000; ++i) many += std::to_string(i) + " 1\n";
  CTraceTextExchange big;
  ASSERT_EQ(big.ReadText(many, "", 0), 0);
  // A spectrum stops at 262144 points, which is 2 to the 18th, while a chromatogram made from the
  // same text keeps all 300000.
  EXPECT_EQ(big.m_nPoints, 262144);
  CTraceTextExchange bigChro;
  ASSERT_EQ(bigChro.ReadText(many, "", 1), 0);
  EXPECT_EQ(bigChro.m_nPoints, 300000);
}

// A chromatogram keeps no more points than one read from a data file, so a long text cannot exhaust memory.
TEST_F(TraceText, AChromatogramKeepsAtMostTheFilesBound) {
  // One point more than the bound, and the extra one holds the largest y. If it were dropped after
  // the maximum was taken, m_dMaxY would be 7 instead of 3.
  std::vector<double> x(kMaxFilePoints + 1, 1.0), y(kMaxFilePoints + 1, 3.0);
  y.back() = 7.0;
  CTraceTextExchange chro;
  ASSERT_TRUE(chro.StorePoints(x, y, 1));
  EXPECT_EQ(chro.m_nPoints, static_cast<int>(kMaxFilePoints));
  EXPECT_EQ(chro.m_pX.size(), kMaxFilePoints);
  EXPECT_EQ(chro.m_pSpecNum.size(), kMaxFilePoints);
  EXPECT_EQ(chro.m_dMaxY, 3) << "the points past the bound are not kept";
}

class DocTraceText : public DocTest {
 protected:
  // An open data file named run12 whose spectrum trace 0 holds the points.
  void OpenWithSpectrum(const std::vector<double>& x, const std::vector<double>& y, const std::string& title,
                        BOOL centroid) {
    ASSERT_TRUE(Open(WriteSpc("run12")));
    doc->SpecTrace(0).UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), nullptr, nullptr, 1.0, "", 9,
                                      centroid, 0, nullptr);
    // Set on its own after the data, because the titles under test contain raw percent sequences
    // that have to be stored as they are.
    doc->SpecTrace(0).SetTraceTitle(title);
    specView.hints.clear();
  }
};

TEST_F(DocTraceText, ACopyPastesBackIntoANewTraceAndKeepsEveryPoint) {
  // Printed with %f, 1e300 takes more than 300 digits, which would overrun a short line buffer.
  // The checks therefore look at the start and the end of the text.
  OpenWithSpectrum({512.25, 1e300}, {10234, 7}, "<<old>> 50% ACN %s%n", TRUE);
  doc->CopyTraceDataToClipboard(0, 0, 0, 1e301);
  ASSERT_EQ(host.clipboard.size(), 1u);
  const std::string& text = host.clipboard[0];
  EXPECT_EQ(text.rfind("TITLE \"<<run12>> 50% ACN %s%n\" CENTROID\nTYPE MASSSPEC\n512.250000\t10234\n1", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 3), "\t7\n");

  // One point in range keeps its point.
  doc->CopyTraceDataToClipboard(0, 0, 500, 600);
  EXPECT_EQ(host.clipboard.back(), "TITLE \"<<run12>> 50% ACN %s%n\" CENTROID\nTYPE MASSSPEC\n512.250000\t10234\n");
  // A bad index leaves the clipboard alone.
  doc->CopyTraceDataToClipboard(0, 8, 0, 1e301);
  EXPECT_EQ(host.clipboard.size(), 2u);

  // The newest clipboard text held a single point, which the reader refuses, so the two-point
  // range is copied again before the import.
  doc->CopyTraceDataToClipboard(0, 0, 0, 1e301);
  doc->m_SpecSettings.TraceReplaceMode = 1;
  specView.newTraceIndex = 3;
  ASSERT_TRUE(doc->ImportASCIITrace(1, 0, ""));
  EXPECT_EQ(doc->GetSpecTraceSize(3), 2);
  EXPECT_EQ(doc->SpecTrace(3).GetXVal(0), 512.25);
  EXPECT_EQ(doc->GetSpecTraceTitle(3), "<<run12>> 50% ACN %s%n");
  EXPECT_TRUE(doc->IsSpecCentroid(3));
  // The low byte of a hint carries the trace index and the bits above it the kind of change, so
  // the two are compared separately.
  EXPECT_EQ(specView.hints.back() & ~0xFFu, HINT_SPECTRUM + HINT_IMPORTED);
  EXPECT_EQ(specView.hints.back() & 0xFFu, 3u);
}

TEST_F(DocTraceText, AnExportReadsBackWholeAndAFailedOneLeavesTheTargetAlone) {
  // The title of 300 characters has to survive the round trip uncut.
  OpenWithSpectrum({500, 501, 502}, {1, 2, 3}, std::string(300, 't'), FALSE);
  const std::string path = dir / "out.txt";
  ASSERT_TRUE(doc->ExportASCIITrace(0, path));
  CTraceTextExchange back;
  ASSERT_EQ(back.ReadFile(path, 0), 0);
  EXPECT_EQ(back.GetTitle(), "<<run12>> " + std::string(300, 't'));
  EXPECT_EQ(back.m_nPoints, 3);

  // The open data file and its side files are refused; an unwritable folder fails; the targets stay as they were.
  const std::string data = doc->GetAnalysis()->GetCurDocFileName();
  const std::string before = Slurp(data);
  EXPECT_FALSE(doc->ExportASCIITrace(0, data));
  EXPECT_EQ(Slurp(data), before);
  // Swapping the extension of the open data file for .LBS gives the name of one of its side files.
  const std::string side = data.substr(0, data.rfind('.')) + ".LBS";
  EXPECT_FALSE(doc->ExportASCIITrace(0, side));
  const std::string locked = Put("locked/keep.txt", "keep");
  LockFolder(dir / "locked");
  // Root may write into a locked folder regardless of its permissions, so under that user the
  // export would not fail and the check is left out.
  if (::geteuid() != 0) {
    EXPECT_FALSE(doc->ExportASCIITrace(0, locked));
    EXPECT_EQ(Slurp(locked), "keep");
  }
  EXPECT_FALSE(doc->ExportASCIITrace(2, path));
}

TEST_F(DocTraceText, APastedChromatogramIsNumberedAndAbsorbanceKeepsItsBaseline) {
  ASSERT_TRUE(Open(WriteSpc("run12")));
  host.clipboard.push_back("TITLE \"<<x>> UV 254\" \nTYPE UVCHRO\n0.5\t3\n1.0\t9\n1.5\t1\n");
  ASSERT_TRUE(doc->ImportASCIITrace(1, 1, ""));
  const int t = chroView.activeTrace;
  EXPECT_EQ(doc->GetChroTraceSize(t), 3);
  // Scan values count from 1, so index 2 is scan 3, while the time axis keeps the x values of the
  // text.
  EXPECT_EQ(doc->GetChroScanXVal(t, 2), 3.0);
  EXPECT_EQ(doc->GetChroTimeXVal(t, 1), 1.0);
  EXPECT_EQ(doc->GetChroMaxY(t), 9.0);
  EXPECT_EQ(doc->GetChroTraceTitle(t), "<<x>> UV 254");
  EXPECT_FALSE(doc->IsChroBaselineToZero(t));

  // Nothing usable changes nothing.
  host.clipboard.push_back("no numbers here");
  EXPECT_FALSE(doc->ImportASCIITrace(1, 1, ""));
  EXPECT_EQ(doc->GetChroTraceSize(t), 3);
}

}  // namespace
