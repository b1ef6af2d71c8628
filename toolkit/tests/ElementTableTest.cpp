#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/testing/Growth.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/tests/TestTables.h"

namespace {

// A table read from a small ini text written to a temporary file.
struct IniTable {
  TempDir dir;
  std::string path = dir.File("t.ini");
  CElementIO table;
  explicit IniTable(const std::string& text) {
    TempDir::Write(path, text);
    table.ReadElementIni(path, "Element Table");
    table.ReadSuperatomIni(path, "Amino Acids");
  }
};

TEST(ElementTable, CarbonRowAndItsIsotopes) {
  IniTable t("[Element Table]\nC=Carbon, 6, 4, 2, 12.0, 98.9, 13.0033548, 1.1\n");
  CElementData c;
  ASSERT_TRUE(t.table.GetElementBySymbol("C", c));
  EXPECT_EQ(c.orderKey, 600);
  EXPECT_FALSE(c.isIsotope);
  EXPECT_DOUBLE_EQ(c.monoisotopicMass, 12.0);
  EXPECT_EQ(c.nominalMass, 12);
  EXPECT_NEAR(c.chemicalMass, 12.0 * 0.989 + 13.0033548 * 0.011, 1e-6);
  EXPECT_FLOAT_EQ(c.dbeContribution, 1.0f);
  EXPECT_EQ(c.isotopeCount, 2);
  ASSERT_EQ(t.table.IsotopeCount(6), 2);
  CElementData i0, i1;
  ASSERT_TRUE(t.table.GetIsotope(6, 0, i0));
  ASSERT_TRUE(t.table.GetIsotope(6, 1, i1));
  EXPECT_EQ(i0.isotopeSymbol, "12C");
  EXPECT_EQ(i0.orderKey, 6001);
  EXPECT_EQ(i1.isotopeSymbol, "13C");
  EXPECT_EQ(i1.orderKey, 6002);
  EXPECT_NEAR(i0.abundance, 0.989, 1e-6);
  EXPECT_NEAR(i1.abundance, 0.011, 1e-6);

  CElementData c13;
  ASSERT_TRUE(t.table.GetElementBySymbol("13C", c13));
  EXPECT_TRUE(c13.isIsotope);
  EXPECT_EQ(c13.symbol, "C");
  EXPECT_EQ(c13.name, "13C");
  EXPECT_EQ(c13.valence, 4);
  EXPECT_DOUBLE_EQ(c13.monoisotopicMass, 13.0033548);
  EXPECT_TRUE(t.table.GetByKey(6002, c13));
  EXPECT_FALSE(t.table.GetByKey(0, c13));
  EXPECT_TRUE(t.table.GetElementBySymbol("Carbon", c13));  // element names match too, case counts
  EXPECT_FALSE(t.table.GetElementBySymbol("carbon", c13));

  // Two isotopes of equal abundance: the first of them counts as the most abundant.
  IniTable even("[Element Table]\nBr=Bromine, 35, 1, 2, 78.9183371, 50.0, 80.9162906, 50.0\n");
  CElementData br;
  ASSERT_TRUE(even.table.GetElementBySymbol("Br", br));
  EXPECT_DOUBLE_EQ(br.monoisotopicMass, 78.9183371);
  EXPECT_EQ(br.nominalMass, 79);
}

TEST(ElementTable, ShippedTableHasPublishedData) {
  CElementIO table;
  LoadShippedTable(table);
  EXPECT_EQ(table.ElementCount(), 109);
  EXPECT_LE(table.IsotopeRowCount(), CElementIO::kMaxIsotopes);
  CElementData sn, se;
  ASSERT_TRUE(table.GetElementBySymbol("Sn", sn));
  EXPECT_NEAR(sn.monoisotopicMass, 119.9021966, 1e-6);  // the most abundant, not the lightest isotope
  EXPECT_EQ(sn.nominalMass, 120);
  ASSERT_TRUE(table.GetElementBySymbol("Se", se));
  EXPECT_NEAR(se.monoisotopicMass, 79.9165, 1e-3);
  EXPECT_EQ(table.SuperatomCount(), 27);
}

TEST(ElementTable, CapacitiesRefuseAndLeaveTheTableAsItWas) {
  CElementIO table;
  double m[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  float a[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // 109 elements of 3 isotopes = 327 rows; then 10 elements of 0 new isotopes cannot exist, so use one each.
  for (int z = 1; z <= 109; ++z) ASSERT_TRUE(table.SetElement("E" + std::to_string(z), "", z, 2, 3, m, a));
  ASSERT_EQ(table.IsotopeRowCount(), 327);
  EXPECT_FALSE(table.SetElement("X", "", 110, 2, 3, m, a));  // would be rows 328-330
  EXPECT_EQ(table.ElementCount(), 109);
  EXPECT_EQ(table.IsotopeRowCount(), 327);
  ASSERT_TRUE(table.SetElement("X", "", 110, 2, 2, m, a));
  EXPECT_EQ(table.IsotopeRowCount(), 329);
  // Replacing keeps working within the limits: E1 drops 3 rows and adds 3.
  EXPECT_TRUE(table.SetElement("E1", "", 1, 2, 3, m, a));
  CElementIO big;
  for (int z = 1; z <= 119; ++z) ASSERT_TRUE(big.SetElement("E" + std::to_string(z), "", z, 2, 1, m, a));
  EXPECT_FALSE(big.SetElement("E120", "", 120, 2, 1, m, a));
  EXPECT_FALSE(big.SetElement("E1", "", 1, 2, 1, m, a));  // also when it would only replace
  EXPECT_EQ(big.ElementCount(), 119);
}

TEST(ElementTable, BadElementArgumentsAreRefused) {
  CElementIO table;
  double m[2] = {1.0, 2.0};
  float a[2] = {1.0f, 1.0f};
  float zero[2] = {0.0f, 0.0f};
  double nan[2] = {NAN, 1.0};
  EXPECT_FALSE(table.SetElement("", "n", 1, 1, 1, m, a));
  EXPECT_FALSE(table.SetElement("H", "n", 0, 1, 1, m, a));
  EXPECT_FALSE(table.SetElement("H", "n", 1, 1, 0, m, a));
  EXPECT_FALSE(table.SetElement("H", "n", 1, 1, 2, m, zero));
  EXPECT_FALSE(table.SetElement("H", "n", 1, 1, 2, nan, a));
  // From 200 on an element's order key would read as a superatom's.
  EXPECT_FALSE(table.SetElement("Xq", "n", 200, 1, 1, m, a));
  EXPECT_EQ(table.ElementCount(), 0);
  ASSERT_TRUE(table.SetElement("H", "n", 1, 9, 1, m, a));
  CElementData h;
  ASSERT_TRUE(table.GetElementBySymbol("H", h));
  EXPECT_EQ(h.valence, 0);  // out of 0..8
}

TEST(ElementTable, ReplacingAnElementKeepsTheOthersIntact) {
  CElementIO table;
  LoadShippedTable(table, false);
  CElementData before;
  ASSERT_TRUE(table.GetElementBySymbol("Sn", before));
  double m[1] = {2.014101778};
  float a[1] = {100.0f};
  ASSERT_TRUE(table.SetElement("H", "Hydrogen", 1, 1, 1, m, a));
  CElementData h, after, c;
  ASSERT_TRUE(table.GetElementBySymbol("H", h));
  EXPECT_DOUBLE_EQ(h.monoisotopicMass, 2.014101778);
  EXPECT_EQ(table.IsotopeCount(1), 1);
  ASSERT_TRUE(table.GetElementBySymbol("Sn", after));
  EXPECT_DOUBLE_EQ(after.monoisotopicMass, before.monoisotopicMass);
  ASSERT_TRUE(table.GetElementBySymbol("C", c));
  EXPECT_DOUBLE_EQ(c.monoisotopicMass, 12.0);
  EXPECT_EQ(table.ElementCount(), 109);
}

TEST(ElementTable, SuperatomsAreParsedOnFirstUseAndAfterElementChanges) {
  CElementIO table;
  LoadShippedTable(table, false);
  ASSERT_TRUE(table.SetSuperatom("Gly", "G", "NHCH2CO", 2));
  EXPECT_FALSE(table.SetSuperatom("", "x", "CH2", 2));
  EXPECT_FALSE(table.SetSuperatom("X", "x", "", 2));
  CElementData g;
  ASSERT_TRUE(table.GetSuperatom("gly", g));
  EXPECT_TRUE(g.isSuperatom);
  EXPECT_EQ(g.formula, "C2H3NO");
  EXPECT_EQ(g.orderKey, 200000);
  EXPECT_NEAR(g.monoisotopicMass, 57.02146, 1e-5);
  EXPECT_FLOAT_EQ(g.dbeContribution, 2.0f);
  EXPECT_TRUE(table.GetSuperatom("g", g));  // the alias
  EXPECT_TRUE(table.GetByKey(200000, g));
  table.ClearElements();
  EXPECT_FALSE(table.GetSuperatom("Gly", g));  // no elements to parse against
  EXPECT_EQ(table.SuperatomCount(), 1);
  LoadShippedTable(table, false);
  EXPECT_TRUE(table.GetSuperatom("Gly", g));
}

TEST(ElementTable, SelfReferringSuperatomsFailInsteadOfRecursing) {
  CElementIO table;
  LoadShippedTable(table, false);
  ASSERT_TRUE(table.SetSuperatom("Loop", "", "CLoop", 1));
  ASSERT_TRUE(table.SetSuperatom("Ping", "", "CPong", 1));
  ASSERT_TRUE(table.SetSuperatom("Pong", "", "HPing", 1));
  CElementData d;
  EXPECT_FALSE(table.GetSuperatom("Loop", d));
  EXPECT_FALSE(table.GetSuperatom("Ping", d));
  EXPECT_FALSE(table.GetSuperatomByIndex(2, d));
  EXPECT_EQ(table.SuperatomCount(), 3);
}

TEST(ElementTable, LongChainsOfSuperatomsResolveWithoutDeepRecursion) {
  // Rows each naming the next: far more links than the stack could take one frame each.
  const auto name = [](int i) {
    std::string n = "Q";
    for (int k = 0; k < 3; ++k, i /= 26) n += static_cast<char>('a' + i % 26);
    return n;
  };
  CElementIO table;
  LoadShippedTable(table, false);
  const int links = 10000;
  for (int i = 0; i < links; ++i)
    ASSERT_TRUE(table.SetSuperatom(name(i), "", i + 1 < links ? "CH2" + name(i + 1) : "CH2", 2));
  CElementData d;
  ASSERT_TRUE(table.GetSuperatom(name(0), d));
  EXPECT_NEAR(d.monoisotopicMass, links * 14.01565, 1e-2);
  ASSERT_TRUE(table.GetSuperatom(name(5000), d));
  EXPECT_NEAR(d.monoisotopicMass, (links - 5000) * 14.01565, 1e-2);

  // A loop longer than the links made ready inside one another still fails.
  CElementIO looped;
  LoadShippedTable(looped, false);
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(looped.SetSuperatom(name(i), "", "CH2" + name((i + 1) % 500), 2));
  EXPECT_FALSE(looped.GetSuperatom(name(0), d));
  EXPECT_FALSE(looped.GetSuperatom(name(250), d));
}

// A superatom name of letters only: "Q", the family letter, then i in three letters.
std::string RowName(char family, int i) {
  std::string n = {'Q', family};
  for (int k = 0; k < 3; ++k, i /= 26) n += static_cast<char>('a' + i % 26);
  return n;
}

TEST(ElementTable, ALoopThroughTheWholeTableFailsAtOnceForEveryRow) {
  // Saving a table looks up every row; a loop must be found once, not walked again for each row.
  const auto makeLoop = [](CElementIO& table, int rows) {
    LoadShippedTable(table, false);
    for (int i = 0; i < rows; ++i)
      ASSERT_TRUE(table.SetSuperatom(RowName('a', i), "", "CH2" + RowName('a', (i + 1) % rows), 2));
  };
  // Every row looked up by index, by name and by symbol, in a table whose loop nobody has met yet: the rows resolved.
  const auto lookUpAll = [](CElementIO& table, int rows) {
    CElementData d;
    int resolved = 0;
    for (int i = 0; i < rows; ++i) resolved += table.GetSuperatomByIndex(i, d);
    for (int i = 0; i < rows; ++i) {
      resolved += table.GetSuperatom(RowName('a', i), d);
      resolved += table.GetElementBySymbol(RowName('a', i), d);
    }
    return resolved;
  };
  // A hundred times the rows, so that the sound code and the fault cannot meet whatever else the machine does.
  const int small = 101, large = 10001, rounds = 5;
  // Fresh tables for each round, made outside the measure.
  std::vector<CElementIO> smallTables(rounds), largeTables(rounds);
  for (int r = 0; r < rounds; ++r) {
    ASSERT_NO_FATAL_FAILURE(makeLoop(smallTables[r], small));
    ASSERT_NO_FATAL_FAILURE(makeLoop(largeTables[r], large));
  }
  int resolved = 0, smallRound = 0, largeRound = 0;
  // A hundred times the rows: a hundred times the work at most (less where the fixed costs weigh on the small
  // table); walking the loop again for each row would take ten thousand times as long.
  const double ratio =
      korvane::testing::GrowthRatio([&] { resolved += lookUpAll(smallTables[smallRound++], small); },
                                    [&] { resolved += lookUpAll(largeTables[largeRound++], large); }, rounds);
  std::printf("looking up a loop of %d rows took %.1f times as long as one of %d\n", large, ratio, small);
  EXPECT_EQ(resolved, 0);
  EXPECT_LT(ratio, 1000.0);
  TempDir dir;
  EXPECT_TRUE(largeTables[0].WriteSuperatomIni(dir.File("s.ini"), "Loop"));
  EXPECT_EQ(TempDir::Read(dir.File("s.ini")).find("Qa"), std::string::npos);
}

TEST(ElementTable, RowsOutsideALoopResolveAsBefore) {
  CElementIO table;
  LoadShippedTable(table, false);
  const double ch2 = 14.01565;
  // Family a: a loop of 300; b: a chain of 400 running into the loop; c: a chain of 400 ending in CH2;
  // d: a chain of 150 running into c's middle; e: a row naming a row the table does not have yet.
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(table.SetSuperatom(RowName('a', i), "", "CH2" + RowName('a', (i + 1) % 300), 2));
  for (int i = 0; i < 400; ++i)
    ASSERT_TRUE(
        table.SetSuperatom(RowName('b', i), "", "CH2" + (i + 1 < 400 ? RowName('b', i + 1) : RowName('a', 7)), 2));
  for (int i = 0; i < 400; ++i)
    ASSERT_TRUE(table.SetSuperatom(RowName('c', i), "", i + 1 < 400 ? "CH2" + RowName('c', i + 1) : "CH2", 2));
  for (int i = 0; i < 150; ++i)
    ASSERT_TRUE(
        table.SetSuperatom(RowName('d', i), "", "CH2" + (i + 1 < 150 ? RowName('d', i + 1) : RowName('c', 200)), 2));
  ASSERT_TRUE(table.SetSuperatom("Qeaaa", "", "H2O(Qeaab)2", 0));
  ASSERT_TRUE(table.SetSuperatom("Qfaaa", "F", "NH3", 0));

  struct Case {
    char family;
    int row;
    double mass;  // 0: the lookup fails
  };
  const Case cases[] = {
      {'d', 0, (150 + 200) * ch2}, {'b', 0, 0}, {'c', 399, ch2}, {'a', 299, 0},      {'c', 0, 400 * ch2}, {'b', 399, 0},
      {'d', 149, 201 * ch2},       {'a', 0, 0}, {'e', 0, 0},     {'f', 0, 17.02655},
  };
  for (int round = 0; round < 2; ++round) {  // the second round answers from what the first made ready or failed
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.family << c.row << " round " << round);
      CElementData d;
      ASSERT_EQ(table.GetSuperatom(RowName(c.family, c.row), d), c.mass > 0);
      if (c.mass > 0) {
        EXPECT_NEAR(d.monoisotopicMass, c.mass, 1e-6 * c.mass);
      }
    }
  }
  // A failure is not kept past a change of the table: the missing row arrives and its user resolves.
  ASSERT_TRUE(table.SetSuperatom("Qeaab", "", "CH2", 2));
  CElementData d;
  ASSERT_TRUE(table.GetSuperatom("Qeaaa", d));
  EXPECT_NEAR(d.monoisotopicMass, 18.01056 + 2 * ch2, 1e-4);
  EXPECT_FALSE(table.GetSuperatom(RowName('a', 3), d));
}

TEST(ElementTable, DamagedRowsAreSkipped) {
  std::string longName(400, 'n');
  IniTable t(
      "[Element Table]\n"
      "H=Hydrogen, 1, 1, 2, 1.007825032, 99.9885, 2.014101778, 0.0115\n"
      "Q=" +
      longName +
      ", 9, 1, 1, 1.0, 1.0\n"
      "R=Rr, x, 1, 1, 1.0, 1.0\n"
      "S=Ss, 16, 2\n"
      "T=Tt, 90, 3, 12, 230.0, 50, 232.0\n"  // claims 12 isotopes, has one complete pair
      "U=Uu, 92, 3, 2, nan, 1, 2, 1\n"
      "V=Vv, 23, 5, 1, 3.9026e9, 100\n"  // a mass past any isotope's (its rounded name overflowed)
      "W=Ww, 74, 6, 2, 183.95, 30, -184, 70\n"
      "=Nameless, 5, 3, 1, 10.0, 1.0\n"
      "[Amino Acids]\nGly=,C2H3NO,1\nAla=Ala, C3H5NO, 2\nBad=A, B\n");
  EXPECT_EQ(t.table.ElementCount(), 2);
  CElementData d;
  EXPECT_TRUE(t.table.GetElementBySymbol("H", d));
  ASSERT_TRUE(t.table.GetElementBySymbol("T", d));
  EXPECT_EQ(d.isotopeCount, 1);
  EXPECT_EQ(t.table.SuperatomCount(), 1);
  EXPECT_FALSE(t.table.GetSuperatom("Gly", d));
  EXPECT_FALSE(t.table.ReadElementIni(t.path, "No Such Section"));
  EXPECT_FALSE(t.table.ReadElementIni(t.dir.File("missing.ini"), "Element Table"));
}

TEST(ElementTable, WritingKeepsOtherSectionsAndRoundTrips) {
  TempDir dir;
  std::string path = dir.File("e.ini");
  TempDir::Write(path, "[Other]\nkeep=me\n");
  IniTable src(
      "[Element Table]\nC=Carbon, 6, 4, 2, 12.0, 98.9, 13.0033548, 1.1\n"
      "H=Hydrogen, 1, 1, 2, 1.007825032, 99.9885, 2.014101778, 0.0115\n"
      "N=Nitrogen, 7, 3, 1, 14.003074, 100\nO=Oxygen, 8, 2, 1, 15.9949146, 100\n");
  ASSERT_TRUE(src.table.SetSuperatom("Glycine", "Gly", "NHCH2CO", 2));
  ASSERT_TRUE(src.table.SetSuperatom("Broken", "Brk", "Xy2", 2));
  ASSERT_TRUE(src.table.WriteElementIni(path, "Element Table"));
  ASSERT_TRUE(src.table.WriteSuperatomIni(path, "Amino Acids"));
  std::string text = TempDir::Read(path);
  EXPECT_NE(text.find("keep=me"), std::string::npos);
  EXPECT_NE(text.find("C=Carbon,              6,  4,   2,   12.000000000,  0.9890,   13.003354800,  0.0110\n"),
            std::string::npos);
  EXPECT_NE(text.find(";Superatom=Alias, Formula, Valence\n;\nGlycine=Gly,         C2H3NO,               2\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Broken"), std::string::npos);  // its formula does not parse

  CElementIO back;
  ASSERT_TRUE(back.ReadElementIni(path, "Element Table"));
  ASSERT_TRUE(back.ReadSuperatomIni(path, "Amino Acids"));
  EXPECT_EQ(back.ElementCount(), 4);
  CElementData c, g;
  ASSERT_TRUE(back.GetElementBySymbol("C", c));
  EXPECT_NEAR(c.chemicalMass, 12.0 * 0.989 + 13.0033548 * 0.011, 1e-6);
  ASSERT_TRUE(back.GetSuperatom("gly", g));
  EXPECT_EQ(g.formula, "C2H3NO");
}

TEST(ElementTable, WriteRefusesToReplaceAnUnreadableFile) {
  TempDir dir;
  std::string path = dir.File("sub");
  std::filesystem::create_directory(path);  // exists, cannot be read as a file
  CElementIO table;
  LoadShippedTable(table, false);
  EXPECT_FALSE(table.WriteElementIni(path, "Element Table"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
