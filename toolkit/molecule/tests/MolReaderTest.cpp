#include "toolkit/core/CElementIO.h"
#include "toolkit/molecule/CConnectionTable.h"
#include "toolkit/molecule/CFragmenter.h"
#include "toolkit/molecule/CMOLFileIO.h"
#include "toolkit/molecule/CRingFinder.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"
#include "platform/core/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

using molecule_test::kEthanol;

CElementIO& Elements() {
  static CElementIO table = [] {
    CElementIO t;
    t.ReadElementIni(ZT_ELEMENTS_INI, "Element Table");
    return t;
  }();
  return table;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "C2H6O" or "C.13CH3" -> {"C": 2, "H": 6, "O": 1}
std::map<std::string, int> Counts(const std::string& formula) {
  std::map<std::string, int> counts;
  size_t i = 0;
  while (i < formula.size()) {
    if (formula[i] == '.' || formula[i] == ' ') {
      ++i;
      continue;
    }
    std::string key;
    while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i]))) key += formula[i++];
    if (i < formula.size() && std::isupper(static_cast<unsigned char>(formula[i]))) key += formula[i++];
    while (i < formula.size() && std::islower(static_cast<unsigned char>(formula[i]))) key += formula[i++];
    std::string n;
    while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i]))) n += formula[i++];
    counts[key] += n.empty() ? 1 : std::stoi(n);
  }
  return counts;
}

std::string Mol(const std::string& header, const std::vector<std::string>& atoms, const std::vector<std::string>& bonds,
                const std::vector<std::string>& props) {
  std::ostringstream out;
  out << header;
  char counts[64];
  std::snprintf(counts, sizeof counts, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds.size());
  out << counts;
  for (const auto& a : atoms) out << "    0.0000    0.0000    0.0000 " << a << "\n";
  for (const auto& b : bonds) out << b << "\n";
  for (const auto& p : props) out << p << "\n";
  return out.str();
}

}  // namespace

TEST(MolReader, FixturesGiveTheirFormulasAndMasses) {
  const std::filesystem::path dir = std::filesystem::path(KORVANE_TESTDATA) / "toolkit" / "mol";
  std::ifstream expected(dir / "expected.tsv");
  std::string line;
  int checked = 0;
  while (std::getline(expected, line)) {
    std::istringstream fields(line);
    std::string name, formula, mass;
    std::getline(fields, name, '\t');
    std::getline(fields, formula, '\t');
    std::getline(fields, mass, '\t');
    auto table = CMOLFileIO::ReadConnectionTable(Elements(), ReadFile(dir / (name + ".mol")));
    ASSERT_NE(table, nullptr) << name << ": " << CMOLFileIO::LastError();
    EXPECT_EQ(Counts(table->GetFormula()), Counts(formula)) << name << " read as " << table->GetFormula();
    EXPECT_NEAR(table->GetMonoisotopicMass(), std::stod(mass), 2e-6) << name;
    ++checked;
  }
  EXPECT_GE(checked, 30);
}

TEST(MolReader, HeaderAndCountsRules) {
  auto ethanol = CMOLFileIO::ReadConnectionTable(Elements(), kEthanol);
  ASSERT_NE(ethanol, nullptr);
  EXPECT_EQ(ethanol->GetAtomCount(), 3);
  EXPECT_EQ(ethanol->GetBondCount(), 2);
  EXPECT_EQ(Counts(ethanol->GetFormula()), Counts("C2H6O"));

  // A name that starts with a number is taken as the counts line, and fails as one.
  std::string butanol = kEthanol;
  butanol.replace(0, 7, "2-butanol");
  EXPECT_EQ(CMOLFileIO::ReadConnectionTable(Elements(), butanol), nullptr);
  EXPECT_EQ(CMOLFileIO::LastError(), "CMOLFileIO::ReadConnectionTable: Format error in counts");

  // A bare connection table; one inside a $CTAB block with lines to skip after the end line.
  const std::string bare = std::string(kEthanol).substr(std::string(kEthanol).find("  3  2"));
  EXPECT_NE(CMOLFileIO::ReadConnectionTable(Elements(), bare), nullptr);
  const std::string block = "$CTAB\n" + bare + "junk after the end\n$END CTAB\nmore\n";
  EXPECT_NE(CMOLFileIO::ReadConnectionTable(Elements(), block), nullptr);

  // Zero atoms outside a $CTAB block never reach the counts state.
  EXPECT_EQ(CMOLFileIO::ReadConnectionTable(Elements(), "name\n\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\n"),
            nullptr);
  EXPECT_EQ(CMOLFileIO::ReadConnectionTable(Elements(), ""), nullptr);

  // CR LF line ends read the same.
  std::string crlf;
  for (char c : std::string(kEthanol)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto fromCrlf = CMOLFileIO::ReadConnectionTable(Elements(), crlf);
  ASSERT_NE(fromCrlf, nullptr);
  EXPECT_EQ(fromCrlf->GetFormula(), ethanol->GetFormula());
}

TEST(MolReader, AtomFieldsAndProperties) {
  auto table = CMOLFileIO::ReadConnectionTable(
      Elements(), Mol("props\n\n\n", {"D   0  0", "T   0  0", "C   0  4", "N   0  3", "C   0  0", "C   0  0"},
                      {"  3  5  1", "  5  6  1", "  3  4  1"},
                      {"A    3", "alias text", "M  CHG  2   5  -1   6   1", "M  ISO  1   3  13", "M  APO  1   4   3",
                       "M  END", "ignored after the end"}));
  ASSERT_NE(table, nullptr) << CMOLFileIO::LastError();
  EXPECT_EQ(table->GetAtom(0)->GetSymbol(), "2H");
  EXPECT_EQ(table->GetAtom(0)->GetIsotope(), 1);
  EXPECT_EQ(table->GetAtom(1)->GetSymbol(), "3H");
  EXPECT_EQ(table->GetAtom(1)->GetIsotope(), 2);
  EXPECT_EQ(table->GetAtom(2)->GetCharge(), 0);  // code 4: doublet radical
  EXPECT_EQ(table->GetAtom(3)->GetCharge(), 1);  // code 3
  EXPECT_EQ(table->GetAtom(4)->GetCharge(), -1);
  EXPECT_EQ(table->GetAtom(5)->GetCharge(), 1);
  EXPECT_EQ(table->GetAtom(2)->GetSymbol(), "13C");
  EXPECT_EQ(table->GetAtom(2)->GetIsotope(), 1);
  EXPECT_EQ(table->GetAttachmentPoint(0), table->GetAtom(3));
  EXPECT_EQ(table->GetAttachmentPoint(1), table->GetAtom(3));

  // An ISO entry on an atom already named by its mass number changes nothing.
  auto again =
      CMOLFileIO::ReadConnectionTable(Elements(), Mol("x\n\n\n", {"C   1  0"}, {}, {"M  ISO  1   1  14", "M  END"}));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetAtom(0)->GetSymbol(), "13C");

  // Attachment points take their hydrogens out of the formula: methane with both points on C is CH2.
  auto methylene =
      CMOLFileIO::ReadConnectionTable(Elements(), Mol("x\n\n\n", {"C   0  0"}, {}, {"M  APO  1   1   3", "M  END"}));
  ASSERT_NE(methylene, nullptr);
  EXPECT_EQ(Counts(methylene->GetFormula()), Counts("CH2"));

  auto rgroup = CMOLFileIO::ReadConnectionTable(
      Elements(), Mol("x\n\n\n", {"C   0  0", "R#  0  0"}, {"  1  2  1"}, {"M  RGP  1   2   1", "M  END"}));
  ASSERT_NE(rgroup, nullptr);
  EXPECT_EQ(rgroup->GetConnectionPointCount(), 1);
  EXPECT_EQ(rgroup->GetConnectionPoint(0), rgroup->GetAtom(1));
  EXPECT_EQ(Counts(rgroup->GetFormula()), Counts("CH3"));  // R# contributes no symbol
}

TEST(MolReader, BadInputFailsCleanly) {
  const struct {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"bond to a missing atom", Mol("x\n\n\n", {"C   0  0"}, {"  1  2  1"}, {"M  END"}),
       "CMOLFileIO::ReadConnectionTable: Error in bonds"},
      {"bad atom line",
       Mol("x\n\n\n", {"C   0  0"}, {}, {})
           .replace(Mol("x\n\n\n", {"C   0  0"}, {}, {}).find("    0.0000"), 10, "garbage   "),
       "CMOLFileIO::ReadConnectionTable: Error in atoms"},
      {"CHG atom number", Mol("x\n\n\n", {"C   0  0"}, {}, {"M  CHG  1   7   1"}),
       "DecodeProperty: CHG atom number error"},
      {"CHG count", Mol("x\n\n\n", {"C   0  0"}, {}, {"M  CHG  0"}), "DecodeProperty: CHG format error"},
      {"ISO entries", Mol("x\n\n\n", {"C   0  0"}, {}, {"M  ISO  2   1  13"}), "DecodeProperty: ISO format error"},
      {"RGP number", Mol("x\n\n\n", {"C   0  0"}, {}, {"M  RGP  1   1   5"}), "DecodeProperty: RGP format error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CMOLFileIO::ReadConnectionTable(Elements(), c.text), nullptr) << c.name;
    EXPECT_EQ(CMOLFileIO::LastError(), c.error) << c.name;
  }

  // A file cut short returns what was read: absent atoms stay empty slots, and the algorithms cope with them.
  const std::string full = kEthanol;
  const std::string cut = full.substr(0, full.find("    2.4000"));
  auto partial = CMOLFileIO::ReadConnectionTable(Elements(), cut);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->GetAtomCount(), 3);
  EXPECT_EQ(partial->GetAtom(2), nullptr);
  EXPECT_TRUE(CRingFinder::FindRings(partial.get()));
  CFragmenter fragmenter(Elements());
  EXPECT_TRUE(fragmenter.Fragment(partial.get()));

  // Every truncation and random damage: a table or none, never a crash.
  const std::filesystem::path dir = std::filesystem::path(KORVANE_TESTDATA) / "toolkit" / "mol";
  const std::string naphthalene = ReadFile(dir / "naphthalene.mol");
  for (size_t len = 0; len <= naphthalene.size(); len += 3) {
    auto t = CMOLFileIO::ReadConnectionTable(Elements(), naphthalene.substr(0, len));
    if (t) CRingFinder::FindRings(t.get());
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    std::string text = naphthalene;
    for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k)
      text[rng() % text.size()] = "0123456789 -MX\nCHGISO"[rng() % 21];
    auto t = CMOLFileIO::ReadConnectionTable(Elements(), text);
    if (!t) continue;
    CRingFinder::FindRings(t.get());
    CFragmenter f(Elements());
    f.Fragment(t.get());
  }
}

// Counts and bond lines are fixed columns: numbers of 100 and more fill their fields ("  99100" is atoms 99 and 100).
TEST(MolReader, CountsAndBondsAreReadFromTheirColumns) {
  std::vector<std::string> carbons(150, "C   0  0"), chain;
  char line[32];
  for (int i = 1; i < 150; ++i) {
    std::snprintf(line, sizeof line, "%3d%3d  1", i, i + 1);
    chain.push_back(line);
  }
  auto longChain = CMOLFileIO::ReadConnectionTable(Elements(), Mol("chain\n\n\n", carbons, chain, {"M  END"}));
  ASSERT_NE(longChain, nullptr) << CMOLFileIO::LastError();
  EXPECT_EQ(longChain->GetAtomCount(), 150);
  EXPECT_EQ(longChain->GetBondCount(), 149);
  EXPECT_TRUE(longChain->GetAtom(98)->IsConnectedTo(longChain->GetAtom(99)));
  EXPECT_EQ(Counts(longChain->GetFormula()), Counts("C150H302"));

  // 99 atoms and 100 bonds: the counts line starts " 99100".
  carbons.resize(99);
  std::vector<std::string> ring(chain.begin(), chain.begin() + 98);
  ring.push_back(" 99  1  1");
  ring.push_back("  1 50  1");
  const std::string text = Mol("ring\n\n\n", carbons, ring, {"M  END"});
  ASSERT_NE(text.find("\n 99100  0"), std::string::npos);
  auto chorded = CMOLFileIO::ReadConnectionTable(Elements(), text);
  ASSERT_NE(chorded, nullptr) << CMOLFileIO::LastError();
  EXPECT_EQ(chorded->GetAtomCount(), 99);
  EXPECT_EQ(chorded->GetBondCount(), 100);
  EXPECT_EQ(Counts(chorded->GetFormula()), Counts("C99H196"));

  // Coordinates that fill their ten columns, and the fields after the symbol, each from its own columns.
  auto wide = CMOLFileIO::ReadConnectionTable(Elements(),
                                              "x\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                                              "-1234.5678-2345.6789 3456.7890 N  -1  3  0  2\nM  END\n");
  ASSERT_NE(wide, nullptr) << CMOLFileIO::LastError();
  CAtom* n = wide->GetAtom(0);
  EXPECT_FLOAT_EQ(n->GetX(), -1234.5678f);
  EXPECT_FLOAT_EQ(n->GetY(), -2345.6789f);
  EXPECT_FLOAT_EQ(n->GetZ(), 3456.789f);
  EXPECT_EQ(n->GetSymbol(), "13N");
  EXPECT_EQ(n->GetCharge(), 1);
  EXPECT_EQ(n->GetHydrogenCount(), 2);
}

// Coordinates read the same under a locale whose decimal mark is a comma.
TEST(MolReader, CoordinatesIgnoreTheUserLocale) {
  locale_t comma = korvane::testing::CommaLocale();
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  locale_t previous = uselocale(comma);
  auto ethanol = CMOLFileIO::ReadConnectionTable(Elements(), kEthanol);
  uselocale(previous);
  freelocale(comma);
  ASSERT_NE(ethanol, nullptr) << CMOLFileIO::LastError();
  EXPECT_FLOAT_EQ(ethanol->GetAtom(1)->GetX(), 1.2f);
  EXPECT_EQ(Counts(ethanol->GetFormula()), Counts("C2H6O"));
}

// A bond line naming the same atom twice is read like any other: both records sit in that atom's list.
TEST(MolReader, BondOfAnAtomToItself) {
  auto table = CMOLFileIO::ReadConnectionTable(
      Elements(), Mol("x\n\n\n", {"C   0  0", "O   0  0"}, {"  1  1  1", "  1  2  1"}, {"M  END"}));
  ASSERT_NE(table, nullptr) << CMOLFileIO::LastError();
  CAtom* carbon = table->GetAtom(0);
  EXPECT_EQ(carbon->BondCount(), 3);
  EXPECT_TRUE(carbon->IsConnectedTo(carbon));
  EXPECT_EQ(table->GetBondCount(), 2);
  EXPECT_EQ(Counts(table->GetFormula()), Counts("CH2O"));  // the loop's two records count against carbon's valence
  EXPECT_TRUE(CRingFinder::FindRings(table.get()));
  CFragmenter fragmenter(Elements());
  ASSERT_TRUE(fragmenter.Fragment(table.get()));
  EXPECT_EQ(fragmenter.Fragments().size(), 3u);  // only C-O is cleaved
}

TEST(Fragmenter, Ethanol) {
  auto table = CMOLFileIO::ReadConnectionTable(Elements(), kEthanol);
  ASSERT_NE(table, nullptr);
  CFragmenter fragmenter(Elements());
  ASSERT_TRUE(fragmenter.Fragment(table.get()));
  // Two cleavable bonds: 2 x 2 pieces and the whole molecule, by ascending mass.
  const auto& f = fragmenter.Fragments();
  ASSERT_EQ(f.size(), 5u);
  for (size_t i = 1; i < f.size(); ++i) EXPECT_LE(f[i - 1]->monoisotopicMass, f[i]->monoisotopicMass);
  EXPECT_EQ(f.back()->rightAtom, nullptr);
  EXPECT_EQ(f.back()->formula, table->GetFormula());
  EXPECT_EQ(Counts(f[0]->formula), Counts("CH3"));
  EXPECT_NEAR(f[0]->monoisotopicMass, 15.02347509621, 1e-6);

  // The pieces of the C1-C2 cleavage as the formula parser is given them.
  EXPECT_EQ(fragmenter.PieceText(*table, table->GetAtom(0), table->GetAtom(1)), "C.H3");
  EXPECT_EQ(fragmenter.PieceText(*table, table->GetAtom(1), table->GetAtom(0)), "C.H2.O.H");
}

TEST(Fragmenter, RingsMultipleBondsAndExplicitHydrogens) {
  const std::filesystem::path dir = std::filesystem::path(KORVANE_TESTDATA) / "toolkit" / "mol";
  auto benzene = CMOLFileIO::ReadConnectionTable(Elements(), ReadFile(dir / "benzene.mol"));
  ASSERT_NE(benzene, nullptr);
  CFragmenter fragmenter(Elements());
  ASSERT_TRUE(CRingFinder::FindRings(benzene.get()));
  ASSERT_TRUE(fragmenter.Fragment(benzene.get()));
  EXPECT_EQ(fragmenter.Fragments().size(), 1u);

  // Cyclohexane before ring perception: each single ring bond is cleaved and each piece is the whole ring.
  auto cyclohexane = CMOLFileIO::ReadConnectionTable(Elements(), ReadFile(dir / "cyclohexane.mol"));
  ASSERT_NE(cyclohexane, nullptr);
  ASSERT_TRUE(fragmenter.Fragment(cyclohexane.get()));
  EXPECT_EQ(fragmenter.Fragments().size(), 13u);
  for (const auto& piece : fragmenter.Fragments()) EXPECT_EQ(Counts(piece->formula), Counts("C6H12"));
  ASSERT_TRUE(CRingFinder::FindRings(cyclohexane.get()));
  ASSERT_TRUE(fragmenter.Fragment(cyclohexane.get()));
  EXPECT_EQ(fragmenter.Fragments().size(), 1u);

  // Acetic acid: C-C and C-O single bonds cleave, C=O does not; an explicit hydrogen is never cut off.
  auto acid = CMOLFileIO::ReadConnectionTable(Elements(), ReadFile(dir / "acetic_acid.mol"));
  ASSERT_NE(acid, nullptr);
  ASSERT_TRUE(fragmenter.Fragment(acid.get()));
  EXPECT_EQ(fragmenter.Fragments().size(), 5u);
  auto explicitH = CMOLFileIO::ReadConnectionTable(
      Elements(), Mol("x\n\n\n", {"C   0  0", "H   0  0", "O   0  0"}, {"  1  2  1", "  1  3  1"}, {"M  END"}));
  ASSERT_NE(explicitH, nullptr);
  ASSERT_TRUE(fragmenter.Fragment(explicitH.get()));
  EXPECT_EQ(fragmenter.Fragments().size(), 3u);  // only C-O
  EXPECT_FALSE(fragmenter.Fragment(nullptr));
}
