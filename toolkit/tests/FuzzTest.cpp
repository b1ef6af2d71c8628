/*
 * Feeds random formulas and damaged ini files to the parsers and checks that results stay finite
 * and within the table limits. Fixed seeds make a failing run repeatable with the same standard
 * library. Return values are mostly ignored, because refusing bad input is as good an answer as
 * reading it.
 */
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CIniDocument.h"
#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/tests/TestTables.h"

namespace {

// The length runs from 0 to maxLength inclusive. The alphabet must not be empty, or size() - 1
// wraps around.
std::string RandomText(std::mt19937& rng, const std::string& alphabet, size_t maxLength) {
  std::uniform_int_distribution<size_t> len(0, maxLength), pick(0, alphabet.size() - 1);
  std::string s(len(rng), ' ');
  for (char& c : s) c = alphabet[pick(rng)];
  return s;
}

// Hostile formulas: whatever they contain, the parser answers and the masses it reports are finite.
TEST(Fuzz, FormulasNeverCrash) {
  CElementIO table;
  LoadShippedTable(table);
  // This superatom refers to itself by both of its names, so expanding it has to end by some
  // limit.
  ASSERT_TRUE(table.SetSuperatom("Loop", "Lp", "C|Loop|(Lp)2", 1));
  std::mt19937 rng(11);
  const std::string alphabet = "CHNOSClBrNaKGlyLoopxyz0123456789()|[]*_.,+- \t";
  CClusterCalculator calc(table);
  CMassSpectrum s;
  int32_t peaks = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string f = RandomText(rng, alphabet, 40);
    CFormulaData fd;
    if (ParseFormula(table, f, '|', '|', fd)) {
      EXPECT_TRUE(std::isfinite(fd.monoisotopicMass)) << f;
      EXPECT_LE(fd.SymbolCount(), CFormulaData::kMaxSymbols);
    }
    // Only every 50th text is computed, and only below mass 2000, to keep the run short.
    if (i % 50 == 0 && ParseFormula(table, f, 0, 0, fd) && fd.monoisotopicMass < 2000)
      calc.Compute(f, 0, true, 0.01, s, peaks);
  }
}

// Damaged ini files: any bytes read as some document, and element rows never break the table's limits.
TEST(Fuzz, IniFilesNeverCrash) {
  TempDir dir;
  std::string path = dir.File("f.ini");
  std::mt19937 rng(5);
  std::string base = TempDir::Read(ZT_ELEMENTS_INI);
  for (int i = 0; i < 60; ++i) {
    std::string text = base;
    // Drawn from the full length, so it must be used before the text is cut; resize then always
    // shortens.
    std::uniform_int_distribution<size_t> pos(0, text.size() - 1);
    for (int k = 0; k < 40; ++k) text[pos(rng)] = static_cast<char>(rng() & 0xFF);
    if (i % 3 == 0) text.resize(pos(rng));
    TempDir::Write(path, text);
    CElementIO t;
    t.ReadElementIni(path, "Element Table");
    t.ReadSuperatomIni(path, "Amino Acids");
    EXPECT_LE(t.ElementCount(), CElementIO::kMaxElements);
    EXPECT_LE(t.IsotopeRowCount(), CElementIO::kMaxIsotopes);
    CElementData d;
    for (int32_t k = 0; k < t.SuperatomCount(); ++k) t.GetSuperatomByIndex(k, d);
  }
}

}  // namespace
