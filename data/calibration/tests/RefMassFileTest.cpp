#include "data/calibration/CRefMassFile.h"
#include "data/calibration/tests/CalTestSupport.h"

#include <gtest/gtest.h>

using caltest::PeakAt;
using caltest::ReadBytes;
using caltest::TempDir;
using caltest::WriteBytes;

namespace {
std::vector<CRefMassInfo> Import(const std::string& bytes) {
  TempDir dir;
  WriteBytes(dir.File("in.ref"), bytes);
  CRefMassFile f;
  f.m_fileName = dir.File("in.ref");
  EXPECT_TRUE(f.Import());
  return f.m_entries;
}
}  // namespace

TEST(RefMassInfo, FieldRules) {
  struct Case {
    std::vector<std::string> fields;
    double mass;
    int charge;
    char type;
    const char* name;
    const char* composition;
  } cases[] = {
      {{"500.0"}, 500, 0, 'u', "Unknown", ""},
      {{"500.0", "2"}, 500, 2, 'u', "Unknown", ""},
      {{"1", "1", " M "}, 1, 1, 'r', "Unknown", ""},
      {{"1", "1", "x"}, 1, 1, 'u', "Unknown", ""},
      {{"1", "1", "average"}, 1, 1, 'a', "Unknown", ""},
      {{"1", "1", "r", "  Angiotensin  ", " C50H71N13O12\n"}, 1, 1, 'r', "Angiotensin", "C50H71N13O12"},
      {{"1", "1", "r", "", "C2"}, 1, 1, 'r', "", "C2"},
      {{"abc", "z", ""}, 0, 0, 'u', "Unknown", ""},
      {{"1e999", "99999999999"}, 0, 0, 'u', "Unknown", ""},
      {{}, 0, 0, 'u', "Unknown", ""},
      {{"1", "1", "r", "n", "c", "extra"}, 0, 0, 'u', "Unknown", ""},
  };
  for (const Case& c : cases) {
    const CRefMassInfo r(c.fields);
    EXPECT_EQ(r.mass, c.mass);
    EXPECT_EQ(r.charge, c.charge);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.composition, c.composition);
  }
  EXPECT_EQ(CRefMassInfo(1.5, 1, 1, "n", "c").type, 'a');
  EXPECT_EQ(CRefMassInfo(1.5, 1, 0, "n", "c").type, 'r');
  EXPECT_TRUE(CRefMassInfo(1.5, 1, 0, "n", "c") == CRefMassInfo(1.5, 1, 0, "n", "c"));
  EXPECT_FALSE(CRefMassInfo(1.5, 1, 0, "n", "c") == CRefMassInfo(1.5, 1, 0, "N", "c"));
  const CMatchHit hit(PeakAt(100), CRefMassInfo(100, 1, 0, "n", ""), 1);
  CMatchHit other = hit;
  EXPECT_TRUE(other == hit);
  other.peak.label = "x";
  EXPECT_FALSE(other == hit);
  EXPECT_EQ(CMatchHit().peak.flags, 256u);
}

TEST(RefMassFile, ImportReadsWholeLinesAndKeepsEmptyFields) {
  const std::string longName(10000, 'n');
  const std::vector<CRefMassInfo> e = Import(
      "1046.542\t1\tM\tAngiotensin II\tC50H71N13O12\r\n"
      "\n"
      "\r\n"
      "500.0\n"
      "2093.086\t1\tr\t\tC98H138N24O33\n"
      "3000\t2\ta\t" +
      longName + "\tC\n" + "250.5\t1\tr\tlast without line end");
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].mass, 250.5);
  EXPECT_EQ(e[0].name, "last without line end");
  EXPECT_EQ(e[1].mass, 500.0);
  EXPECT_EQ(e[1].name, "Unknown");
  EXPECT_EQ(e[2].name, "Angiotensin II");
  EXPECT_EQ(e[2].type, 'r');
  EXPECT_EQ(e[2].composition, "C50H71N13O12");
  EXPECT_EQ(e[3].name, "");  // the empty name stays empty; the composition keeps its place
  EXPECT_EQ(e[3].composition, "C98H138N24O33");
  EXPECT_EQ(e[4].name, longName);

  // Importing twice appends and sorts all together; NUL bytes and a non-numeric mass do not stop the reading.
  TempDir dir;
  CRefMassFile f;
  f.m_fileName = dir.File("a.ref");
  WriteBytes(f.m_fileName, "300\t1\tr\tb\t\n100\t1\tr\ta\t\n");
  ASSERT_TRUE(f.Import());
  WriteBytes(f.m_fileName, std::string("200\t1\tr\tn\0ul\t\nxyz\t1\n", 20));
  ASSERT_TRUE(f.Import());
  ASSERT_EQ(f.m_entries.size(), 4u);
  EXPECT_EQ(f.m_entries[0].mass, 0.0);
  EXPECT_EQ(f.m_entries[1].mass, 100.0);
  EXPECT_EQ(f.m_entries[2].mass, 200.0);
  EXPECT_EQ(f.m_entries[3].mass, 300.0);

  CRefMassFile missing;
  missing.m_fileName = dir.File("none.ref");
  missing.m_entries.emplace_back();
  EXPECT_FALSE(missing.Import());
  EXPECT_EQ(missing.m_entries.size(), 1u);
  EXPECT_TRUE(Import("").empty());
}

// Spreadsheets write lines that end with a tab (or several): the blank fields after the fifth hold nothing, and
// the line keeps its reference. A sixth field with text in it still makes the line unreadable.
TEST(RefMassFile, LinesEndingWithTabsKeepTheirReference) {
  struct Case {
    const char* line;
    double mass;
    const char* name;
    const char* composition;
  } cases[] = {
      {"1046.542\t1\tM\tAngiotensin II\tC50H71N13O12\t\r\n", 1046.542, "Angiotensin II", "C50H71N13O12"},
      {"2093.086\t1\tr\tACTH\tC98H138N24O33\t\t \t\n", 2093.086, "ACTH", "C98H138N24O33"},
      {"1296.685\t1\tr\tAngiotensin I\t\t\n", 1296.685, "Angiotensin I", ""},
      {"500\t1\tr\tn\tc\textra\n", 0.0, "Unknown", ""},
  };
  for (const Case& c : cases) {
    const std::vector<CRefMassInfo> e = Import(c.line);
    ASSERT_EQ(e.size(), 1u) << c.line;
    EXPECT_EQ(e[0].mass, c.mass) << c.line;
    EXPECT_EQ(e[0].name, c.name) << c.line;
    EXPECT_EQ(e[0].composition, c.composition) << c.line;
  }
}

TEST(RefMassFile, ExportRoundTripsByteForByte) {
  const std::string lines =
      "195.087652\t1\tr\tCaffeine\tC8H11N4O2\r\n"
      "1046.541800\t1\tr\tAngiotensin II\tC50H71N13O12\r\n"
      "2093.086200\t2\ta\t\tC98H138N24O33\r\n"
      "5734.510000\t1\tu\tInsulin\t\r\n";
  TempDir dir;
  CRefMassFile f;
  f.m_fileName = dir.File("r.ref");
  WriteBytes(f.m_fileName, lines);
  ASSERT_TRUE(f.Import());
  f.m_fileName = dir.File("out.ref");
  ASSERT_TRUE(f.Export());
  EXPECT_EQ(ReadBytes(f.m_fileName), lines);

  // LF-only files read like CR LF files.
  std::string lf = lines;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  CRefMassFile g;
  g.m_fileName = dir.File("lf.ref");
  WriteBytes(g.m_fileName, lf);
  ASSERT_TRUE(g.Import());
  ASSERT_EQ(g.m_entries.size(), f.m_entries.size());
  for (size_t i = 0; i < g.m_entries.size(); ++i) EXPECT_TRUE(g.m_entries[i] == f.m_entries[i]);

  // Tabs and line breaks inside a name or composition are written as blanks; the file keeps one line per entry.
  CRefMassFile t;
  t.m_fileName = dir.File("t.ref");
  t.m_entries.emplace_back(100.5, 1, 0, "a\tb", "c\nd");
  ASSERT_TRUE(t.Export());
  EXPECT_EQ(ReadBytes(t.m_fileName), "100.500000\t1\tr\ta b\tc d\r\n");

  // A file that cannot be created: FALSE, and the old file is kept.
  CRefMassFile bad;
  bad.m_fileName = dir.File("no/such/folder/x.ref");
  EXPECT_FALSE(bad.Export());
}

TEST(RefMassFile, FindNearestRef) {
  CRefMassFile f;
  f.m_entries = {CRefMassInfo(1000.004, 1, 0, "r1", ""), CRefMassInfo(1000.002, 1, 0, "r2", ""),
                 CRefMassInfo(1000.001, 1, 1, "a1", ""), CRefMassInfo({"1000.0", "1", "u"})};
  CRefMassInfo found;
  // A peak 0.5 wide matches resolved references only, 1.5 wide average ones; "u" never matches.
  ASSERT_TRUE(f.FindNearestRef(PeakAt(1000.0, 0.5), 10, 1, found));
  EXPECT_EQ(found.name, "r2");
  ASSERT_TRUE(f.FindNearestRef(PeakAt(1000.0, 1.5), 10, 1, found));
  EXPECT_EQ(found.name, "a1");
  // A width of exactly 1 already counts as average.
  ASSERT_TRUE(f.FindNearestRef(PeakAt(1000.0, 1.0), 10, 1, found));
  EXPECT_EQ(found.name, "a1");
  // 10 ppm of 1000 is 0.01; an absolute tolerance is taken as it is.
  EXPECT_FALSE(f.FindNearestRef(PeakAt(999.985, 0.5), 10, 1, found));
  EXPECT_TRUE(f.FindNearestRef(PeakAt(999.995, 0.5), 10, 1, found));
  EXPECT_TRUE(f.FindNearestRef(PeakAt(990.5, 0.5), 10, 0, found));
  CRefMassFile unset;
  unset.m_entries = {CRefMassInfo({"1000.0", "1", "u"})};
  found.name = "kept";
  EXPECT_FALSE(unset.FindNearestRef(PeakAt(1000.0, 0.5), 1, 0, found));
  EXPECT_FALSE(unset.FindNearestRef(PeakAt(1000.0, 1.5), 1, 0, found));
  EXPECT_FALSE(CRefMassFile().FindNearestRef(PeakAt(1000.0), 1, 0, found));
  EXPECT_EQ(found.name, "kept");
}
