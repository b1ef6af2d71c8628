// Deisotoping, single-charge conversion, dual-trace arithmetic and peak reduction through the toolkit server,
// registered in the test's own registry.
#include "app/document/tests/DocFixture.h"
#include "peakutil/VXPeakTable.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;

class DocToolkit : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    const std::string command =
        std::string("'") + KORVANE_REGSVR + "' '" + KORVANE_TOOLKIT_SERVER + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    elements = std::make_unique<CZTElementIO>();
    ASSERT_TRUE(CZTElementIniFile::Read(KORVANE_ELEMENTS_INI, "Element Table", *elements));
    host.elementTable = elements.get();
    ASSERT_TRUE(Open(Record("esi")));
  }
  void TearDown() override {
    doc.reset();
    elements.reset();
    DocTest::TearDown();
  }
  // Trace i holds sticks at (x, y) with the given title; its last table holds them as peaks with the charges.
  void PutSticks(int i, const std::vector<double>& x, const std::vector<double>& y, const std::vector<int>& charges,
                 const std::string& title, int centroid = 1) {
    specView.activeTrace = i;
    ASSERT_TRUE(doc->SetSpecTraceData(x.data(), y.data(), static_cast<long>(x.size())));
    doc->SpecTrace(i).SetCentroid(centroid);
    doc->SpecTrace(i).SetTraceTitle(title);
    VXPeakTable* table = doc->SpecTrace(i).GetPeakTable(-1);
    ASSERT_NE(table, nullptr);
    table->DeleteAllPeaks();
    for (size_t k = 0; k < x.size(); ++k)
      table->AddPeak(x[k], y[k], 0, x[k], 0, 0, x[k], 0, 0, x[k], y[k], 0, 0, 0, 0, charges.empty() ? 0 : charges[k]);
    host.macroLines.clear();
  }
  // Whether the spectrum history holds an entry under trace i's title.
  bool InHistory(int i) {
    const std::vector<std::string>* titles = doc->GetSpecHistoryTitles();
    return titles && std::find(titles->begin(), titles->end(), doc->GetSpecTraceTitle(i)) != titles->end();
  }
  std::vector<double> Xs(int i) {
    std::vector<double> out;
    for (int k = 0; k < doc->GetSpecTraceSize(i); ++k) out.push_back(doc->SpecTrace(i).GetXVal(k));
    return out;
  }
  std::unique_ptr<CZTElementIO> elements;
};

TEST_F(DocToolkit, DeisotopingGroupsByChargeAndRecordsItsFormulas) {
  // A charge-0 peak, a doubly charged pair, a charge-6 peak and one at 35000.
  PutSticks(0, {500.0, 1000.5, 1001.0, 1200.0, 35000.0}, {10.0, 100.0, 50.0, 30.0, 40.0}, {0, 2, 2, 6, 1},
            "Spec 1 [BP = 1.0, 1]");
  const BOOL done = doc->DeisotopeSpectrum(0, 1, "C4938H7758N1358O147S42", "H");
  (void)done;  // the toolkit may reject a group; the destination is written either way
  const std::vector<double> x = Xs(1);
  ASSERT_FALSE(x.empty());
  EXPECT_EQ(x.front(), 500.0) << "charge 0 passes unchanged";
  for (double m : x) {
    EXPECT_LT(m, 35000.0);
    EXPECT_NE(m, 1200.0) << "charge 6 is dropped";
  }
  EXPECT_EQ(doc->GetSpecTraceTitle(1).rfind("Spec 1 =>DI[BP = ", 0), 0u) << doc->GetSpecTraceTitle(1);
  EXPECT_TRUE(doc->IsSpecCentroid(1));
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Spectrum peak deisotoping",
                                      "\tActiveDocument.SpecSetup.DeisotopeBaseFormula = \"C4938H7758N1358O147S42\"",
                                      "\tActiveDocument.SpecSetup.DeisotopeAdductFormula = \"H\"",
                                      "\tActiveDocument.SpecView.DeisotopeSpectrum"}));
  EXPECT_EQ(specView.copiedRanges.back(), (std::pair<int, int>{0, 1}));

  // Refusals change nothing and record nothing.
  host.macroLines.clear();
  PutSticks(2, {36000.0}, {5.0}, {0}, "Heavy");
  VXPeakTable* table = doc->SpecTrace(2).GetPeakTable(-1);
  table->DeleteAllPeaks();
  EXPECT_FALSE(doc->DeisotopeSpectrum(2, 3, "C6H12O6", "H"));
  EXPECT_FALSE(doc->DeisotopeSpectrum(0, 8, "C6H12O6", "H"));
  host.elementTable = nullptr;
  {
    ScriptedBoxes boxes;
    boxes.expect("Element database not available!");
    EXPECT_FALSE(doc->DeisotopeSpectrum(0, 1, "C6H12O6", "H"));
  }
  EXPECT_TRUE(host.macroLines.empty());
}

// A doubly charged pair 0.5 apart is one cluster at mass 2001: its isotope (about 0.75 of the first peak for 11
// glucose units) moves into the first peak, which comes back at m/z 2001 / 2 = 1000.5, and the redetected peaks
// carry the charges of the sticks.
TEST_F(DocToolkit, DeisotopedClustersComeBackAtTheirMzWithTheirCharge) {
  host.peakDetectType = 2;  // the toolkit's detector: one peak per stick
  PutSticks(0, {500.0, 1000.5, 1001.0}, {10.0, 100.0, 50.0}, {0, 2, 2}, "Spec 1 [BP = 1.0, 1]");
  ASSERT_TRUE(doc->DeisotopeSpectrum(0, 1, "C6H12O6", "H"));
  EXPECT_EQ(Xs(1), (std::vector<double>{500.0, 1000.5}));
  EXPECT_EQ(doc->SpecTrace(1).GetYVal(1), 150.0);
  VXPeakTable* table = doc->SpecTrace(1).GetPeakTable(-1);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetNumPeaks(), 2);
  EXPECT_EQ(table->GetPeak(table->GetPeakNearest(500.0, 1))->charge, 0);
  EXPECT_EQ(table->GetPeak(table->GetPeakNearest(1000.5, 1))->charge, 2);
  EXPECT_TRUE(InHistory(1));
}

TEST_F(DocToolkit, SingleChargeConversionOfNegativeIons) {
  PutSticks(0, {500.0, 800.0}, {10.0, 20.0}, {2, 0}, "Neg");
  ASSERT_TRUE(doc->SingleChargeConversion(0, 1, "H", FALSE));
  const std::vector<double> x = Xs(1);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0], 800.0) << "peaks without a charge keep their mass";
  EXPECT_NEAR(x[1], (500.0 + 1.00782503) * 2 - 1.00782503, 1e-5);
  EXPECT_EQ(doc->GetSpecTraceTitle(1).rfind("Neg=>SC[BP = ", 0), 0u) << doc->GetSpecTraceTitle(1);
  EXPECT_TRUE(InHistory(1));
  double low = 0, high = 0;
  doc->SpecTrace(1).GetOrigXRange(low, high);
  EXPECT_NEAR(high, 1.2 * x[1], 1e-6);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Convert spectrum to single-charged spectrum",
                                                       "\tActiveDocument.SpecView.SingleChargeSpecConversion \"H\", "
                                                       "false"}));
}

TEST_F(DocToolkit, DualArithmeticOnAJointAxis) {
  PutSticks(0, {100.0, 101.0, 102.0}, {1.0, 2.0, 3.0}, {}, "A");
  PutSticks(1, {200.0, 201.0}, {5.0, 6.0}, {}, "B");
  // Compare: the first trace on the joint axis, untitled.
  doc->DualTraceArithmetic(0, 1, 2, 2);
  EXPECT_EQ(Xs(2), (std::vector<double>{100.0, 101.0, 102.0, 200.0, 201.0}));
  EXPECT_EQ(doc->GetSpecTraceTitle(2), "");
  EXPECT_EQ(specView.hints.back(), HINT_SPECTRUM + HINT_SHOW_GRAPH + 2u);

  doc->m_SpecSettings.DualSpecOpToleranceType = 1;
  doc->m_SpecSettings.DualSpecOpTolerancePPM = -10.0;  // its absolute value is used
  const size_t history = doc->GetSpecHistoryTitles()->size();
  doc->DualTraceArithmetic(1, 0, 3, 0);
  EXPECT_EQ(doc->GetSpecTraceTitle(3), "ADD (B , A)");
  EXPECT_EQ(doc->GetSpecTraceSize(3), 5);
  EXPECT_EQ(doc->GetSpecHistoryTitles()->size(), history) << "the arithmetic leaves no history entry";

  // The destination may be an input.
  doc->DualTraceArithmetic(0, 1, 0, 0);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), "ADD (A , B)");

  // Traces that differ in their centroid flag, an empty trace or a bad index: nothing happens.
  PutSticks(4, {100.0, 101.0}, {1.0, 1.0}, {}, "Profile", 0);
  doc->SpecTrace(5).ClearTraceData();
  for (const auto& [a, b, d] : std::vector<std::tuple<int, int, int>>{{4, 1, 6}, {1, 5, 6}, {1, 8, 6}, {1, 1, -1}}) {
    doc->SpecTrace(6).ClearTraceData();
    doc->DualTraceArithmetic(a, b, d, 0);
    EXPECT_EQ(doc->GetSpecTraceSize(6), 0) << a << b << d;
  }
}

// A background stick 0.05 Da above the first stick (50 ppm at m/z 1000) is subtracted only when the tolerance in
// force, in its own unit, reaches it. The setting of the other unit is always the one that would reach the other way.
TEST_F(DocToolkit, DualSubtractionMatchesInTheChosenToleranceUnit) {
  PutSticks(0, {1000.0, 1001.0}, {10.0, 10.0}, {}, "Sample");
  PutSticks(1, {1000.05}, {4.0}, {}, "Blank");
  struct Case {
    int type;  // 1: ppm, else Da
    double ppm, da;
    std::vector<double> y;
  } cases[] = {
      {1, 60.0, 0.01, {6.0, 10.0}},    // 0.06 Da at 1000
      {1, 10.0, 0.1, {10.0, 10.0}},    // 0.01 Da at 1000
      {0, 10.0, 0.1, {6.0, 10.0}},     // 0.1 Da
      {2, 100.0, 0.01, {10.0, 10.0}},  // any type but 1 is Da
  };
  for (const Case& c : cases) {
    doc->m_SpecSettings.DualSpecOpToleranceType = c.type;
    doc->m_SpecSettings.DualSpecOpTolerancePPM = c.ppm;
    doc->m_SpecSettings.DualSpecOpToleranceDa = c.da;
    doc->DualTraceArithmetic(0, 1, 2, 1);
    EXPECT_EQ(doc->GetSpecTraceTitle(2), "SUB (Sample , Blank)");
    std::vector<double> y;
    for (int k = 0; k < doc->GetSpecTraceSize(2); ++k) y.push_back(doc->SpecTrace(2).GetYVal(k));
    EXPECT_EQ(Xs(2), (std::vector<double>{1000.0, 1001.0})) << c.type << " " << c.ppm << " " << c.da;
    EXPECT_EQ(y, c.y) << c.type << " " << c.ppm << " " << c.da;
  }
}

TEST_F(DocToolkit, ReductionKeepsTheLargestPeaksUnderItsOwnNumbers) {
  std::vector<double> x, y;
  for (int i = 0; i < 20; ++i) x.push_back(1000.0 + 10.0 * i), y.push_back(1.0 + (i * 7) % 11);
  PutSticks(0, x, y, {}, "50% ACN");
  ASSERT_TRUE(doc->ReducePeaks(0, 1, 3, 100));
  const std::string title = doc->GetSpecTraceTitle(1);
  EXPECT_EQ(title.rfind("50% ACN=>PR(3/100)[BP = ", 0), 0u) << title;
  EXPECT_TRUE(InHistory(1));
  EXPECT_EQ(specView.copiedRanges, (std::vector<std::pair<int, int>>{{0, 1}}));
  double sourceLow = 0, sourceHigh = 0, low = 0, high = 0;
  doc->SpecTrace(0).GetOrigXRange(sourceLow, sourceHigh);
  doc->SpecTrace(1).GetOrigXRange(low, high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(sourceLow, sourceHigh));
  EXPECT_GT(doc->GetSpecTraceSize(1), 0);
  EXPECT_LT(doc->GetSpecTraceSize(1), 20);

  doc->SpecTrace(2).ClearTraceData();
  EXPECT_FALSE(doc->ReducePeaks(0, 2, 0, 100));
  EXPECT_EQ(doc->GetSpecTraceSize(2), 0) << "a reduction to no points writes nothing";
  // A negative count is the toolkit's to judge; whatever it keeps is titled with the numbers given.
  if (doc->ReducePeaks(0, 2, -3, 100)) {
    EXPECT_NE(doc->GetSpecTraceTitle(2).find("=>PR(-3/100)"), std::string::npos);
  }
  EXPECT_FALSE(doc->ReducePeaks(0, 8, 3, 100));
}

}  // namespace
