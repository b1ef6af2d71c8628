// The composition worker and the isotope command with the real toolkit server, registered in the test's private
// registry, reading the program's element file.
#include "app/document/DocWorkers.h"
#include "app/document/testing/WorkerTesting.h"
#include "app/document/tests/DocFixture.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

using doctesting::DocTest;
using doctesting::DrainUntil;
using doctesting::RecordingWindow;
using korvane::ui::testing::ScriptedBoxes;

// The application's table as the shell keeps it: elements, and one super-atom set at a time.
class FileSets : public ISuperatomSets {
 public:
  FileSets() { CZTElementIniFile::Read(KORVANE_ELEMENTS_INI, "Element Table", table); }
  bool LoadSuperatomSet(int kind) override {
    static const char* const kSections[] = {"Amino Acids", "DNA", "RNA", "Carbohydrate"};
    table.ClearSuperatoms();
    return kind < 1 || kind > 4 || CZTSuperatomIniFile::Read(KORVANE_ELEMENTS_INI, kSections[kind - 1], table);
  }
  CZTElementIO* ElementTable() override { return &table; }
  CZTElementIO table;
};

class ToolkitChemistry : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    const std::string command =
        std::string("'") + KORVANE_REGSVR + "' '" + KORVANE_TOOLKIT_SERVER + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    sets = std::make_unique<FileSets>();
    ASSERT_GT(sets->table.GetElementCount(), 0);
    host.superatomSets = sets.get();
    host.elementFile = KORVANE_ELEMENTS_INI;
    host.mainWindow = window.handle();
    NewDoc();
  }
  void TearDown() override {
    if (doc) doc->StopWorkers();
    doc.reset();
    sets.reset();
    DocTest::TearDown();
  }
  void Glucose(CKorvaneDoc& d) {
    auto& s = d.m_SpecSettings.ElemComp;
    s.resultType = 0;
    s.elecState = 0;
    s.resDalton = 0.003;
    s.resolution = 5000.0;
    s.elementLimit = {{"C", 0, 12}, {"H", 0, 30}, {"N", 0, 4}, {"O", 0, 10}};
    s.targetMasses = {181.07066, 203.05261};
    s.targetCharges = {1, 1};
    VXPeakTableList list;
    list.AddPeakTableToList();
    for (const auto& [m, a] : std::vector<std::pair<double, double>>{{181.0707, 1000}, {182.0740, 67}, {183.0750, 12}})
      list.GetPeakTableFromList(-1)->AddPeak(VXPeakTableElement(m, a, 0, m - 0.01, 0, 0, m + 0.01, 0, 0, m, a));
    d.SpecTrace(0).SetPeakTableList(list);
  }
  std::vector<std::string> RunAlone() {
    EXPECT_TRUE(doc->StartElementalComposition(0));
    EXPECT_TRUE(DrainUntil([&] { return !doc->m_bElemCompRunning.load(); }, std::chrono::seconds(60)));
    return doc->GetElemCompResults();
  }

  std::unique_ptr<FileSets> sets;
  RecordingWindow window;
};

TEST_F(ToolkitChemistry, CompositionLinesParseBackAndMatchAnIsotopeRunBeside) {
  Glucose(*doc);
  const std::vector<std::string> alone = RunAlone();
  ASSERT_FALSE(alone.empty());
  bool glucose = false;
  for (const std::string& line : alone) {
    double target, calculated, mDa, ppm;
    float dbe, score;
    int charge;
    char formula[64];
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf%lf%lf%lf%f%f%d %63[^\n]", &target, &calculated, &mDa, &ppm, &dbe, &score,
                          &charge, formula),
              8)
        << line;
    EXPECT_EQ(charge, 1);
    // The formula as the toolkit spells it, to the end of the line.
    if (std::string(formula) == "C6 H13 O6") {
      glucose = true;
      EXPECT_NEAR(calculated, 181.07066, 0.0005);
      EXPECT_GT(score, 0.0f);
    }
  }
  EXPECT_TRUE(glucose) << ::testing::PrintToString(alone);

  // The same run while the UI thread computes isotope patterns with the application's table.
  ASSERT_TRUE(doc->StartElementalComposition(0));
  int computed = 0;
  while (doc->m_bElemCompRunning.load() || computed == 0) {
    ScriptedBoxes none;
    ASSERT_TRUE(doc->CalculateIsotopeDistribution(1, "GlyAlaSer", "H", 0.1, 0, TRUE, 1, 0.01, FALSE));
    ++computed;
    korvane::ui::drain();
  }
  korvane::ui::drain();
  EXPECT_EQ(doc->GetElemCompResults(), alone);
}

TEST_F(ToolkitChemistry, IsotopeReportOfProtonatedGlucose) {
  ScriptedBoxes none;
  ASSERT_TRUE(doc->CalculateIsotopeDistribution(0, "C6H12O6", "H", 0.1, 0, TRUE, 1, 0.01, TRUE));
  EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "ISO:C6H12O6 + (H)1");
  ASSERT_GE(bar.resultPane.size(), 8u);
  EXPECT_EQ(bar.resultPane[0], "<<<Isotope Calculation Result >>>");
  EXPECT_EQ(bar.resultPane[1], "Formula: ISO:C6H12O6 + (H)1");
  EXPECT_EQ(bar.resultPane[2], "Resolution: 0.10000 Dalton");
  EXPECT_EQ(bar.resultPane[3], "Threshold (%): 0.0100");
  EXPECT_EQ(bar.resultPane[4], "Isotope List - " + std::to_string(bar.resultPane.size() - 7) + " Mass(es)");
  EXPECT_EQ(bar.resultPane[7], "   181.07066        100.0000");
}

// Nucleotide sets: a delimited sequence is separated into residue names inside one delimited part. Undelimited,
// "C" is carbon (elements are found first), so "ACGT" is not the nucleotide sequence.
TEST_F(ToolkitChemistry, DelimitedNucleotideSequences) {
  ScriptedBoxes none;
  ASSERT_TRUE(doc->CalculateIsotopeDistribution(2, "|ACGT|", "", 0.1, 0, TRUE, 0, 0.01, TRUE));
  EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "ISO:|ACGT|");
  // dA dC dG dT residues less one phosphate: C39H48N15O21P3, monoisotopic 1155.236.
  bool found = false;
  for (const std::string& line : bar.resultPane)
    if (line.rfind("  1155.23", 0) == 0) found = true;
  EXPECT_TRUE(found) << ::testing::PrintToString(bar.resultPane);
  // A C G U residues less one phosphate: C38H46N15O25P3, monoisotopic 1205.200.
  bar.resultPane.clear();
  ASSERT_TRUE(doc->CalculateIsotopeDistribution(3, "|ACGU|", "", 0.1, 0, TRUE, 0, 0.01, TRUE));
  ASSERT_GE(bar.resultPane.size(), 8u);
  EXPECT_EQ(bar.resultPane[7].substr(0, 9), "  1205.20") << ::testing::PrintToString(bar.resultPane);
}

}  // namespace
