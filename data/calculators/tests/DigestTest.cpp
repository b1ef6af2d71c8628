/*
 * Checks protein digestion from cut sites to peptide masses against literal rows and weights. The
 * fixture rebuilds the two global lists, residues and enzymes, that the calculator works from, so
 * a test can add enzymes or change the cysteine form without affecting the next. A typical test
 * sets the sequence, lets the calculator fill a CPFragmRows and compares it through Rows(), or
 * passes the rows on to CalculateMasses, which writes the masses into them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinFragmCalc.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"

namespace {

class Digest : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    g_AATableInfoList.DeleteAll();
    ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
    // Fixes the cysteine form, which the List All step in PeptideMasses switches to eCam in the
    // same global list.
    CIonFragmCalcServices::UpdateCystineModFormulaAtIdx(eCys);
    // InitEnzymeInfoList leaves a filled list as it is, so the list must be empty here.
    g_EnzymeInfoList.DeleteAll();
    CProteinFragmCalc::InitEnzymeInfoList();
  }
  void TearDown() override {
    g_AATableInfoList.DeleteAll();
    g_EnzymeInfoList.DeleteAll();
  }

 public:
  struct Row {
    int num, from, to;
    std::string sequence;
  };
  // Copies out number, range and letters but leaves the mass behind, so masses play no part in
  // these comparisons.
  static std::vector<Row> Rows(const CPFragmRows& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) out.push_back({r.GetNum(), r.GetFrom(), r.GetTo(), r.GetSequence()});
    return out;
  }

 protected:
  static int Enzyme(const char* name) { return g_EnzymeInfoList.FindEnzyme(name); }
  CProteinFragmCalc calc;
};

bool operator==(const Digest::Row& a, const Digest::Row& b) {
  return a.num == b.num && a.from == b.from && a.to == b.to && a.sequence == b.sequence;
}
void PrintTo(const Digest::Row& r, std::ostream* os) {
  *os << "(" << r.num << ", " << r.from << ", " << r.to << ", " << r.sequence << ")";
}

// Trypsin cuts after K or R unless P follows: in AKPRGK the K at 2 precedes P, so the first cut
// comes after R at 4 and gives 1-4 and 5-6. Asp-N cuts before D, but a D at position 1 opens no
// empty piece. Blanks and line breaks are left out before positions are counted.
TEST_F(Digest, CutsAtTheEnzymeSites) {
  struct Case {
    const char* sequence;
    const char* enzyme;
    std::vector<Row> rows;
  } cases[] = {
      {"AKPRGK", "Trypsin", {{1, 1, 4, "AKPR"}, {2, 5, 6, "GK"}}},
      {"DAD", "Asp-N", {{1, 1, 2, "DA"}, {2, 3, 3, "D"}}},
      {"GGGG", "Trypsin", {{1, 1, 4, "GGGG"}}},
      {"", "Trypsin", {}},
      {"K", "Trypsin", {{1, 1, 1, "K"}}},
      {"MAMGM", "CNBr", {{1, 1, 1, "M"}, {2, 2, 3, "AM"}, {3, 4, 5, "GM"}}},
      {"A KP\r\nAR", "Trypsin", {{1, 1, 5, "AKPAR"}}},
  };
  for (const Case& c : cases) {
    calc.SetSequence(c.sequence);
    CPFragmRows rows;
    ASSERT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, Enzyme(c.enzyme)), 0) << c.sequence;
    EXPECT_EQ(Rows(rows), c.rows) << c.sequence;
  }
  // The parsed rule is cached in the list on first use.
  CEnzymeSpecificity rule;
  EXPECT_TRUE(g_EnzymeInfoList.GetSpecificityRule(Enzyme("Trypsin"), rule));

  CPFragmRows rows;
  // The eight built-in enzymes take indices 0 to 7, so 8 is just past the end until the next
  // AddEnzyme fills it.
  EXPECT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, 8), IDS_ENZYME_NOT_FOUND);
  EXPECT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, -1), IDS_ENZYME_NOT_FOUND);
  g_EnzymeInfoList.AddEnzyme("Bad", "/K-/P", "", nullptr);
  EXPECT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, 8), IDS_ENZYME_RULE_INTERMIXED);
  EXPECT_FALSE(g_EnzymeInfoList.GetSpecificityRule(8, rule));
  // A rule written from the N-terminal side with two residues the cut must not precede.
  g_EnzymeInfoList.AddEnzyme("K not before P or G", "-\\P\\G/K", "", nullptr);
  // K at 2 stands before P and K at 5 before G, so the sole cut falls after K at 8.
  calc.SetSequence("AKPAKGAKL");
  ASSERT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, Enzyme("K not before P or G")), 0);
  EXPECT_EQ(Rows(rows), (std::vector<Row>{{1, 1, 8, "AKPAKGAK"}, {2, 9, 9, "L"}}));
  EXPECT_EQ(CalculatorText(IDS_ENZYME_NOT_FOUND),
            std::string("Operation cannot be completed: the selected enzyme cannot be found."));
}

TEST_F(Digest, MissedCleavagesJoinNeighbours) {
  calc.SetSequence("GKAKLK");
  CPFragmRows rows;
  // Joined rows carry number 0 and follow the single peptides, ordered by how many cuts they skip.
  // Three peptides with up to 2 missed cleavages give 3 + 2 + 1 = 6 rows; a higher limit adds
  // nothing, and a negative one acts like 0.
  ASSERT_EQ(calc.FindAllTheoreticalFragments(rows, Enzyme("Trypsin"), 2), 0);
  const std::vector<Row> expected = {{1, 1, 2, "GK"},   {2, 3, 4, "AK"},   {3, 5, 6, "LK"},
                                     {0, 1, 4, "GKAK"}, {0, 3, 6, "AKLK"}, {0, 1, 6, "GKAKLK"}};
  EXPECT_EQ(Rows(rows), expected);
  ASSERT_EQ(calc.FindAllTheoreticalFragments(rows, Enzyme("Trypsin"), 3), 0);
  EXPECT_EQ(Rows(rows), expected);
  ASSERT_EQ(calc.FindAllTheoreticalFragments(rows, Enzyme("Trypsin"), 1000000), 0);
  EXPECT_EQ(Rows(rows), expected);
  ASSERT_EQ(calc.FindAllTheoreticalFragments(rows, Enzyme("Trypsin"), -4), 0);
  EXPECT_EQ(rows.size(), 3u);

  CPFragmListAllRowItem a, c;
  a.Set(1, 1, 2, "GK", 10.0);
  c.Set(3, 5, 6, "LK", 20.0);
  // Row a ends at 2 and c starts at 5, so joining is refused and a keeps its range and mass.
  EXPECT_EQ(a.Concat(c), IDS_ROWS_NOT_ADJACENT);
  EXPECT_EQ(a.GetTo(), 2);
  EXPECT_EQ(a.GetMass(), 10.0);

  // Every stretch of a long protein with a million missed cleavages would not fit: refused up front.
  std::string protein;
  for (int i = 0; i < 500; ++i) protein += "GGGGGGGGGK";
  calc.SetSequence(protein);
  // 500 peptides have 500 * 501 / 2 = 125250 stretches. The refusal also leaves no rows from the
  // calls above.
  EXPECT_EQ(calc.FindAllTheoreticalFragments(rows, Enzyme("Trypsin"), 1000000), IDS_TOO_MANY_ROWS);
  EXPECT_TRUE(rows.empty());
}

TEST_F(Digest, PeptideMasses) {
  calc.SetSequence("PEPTIDE");
  double mh = 0, m = 0, mhMinus = 0;
  ASSERT_TRUE(calc.CalcTotalPeptideMass(eMassMonoisotopic, eCys, eNTermH, eCTermFreeAcid, eMHPlus, mh));
  EXPECT_NEAR(mh, 800.367765, 1e-9);
  for (EMass mass : {eMassMonoisotopic, eMassAverage}) {
    const double h = mass == eMassAverage ? kHydrogenAver : kHydrogenMono;
    ASSERT_TRUE(calc.CalcSeqMass("PEPTIDE", mass, eMHPlus, mh));
    ASSERT_TRUE(calc.CalcSeqMass("PEPTIDE", mass, eM, m));
    ASSERT_TRUE(calc.CalcSeqMass("PEPTIDE", mass, eMHMinus, mhMinus));
    // MH+ is M plus one hydrogen and MH- is M minus one, hence a gap of two hydrogens with M in
    // the middle.
    EXPECT_NEAR(mh - mhMinus, 2 * h, 1e-9);
    EXPECT_NEAR(m, (mh + mhMinus) / 2, 1e-9);
  }
  ASSERT_TRUE(calc.CalcSeqMass("", eMassMonoisotopic, eMHPlus, mh));
  EXPECT_NEAR(mh, kWaterMono + kHydrogenMono, 1e-12);
  EXPECT_FALSE(calc.CalcSeqMass("PEPXIDE", eMassMonoisotopic, eMHPlus, mh));

  // Terminal groups weigh only on the peptides that hold the protein's ends.
  calc.SetSequence("PEPKTIDEKAR");
  CPFragmRows plain, acetyl, amide;
  const int trypsin = Enzyme("Trypsin");
  ASSERT_EQ(calc.CleaveSeqByEnzymeSpecificity(plain, trypsin), 0);
  // CalculateMasses writes into the rows it is given, so each pair of end groups gets its own copy
  // of the digest: PEPK (1-4), TIDEK (5-9) and AR (10-11).
  acetyl = amide = plain;
  ASSERT_EQ(calc.CalculateMasses(plain, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), 0);
  ASSERT_EQ(calc.CalculateMasses(acetyl, eMassMonoisotopic, eMHPlus, eNTermAcetyl, eCTermFreeAcid), 0);
  ASSERT_EQ(calc.CalculateMasses(amide, eMassMonoisotopic, eMHPlus, eNTermH, eCTermAmide), 0);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_NEAR(acetyl[0].GetMass() - plain[0].GetMass(), 42.01056, 1e-9);
  EXPECT_EQ(acetyl[1].GetMass(), plain[1].GetMass());
  EXPECT_NEAR(amide[2].GetMass() - plain[2].GetMass(), 16.01872 - 17.00274, 1e-9);
  EXPECT_EQ(amide[0].GetMass(), plain[0].GetMass());
  double single = 0;
  calc.CalcSeqMass("PEPK", eMassMonoisotopic, eMHPlus, single);
  EXPECT_EQ(plain[0].GetMass(), single);
  CPFragmListAllRowItem shown;
  shown.Set(4, 12, 20, "PEPTIDE", 1234.56);
  EXPECT_EQ(shown.GetMassStr(), "1234.5600");
  EXPECT_EQ(shown.GetFromToStr(), "12-20");
  EXPECT_EQ(plain[1].GetFromToStr(), "5-9");
  EXPECT_EQ(plain[1].GetNumStr(), "2");

  // A residue without a mass fails the row and leaves the later ones at 0.
  CPFragmRows odd = plain;
  for (auto& r : odd) r.SetMass(0);
  // X has no mass, so the calculation stops at this second row, after the first was already
  // written.
  odd[1].Set(2, 5, 9, "TIXEK", 0);
  EXPECT_EQ(calc.CalculateMasses(odd, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), IDS_MASSES_NOT_COMPUTED);
  EXPECT_GT(odd[0].GetMass(), 0.0);
  EXPECT_EQ(odd[2].GetMass(), 0.0);
  EXPECT_EQ(calc.CalculateMasses(odd, eMassMonoisotopic, eMHPlus, static_cast<ENTerm>(7), eCTermFreeAcid),
            IDS_MASSES_NOT_COMPUTED);

  // List All sets the cysteine form first.
  calc.SetSequence("ACK");
  CPFragmRows rows;
  ASSERT_EQ(calc.ListAllFragments(rows, trypsin, 0, eCam, eMassMonoisotopic, eM, eNTermH, eCTermFreeAcid), 0);
  // With eCam the letter C resolves to entry 24, so the expected sum takes the cysteine mass from
  // there.
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 24);
  double cam = 0, ala = 0, lys = 0;
  g_AATableInfoList.GetMonoisotopicMass(24, cam);
  g_AATableInfoList.GetMonoisotopicMass(0, ala);
  g_AATableInfoList.GetMonoisotopicMass(11, lys);
  EXPECT_NEAR(rows[0].GetMass(), ala + cam + lys + kWaterMono, 1e-9);
}

TEST_F(Digest, MatchRowsReportTheirError) {
  CPFragmMatchListRowItem row;
  row.Set(0, 12, 20, "PEPTIDE", 1000.0);
  row.SetExpMass(1000.002);
  EXPECT_EQ(row.GetTolerType(), eTolerPpm);
  // 0.002 / 1000 * 1e6 = 2 ppm, relative to the theoretical mass; dividing by the experimental one
  // would give 1.999996 and miss the tolerance. The sign is dropped, as 999.5 against 1000 gives
  // 0.5 below.
  EXPECT_NEAR(row.GetError(), 2.0, 1e-6);
  EXPECT_EQ(row.GetErrorStr(), "2.0000");
  row.SetTolerType(eTolerDa);
  EXPECT_NEAR(row.GetError(), 0.002, 1e-12);
  row.SetExpMass(999.5);
  EXPECT_EQ(row.GetExpMassStr(), "999.5000");
  EXPECT_EQ(row.GetTheoMassStr(), "1000.0000");
  EXPECT_NEAR(row.GetError(), 0.5, 1e-12);
}

}  // namespace
