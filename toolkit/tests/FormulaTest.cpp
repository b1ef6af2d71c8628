/*
 * Parses formula texts against the shipped element table and compares what lands in CFormulaData:
 * standard formula, symbols, masses and dbe. The fixture fills a table before each test, and the
 * tests hand it to ParseFormula with an opening and a closing delimiter, where 0 switches
 * delimiters off. Accepted and refused spellings sit in case lists. The symbol limit is tried on a
 * table built inside its test, since it needs 101 distinct elements.
 */
#include <string>

#include <gtest/gtest.h>

#include "toolkit/core/CElementIO.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/tests/TestTables.h"

namespace {

class Formula : public ::testing::Test {
 protected:
  void SetUp() override { LoadShippedTable(table); }
  CElementIO table;
};

struct StandardCase {
  const char* text;
  // Serves as both the opening and the closing delimiter.
  char delimiter;
  const char* standard;
};

TEST_F(Formula, StandardFormulas) {
  // Counts multiply outward through nested groups: C(C(CH3)3)4 has 1 + 4 * (1 + 3) = 17 C and 4 *
  // 9 = 36 H. A delimited superatom is replaced by its own atoms, so |Gly|2 turns into C4H6N2O2,
  // while plain Gly stays one symbol. The dot in H4.13C keeps the isotope number from being read
  // as part of the hydrogen count.
  const StandardCase cases[] = {
      {"CH3COOH", 0, "C2H4O2"},
      {"H2O", 0, "H2O"},
      {"NaCl", 0, "NaCl"},
      {"Ca(OH)2", 0, "H2O2Ca"},
      {"(CH3)3N", 0, "C3H9N"},
      {"C(C(CH3)3)4", 0, "C17H36"},
      {"13CH4", 0, "H4.13C"},
      {"C0", 0, "C"},
      {"C2H5OH.H2O", 0, "C2H8O2"},
      {"C2H5OH,H2O", 0, "C2H8O2"},
      {"Co", 0, "Co"},
      {"CO", 0, "CO"},
      {"C(H", 0, "CH"},
      {"C6H12O6*H2O", 0, "C6H14O7"},
      {"C2_5H4", 0, "C2H4"},
      {"C2H4|Gly|", '|', "C4H7NO"},
      {"|Gly|2", '|', "C4H6N2O2"},
      {"|Gly2|", '|', "C4H6N2O2"},
      {"|gly 2|", '|', "C4H6N2O2"},
      {"|Gly||Ala|", '|', "C5H8N2O2"},
      {"H2O|Gly|2(CH2)", '|', "C5H10N2O3"},
      {"Gly", 0, "Gly"},
      {"[13C]H4", 0, "H4.13C"},
      {"C ( H ) 3 O", 0, "CH3O"},
  };
  for (const auto& c : cases) {
    CFormulaData fd;
    ASSERT_TRUE(ParseFormula(table, c.text, c.delimiter, c.delimiter, fd)) << c.text;
    EXPECT_EQ(fd.standardFormula, c.standard) << c.text;
  }
}

// The dbe values follow from valences: acetic acid gives (2 * 2 + 2 - 4) / 2 = 1, benzene (2 * 6 +
// 2 - 6) / 2 = 4, and in glycine the nitrogen adds one: (2 * 2 + 2 + 1 - 5) / 2 = 1.
TEST_F(Formula, SymbolsInOrderOfFirstAppearanceAndMasses) {
  CFormulaData fd;
  ASSERT_TRUE(ParseFormula(table, "CH3COOH", 0, 0, fd));
  ASSERT_EQ(fd.SymbolCount(), 3);
  EXPECT_EQ(fd.symbols[0].text, "C");
  EXPECT_EQ(fd.symbols[0].count, 2);
  EXPECT_EQ(fd.symbols[1].text, "H");
  EXPECT_EQ(fd.symbols[1].count, 4);
  EXPECT_EQ(fd.symbols[2].atomicNumber, 8);
  EXPECT_NEAR(fd.monoisotopicMass, 60.021129, 1e-6);
  EXPECT_EQ(fd.nominalMass, 60);
  EXPECT_FLOAT_EQ(fd.dbe, 1.0f);

  // The same fd is reused, so each parse must replace the earlier symbols and sums, not add to
  // them.
  ASSERT_TRUE(ParseFormula(table, "13CH4", 0, 0, fd));
  EXPECT_EQ(fd.symbols[0].text, "13C");
  EXPECT_EQ(fd.symbols[0].atomicNumber, 6);
  EXPECT_NEAR(fd.monoisotopicMass, 13.0033548378 + 4 * 1.007825032, 1e-8);

  ASSERT_TRUE(ParseFormula(table, "C6H6", 0, 0, fd));
  EXPECT_FLOAT_EQ(fd.dbe, 4.0f);
  ASSERT_TRUE(ParseFormula(table, "C2H5NO2", 0, 0, fd));
  EXPECT_FLOAT_EQ(fd.dbe, 1.0f);

  // The same element by symbol and by name stays two symbols with one order key.
  ASSERT_TRUE(ParseFormula(table, "C Carbon2", 0, 0, fd));
  EXPECT_EQ(fd.SymbolCount(), 2);
  EXPECT_EQ(fd.standardFormula, "CCarbon2");
  EXPECT_NEAR(fd.monoisotopicMass, 36.0, 1e-12);
}

TEST_F(Formula, PublishedProteinMasses) {
  CFormulaData fd;
  ASSERT_TRUE(ParseFormula(table, "C254H377N65O75S6", 0, 0, fd));
  EXPECT_NEAR(fd.monoisotopicMass, 5729.6009, 5e-4);
  EXPECT_NEAR(fd.chemicalMass, 5733.5, 0.1);
}

TEST_F(Formula, SuperatomMassesAndDbe) {
  CFormulaData gly, expanded;
  ASSERT_TRUE(ParseFormula(table, "|Gly|2", '|', '|', gly));
  ASSERT_TRUE(ParseFormula(table, "C4H6N2O2", 0, 0, expanded));
  EXPECT_DOUBLE_EQ(gly.monoisotopicMass, expanded.monoisotopicMass);
  CFormulaData flat;  // without delimiters the superatom stays one symbol with its own formula's values
  // symbols keeps the order of the text, so Gly is at index 0 although the standard formula puts
  // it last. Atomic number 0 marks it as a superatom.
  ASSERT_TRUE(ParseFormula(table, "Gly2H2O", 0, 0, flat));
  EXPECT_EQ(flat.standardFormula, "H2OGly2");
  EXPECT_EQ(flat.symbols[0].atomicNumber, 0);
  EXPECT_NEAR(flat.monoisotopicMass, 2 * 57.021464 + 18.010565, 1e-5);
}

TEST_F(Formula, Failures) {
  // The last four break the 32-bit count in different ways: a number too long by itself, a sum of
  // 2147483647 + 1, a product of 3 * 1000000000, and a superatom's multiplier.
  const std::pair<const char*, char> cases[] = {
      {"", 0},
      {"Xy2", 0},
      {"co", 0},
      {"C()", 0},
      {"C(Xy)2", 0},
      {"C2H4|Xyz|", '|'},
      {"Gly|", '|'},
      {"C|Gly", '|'},
      {"C99999999999", 0},
      {"C2147483647C", 0},
      {"(C1000000000)3", 0},
      {"|Gly|99999999999", '|'},
  };
  for (const auto& [text, d] : cases) {
    CFormulaData fd;
    EXPECT_FALSE(ParseFormula(table, text, d, d, fd)) << text;
  }
  // "C|Gly" has no closing delimiter after the first opening one; a closing one alone also fails.
  CFormulaData fd;
  EXPECT_FALSE(ParseFormula(table, "C]Gly[x]", '[', ']', fd));
  EXPECT_TRUE(ParseFormula(table, "C[Gly]", '[', ']', fd));
}

TEST_F(Formula, HundredDistinctSymbolsAtMost) {
  CElementIO big;
  double m[1] = {1.0};
  float a[1] = {1.0f};
  std::string text;
  for (int z = 1; z <= 101; ++z) {
    std::string sym = "A";
    // Writes z in base 26, lowest digit first, which gives each element its own symbol: 1 becomes
    // Ab, 26 becomes Aab and 101 becomes Axd.
    for (int k = z; k > 0; k /= 26) sym += static_cast<char>('a' + k % 26);
    ASSERT_TRUE(big.SetElement(sym, "", z, 2, 1, m, a));
    // The space keeps neighbouring symbols apart, and element 101 is held back for the refusal
    // below.
    if (z <= 100) text += sym + " ";
  }
  CFormulaData fd;
  ASSERT_TRUE(ParseFormula(big, text, 0, 0, fd));
  EXPECT_EQ(fd.SymbolCount(), 100);
  CElementData last;
  ASSERT_TRUE(big.GetElementByAtomicNumber(101, last));
  EXPECT_FALSE(ParseFormula(big, text + last.symbol, 0, 0, fd));
}

TEST_F(Formula, ScaledFormulaText) {
  CFormulaData fd;
  ASSERT_TRUE(ParseFormula(table, "CH3", 0, 0, fd));
  EXPECT_EQ(FormatScaledFormula(fd, 3), "C3 H9 ");
}

}  // namespace
