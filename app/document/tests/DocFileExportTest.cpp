// Every spectrum of a file as an ASCII listing or a JCAMP-DX file: exact pages over a scripted source, the header
// by storage type and polarity, progress, the current spectrum restored, failures that leave the target alone, and
// a JCAMP-DX checker written from the published labelling rules that reads every export.
#include "app/document/CDataFileExporter.h"
#include "app/document/DocRules.h"
#include "app/document/tests/DocFixture.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"
#include "platform/core/testing/KillPoints.h"
#include "platform/core/tests/TempDir.h"

#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;

// Drives the exporter over a source made of lists and checks the bytes it writes, either against
// exact text or by reading them back as JCAMP-DX. The exporter moves the source from spectrum to
// spectrum, and size, points and time are answered for the current one, so a successful SetCurrent
// has to come before them. After an export the spectrum that was current before it has to be
// current again. The failing, stopped and killed exports start from a target with known content,
// which shows whether it was touched. Slurp reads that target back.
std::string Slurp(const std::string& path) {
  std::string bytes;
  ReadRegularFile(path, size_t{1} << 30, bytes);
  return bytes;
}

// Spectra given as lists; a spectrum listed in `unreadable` cannot be made current.
struct ScriptedSource : ExportSource {
  std::vector<std::vector<double>> x, y;
  std::vector<double> times;
  std::vector<long> unreadable;
  std::string comment = "run";
  unsigned storage = 3;
  long current = 1;
  // This spectrum reports hugeSize points, by default more than any buffer can hold.
  unsigned long hugeAt = ~0ul;
  // At eight bytes a point, a quarter of the largest unsigned long asks for twice the bytes that
  // type can count.
  unsigned long hugeSize = std::numeric_limits<unsigned long>::max() / 4;

  unsigned long NumSpectra() override { return x.size(); }
  long CurrentIndex() override { return current; }
  // A refused index returns -1 and leaves the current spectrum as it was. Indices count from 0,
  // while the listing's SPEC# counts from 1.
  long SetCurrent(long i) override {
    if (i < 0 || i >= static_cast<long>(x.size()) ||
        std::find(unreadable.begin(), unreadable.end(), i) != unreadable.end())
      return -1;
    return current = i;
  }
  unsigned long Size() override { return static_cast<unsigned long>(current) == hugeAt ? hugeSize : x[current].size(); }
  unsigned long Read(double* px, double* py, unsigned long capacity) override {
    std::copy(x[current].begin(), x[current].end(), px);
    std::copy(y[current].begin(), y[current].end(), py);
    return std::min<unsigned long>(capacity, x[current].size());
  }
  double Time() override { return times[current]; }
  std::string Comment() override { return comment; }
  unsigned StorageType() override { return storage; }

  // Point i lies at 100 + 0.5i with the intensity 1000i + 0.5, so four points end at 101.5 and
  // 3000.5. Halves are exact in binary, which lets the tests compare the printed text. Zero points
  // make an empty spectrum.
  void Add(int points, double time) {
    std::vector<double> px, py;
    for (int i = 0; i < points; ++i) {
      px.push_back(100.0 + i * 0.5);
      py.push_back(i * 1000.0 + 0.5);
    }
    x.push_back(px);
    y.push_back(py);
    times.push_back(time);
  }
};

// A JCAMP-DX file read by the published labelling rules: every "##" line is a label "##NAME=value", TITLE first,
// JCAMP-DX second, END last; NTUPLES with VAR_DIM, PAGE and NPOINTS; each page's NPOINTS equals the (x, y) pairs
// its XY..XY table holds; END NTUPLES before END. An empty string when the file passes.
std::string CheckJcamp(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return "a line without CR LF";
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  std::vector<std::string> labels;
  // An expected count of -1 means that no NPOINTS has been read since the last PAGE, so closing
  // checks nothing; that is also how the first PAGE passes with no page before it.
  long expected = -1, pairs = 0, pages = 0;
  bool inTable = false, endTuples = false;
  auto closePage = [&]() -> std::string {
    if (expected >= 0 && pairs != expected)
      return "page " + std::to_string(pages) + ": NPOINTS " + std::to_string(expected) + " but " +
             std::to_string(pairs) + " pairs";
    return {};
  };
  for (const std::string& line : lines) {
    if (line.rfind("##", 0) == 0) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) return "a label without '=': " + line;
      std::string name = line.substr(2, eq - 2);
      labels.push_back(name);
      std::string value = line.substr(eq + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      if (name == "PAGE") {
        if (std::string e = closePage(); !e.empty()) return e;
        ++pages;
        expected = -1;
        pairs = 0;
        inTable = false;
      } else if (name == "NPOINTS") {
        expected = CrtAtol(value.c_str());
      } else if (name == "DATA TABLE") {
        inTable = true;
      } else if (name == "END NTUPLES") {
        // No PAGE follows the last page, so its pairs are compared here.
        if (std::string e = closePage(); !e.empty()) return e;
        endTuples = true;
        inTable = false;
      } else if (name == "VAR__DIM") {
        // The page count is the last of the three fields. Without a comma, npos + 1 wraps to 0 and
        // the whole value is taken.
        const size_t last = value.find_last_of(',');
        const std::string dim = value.substr(last + 1);
        if (CrtAtol(dim.c_str()) < 0) return "bad VAR_DIM";
      }
      continue;
    }
    if (!inTable) return "data outside a table: " + line;
    // Semicolons stand between pairs only. One at the line end has to be caught here, since the
    // loop below would step past it and end without noticing.
    if (!line.empty() && line.back() == ';') return "a ';' before the line end";
    size_t p = 0;
    while (p < line.size()) {
      size_t q = line.find(';', p);
      if (q == std::string::npos) q = line.size();
      const std::string pair = line.substr(p, q - p);
      if (pair.find(',') == std::string::npos) return "a field without x,y: " + pair;
      ++pairs;
      p = q + 1;
    }
  }
  if (labels.size() < 3 || labels[0] != "TITLE" || labels[1] != "JCAMP_DX" || labels.back() != "END")
    return "TITLE, JCAMP-DX and END out of place";
  if (!endTuples || labels[labels.size() - 2] != "END NTUPLES") return "END NTUPLES missing before END";
  return {};
}

struct Exporter : DocTest {};

TEST_F(Exporter, TheAsciiListingLeavesOutEmptyAndUnreadableSpectra) {
  ScriptedSource s;
  s.Add(4, 0.5);
  s.Add(0, 1.0);
  s.Add(2, 1.5);
  s.Add(3, 2.0);
  s.unreadable = {3};
  s.y[2][1] = std::nan("");
  const std::string path = dir / "a.txt";
  CDataFileExporter exporter(s);
  ASSERT_TRUE(exporter.ExportASCII(path));
  // The number is the place in the file, so the third spectrum stays SPEC# 3 though the empty
  // second is left out.
  EXPECT_EQ(Slurp(path),
            "SPEC#: 1, SIZE: 4, TIME: 0.500000\r\n100.000000\t0.5\r\n100.500000\t1000.5\r\n101.000000\t2000.5\r\n"
            "101.500000\t3000.5\r\nSPEC#: 3, SIZE: 2, TIME: 1.500000\r\n100.000000\t0.5\r\n100.500000\tnan\r\n");
  EXPECT_EQ(s.current, 1);  // the remembered spectrum is current again

  ScriptedSource none;
  // A source without spectra succeeds and replaces the earlier listing with an empty file.
  ASSERT_TRUE(CDataFileExporter(none).ExportASCII(path));
  EXPECT_EQ(Slurp(path), "");
}

TEST_F(Exporter, AJcampFileHasTheHeaderTableAndPagesOfSixPointsALine) {
  ScriptedSource s;
  s.Add(13, 12.5);
  // A line break in the comment would end the title, so CR and LF each become a blank and the
  // trailing pair goes. The inner ## stays, as it marks a label only at the start of a line.
  s.comment = "Sample ##A\r\nsecond line\r\n";
  std::string header;
  CDataFileExporter::BuildJCAMPHeader(header, s.comment, 3, -1, "lab");
  const std::string col43(42, ' ');
  // The built header ends its lines with LF; in the exported file they end with CR LF, as the last
  // check of this test shows.
  EXPECT_EQ(header,
            "##TITLE=                                  Sample ##A  second line\n"
            "##JCAMP_DX=                               5.00\n"
            "##DATA TYPE=                              MASS SPECTRUM\n"
            "##DATA CLASS=                             NTUPLES\n"
            "##ORIGIN=                                 Korvane\n"
            "##OWNER=                                  lab\n"
            "##SPECTROMETER/DATA SYSTEM=               Osprey\n"
            "##.SPECTROMETER TYPE=                     TOF\n"
            "##.INLET=                                 \n"
            "##.IONIZATION MODE=                       ESI-\n");
  std::string tuples;
  CDataFileExporter::BuildNTuplesHeader(tuples, "1");
  EXPECT_EQ(tuples,
            "##NTUPLES=                                MASS SPECTRUM\n"
            "##VAR__NAME=         MASS,                INTENSITY,             RETENTION TIME\n"
            "##SYMBOL=            X,                   Y,                     T\n"
            "##VAR__TYPE=         INDEPENDENT,         DEPENDENT,             INDEPENDENT\n"
            "##VAR__FORM=         AFFN,                AFFN,                  AFFN\n"
            "##VAR__DIM=          ,                    ,                      1\n"
            "##UNITS=             M/Z,                 RELATIVE ABUNDANCE,    SECONDS\n");

  const std::string path = dir / "j.txt";
  ASSERT_TRUE(CDataFileExporter(s).ExportJCAMPDX(path, -1));
  const std::string bytes = Slurp(path);
  EXPECT_EQ(CheckJcamp(bytes), "");
  // 13 points give lines of 6, 6 and 1. An intensity with its semicolon is padded to 20 columns,
  // so 9000.5 is followed by 13 blanks and 10000.5 by 12.
  const std::string page =
      "##FIRST=             ,                    ,                      12.500000\r\n"
      "##LAST=              ,                    ,                      12.500000\r\n"
      "##PAGE=              T=12.500000\r\n"
      "##NPOINTS=           13\r\n"
      "##DATA TABLE=        (XY..XY),            PEAKS\r\n"
      "100.000000,         0.5;                100.500000,         1000.5;             101.000000,         2000.5;"
      "             101.500000,         3000.5;             102.000000,         4000.5;             102.500000, "
      "        5000.5\r\n"
      "103.000000,         6000.5;             103.500000,         7000.5;             104.000000,         8000.5;"
      "             104.500000,         9000.5;             105.000000,         10000.5;            105.500000, "
      "        11000.5\r\n"
      "106.000000,         12000.5\r\n"
      "##END NTUPLES=\t\tMASS SPECTRUM\r\n##END=\r\n";
  ASSERT_GE(bytes.size(), page.size());
  EXPECT_EQ(bytes.substr(bytes.size() - page.size()), page);
  EXPECT_NE(bytes.find("##VAR__DIM=          ,                    ,                      1\r\n"), std::string::npos);
}

TEST_F(Exporter, TheHeaderFollowsStorageTypeAndPolarity) {
  struct Case {
    unsigned storage;
    int polarity;
    const char* system;
    const char* mode;
  };
  // A null system means the line is left out, while an empty mode means the line is there with no
  // value. Polarity 0 gives ESI- here, the same as -1 does in the test above.
  const Case cases[] = {{7, 1, nullptr, ""},      {1, -1, nullptr, ""},    {2, 1, "Osprey", "ESI+"},
                        {4, 0, "Osprey", "ESI-"}, {5, 1, "Vantor", "LD+"}, {6, -1, "Vantor", "LD-"},
                        {8, 1, "TofTof", "LD+"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storage);
    std::string header;
    CDataFileExporter::BuildJCAMPHeader(header, "t", c.storage, c.polarity, "");
    EXPECT_EQ(header.find("SPECTROMETER/DATA SYSTEM=") != std::string::npos, c.system != nullptr);
    if (c.system) {
      EXPECT_NE(header.find(std::string("##SPECTROMETER/DATA SYSTEM=               ") + c.system + "\n"),
                std::string::npos);
    }
    // The line end closes the search text, so an empty mode matches only when nothing follows the
    // padding.
    EXPECT_NE(header.find(std::string("##.IONIZATION MODE=                       ") + c.mode + "\n"),
              std::string::npos);
  }
}

TEST_F(Exporter, ProgressStepsEveryTenthAndPagesAreCounted) {
  // The last spectrum cannot be read: no step for it.
  for (const auto& [count, steps] : {std::pair{7, 6}, std::pair{25, 12}}) {
    ScriptedSource s;
    for (int i = 0; i < count; ++i) s.Add(3, i);
    s.unreadable = {count - 1};
    doctesting::FakeDocHost progress;
    const std::string path = dir / "p.txt";
    ASSERT_TRUE(CDataFileExporter(s).ExportJCAMPDX(path, 1, &progress));
    // The counts fit a stride of a tenth of the spectra, at least 1. With 25 it is 2, and 0, 2 and
    // so on to 24 are 13 spectra, less the unreadable 24. With 7 it is 1, so 6 of 7 remain.
    EXPECT_EQ(progress.progressSteps, steps);
    EXPECT_EQ(progress.CallsStartingWith("ProgressStart"), std::vector<std::string>{"ProgressStart Data Export ..."});
    const std::string bytes = Slurp(path);
    EXPECT_EQ(CheckJcamp(bytes), "");
    // Pages written, padded to the width of the spectrum count.
    const std::string pages = count == 7 ? "6" : "24";
    // VAR__DIM stands before the pages but counts those written, 6 of 7 or 24 of 25; the UNITS
    // label pins the search to that line.
    EXPECT_NE(bytes.find(",                      " + pages + "\r\n##UNITS"), std::string::npos);
  }
}

TEST_F(Exporter, AFailedExportLeavesTheTargetAsItWas) {
  ScriptedSource s;
  s.Add(3, 1);
  s.Add(3, 2);
  // The second spectrum fails, after the first could already have been written, so a partly built
  // export must not reach the target.
  s.hugeAt = 1;
  const std::string path = Put("keep.txt", "keep");
  // No memory for the count, or a count beyond what a data file holds, refused before it is allocated.
  for (const unsigned long size : {s.hugeSize, kMaxFilePoints + 1}) {
    s.hugeSize = size;
    EXPECT_FALSE(CDataFileExporter(s).ExportASCII(path)) << size;
    EXPECT_FALSE(CDataFileExporter(s).ExportJCAMPDX(path, 1)) << size;
    EXPECT_EQ(Slurp(path), "keep");
  }
  EXPECT_FALSE(CDataFileExporter(s).ExportASCII(dir / "no/such/folder.txt"));
}

TEST_F(Exporter, AStopHalfwayLeavesTheTargetAsItWas) {
  for (const bool jcamp : {false, true}) {
    ScriptedSource s;
    for (int i = 0; i < 5; ++i) s.Add(3, i);
    // A folder of its own, so that counting its entries below finds the target and a leftover
    // temporary file, but nothing from elsewhere.
    const std::string path = Put("stopped/out.txt", "keep");
    doctesting::FakeDocHost progress;
    progress.stopAfter = 2;
    EXPECT_FALSE(jcamp ? CDataFileExporter(s).ExportJCAMPDX(path, 1, &progress)
                       : CDataFileExporter(s).ExportASCII(path, &progress))
        << jcamp;
    EXPECT_EQ(progress.progressQuestions, 3);
    EXPECT_EQ(progress.CallsStartingWith("ProgressEnd").size(), 1u);
    EXPECT_EQ(Slurp(path), "keep");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "stopped"), {}), 1) << "no temporary file is left";
  }
}

TEST_F(Exporter, TheDocumentConvertsTheOpenFileRecordsAndRefusesItsOwnFiles) {
  ASSERT_TRUE(Open(WriteSpc("conv")));
  const long before = doc->GetSpectrumIndex(1);
  // The quotes in the name test the macro text, where a Basic string writes each quote twice.
  const std::string path = dir / "all \"x\".txt";
  ASSERT_TRUE(doc->ConvertDataToJCAMPDX(path));
  EXPECT_EQ(CheckJcamp(Slurp(path)), "");
  EXPECT_EQ(doc->GetSpectrumIndex(1), before);
  ASSERT_TRUE(doc->ConvertDataToASCII(path));
  EXPECT_EQ(Slurp(path).rfind("SPEC#: 1, SIZE: ", 0), 0u);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Convert data file to JCAMPDX text",
                                      "\tActiveDocument.ConvertDataToJCAMPDX \"" + dir / "all \"\"x\"\".txt\"",
                                      "\t' Convert data file to ASCII text",
                                      "\tActiveDocument.ConvertDataToASCII \"" + dir / "all \"\"x\"\".txt\""}));

  const std::string data = doc->GetAnalysis()->GetCurDocFileName();
  const std::string bytes = Slurp(data);
  // The dialog is scripted to choose the open data file itself, where an export would overwrite
  // the very data it reads.
  host.fileDialogAnswers = {{data}};
  {
    ScriptedBoxes boxes;
    boxes.expect("Unable to write " + data + ".");
    doc->OnCmdMsg(5092, nullptr);
  }
  EXPECT_EQ(Slurp(data), bytes);
  ASSERT_FALSE(host.fileDialogs.empty());
  const DocFileDialogRequest& asked = host.fileDialogs.back();
  EXPECT_FALSE(asked.open);
  EXPECT_TRUE(asked.overwritePrompt);
  EXPECT_EQ(asked.title, "Save Converted  ASCII Text  As...");
  EXPECT_EQ(asked.defaultExtension, "txt");
  EXPECT_EQ(asked.fileName, "");
  EXPECT_EQ(asked.filter, "ASCII data files (*.txt)|*.txt||");
}

}  // namespace

// An export killed with SIGKILL at 200 points spread over the bytes it writes leaves the old file or the new one,
// and the next export goes through beside what the killed ones left.
namespace {

class KilledExport : public ::testing::TestWithParam<bool> {};

TEST_P(KilledExport, TheTargetIsTheOldOrTheNewFile) {
  ScriptedSource source;
  for (int i = 0; i < 6; ++i) source.Add(400, 0.5 * i);
  TempDir dir;
  const std::string path = dir / "export.txt";
  const std::string before = "an older export\r\n";
  const bool jcamp = GetParam();
  const auto save = [&] {
    CDataFileExporter exporter(source);
    return jcamp ? exporter.ExportJCAMPDX(path, 1) : exporter.ExportASCII(path);
  };
  ASSERT_TRUE(WriteFileAtomically(path, before).Ok());
  // The first child runs to its end: it gives the number of bytes over which the kill points are
  // spread and leaves the new file to compare with.
  const auto full = korvane::testing::RunSaveInChild(save);
  ASSERT_TRUE(full.finished);
  const std::string after = Slurp(path);
  // If both contents were equal, the comparison in the loop could not tell old from new.
  ASSERT_NE(after, before);
  int killed = 0;
  for (uint64_t point : korvane::testing::KillPoints(full.written, 200)) {
    // Each run starts from the old file again, so what is read afterwards was left by that run.
    ASSERT_TRUE(WriteFileAtomically(path, before).Ok());
    killed += korvane::testing::RunSaveInChild(save, point).killed;
    const std::string now = Slurp(path);
    ASSERT_TRUE(now == before || now == after) << "killed at byte " << point << " of " << full.written;
  }
  // Saves that ran to their end would also pass the loop, so the kills are counted: at most one of
  // 200 points may miss its child.
  EXPECT_GE(killed, 199);
  ASSERT_TRUE(save());
  EXPECT_EQ(Slurp(path), after);
}

INSTANTIATE_TEST_SUITE_P(AsciiAndJcamp, KilledExport, ::testing::Bool());

}  // namespace
