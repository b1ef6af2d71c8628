// Isotope distribution and elemental targets against a recording chemistry seam: arguments reaching the toolkit,
// the trace, its title, the report and the target lines, refusals and their messages.
#include "app/document/testing/WorkerTesting.h"
#include "app/document/tests/DocFixture.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "toolkit_client/CZTElementIO.h"

#include <cmath>
#include <cstdio>

namespace {

using doctesting::DocTest;
using doctesting::FakeChemistry;
using korvane::ui::testing::ScriptedBoxes;

using FakeSets = doctesting::FakeSuperatomSets;

// Replaces the toolkit and the superatom sets with recording fakes, so a test can check the
// arguments that reach them as well as the trace, the title, the report lines and the message
// boxes that come out. The document is built without a file.
class Isotope : public DocTest {
 protected:
  // The fakes are put into the host before NewDoc builds the document over it. The formula map
  // stands for the toolkit's parser: a text needs an entry to parse, and one without, such as
  // "Xx9" in the failure test, is refused.
  void SetUp() override {
    DocTest::SetUp();
    host.chemistry = &chemistry;
    host.superatomSets = &sets;
    NewDoc();
    chemistry.standardFormulas["C6H12O6"] = "C6H12O6";
  }
  // Shortens the document's call and changes the order of its arguments: charge comes before
  // resolution here, but after the unit there. The defaults ask for 0.1 Da, a threshold of 0.01
  // and a written report.
  BOOL Compute(int type, const char* formula, const char* adduct, int charge, double resolution = 0.1, int unit = 0,
               double threshold = 0.01, BOOL report = TRUE) {
    return doc->CalculateIsotopeDistribution(type, formula, adduct, resolution, unit, TRUE, charge, threshold, report);
  }

  // Both fakes outlive the document that NewDoc replaces, so a test with several cases must clear
  // or reset them itself.
  FakeChemistry chemistry;
  FakeSets sets;
};

TEST_F(Isotope, GlucoseWithAProtonMakesTheTraceAndTheReport) {
  // The result goes into the view's active trace, so a slot other than 0 shows that this choice is
  // followed.
  specView.activeTrace = 3;
  ASSERT_TRUE(Compute(0, "C6H12O6", "H", 1));
  ASSERT_EQ(chemistry.isotopeCalls.size(), 1u);
  const auto& call = chemistry.isotopeCalls[0];
  EXPECT_EQ(call.formula, "C6H12O6");
  EXPECT_EQ(call.adduct, "H");
  EXPECT_EQ(call.charge, 1);
  EXPECT_DOUBLE_EQ(call.threshold, 0.01);
  EXPECT_TRUE(call.resolutionInDa);
  EXPECT_DOUBLE_EQ(call.resolution, 0.1);
  // Type 0, elements, loads set 0, and a single calculation loads it once.
  EXPECT_EQ(sets.loads, std::vector<int>{0});
  const CSpecTrace& t = doc->SpecTrace(3);
  EXPECT_EQ(t.GetTraceTitle(), "ISO:C6H12O6 + (H)1");
  EXPECT_EQ(t.GetArraySize(), 22);
  // The profile begins half the resolution of 0.1 below the first mass, 181.07066.
  EXPECT_DOUBLE_EQ(t.GetXVal(0), 181.07066 - 0.05);
  EXPECT_EQ(specView.newTraceAsked.back(), true);
  ASSERT_EQ(specView.zooms.size(), 1u);
  EXPECT_EQ(specView.zooms[0].trace, 3);
  // The zoom limits are whole numbers around the two masses: 181 lies below 181.07066 and 183
  // above 182.07401.
  EXPECT_EQ(specView.zooms[0].low, 181.0);
  EXPECT_EQ(specView.zooms[0].high, 183.0);
  // Looked up rather than compared as a whole list, so other hints to the view do not matter here.
  EXPECT_NE(std::find(specView.hints.begin(), specView.hints.end(), HINT_SPECTRUM + 3u), specView.hints.end());
  // Compared to the letter, column padding included: masses have five decimals, intensities four,
  // and the formula line repeats the trace title.
  EXPECT_EQ(bar.resultPane,
            (std::vector<std::string>{"<<<Isotope Calculation Result >>>", "Formula: ISO:C6H12O6 + (H)1",
                                      "Resolution: 0.10000 Dalton", "Threshold (%): 0.0100",
                                      "Isotope List - 2 Mass(es)", " ", "Isotope Mass   Relative Intensity",
                                      "   181.07066        100.0000", "   182.07401          6.7000"}));
  EXPECT_EQ(bar.CallsStartingWith("ShowOutputBar").size(), 1u);
}

// The output window's formula rows take the resolution of the chosen unit and the signed charge from the
// document's isotope settings; no report.
TEST_F(Isotope, SettingsChooseResolutionUnitAndCharge) {
  SpecViewSettings& s = doc->m_SpecSettings;
  // All three resolutions are set at once with different values, so reading the field of the wrong
  // unit shows. The fractions 0.25 and 0.5 are exact in a float and survive the widening to
  // double.
  s.IsotopeCalcResDalton = 0.25f;
  s.IsotopeCalcResPPM = 8.0f;
  s.IsotopeCalcResPower = 20000.0f;
  s.IsotopeCalcCharge = 2;
  s.IsotopeCalcThreshold = 0.5f;
  struct Case {
    int unit, polarity;
    bool inDa;
    double resolution;
    long charge;
  };
  // Unit 2 is a resolving power, which reaches the toolkit as ppm: 1e6 / 20000 = 50. Polarity 1
  // turns the stored charge of 2 into -2.
  const Case cases[] = {{0, 0, true, 0.25, 2}, {1, 1, false, 8.0, -2}, {2, 0, false, 1e6 / 20000.0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    s.IsotopeCalcResUnit = c.unit;
    s.IsotopeCalcPolarity = c.polarity;
    // The fakes keep their records between cases, so without this the count of one call would fail
    // from the second case on.
    chemistry.isotopeCalls.clear();
    bar.resultPane.clear();
    ASSERT_TRUE(doc->CalculateIsotopeDistributionFromSettings(0, "C6H12O6", "", FALSE));
    ASSERT_EQ(chemistry.isotopeCalls.size(), 1u);
    const auto& call = chemistry.isotopeCalls[0];
    EXPECT_EQ(call.adduct, "");
    EXPECT_EQ(call.charge, c.charge);
    EXPECT_DOUBLE_EQ(call.threshold, 0.5);
    EXPECT_EQ(call.resolutionInDa, c.inDa);
    EXPECT_NEAR(call.resolution, c.resolution, 1e-9);
    EXPECT_TRUE(bar.resultPane.empty());
  }
}

TEST_F(Isotope, TitlesResolutionsAndChecks) {
  struct Case {
    const char* name;
    const char* adduct;
    int charge, unit;
    double resolution, threshold;
    const char* title;  // null: refused with `box`
    const char* box;
    bool inDa;
    double toolkitResolution;
  };
  // The digit after the adduct is dropped for -1, giving "- (H)", but kept for +1 in the glucose
  // test. A neutral adduct loses its parentheses, and without an adduct the charge is not shown. A
  // width of zero is allowed in Da, while a resolving power of zero is refused because it is
  // divided by: 1e6 / 5000 gives the 200 ppm of the accepted row. NaN compares false with
  // everything, so a plain test for less than zero would let it through.
  const Case cases[] = {
      {"anion", "H", -1, 0, 0.1, 0.01, "ISO:C6H12O6 - (H)", nullptr, true, 0.1},
      {"doubly charged anion", "H", -2, 0, 0.1, 0.01, "ISO:C6H12O6 - (H)2", nullptr, true, 0.1},
      {"doubly charged cation", "H", 2, 0, 0.1, 0.01, "ISO:C6H12O6 + (H)2", nullptr, true, 0.1},
      {"neutral with an adduct", "Na", 0, 0, 0.1, 0.01, "ISO:C6H12O6 + Na", nullptr, true, 0.1},
      {"no adduct", "", 3, 0, 0.1, 0.01, "ISO:C6H12O6", nullptr, true, 0.1},
      {"zero width in Da", "", 0, 0, 0.0, 0.0, "ISO:C6H12O6", nullptr, true, 0.0},
      {"ppm", "", 0, 1, 20.0, 0.01, "ISO:C6H12O6", nullptr, false, 20.0},
      {"resolving power", "", 0, 2, 5000.0, 0.01, "ISO:C6H12O6", nullptr, false, 200.0},
      {"negative width", "", 0, 0, -0.1, 0.01, nullptr, "Resolution cannot be less than zero!", false, 0.0},
      {"negative ppm", "", 0, 1, -1.0, 0.01, nullptr, "Resolution cannot be less than zero!", false, 0.0},
      {"NaN width", "", 0, 0, NAN, 0.01, nullptr, "Resolution cannot be less than zero!", false, 0.0},
      {"zero resolving power", "", 0, 2, 0.0, 0.01, nullptr, "Resolving power must be greater than zero!", false, 0.0},
      {"negative threshold", "", 0, 0, 0.1, -0.5, nullptr, "Threshold setting cannot be less than zero!", false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chemistry.isotopeCalls.clear();
    // A known title makes it visible whether a refused call has touched the trace.
    doc->SpecTrace(0).SetTraceTitle("before");
    ScriptedBoxes boxes;
    if (c.box) boxes.expect(c.box);
    EXPECT_EQ(Compute(0, "C6H12O6", c.adduct, c.charge, c.resolution, c.unit, c.threshold, FALSE),
              c.title ? TRUE : FALSE);
    if (!c.title) {
      EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "before");
      // A refusal has to come before the toolkit is asked, not after it.
      EXPECT_TRUE(chemistry.isotopeCalls.empty());
      continue;
    }
    EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), c.title);
    ASSERT_EQ(chemistry.isotopeCalls.size(), 1u);
    EXPECT_EQ(chemistry.isotopeCalls[0].resolutionInDa, c.inDa);
    EXPECT_DOUBLE_EQ(chemistry.isotopeCalls[0].resolution, c.toolkitResolution);
  }
  // The report off writes nothing.
  EXPECT_TRUE(bar.resultPane.empty());
}

TEST_F(Isotope, SequencesAreSeparatedAndDNALosesOnePhosphate) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A run of digits stays whole, so 12 is one symbol, and a capital letter starts a new one. The
  // fifth, sixth and eighth rows are separated already and must come back unchanged.
  const Case cases[] = {{"GlyAlaSer", "Gly Ala Ser"},
                        {"ACGT", "A C G T"},
                        {"C6H12O6", "C 6 H 12 O 6"},
                        {"|ACGT|", "|A C G T|"},
                        {"|A|C|G|T|", "|A|C|G|T|"},
                        {"Gly|Ala|", "Gly|Ala|"},
                        {"A|C", "A |C"},
                        {"Gly Ala", "Gly Ala"}};
  for (const Case& c : cases) {
    std::string text = c.in;
    // The text is rewritten in place, and the result is TRUE even where nothing had to change.
    // Only the empty text is tried for FALSE.
    EXPECT_TRUE(CKorvaneDoc::SeparateSequenceSymbols(text));
    EXPECT_EQ(text, c.out) << c.in;
  }
  std::string empty;
  EXPECT_FALSE(CKorvaneDoc::SeparateSequenceSymbols(empty));

  // A delimited DNA sequence: the residue sum, then the same less H1 P1 O3, in symbol order.
  chemistry.standardFormulas["|A C G T|"] = "C39H49N15O24P4";
  // The reduced formula goes through the parser a second time, so it needs an entry of its own.
  // From the residue sum, H goes from 49 to 48, O from 24 to 21 and P from 4 to 3.
  chemistry.standardFormulas["C39H48N15O21P3"] = "C39H48N15O21P3";
  ASSERT_TRUE(Compute(2, "|ACGT|", "", 0));
  EXPECT_EQ(sets.loads.back(), 2);
  // The separation above does not use the toolkit, so these two parses belong to this one
  // calculation.
  ASSERT_EQ(chemistry.parses.size(), 2u);
  EXPECT_EQ(chemistry.parses[0], (std::pair<std::string, char>{"|A C G T|", '|'}));
  EXPECT_EQ(chemistry.parses[1], (std::pair<std::string, char>{"C39H48N15O21P3", '|'}));
  EXPECT_EQ(chemistry.isotopeCalls.back().formula, "C39H48N15O21P3");
  // The title keeps the sequence as it was typed, without the spaces put in for the parser.
  EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "ISO:|ACGT|");

  // Amino acids are separated and parsed without delimiters; a type outside 0..4 is elements.
  chemistry.standardFormulas["Gly Ala"] = "C5H8N2O2";
  ASSERT_TRUE(Compute(1, "GlyAla", "", 0));
  EXPECT_EQ(chemistry.parses.back(), (std::pair<std::string, char>{"Gly Ala", '\0'}));
  ASSERT_TRUE(Compute(99, "C6H12O6", "", 0));
  // An element formula reaches the parser unseparated, unlike a sequence.
  EXPECT_EQ(chemistry.parses.back(), (std::pair<std::string, char>{"C6H12O6", '\0'}));
  EXPECT_EQ(sets.loads.back(), 0);
}

TEST_F(Isotope, FailuresShowTheirMessageAndLeaveTheTrace) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int type;
    const char* formula;
    const char* box;
  };
  // The cases follow the calculation from its lookups through parsing and the cluster to the
  // profile, with a missing view at the end. The lambdas read the fixture's doc when they run, so
  // the last one removes the view from the document made for its own case.
  const Case cases[] = {
      {"no table", [&] { sets.hasTable = false; }, 0, "C6H12O6", "Element database not available!"},
      {"no super-atom set", [&] { sets.failingKind = 3; }, 3, "ACGU", "Failed to retrieve RNA super atoms"},
      {"unparsable", [] {}, 0, "Xx9", "Failed to parse given formula!"},
      {"empty sequence", [] {}, 1, "", "Failed to parse given formula!"},
      {"cluster fails", [&] { chemistry.isotopeSucceeds = false; }, 0, "C6H12O6",
       "Failed to perform isotope calculation; check to make sure inputs are valid!"},
      {"profile fails", [&] { chemistry.profileSucceeds = false; }, 0, "C6H12O6",
       "Failed to generate isotope profile!"},
      {"no spectrum view", [&] { doc->RemoveView(&specView); }, 0, "C6H12O6",
       "Must have an active trace to perform calculation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document brings back the view that a case may have removed. The lines below undo the
    // other arrangements, so all of this must run before arrange; a failing kind of -1 matches no
    // set.
    NewDoc();
    sets.hasTable = true;
    sets.failingKind = -1;
    chemistry.isotopeSucceeds = chemistry.profileSucceeds = true;
    doc->SpecTrace(0).SetTraceTitle("before");
    c.arrange();
    ScriptedBoxes boxes;
    boxes.expect(c.box);
    EXPECT_FALSE(Compute(c.type, c.formula, "", 1));
    EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "before");
    // A failure must also end any wait it began on the host.
    EXPECT_EQ(host.waitDepth, 0);
  }
  // The pane is not cleared between cases, so this covers all of them: none wrote even a part of a
  // report.
  EXPECT_TRUE(bar.resultPane.empty());
}

// A formula that looks like a format is only text.
TEST_F(Isotope, PercentSignsInTheFormulaStayText) {
  // Both the formula and the adduct carry format marks. Used as a format string, they would be
  // replaced or would consume arguments instead of appearing in the title and the report.
  chemistry.standardFormulas["%s%n"] = "C";
  ASSERT_TRUE(Compute(0, "%s%n", "%d", 1000));
  EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), "ISO:%s%n + (%d)1000");
  EXPECT_EQ(bar.resultPane.at(1), "Formula: ISO:%s%n + (%d)1000");
}

// Adds a source for the matching: slot 1 gets a table of two peaks, and Run matches formulas
// against it. Results are read from the calls recorded by the output bar, since the command
// returns nothing that Run passes on.
class Targets : public Isotope {
 protected:
  void SetUp() override {
    Isotope::SetUp();
    VXPeakTableList list;
    list.AddPeakTableToList();
    // The higher mass is added first, while the toolkit is later expected to receive the masses in
    // rising order.
    for (double m : {182.07, 181.07}) {
      VXPeakTableElement e(m, 100, 0, m - 0.1, 0, 0, m + 0.1, 0, 0, m, 500.0);
      list.GetPeakTableFromList(-1)->AddPeak(e);
    }
    doc->SpecTrace(1).SetPeakTableList(list);
  }
  // The count is taken from formulas alone, so charges must have at least as many entries. By
  // default r is a resolving power of 5000 and the tolerance is not in Da.
  void Run(std::vector<const char*> formulas, std::vector<long> charges, double r = 5000.0, BOOL inDa = FALSE,
           float tolerance = 5.0f) {
    doc->CalculateElementalTargets(1, r, formulas.data(), charges.data(), static_cast<int>(formulas.size()), inDa,
                                   tolerance, TRUE, 0.2f);
  }
  // The space at the end of the prefix keeps out calls whose name merely begins the same way.
  std::vector<std::string> Pane() { return bar.CallsStartingWith("WriteToActivePane "); }
};

TEST_F(Targets, MatchesAreWrittenToTheTargetPane) {
  Run({"C6H12O6", "C6H12O6", "C2H6O"}, {1, -2, 1});
  ASSERT_EQ(chemistry.clusterCalls.size(), 3u);
  for (const auto& call : chemistry.clusterCalls) {
    // The resolving power arrives as ppm, 1e6 / 5000 = 200.
    EXPECT_DOUBLE_EQ(call.resolutionPpm, 200.0);
    EXPECT_FALSE(call.toleranceInDa);
    // The toolkit gets twice the tolerance of 5 that Run passes.
    EXPECT_DOUBLE_EQ(call.tolerance, 10.0);
  }
  EXPECT_EQ(chemistry.peakSets.back(), (std::vector<double>{181.07, 182.07}));
  EXPECT_EQ(bar.activeTab, 6);
  // One line for each formula, in the order given, with the signed charge just before the formula.
  // The same formula with two charges is matched and written twice.
  EXPECT_EQ(Pane(), (std::vector<std::string>{"WriteToActivePane 181.070660 0.500000 1000.000000 1 C6H12O6",
                                              "WriteToActivePane 181.070660 0.500000 1000.000000 -2 C6H12O6",
                                              "WriteToActivePane 181.070660 0.500000 1000.000000 1 C2H6O"}));
  // The cluster for the lowest mass: an ion, threshold 0, 0.1 Da.
  EXPECT_EQ(chemistry.isotopeCalls.back().charge, 1);
  EXPECT_DOUBLE_EQ(chemistry.isotopeCalls.back().resolution, 0.1);
  EXPECT_TRUE(chemistry.isotopeCalls.back().resolutionInDa);
  // Da only when the flag is exactly 1.
  chemistry.clusterCalls.clear();
  Run({"C6H12O6"}, {1}, 5000.0, 1, 0.01f);
  EXPECT_TRUE(chemistry.clusterCalls.back().toleranceInDa);
  // A flag of 2 would pass a plain truth test, so this tells that apart from a comparison with 1.
  Run({"C6H12O6"}, {1}, 5000.0, 2, 0.01f);
  EXPECT_FALSE(chemistry.clusterCalls.back().toleranceInDa);
}

TEST_F(Targets, NothingMatchedLeavesThePaneEmpty) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    double r;
  };
  // What a case arranges stays in place for the cases after it. The last three have no usable
  // resolving power: 1e6 cannot be divided by 0 to a finite width, -1 would give a negative one
  // and NaN passes no comparison.
  const Case cases[] = {
      {"empty list", [] {}, 5000.0},
      {"failed matches", [&] { chemistry.clusterSucceeds = false; }, 5000.0},
      {"no peaks", [&] { doc->SpecTrace(1).SetPeakTableList(VXPeakTableList()); }, 5000.0},
      {"resolving power 0", [] {}, 0.0},
      {"resolving power -1", [] {}, -1.0},
      {"resolving power NaN", [] {}, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar.calls.clear();
    c.arrange();
    // With no formulas the count is 0, and the data pointers of the empty vectors may be null.
    if (std::string(c.name) == "empty list")
      Run({}, {}, c.r);
    else
      Run({"C6H12O6"}, {1}, c.r);
    // The pane is emptied even when there is nothing to write, so lines from an earlier run do not
    // stay on show.
    EXPECT_EQ(bar.CallsStartingWith("ClearActivePane").size(), 1u);
    EXPECT_TRUE(Pane().empty());
  }
  // Without a table: the message, and the pane untouched.
  bar.calls.clear();
  sets.hasTable = false;
  ScriptedBoxes boxes;
  boxes.expect("Element database not available!");
  Run({"C6H12O6"}, {1});
  // Not even a clear is recorded, so the table must be looked up before the output bar is touched.
  EXPECT_TRUE(bar.calls.empty());
}

}  // namespace
