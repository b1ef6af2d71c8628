/*
 * Checks the tables that show calculated ions and matched protein fragments, and the peak labels
 * and reference masses made from them. For ions, a sequence is fragmented into one CSequenceInfo,
 * from which both table objects are reloaded; their cells then feed the label list and the
 * reference file. For proteins, hand-made rows go straight into the results table, which numbers,
 * sorts and labels them. The ion tests need the global residue table, which their fixture loads
 * and empties again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/IonResultTables.h"
#include "data/calculators/ProteinResults.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXUserPkLabels.h"

namespace {

class IonTables : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    g_AATableInfoList.DeleteAll();
    ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  }
  void TearDown() override { g_AATableInfoList.DeleteAll(); }
  // Reloads both tables after each calculation, so neither shows ions of an earlier sequence. With
  // maxCharge left at 0 the charge is not held to 1: LLKR gets ions up to b4(+3).
  void Calc(const std::string& sequence, long options, EMass mass = eMassMonoisotopic, int maxCharge = 0) {
    ASSERT_TRUE(CIonFragmCalcServices::InduceFragmentation(info, sequence, options, eNTermH, eCTermFreeAcid, eCys, mass,
                                                           maxCharge != 1, maxCharge > 1, maxCharge));
    ions.ReloadData(info);
    internal.ReloadData(info);
  }
  CSequenceInfo info;
  CIonsTableData ions;
  CIntrnlFragmTableData internal;
};

TEST_F(IonTables, CellsAndLayout) {
  Calc("PEPTIDE", ION_B | ION_Y);
  // Column 0 holds the row labels and each of the seven residues has its own column, so column 1
  // belongs to ion index 0.
  EXPECT_EQ(ions.GetNumColumns(), 8);
  EXPECT_EQ(ions.GetHeader(0), "Ions(charge)");
  EXPECT_EQ(ions.GetHeader(7), "E");
  ASSERT_EQ(ions.GetNumRows(), 2);
  EXPECT_EQ(ions.GetRowLabel(0), "b ions(+1)");
  EXPECT_EQ(ions.GetCellText(0, 1), "98.061");
  EXPECT_EQ(ions.GetCellValue(0, 1), info.GetIon(0, eIonB, 1));
  // Exactly -1 marks an ion that does not exist; another negative value is still printed as a
  // number.
  EXPECT_EQ(FormatIonCell(-1.0), " -- ");
  EXPECT_EQ(FormatIonCell(-0.5), "-0.500");
  EXPECT_EQ(internal.GetNumRows(), 0);
  EXPECT_EQ(internal.GetNumColumns(), 2);
  EXPECT_STREQ(internal.GetHeader(0), "Internal sequence");

  // A fragment holding two charge sites gives three rows; a missing loss shows " -- " and sorts as -1.
  Calc("APKRA", ION_B | ION_INTERNAL);
  // The fragments leave out the first and last residue: PK, KR and PKR. PK holds one charge site
  // and gives charges 1 and 2; the other two hold K and R and give charges 1 to 3.
  ASSERT_EQ(internal.GetNumRows(), 2 + 3 + 3);
  EXPECT_EQ(internal.GetCellText(5, 0), "PKR(+1)");
  EXPECT_EQ(internal.GetCellText(7, 0), "PKR(+3)");
  EXPECT_EQ(internal.GetCellText(0, 3), " -- ");  // PK cannot lose water
  EXPECT_STREQ(internal.GetHeader(4), "a ions");

  // The sort directions are static and so shared by all tables. A click sorts in the stored
  // direction and turns it round, so two clicks bring the entry back to 1; creating a table resets
  // them all.
  CIntrnlFragmTableData::InitSortOrderArr();
  internal.OnColClick(1);  // ascending by b
  for (int r = 1; r < internal.GetNumRows(); ++r) EXPECT_LE(internal.GetRecord(r - 1).b, internal.GetRecord(r).b);
  internal.OnColClick(1);  // then descending
  for (int r = 1; r < internal.GetNumRows(); ++r) EXPECT_GE(internal.GetRecord(r - 1).b, internal.GetRecord(r).b);
  EXPECT_EQ(CIntrnlFragmTableData::m_iSortOrderArr[1], 1);
  internal.OnColClick(0);
  EXPECT_EQ(internal.GetCellText(0, 0), "KR(+1)");
  CIntrnlFragmTableData another;  // a new table starts every direction afresh
  EXPECT_EQ(CIntrnlFragmTableData::m_iSortOrderArr[0], 1);
}

// Ions from the N-terminus take the column as their number, those from the C-terminus count back
// from the column total: y in column 2 of 8 is y6. With nTerm 2 the number rises by one, so a in
// column 3 becomes a4. Losses appear as whole masses, an immonium ion as its residue letter alone,
// and ladder rows get no label.
TEST_F(IonTables, LabelRules) {
  struct Case {
    const char* row;
    int column, nTerm;
    const char* header;
    const char* label;
  } cases[] = {
      {"b ions(+1)", 3, 0, "P", "b3(+1)"},
      {"y - H2O ions(+2)", 2, 0, "E", "y6 - 18(+2)"},
      {"d-a ions(+1)", 4, 0, "T", "d4a(+1)"},
      {"b + H2O ions(+1)", 2, 0, "E", "b2 + H2O(+1)"},
      {"immonium ions", 5, 0, "L", "L"},
      {"a ions(+1)", 3, 2, "P", "a4(+1)"},
      {"m-ions", 5, 0, "L", "m - L"},
      {"C-term ladder ions(+1)", 2, 0, "E", ""},
      {"N-term ladder ions(+1)", 2, 0, "E", ""},
      {"y - NH3 ions(+1)", 7, 0, "E", "y1 - 17(+1)"},
      {"b - H3PO4 ions(+3)", 1, 0, "s", "b1 - 98(+3)"},
      {"y - SOCH4 ions(+1)", 1, 0, "m", "y7 - 64(+1)"},
      {"", 1, 0, "P", ""},
      {"w-b ions(+1)", 4, 0, "T", "w4b(+1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessIonFragmRowLbl(c.row, c.column, 8, c.nTerm, c.header), c.label) << c.row;
  EXPECT_EQ(ProcessIntrnlFragmRowLbl("PEP(+1)", 1), "PEP(+1)");
  EXPECT_EQ(ProcessIntrnlFragmRowLbl("PEP(+1)", 2), "PEP(+1) - 17");
  EXPECT_EQ(ProcessIntrnlFragmRowLbl("PEP(+1)", 3), "PEP(+1) - 18");
  EXPECT_EQ(ProcessIntrnlFragmRowLbl("PEP(+1)", 4), "PEP(+1) - 28");
  EXPECT_EQ(ProcessIntrnlFragmRowLbl("PEP(+1)", 0), "");
  // Anything without a complete, positive charge in brackets counts as charge 1, whether it is
  // missing, zero, empty or the brackets are the wrong way round.
  struct Charge {
    const char* label;
    int charge;
  } charges[] = {{"b3(+1)", 1}, {"y6 - 18(+2)", 2}, {"PEP(+12) - 17", 12}, {"L", 1}, {"x(+0)", 1},
                 {"x()", 1},    {")(+2", 1}};
  for (const Charge& c : charges) EXPECT_EQ(ParseStrForCharge(c.label), c.charge) << c.label;
}

TEST_F(IonTables, LabelListAndReferenceEntries) {
  CIonsTableData noIons;
  CIntrnlFragmTableData noInternal;
  auto empty = BuildIonLabelList(noIons, noInternal, 0.5, 0);
  EXPECT_EQ(empty->GetNumUserLabels(), 0);
  // Even an empty list reports a change, so labels shown before can be replaced by none.
  EXPECT_EQ(empty->LabelsChanged(), 1);
  EXPECT_EQ(empty->GetUserLabelType(), 0);
  EXPECT_EQ(empty->GetUseChargeState(), 0);

  // Two leucines give two labels "L"; ladder rows give none; doubly charged cells keep their charge.
  Calc("LLKR", ION_IMMONIUM | ION_B | ION_LADDER_C);
  auto labels = BuildIonLabelList(ions, internal, 0.25, 0);
  std::vector<std::string> texts;
  for (int i = 0; i < labels->GetNumUserLabels(); ++i) {
    std::string text;
    double x = 0, tol = 0;
    int charge = 0;
    labels->GetUserLabel(i, text, x, tol, charge);
    texts.push_back(text);
    EXPECT_EQ(tol, 0.25);
    EXPECT_EQ(charge, ParseStrForCharge(text));
    if (text == "b3(+2)") {
      // The label takes its mass from the cell text, rounded to three decimals, and so differs
      // from the calculated value. The reference entries below keep the full value.
      EXPECT_EQ(x, std::stod(ions.GetCellText(2, 3)));  // the mass the cell shows
      EXPECT_NE(x, info.GetIon(2, eIonB, 2));
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"L", "L", "K", "R", "b1(+1)", "b2(+1)", "b3(+1)", "b4(+1)", "b3(+2)",
                                             "b4(+2)", "b4(+3)"}));

  // Reference entries: the engine's value, the label's charge, 'a' or 'r' by the mass kind; written and read back.
  for (EMass mass : {eMassAverage, eMassMonoisotopic}) {
    Calc("LLKR", ION_B, mass);
    CRefMassFile file;
    BuildIonRefEntries(ions, internal, mass, 0, file);
    // Four ions carry one charge. Only b3 and b4 reach the basic residues, giving b3(+2), b4(+2)
    // and b4(+3), so there are seven entries and index 4 is b3(+2).
    ASSERT_EQ(file.m_entries.size(), 7u);
    const CRefMassInfo& b3 = file.m_entries[4];
    EXPECT_EQ(b3.name, "b3(+2)");
    EXPECT_EQ(b3.charge, 2);
    EXPECT_EQ(b3.mass, info.GetIon(2, eIonB, 2));
    EXPECT_EQ(b3.type, mass == eMassAverage ? 'a' : 'r');
    file.m_fileName = calctest::Folder() + "ions.ref";
    ASSERT_TRUE(file.Export());
    CRefMassFile back;
    back.m_fileName = file.m_fileName;
    ASSERT_TRUE(back.Import());
    ASSERT_EQ(back.m_entries.size(), 7u);
    bool found = false;
    // Looks for the entry by name and charge, so the test does not depend on the order in which
    // the file returns its entries.
    for (const CRefMassInfo& r : back.m_entries) found = found || (r.name == "b3(+2)" && r.charge == 2);
    EXPECT_TRUE(found);
  }

  // Internal labels of a long peptide keep their charge whatever their length.
  std::string peptide = "G";
  for (int i = 0; i < 28; ++i) peptide += "AK";
  Calc(peptide + "G", ION_INTERNAL, eMassMonoisotopic, 2);
  CRefMassFile file;
  BuildIonRefEntries(ions, internal, 1, 0, file);
  const CRefMassInfo& last = file.m_entries.back();
  // The label must exceed 50 characters, so that a name cut to a short length would lose the
  // charge at its end, and the charge read from it would be wrong.
  EXPECT_GT(last.name.size(), 50u);
  EXPECT_EQ(last.name.substr(last.name.size() - 9), "(+2) - 28");
  EXPECT_EQ(last.charge, 2);
}

// The stored numbers 1, 0, 0 and -1 differ from the displayed ones on purpose, and one sequence is
// in lower case to test sorting without regard to case. Each peak lies 0.0078 Da above its
// fragment.
CPFragmMatchRows MatchRows() {
  CPFragmMatchRows rows(4);
  const int numbers[4] = {1, 0, 0, -1};
  const char* seqs[4] = {"peptide", "AAK", "GGR", "PEPTIDE"};
  const double masses[4] = {1234.56, 300.25, 2000.0, 900.5};
  for (int i = 0; i < 4; ++i) {
    rows[static_cast<size_t>(i)].Set(numbers[i], 12 + i, 20 + i, seqs[i], masses[i]);
    rows[static_cast<size_t>(i)].SetExpMass(masses[i] + 0.0078);
    rows[static_cast<size_t>(i)].SetTolerType(eTolerDa);
  }
  return rows;
}

// The first column shows the place in the list, not the stored fragment number. Each column keeps
// its own direction: the sequence column starts ascending although the mass column was just turned
// to descending.
TEST(ProteinResults, NumbersSortingAndLabels) {
  CPFragmResultsData data(MatchRows());
  ASSERT_EQ(data.GetNumColumns(), 6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data.GetCellText(i, 0), std::to_string(i + 1));
  EXPECT_STREQ(data.GetHeader(4), "Experimental Mass");
  EXPECT_EQ(data.GetCellText(0, 1), "12-20");
  EXPECT_EQ(data.GetCellText(0, 3), "1234.5600");
  EXPECT_EQ(data.GetCellText(0, 5), "0.0078");
  for (const int row : {-1, 4}) EXPECT_EQ(data.GetCellText(row, 1), "") << row;  // no such row: an empty cell

  data.OnColClick(3);
  EXPECT_EQ(data.GetCellText(0, 3), "300.2500");
  data.OnColClick(3);
  EXPECT_EQ(data.GetCellText(0, 3), "2000.0000");
  data.OnColClick(2);  // sequence, case ignored, ascending on its first click
  EXPECT_EQ(data.GetCellText(0, 2), "AAK");
  EXPECT_EQ(data.GetCellText(1, 2), "GGR");

  // The first table has been reordered by the clicks, so the label checks need one in its original
  // order.
  CPFragmResultsData fresh(MatchRows());
  // The flags stand for experimental mass, error, position, sequence and calculated mass. The
  // first puts the peak mass, 1234.56 + 0.0078, in front and the rest in brackets; position then
  // comes before sequence, while without it the sequence leads.
  struct Case {
    CPFragmLblOptsSettings options;
    const char* text;
  } cases[] = {
      {{0, 1, 1, 1, 1}, "peptide, (12-20), M1234.5600, E0.0078"},
      {{1, 1, 1, 1, 1}, "1234.5678 ((12-20), peptide, M1234.5600, E0.0078)"},
      {{1, 0, 1, 0, 0}, "1234.5678 (12-20)"},
      {{0, 0, 0, 1, 0}, "peptide"},
      {{1, 0, 0, 1, 1}, "1234.5678 (peptide, M1234.5600)"},
  };
  for (const Case& c : cases) EXPECT_EQ(fresh.GetLabelText(0, c.options), c.text);

  auto labels = fresh.BuildLabelList(CPFragmLblOptsSettings{}, 10, eTolerPpm);
  ASSERT_EQ(labels->GetNumUserLabels(), 4);
  std::string text;
  double x = 0, tol = 0;
  int charge = -1;
  labels->GetUserLabel(2, text, x, tol, charge);
  EXPECT_EQ(text, "GGR");
  EXPECT_DOUBLE_EQ(x, 2000.0078);
  // Ten ppm are taken of the calculated mass: 2000.0 gives 0.02 Da, whereas the peak at 2000.0078
  // would give 0.020000078. A tolerance in Da is passed on unchanged.
  EXPECT_DOUBLE_EQ(tol, 0.02);
  EXPECT_EQ(charge, 0);
  labels = fresh.BuildLabelList(CPFragmLblOptsSettings{}, 0.5, eTolerDa);
  labels->GetUserLabel(0, text, x, tol, charge);
  EXPECT_EQ(tol, 0.5);
  EXPECT_EQ(labels->LabelsChanged(), 1);

  CPFragmRows all(2);
  all[0].Set(1, 1, 3, "AAK", 300.25);
  all[1].Set(0, 1, 6, "AAKGGR", 600.5);
  CPFragmResultsData listed(all);
  EXPECT_EQ(listed.GetNumColumns(), 4);
  EXPECT_STREQ(listed.GetHeader(3), "Mass");
  EXPECT_EQ(listed.GetCellText(1, 0), "2");
  // A plain list of fragments has no peaks to label, so the result is a null pointer that a caller
  // has to test for.
  EXPECT_EQ(listed.BuildLabelList(CPFragmLblOptsSettings{}, 0.5, eTolerDa), nullptr);

  // The experimental mass alone does not count as a column: the call returns the message and
  // switches the sequence on. With another flag set, such as the error, it returns 0 and changes
  // nothing.
  CPFragmLblOptsSettings none{1, 0, 0, 0, 0};
  EXPECT_EQ(EnsureOneLabelColumn(none), IDS_ONE_LABEL_COLUMN);
  EXPECT_EQ(none.sequenceLabel, 1);
  EXPECT_EQ(CalculatorText(IDS_ONE_LABEL_COLUMN), std::string("At least one column must be selected."));
  CPFragmLblOptsSettings some{0, 1, 0, 0, 0};
  EXPECT_EQ(EnsureOneLabelColumn(some), 0);
  EXPECT_EQ(some.sequenceLabel, 0);
}

}  // namespace
