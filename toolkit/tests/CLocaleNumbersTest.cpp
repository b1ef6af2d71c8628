// Element tables, superatoms and formulas read and write the same numbers whatever the user's locale: the
// stored files always carry a decimal point.
#include <locale.h>

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/testing/CommaLocale.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CFormulaData.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/tests/TestTables.h"

namespace {

// This thread formats and reads numbers with a decimal comma while the fixture lives.
class CommaNumbers : public ::testing::Test {
 protected:
  // Without a suitable locale the test is skipped, as it would prove nothing. The switch must come
  // before any table is loaded, since reading is under test too.
  void SetUp() override {
    comma_.emplace();
    if (!comma_->Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_TRUE(comma_->PrintfFollows());  // the runtime does follow the switch
  }
  // Destroying the object ends the switch, so later tests on this thread do not inherit the comma.
  void TearDown() override { comma_.reset(); }

  std::optional<korvane::testing::ThreadCommaLocale> comma_;
};

TEST_F(CommaNumbers, ElementTableAndSuperatomsReadWriteAndReadBack) {
  CElementIO table;
  LoadShippedTable(table);
  CElementData c, h, gly;
  ASSERT_TRUE(table.GetElementBySymbol("C", c));
  EXPECT_DOUBLE_EQ(c.monoisotopicMass, 12.0);
  // Carbon's 12.0 would survive a reader that stops at the point; hydrogen's fraction would not.
  ASSERT_TRUE(table.GetElementBySymbol("H", h));
  EXPECT_NEAR(h.monoisotopicMass, 1.00782503, 1e-8);
  ASSERT_TRUE(table.GetSuperatom("Gly", gly));
  EXPECT_NEAR(gly.monoisotopicMass, 57.02146, 1e-5);

  TempDir dir;
  const std::string path = dir.File("e.ini");
  ASSERT_TRUE(table.WriteElementIni(path, "Element Table"));
  ASSERT_TRUE(table.WriteSuperatomIni(path, "Amino Acids"));
  const std::string text = TempDir::Read(path);
  // A writer that followed the locale would give 12,000000000, and its comma would also look like
  // a field separator.
  EXPECT_NE(text.find("   12.000000000,"), std::string::npos);
  EXPECT_EQ(text.find("12,000"), std::string::npos);

  CElementIO back;
  ASSERT_TRUE(back.ReadElementIni(path, "Element Table"));
  ASSERT_TRUE(back.ReadSuperatomIni(path, "Amino Acids"));
  EXPECT_EQ(back.ElementCount(), table.ElementCount());
  EXPECT_EQ(back.IsotopeRowCount(), table.IsotopeRowCount());
  CElementData c2, gly2;
  ASSERT_TRUE(back.GetElementBySymbol("C", c2));
  EXPECT_DOUBLE_EQ(c2.monoisotopicMass, 12.0);
  EXPECT_NEAR(c2.chemicalMass, c.chemicalMass, 1e-6);
  ASSERT_TRUE(back.GetSuperatom("Gly", gly2));
  // Tighter than the check against the literal, since this compares the value before and after the
  // round trip.
  EXPECT_NEAR(gly2.monoisotopicMass, gly.monoisotopicMass, 1e-9);
}

// Masses cut at the decimal point would make glucose 72 + 12 + 90 = 174.
TEST_F(CommaNumbers, FormulasGiveTheirMasses) {
  CElementIO table;
  LoadShippedTable(table);
  CFormulaData glucose;
  ASSERT_TRUE(ParseFormula(table, "C6H12O6", 0, 0, glucose));
  EXPECT_NEAR(glucose.monoisotopicMass, 180.0633881, 1e-6);
  CFormulaData peptide;
  // The bars delimit a superatom name, and the 2 after them multiplies it: two Gly plus one H2O,
  // about 132.0535.
  ASSERT_TRUE(ParseFormula(table, "|Gly|2H2O", '|', '|', peptide));
  EXPECT_NEAR(peptide.monoisotopicMass, 2 * 57.0214637 + 18.0105647, 1e-6);
}

}  // namespace
