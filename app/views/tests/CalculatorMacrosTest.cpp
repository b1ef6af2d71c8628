/*
 * Checks the macro text that ElemCompMacroLines builds from a set of calculation values. The first
 * test compares a whole block for two targets, which fixes the order, the blank lines and the
 * number format. The second runs a table of choice values against a one-target block and looks
 * only at the lines those choices affect, by index. A line added to or taken from the block
 * therefore affects both tests.
 */
#include "app/views/logic/CalculatorMacros.h"

#include <gtest/gtest.h>

namespace {

using korvane::views::ElemCompMacroLines;
using korvane::views::ElemCompMacroValues;
using Lines = std::vector<std::string>;

// Two targets: both arrays declared with upper bound 1, a mass and a charge line per target.
TEST(CalculatorMacros, CompositionBlockForTwoTargets) {
  ElemCompMacroValues v;
  v.masses = {181.07066, 500.25};
  v.charges = {1, -2};
  // Type 1 selects the ppm tolerance, so the block must show 5.000000 and the 0.01 Da value must
  // not appear.
  v.resolutionType = 1;
  v.resolutionPpm = 5.0;
  v.resolutionDa = 0.01;
  v.massPeakResolution = 12000.0;
  v.massType = 1;
  v.resultType = 3;
  v.resultMax = 50;
  v.minDbe = -0.5f;
  v.maxDbe = 40.0f;
  v.electronState = 2;
  // The whole list is compared, so the separators count as well: each target contributes a mass
  // line, a charge line and an empty line, and the declared bound 1 is the target count minus one.
  EXPECT_EQ(ElemCompMacroLines(v), (Lines{"\t' Calculate elemental composition",
                                          "\tDim dMasses(1) As Double",
                                          "\tDim nCharges(1) As Integer",
                                          "\t' Target masses and charge states",
                                          "\tdMasses(0) = 181.070660",
                                          "\tnCharges(0) = 1",
                                          "",
                                          "\tdMasses(1) = 500.250000",
                                          "\tnCharges(1) = -2",
                                          "",
                                          "\t' Parameters used for the calculation",
                                          "\tActiveDocument.SpecSetup.ElementCalcResType = kvMassErrorPPM",
                                          "\tActiveDocument.SpecSetup.ElementCalcMassType = kvAverageMass",
                                          "\tActiveDocument.SpecSetup.ElementCalcResolution = 5.000000",
                                          "",
                                          "\tActiveDocument.SpecSetup.ElementCalcMassPeakResolution = 12000.000000",
                                          "",
                                          "\t' Result",
                                          "\tActiveDocument.SpecSetup.ElementCalcResultType = kvElementCalcResultRNA",
                                          "\tActiveDocument.SpecSetup.ElementCalcResultMax = 50",
                                          "",
                                          "\t' More Parameters Button",
                                          "\tActiveDocument.SpecSetup.ElementCalcMinDBE = -0.500000",
                                          "\tActiveDocument.SpecSetup.ElementCalcMaxDBE = 40.000000",
                                          "\tActiveDocument.SpecSetup.ElementCalcElectronState = kvElectronEven",
                                          "",
                                          "\t' Do the actual calculation",
                                          "\tActiveDocument.SpecView.CalculateElementComposition2 dMasses, nCharges"}));
}

// The named choices by value; any value outside the named ones takes the last name.
TEST(CalculatorMacros, CompositionBlockChoices) {
  struct Case {
    int resolutionType, massType, resultType, electronState;
    const char *resType, *mass, *result, *electrons, *resolution;
  };
  // Rows beyond the named values test the fallbacks: resolution type 2 gives Dalton, mass type 2
  // monoisotopic, electron state 3 both and result type 5 element. Result type 3, RNA, is left to
  // the test above.
  const Case cases[] = {
      {0, 0, 0, 0, "kvMassErrorDalton", "kvMonoisotopicMass", "kvElementCalcResultElement", "kvElectronBoth",
       "0.010000"},
      {1, 1, 1, 1, "kvMassErrorPPM", "kvAverageMass", "kvElementCalcResultAminoAcid", "kvElectronOdd", "5.000000"},
      {2, 2, 2, 3, "kvMassErrorDalton", "kvMonoisotopicMass", "kvElementCalcResultDNA", "kvElectronBoth", "0.010000"},
      {0, 0, 4, 2, "kvMassErrorDalton", "kvMonoisotopicMass", "kvElementCalcResultCarbohydrate", "kvElectronEven",
       "0.010000"},
      {0, 0, 5, 0, "kvMassErrorDalton", "kvMonoisotopicMass", "kvElementCalcResultElement", "kvElectronBoth",
       "0.010000"},
  };
  for (const Case& c : cases) {
    ElemCompMacroValues v;
    v.masses = {100.0};  // no charge given: 0
    v.resolutionType = c.resolutionType;
    // The two tolerances differ so that the printed resolution shows which one was picked:
    // 5.000000 for type 1, 0.010000 for types 0 and 2.
    v.resolutionPpm = 5.0;
    v.resolutionDa = 0.01;
    v.massType = c.massType;
    v.resultType = c.resultType;
    v.electronState = c.electronState;
    const Lines lines = ElemCompMacroLines(v);
    SCOPED_TRACE(c.result);
    // Stops this test before the indexing below if the length is wrong. One target gives 25 lines,
    // three fewer than the 28 of the two-target block.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[1], "\tDim dMasses(0) As Double");
    EXPECT_EQ(lines[5], "\tnCharges(0) = 0");
    // The indices from here on hold for one target only; each further target would push these
    // lines down by three.
    EXPECT_EQ(lines[8], std::string("\tActiveDocument.SpecSetup.ElementCalcResType = ") + c.resType);
    EXPECT_EQ(lines[9], std::string("\tActiveDocument.SpecSetup.ElementCalcMassType = ") + c.mass);
    EXPECT_EQ(lines[10], std::string("\tActiveDocument.SpecSetup.ElementCalcResolution = ") + c.resolution);
    EXPECT_EQ(lines[15], std::string("\tActiveDocument.SpecSetup.ElementCalcResultType = ") + c.result);
    EXPECT_EQ(lines[21], std::string("\tActiveDocument.SpecSetup.ElementCalcElectronState = ") + c.electrons);
  }
}

}  // namespace
