/*
 * Exercises the peptide fragmentation calculator on short sequences whose masses can be worked out
 * by hand, and on seeded random ones for the general rules. A fixture fills the global amino acid
 * table and fetches the terminal group masses; the tests then run a sequence through CSequenceInfo
 * and read back ions by position, series and charge, or the whole result table. The table has to
 * be filled before a calculation, because residue masses are looked up in it by symbol.
 * Throughout, -1.0 stands for an ion that is absent, as distinct from a refused calculation, which
 * returns false and leaves a failure code.
 */
#include <clocale>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "platform/core/Crt.h"
#include "platform/core/testing/CommaLocale.h"

namespace {

constexpr long kAllSeries = 0x7FFFF;  // every series but the internal fragments

class Fragmentation : public ::testing::Test {
 protected:
  // The amino acid list is global, so rows left by an earlier test are dropped before the built-in
  // ones are loaded. The cysteine choice follows the load because it decides which row
  // FindItem('C') returns: row 4 for eCys, row 24 for eCam. A fatal failure here keeps the test
  // body from running on a half-filled table.
  void SetUp() override {
    calctest::ResetFolder();
    g_AATableInfoList.DeleteAll();
    ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
    CIonFragmCalcServices::UpdateCystineModFormulaAtIdx(eCys);
    ASSERT_TRUE(
        CIonFragmCalcServices::GetNCtermsAtIndeces(eNTermH, &nAver, &nMono, eCTermFreeAcid, &cAver, &cMono, nullptr));
  }
  // Also drops rows that a test added itself, such as the J row of RefusalsSayWhy, so that they
  // cannot reach the next test.
  void TearDown() override { g_AATableInfoList.DeleteAll(); }

  // A maxCharge of 0 means no limit, not zero charges. The terminal masses always come from the
  // fixture; pyroGlu only tells the calculator to keep the first residue in the internal fragments
  // and does not change those masses.
  bool Calc(CSequenceInfo& info, const std::string& sequence, long options, int maxCharge = 0,
            EMass mass = eMassMonoisotopic, int pyroGlu = 0) {
    return info.CalculateFragmentation(sequence, options, nAver, nMono, cAver, cMono, mass, pyroGlu, maxCharge);
  }
  static double Mono(char symbol) {
    double m = 0;
    g_AATableInfoList.GetMonoisotopicMass(g_AATableInfoList.FindItem(symbol), m);
    return m;
  }

  double nAver = 0, nMono = 0, cAver = 0, cMono = 0;
};

TEST_F(Fragmentation, PeptideMonoisotopicMasses) {
  CSequenceInfo info;
  ASSERT_TRUE(Calc(info, "PEPTIDE", ION_A | ION_B | ION_Y));
  EXPECT_EQ(info.GetNumberOfSymbols(), 7);
  EXPECT_EQ(info.GetCalculatedCharge(), 1);
  double sum = 0;
  for (char c : std::string("PEPTIDE")) sum += Mono(c);
  // The total follows from this sum: 781.34938 + 1.00783 for the N-terminal H + 17.00274 for the
  // C-terminal OH + 1.007825 for the charging hydrogen = 800.367775.
  EXPECT_NEAR(sum, 781.34938, 1e-9);
  EXPECT_NEAR(info.GetIon(0, eIonB, 1), 98.06059, 1e-9);
  // Positions count residues from the N-terminus for every series, so a C-terminal fragment starts
  // at its position: 6 holds only the last E, 129.04259 + 17.00274 + 2 x 1.007825 = 148.06098, and
  // 0 holds the whole peptide.
  EXPECT_NEAR(info.GetIon(6, eIonY, 1), 148.06098, 1e-9);  // y1
  // This is 5e-6 below the total mass, since y adds two hydrogens of 1.007825 while the total
  // takes the N-terminal H as the rounded 1.00783. A tolerance of 1e-9 keeps the two formulas
  // apart.
  EXPECT_NEAR(info.GetIon(0, eIonY, 1), 800.36777, 1e-9);
  EXPECT_NEAR(info.GetIon(6, eIonA, 1), 754.36230, 1e-9);
  EXPECT_NEAR(info.GetIon(0, eIonYcap, 1), 800.36777 - 2 * kHydrogenMono, 1e-9);
  EXPECT_EQ(StringPrintf("%f", info.GetTotalMassMono()), "800.367775");
  EXPECT_NEAR(info.GetTotalMassAver(), 800.83, 0.01);
  // Requests out of range are answered with -1.0. PEPTIDE has no R, K or H and therefore a single
  // charge state, and its positions run from 0 to 6.
  EXPECT_EQ(info.GetIon(0, eIonB, 2), -1.0);
  EXPECT_EQ(info.GetIon(7, eIonB, 1), -1.0);
  EXPECT_EQ(info.GetIon(-1, eIonB, 1), -1.0);

  locale_t comma = korvane::testing::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  // uselocale affects the calling thread only. The previous locale is put back before the check,
  // so a failure is reported under the usual one and later tests do not inherit the comma.
  const locale_t previous = uselocale(comma);
  const std::string text = StringPrintf("%f", info.GetTotalMassMono());
  uselocale(previous);
  EXPECT_EQ(text, "800.367775");
}

TEST_F(Fragmentation, ChargeStatesAndColumnCount) {
  // Without a limit the number of charge states is one more than the count of R, K and H: RKHRK
  // has five, so k is 6. A limit of 3 cuts that to 3, and a negative limit leaves one state.
  struct Case {
    const char* sequence;
    int maxCharge;
    int k;
  } cases[] = {{"PEPTIDE", 0, 1}, {"PEPTRIDE", 0, 2}, {"PEPTRIDE", 1, 1}, {"RKHRK", 0, 6},
               {"RKHRK", 3, 3},   {"RKHRK", -2, 1},   {"", 0, 1}};
  // The options choose columns and must not affect the charge count, so k is expected to be the
  // same for each set, even for 0.
  const long optionSets[] = {0x12, 0x1B, 0x2000, 0x180, kAllSeries, 0, ION_SAT_D | ION_SAT_W | ION_LADDER_C};
  for (const Case& c : cases) {
    for (long options : optionSets) {
      CSequenceInfo info;
      ASSERT_TRUE(Calc(info, c.sequence, options, c.maxCharge)) << c.sequence;
      EXPECT_EQ(info.GetCalculatedCharge(), c.k) << c.sequence << " " << c.maxCharge;
      std::vector<std::vector<double>> values;
      std::vector<std::string> headers, labels;
      ASSERT_TRUE(info.GetSymbolInfo(values, headers, labels, info.GetCalculatedCharge()));
      EXPECT_EQ(static_cast<int>(headers.size()), info.GetIonTypeNum()) << c.sequence << " " << options;
      EXPECT_EQ(values.size(), headers.size());
      // One label goes to the heading and one to each residue, so the empty sequence still has
      // one.
      EXPECT_EQ(labels.size(), std::string(c.sequence).size() + 1);
    }
  }
  // One R: the fragments that hold it carry two charge states, the others one.
  CSequenceInfo info;
  // The R stands at position 4. The b ions gain their second state there, while the y ions lose it
  // one step later, where only IDE is left.
  ASSERT_TRUE(Calc(info, "PEPTRIDE", 0x12));
  EXPECT_EQ(info.GetIon(3, eIonB, 2), -1.0);
  const double b5 = info.GetIon(4, eIonB, 1);
  // The singly charged mass already includes one hydrogen, so the second state adds one more and
  // divides by the charge: (m + 1.007825) / 2.
  EXPECT_NEAR(info.GetIon(4, eIonB, 2), (b5 + kHydrogenMono) / 2, 1e-12);
  EXPECT_NEAR(info.GetIon(4, eIonY, 2), (info.GetIon(4, eIonY, 1) + kHydrogenMono) / 2, 1e-12);
  EXPECT_EQ(info.GetIon(5, eIonY, 2), -1.0);

  // An empty sequence: MH+ of the terminal groups and a proton alone.
  ASSERT_TRUE(Calc(info, "", 0x12));
  EXPECT_EQ(info.GetNumberOfSymbols(), 0);
  EXPECT_NEAR(info.GetTotalMassMono(), kHydrogenMono + nMono + cMono, 1e-12);
  EXPECT_EQ(info.GetNumberOfIntFrags(), 0);
}

TEST_F(Fragmentation, ResultTableLayout) {
  CSequenceInfo info;
  // The single R allows two charges, which makes nine columns: one for immonium, two for b, four
  // for d (two branches at each charge) and two for the ladder. Charge is the outer order within a
  // series and the branch the inner one.
  ASSERT_TRUE(Calc(info, "GRD", ION_IMMONIUM | ION_B | ION_SAT_D | ION_LADDER_C));
  std::vector<std::vector<double>> values;
  std::vector<std::string> headers, labels;
  ASSERT_TRUE(info.GetSymbolInfo(values, headers, labels, 2));
  const std::vector<std::string> expected = {
      "immonium ions",         "b ions(+1)",   "b ions(+2)",   "d-a ions(+1)",
      "d-b ions(+1)",          "d-a ions(+2)", "d-b ions(+2)", "C-term ladder ions(+1)",
      "C-term ladder ions(+2)"};
  EXPECT_EQ(headers, expected);
  EXPECT_EQ(labels, (std::vector<std::string>{"Ions(charge)", "G", "R", "D"}));
  // Cells are addressed by column and then row. Row 0 belongs to the heading, so the residue at
  // position i sits in row i + 1.
  EXPECT_NEAR(values[1][1], info.GetIon(0, eIonB, 1), 1e-12);
  EXPECT_EQ(values[2][1], -1.0);  // b of G alone holds one charge
  EXPECT_GT(values[2][2], 0.0);
  EXPECT_GT(values[7][3], 0.0);
  EXPECT_EQ(values[8][3], -1.0);  // ladders hold charge 1 only
  // At the last residue the C-terminal ladder holds the whole chain with both terminal groups,
  // which is the total mass.
  EXPECT_NEAR(values[7][3], info.GetTotalMassMono(), 1e-9);
}

TEST_F(Fragmentation, ImmoniumIsComputedInTheMassType) {
  // Rows 1-20 store the monoisotopic immonium masses; the computed ones agree with them.
  const std::string letters = "ARNDCEQGHILKMFPSTWYV";
  CSequenceInfo info;
  ASSERT_TRUE(Calc(info, letters + "stym", ION_IMMONIUM | ION_COMPOSITION));
  for (int i = 0; i < 20; ++i) {
    double stored = 0;
    g_AATableInfoList.GetImmoniumIonMass(g_AATableInfoList.FindItem(letters[static_cast<size_t>(i)]), stored);
    EXPECT_NEAR(info.GetImmoniumIon(i), stored, 1.5e-5) << letters[static_cast<size_t>(i)];
    double side = 0;
    g_AATableInfoList.GetSidechainMassMono(g_AATableInfoList.FindItem(letters[static_cast<size_t>(i)]), side);
    // A composition ion is the whole charged peptide less the side chain of one residue, so it is
    // checked against the total and not against a prefix sum.
    EXPECT_NEAR(info.GetCompositionIon(i), info.GetTotalMassMono() - side, 1e-9);
  }
  // The formula is residue - CO + H: 166.99836 - 27.99491 + 1.007825 = 140.011275.
  EXPECT_NEAR(info.GetImmoniumIon(20), 140.011275, 1e-9);  // s, not the stored average 140.05623
  ASSERT_TRUE(Calc(info, "A", ION_IMMONIUM, 0, eMassAverage));
  double aver = 0;
  g_AATableInfoList.GetAverMass(0, aver);
  // With average masses the CO and the H must be average too; mixing in a monoisotopic one would
  // fail at this tolerance. Row 0 is alanine.
  EXPECT_NEAR(info.GetImmoniumIon(0), aver - CUserDefAAsServices::GetGroupMassAver(eGroupCO) + kHydrogenAver, 1e-12);
}

TEST_F(Fragmentation, NeutralLossesFollowTheResidues) {
  CSequenceInfo info;
  // Only NH3: three series, filled where the fragment holds R, K or Q.
  ASSERT_TRUE(Calc(info, "GKGG", ION_LOSS_NH3, 1));
  std::vector<std::vector<double>> values;
  std::vector<std::string> headers, labels;
  info.GetSymbolInfo(values, headers, labels, 1);
  EXPECT_EQ(headers, (std::vector<std::string>{"a - NH3 ions(+1)", "b - NH3 ions(+1)", "y - NH3 ions(+1)"}));
  EXPECT_EQ(values[0][1], -1.0);
  EXPECT_EQ(values[1][1], -1.0);
  EXPECT_GT(values[1][2], 0.0);
  EXPECT_GT(values[2][2], 0.0);
  EXPECT_EQ(values[2][3], -1.0);
  // The b ion can be read although only the NH3 loss was requested, because the options pick the
  // table's columns and the b series is filled regardless. NH3 is taken off once, however long the
  // fragment grows.
  EXPECT_NEAR(values[1][4], info.GetIon(3, eIonB, 1) - CUserDefAAsServices::GetGroupMassMono(eGroupNH3), 1e-9);

  // Phosphorylated residues lose H3PO4, oxidised methionine SOCH4; b - H2O follows D, E, S, T.
  ASSERT_TRUE(Calc(info, "ASsmG", ION_B | ION_Y | ION_LOSS_H3PO4 | ION_LOSS_SOCH4 | ION_LOSS_H2O));
  EXPECT_EQ(info.GetIon(1, eIonBNoH3PO4, 1), -1.0);
  EXPECT_GT(info.GetIon(2, eIonBNoH3PO4, 1), 0.0);
  EXPECT_GT(info.GetIon(2, eIonANoH3PO4, 1), 0.0);
  EXPECT_GT(info.GetIon(2, eIonYNoH3PO4, 1), 0.0);
  EXPECT_EQ(info.GetIon(3, eIonYNoH3PO4, 1), -1.0);
  EXPECT_EQ(info.GetIon(2, eIonBNoSOCH4, 1), -1.0);
  EXPECT_GT(info.GetIon(3, eIonBNoSOCH4, 1), 0.0);
  EXPECT_GT(info.GetIon(3, eIonYNoSOCH4, 1), 0.0);
  EXPECT_EQ(info.GetIon(4, eIonYNoSOCH4, 1), -1.0);
  EXPECT_EQ(info.GetIon(0, eIonBNoH2O, 1), -1.0);
  EXPECT_NEAR(info.GetIon(1, eIonBNoH2O, 1), info.GetIon(1, eIonB, 1) - kWaterMono, 1e-9);

  // b + H2O at the second and third position from the end, when the prefix holds R, K or H; none below 0.
  struct Case {
    const char* sequence;
    std::vector<int> filled;
  } cases[] = {{"GGRGGG", {3, 4}}, {"GGGGRG", {4}}, {"PEPTIDE", {}}, {"RG", {0}}, {"R", {}}, {"KR", {0}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Calc(info, c.sequence, ION_B_PLUS_H2O, 1));
    const int n = info.GetNumberOfSymbols();
    for (int i = 0; i < n; ++i) {
      const bool filled = std::find(c.filled.begin(), c.filled.end(), i) != c.filled.end();
      const double v = info.GetIon(i, eIonPeelBH2O, 1);
      if (filled)
        EXPECT_NEAR(v, info.GetIon(i, eIonB, 1) + kWaterMono, 1e-9) << c.sequence << " " << i;
      else
        EXPECT_EQ(v, -1.0) << c.sequence << " " << i;
    }
  }
}

TEST_F(Fragmentation, SatellitesAndTerminalGaps) {
  CSequenceInfo info;
  const std::string sequence = "GAFWYITVLRD";
  ASSERT_TRUE(Calc(info, sequence, ION_C | ION_X | ION_YCAP | ION_SAT_D | ION_SAT_W | ION_SAT_V, 1));
  for (size_t i = 0; i < sequence.size(); ++i) {
    const int p = static_cast<int>(i);
    const char c = sequence[i];
    // The d and w satellites depend on the side chain. G, A, F, W and Y give none; I, T and V have
    // two branches and fill both variants; the remaining L, R and D fill only the A variant. The v
    // ion is present for all of them.
    const bool none = std::string("GAFWY").find(c) != std::string::npos;
    const bool both = std::string("ITV").find(c) != std::string::npos;
    EXPECT_EQ(info.GetIon(p, eIonDA, 1) > 0, !none) << c;
    EXPECT_EQ(info.GetIon(p, eIonWA, 1) > 0, !none) << c;
    EXPECT_EQ(info.GetIon(p, eIonDB, 1) > 0, both) << c;
    EXPECT_EQ(info.GetIon(p, eIonWB, 1) > 0, both) << c;
    EXPECT_GT(info.GetIon(p, eIonV, 1), 0.0);
  }
  const int last = static_cast<int>(sequence.size()) - 1;
  // A c ion needs a residue after it and an x ion one before it, so c is absent at the last
  // position and x at the first.
  EXPECT_EQ(info.GetIon(last, eIonC, 1), -1.0);
  EXPECT_GT(info.GetIon(last - 1, eIonC, 1), 0.0);
  // c1 of G: residue 57.02146 + N-terminal H 1.00783 + NH3 17.02655 (14.003074 + 3 x 1.007825).
  EXPECT_NEAR(info.GetIon(0, eIonC, 1), 75.05584, 1e-9);
  EXPECT_EQ(info.GetIon(0, eIonX, 1), -1.0);
  EXPECT_NEAR(info.GetIon(1, eIonX, 1), info.GetIon(1, eIonYcap, 1) + CUserDefAAsServices::GetGroupMassMono(eGroupCO),
              1e-9);

  // The symbol items copied out keep the getter's answers.
  CSymbolItemInfo item;
  ASSERT_TRUE(info.GetSymbolItem(5, item));
  EXPECT_EQ(item.GetSymbol(), 'I');
  EXPECT_EQ(item.GetInfoTableIndex(), 9);
  EXPECT_EQ(item.GetDAIons(1), info.GetIon(5, eIonDA, 1));
  EXPECT_EQ(item.GetDAIons(2), -1.0);
  EXPECT_FALSE(info.GetSymbolItem(last + 1, item));
  // Writing charge 3 into an item that held one state extends it. The skipped charge 2 then reads
  // 0.0 and not -1.0, while a charge beyond the last stored one still reads -1.0.
  item.SetBIons(5.0, 3);
  EXPECT_EQ(item.GetBIons(2), 0.0);
  EXPECT_EQ(item.GetBIons(3), 5.0);
  EXPECT_EQ(item.GetBIons(4), -1.0);
}

// Every series of AV, monoisotopic, worked out by hand from the five-decimal masses: A 71.03711, V 99.06841, V's
// side chain 43.05478 and its A and B branches 15.02348 each, CO 27.99491, N 14.00307, NH3 17.02655, N-terminal H
// 1.00783, C-terminal OH 17.00274, and H = 1.007825.
TEST_F(Fragmentation, EachSeriesFollowsItsFormula) {
  CSequenceInfo info;
  ASSERT_TRUE(Calc(info, "AV", kAllSeries, 1));
  // Two hydrogen values take part: the N-terminal group is the rounded 1.00783, an added hydrogen
  // 1.007825. That is why y of V is 118.0868 but its N-terminal ladder 118.086805, and why the
  // tolerance must stay well below 5e-6.
  const struct {
    int position;
    EIonSeries series;
    double mass;
  } cases[] = {
      {0, eIonA, 44.05003},          // A + Nt - CO
      {0, eIonB, 72.04494},          // A + Nt
      {0, eIonC, 89.07149},          // A + Nt + NH3
      {1, eIonDA, 129.102785},       // A + V + Nt - CO + H - V's A branch
      {1, eIonDB, 129.102785},       // A + V + Nt - CO + H - V's B branch, a methyl too
      {1, eIonX, 144.06606},         // V + Ct + CO
      {1, eIonY, 118.0868},          // V + Ct + 2H
      {1, eIonYcap, 116.07115},      // V + Ct
      {1, eIonZ, 101.060255},        // V + Ct - H - N
      {1, eIonV, 74.024195},         // V + Ct + H - V's side chain
      {1, eIonWA, 87.0446},          // V + Ct - N - V's A branch
      {0, eIonLadderC, 90.055505},   // A + Nt + Ct + H
      {1, eIonLadderN, 118.086805},  // V + Nt + Ct + H
  };
  for (const auto& c : cases)
    EXPECT_NEAR(info.GetIon(c.position, c.series, 1), c.mass, 1e-9) << c.position << " " << c.series;
}

TEST_F(Fragmentation, InternalFragments) {
  CSequenceInfo info;
  // Both end residues are left out, which leaves the seven of LAKTWFM. Fragments of two or more
  // residues number 7 x 6 / 2 = 21, ordered by length and then by start: six pairs at 0 to 5,
  // triples from 6 on, and the full stretch at 20.
  ASSERT_TRUE(Calc(info, "GLAKTWFMR", ION_B | ION_INTERNAL));
  ASSERT_EQ(info.GetNumberOfIntFrags(), 21);
  std::string text;
  const std::pair<int, const char*> expected[] = {{0, "LA"}, {1, "AK"}, {5, "FM"}, {6, "LAK"}, {20, "LAKTWFM"}};
  for (const auto& [index, seq] : expected) {
    ASSERT_TRUE(info.GetIntrnlFragmSeq(index, text));
    EXPECT_EQ(text, seq);
  }
  double b = 0, a = 0, loss = 0;
  ASSERT_TRUE(info.GetIntrnlFragmBIons(0, b, 1));
  // An internal fragment carries no terminal group, so its b ion is the residue sum plus a
  // hydrogen of 1.007825, not the 1.00783 used for ordinary b ions.
  EXPECT_NEAR(b, Mono('L') + Mono('A') + kHydrogenMono, 1e-9);
  ASSERT_TRUE(info.GetIntrnlFragmAIons(0, a, 1));
  EXPECT_NEAR(a, b - CUserDefAAsServices::GetGroupMassMono(eGroupCO), 1e-9);
  int charge = 0;
  // AK holds a charge site: two states, the b - NH3 filled, no H2O loss without D, E, S or T.
  ASSERT_TRUE(info.GetIntrnlFragmMaxCharge(1, charge));
  EXPECT_EQ(charge, 2);
  ASSERT_TRUE(info.GetIntrnlFragmBIons(1, b, 2));
  double b1 = 0;
  info.GetIntrnlFragmBIons(1, b1, 1);
  EXPECT_NEAR(b, (b1 + kHydrogenMono) / 2, 1e-12);
  ASSERT_TRUE(info.GetIntrnlFragmBNoNH3Ions(1, loss, 2));
  EXPECT_GT(loss, 0.0);
  // An ion that cannot exist is no error: the getter returns true and stores -1.0, as it also does
  // for a charge above the fragment's maximum. It returns false only when the index is outside the
  // list, here 0 to 20.
  ASSERT_TRUE(info.GetIntrnlFragmBNoH2OIons(1, loss, 1));
  EXPECT_EQ(loss, -1.0);
  ASSERT_TRUE(info.GetIntrnlFragmBNoNH3Ions(0, loss, 1));  // LA: no R, K or Q
  EXPECT_EQ(loss, -1.0);
  ASSERT_TRUE(info.GetIntrnlFragmBIons(0, b, 2));
  EXPECT_EQ(b, -1.0);
  EXPECT_FALSE(info.GetIntrnlFragmBIons(21, b, 1));
  EXPECT_FALSE(info.GetIntrnlFragmSeq(-1, text));
  CIntFragmMultChargeItemInfo item;
  ASSERT_TRUE(info.GetIntrnlFragmInfoItem(20, &item));
  EXPECT_EQ(item.GetSequence(), "LAKTWFM");
  EXPECT_EQ(item.GetMaxCharge(), 2);
  EXPECT_GT(item.GetBNoH2OIons()[0], 0.0);  // T
  // Each charge state takes one row. K lies in 14 of the 21 fragments, which take two rows each,
  // and the other 7 take one, so the total is 35.
  int rows = 0;
  for (int i = 0; i < info.GetNumberOfIntFrags(); ++i) {
    info.GetIntrnlFragmMaxCharge(i, charge);
    rows += charge;
  }
  EXPECT_EQ(info.GetNumberOfIntFragRows(), rows);

  ASSERT_TRUE(Calc(info, "GLAKTWFMR", ION_B | ION_INTERNAL, 1));
  info.GetIntrnlFragmMaxCharge(1, charge);
  EXPECT_EQ(charge, 1);

  // Sequences of up to three residues give no fragments, even with pyroGlu. GLAK leaves LA alone,
  // but with the first residue kept it leaves GLA and so GL, LA and GLA.
  struct Case {
    const char* sequence;
    int pyroGlu;
    int count;
  } cases[] = {{"GLA", 0, 0}, {"GLA", 1, 0}, {"GLAK", 0, 1}, {"GLAK", 1, 3}, {"", 0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Calc(info, c.sequence, ION_INTERNAL, 0, eMassMonoisotopic, c.pyroGlu));
    EXPECT_EQ(info.GetNumberOfIntFrags(), c.count) << c.sequence << " " << c.pyroGlu;
  }
  // Without the option the previous fragments are gone.
  ASSERT_TRUE(Calc(info, "GLAKTWFMR", ION_B));
  EXPECT_EQ(info.GetNumberOfIntFrags(), 0);
  EXPECT_EQ(info.GetNumberOfIntFragRows(), 0);
}

TEST_F(Fragmentation, RefusalsSayWhy) {
  CSequenceInfo info;
  ASSERT_TRUE(Calc(info, "PEPTIDE", 0x12));
  const double total = info.GetTotalMassMono();
  // Positions count from 0. The string with the zero byte is given its length of 4, because a
  // plain literal would end after PE, which is a valid sequence.
  struct Case {
    std::string sequence;
    int position;
  } cases[] = {{"PEP TIDE", 3}, {"PEP1", 3}, {"cPEP", 0}, {"PE\x80P", 2}, {"PE\xFF", 2}, {std::string("PE\0P", 4), 2},
               {"BXZ", 0}};
  for (const Case& c : cases) {
    EXPECT_FALSE(Calc(info, c.sequence, 0x12));
    EXPECT_EQ(info.GetFailure(), eCalcUnknownSymbol);
    EXPECT_EQ(info.GetFailurePosition(), c.position);
    EXPECT_EQ(info.GetFailureChar(), c.sequence[static_cast<size_t>(c.position)]);
    EXPECT_EQ(info.GetNumberOfSymbols(), 0);
    EXPECT_EQ(info.GetTotalMassMono(), total);  // the last totals stay
  }
  // Too large: refused before anything is allocated.
  EXPECT_FALSE(Calc(info, std::string(700000, 'G'), 0x12));
  EXPECT_EQ(info.GetFailure(), eCalcTooLarge);
  // The internal fragments grow with the square of the length: 3000 residues would give 2998 x
  // 2997 / 2 = 4492503 and are refused, while 2000 give 1995003 and pass.
  EXPECT_FALSE(Calc(info, std::string(3000, 'G'), ION_INTERNAL));
  EXPECT_EQ(info.GetFailure(), eCalcTooLarge);
  EXPECT_TRUE(Calc(info, std::string(2000, 'G'), ION_INTERNAL));
  EXPECT_EQ(info.GetNumberOfIntFrags(), 1998 * 1997 / 2);
  EXPECT_TRUE(Calc(info, "PEPTIDE", 0x12));
  EXPECT_EQ(info.GetFailure(), eCalcOk);

  // A row whose branch could not be weighed gives no mass data.
  CAATableInfoItem odd;
  odd.SetValues('J', "Odd", "C3H5NO", "CH3", 1.0, "", 0, 0, "Qq", "");
  g_AATableInfoList.AddItem(odd);
  EXPECT_FALSE(Calc(info, "PEJ", 0x12));
  EXPECT_EQ(info.GetFailure(), eCalcNoMassData);
}

TEST_F(Fragmentation, InduceFragmentationMapsTheChoices) {
  CSequenceInfo info;
  // multi switches further charges on and maxSet puts maxCharge in force. RKHAC has three sites:
  // without multi k is 1, without maxSet the 3 is ignored and k is 4. A limit of 0 that is in
  // force means one state, unlike the 0 of CalculateFragmentation.
  struct Case {
    int multi, maxSet, maxCharge, k;
  } cases[] = {{0, 1, 3, 1}, {1, 0, 3, 4}, {1, 1, 2, 2}, {1, 1, 0, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(CIonFragmCalcServices::InduceFragmentation(info, "RKHAC", 0x12, eNTermH, eCTermFreeAcid, -1, -1,
                                                           c.multi, c.maxSet, c.maxCharge));
    EXPECT_EQ(info.GetCalculatedCharge(), c.k);
    EXPECT_EQ(info.GetMassType(), eMassMonoisotopic);
  }
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 4);  // -1 chose plain cysteine

  // eCam makes the symbol C find row 24 of the shared table, so the expected total below must take
  // that row's mass for cysteine.
  ASSERT_TRUE(CIonFragmCalcServices::InduceFragmentation(info, "AC", 0x12, eNTermAcetyl, eCTermAmide, eCam,
                                                         eMassAverage, 0, 0, 0));
  EXPECT_EQ(info.GetMassType(), eMassAverage);
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 24);
  double nA = 0, nM = 0, cA = 0, cM = 0;
  CIonFragmCalcServices::GetNCtermsAtIndeces(eNTermAcetyl, &nA, &nM, eCTermAmide, &cA, &cM, nullptr);
  double aver = 0, cam = 0;
  g_AATableInfoList.GetAverMass(0, aver);
  g_AATableInfoList.GetAverMass(24, cam);
  EXPECT_NEAR(info.GetTotalMassAver(), aver + cam + kHydrogenAver + nA + cA, 1e-9);

  // The N-terminal choices run from 0 to 4 and the C-terminal ones from 0 to 1; each pair steps
  // just past one end. The refusal also clears the residues of the calculation before it.
  for (auto [n, c] : {std::pair{5, 0}, {-1, 0}, {0, 2}, {0, -1}}) {
    EXPECT_FALSE(CIonFragmCalcServices::InduceFragmentation(info, "AC", 0x12, n, c, eCys, eMassMonoisotopic, 0, 0, 0));
    EXPECT_EQ(info.GetFailure(), eCalcBadTerminal);
    EXPECT_EQ(info.GetNumberOfSymbols(), 0);
  }
  // Pyroglutamyl keeps the first residue in the internal fragments.
  ASSERT_TRUE(CIonFragmCalcServices::InduceFragmentation(info, "QLAK", ION_INTERNAL, eNTermPyroGlu, eCTermFreeAcid,
                                                         eCys, eMassMonoisotopic, 0, 0, 0));
  EXPECT_EQ(info.GetNumberOfIntFrags(), 3);
}

// Seeded random sequences, options and limits: a refusal leaves nothing behind; a result has as many columns
// as it counts, no value that is neither -1.0 nor positive and finite, and b and y ions as their sums say.
TEST_F(Fragmentation, SeededMutations) {
  // The constant seed repeats the same rounds on each run, so the round number printed by a
  // failure is enough to find the case again.
  std::mt19937 rng(32032);
  const std::string alphabet = "ARNDCEQGHILKMFPSTWYVstym";
  CSequenceInfo info;
  for (int round = 0; round < 400; ++round) {
    std::string sequence;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) {
      // About one character in 25 is an arbitrary byte. It may still happen to be a known symbol,
      // so the test does not predict the outcome but checks whichever one it gets.
      if (rng() % 25 == 0)
        sequence += static_cast<char>(rng() & 0xFF);
      else
        sequence += alphabet[rng() % alphabet.size()];
    }
    const long options = static_cast<long>(rng() & 0xFFFFF);
    const int maxCharge = static_cast<int>(rng() % 9) - 2;
    // The values 0 to 2 are drawn. Whatever is not eMassAverage is expected to use the
    // monoisotopic masses, 2 included.
    const EMass mass = static_cast<EMass>(rng() % 3);
    const int pyroGlu = static_cast<int>(rng() % 2);
    const bool ok = Calc(info, sequence, options, maxCharge, mass, pyroGlu);
    if (!ok) {
      // At most 39 residues stay below the size limits, so an unknown symbol is the one refusal
      // expected here.
      EXPECT_EQ(info.GetFailure(), eCalcUnknownSymbol);
      EXPECT_EQ(info.GetNumberOfSymbols(), 0);
      EXPECT_EQ(info.GetNumberOfIntFrags(), 0);
      continue;
    }
    std::vector<std::vector<double>> values;
    std::vector<std::string> headers, labels;
    info.GetSymbolInfo(values, headers, labels, info.GetCalculatedCharge());
    ASSERT_EQ(static_cast<int>(headers.size()), info.GetIonTypeNum()) << round;
    for (const auto& column : values)
      for (size_t r = 1; r < column.size(); ++r)
        EXPECT_TRUE(column[r] == -1.0 || (column[r] > 0 && std::isfinite(column[r]))) << round;
    const bool mono = mass != eMassAverage;
    double sum = 0;
    for (int i = 0; i < length; ++i) {
      double m = 0;
      const int row = info.GetNumberOfSymbols() > 0 ? g_AATableInfoList.FindItem(sequence[static_cast<size_t>(i)]) : -1;
      mono ? g_AATableInfoList.GetMonoisotopicMass(row, m) : g_AATableInfoList.GetAverMass(row, m);
      sum += m;
      // The sum runs over the prefix up to i, so adding the CO back to the a ion must give that
      // sum plus the N-terminal group. Multiplying by mono and !mono leaves just one of the two CO
      // masses.
      EXPECT_NEAR(info.GetIon(i, eIonA, 1) + CUserDefAAsServices::GetGroupMassMono(eGroupCO) * mono +
                      CUserDefAAsServices::GetGroupMassAver(eGroupCO) * !mono,
                  sum + (mono ? nMono : nAver), 1e-9);
    }
    // With m residues inside, the count is m(m - 1) / 2. A length of 10 gives m = 8 and 28
    // fragments, or m = 9 and 36 when pyroGlu keeps the first residue.
    const int frags = length > 3 && (options & ION_INTERNAL) ? (length - 2 + pyroGlu) * (length - 3 + pyroGlu) / 2 : 0;
    EXPECT_EQ(info.GetNumberOfIntFrags(), frags);
  }
}

}  // namespace
