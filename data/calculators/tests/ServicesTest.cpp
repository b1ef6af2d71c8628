/*
 * Checks the helper services beneath the calculators: weighing a formula against an element table,
 * the fixed group masses, loading a named table file, and the masses of the terminal groups. Tests
 * that need files write them into the test folder, which they reset first. Outputs are preset to
 * odd values, so that it shows whether a failing call overwrites them or leaves them alone.
 */
#include <string>

#include <gtest/gtest.h>

#include "data/calculators/CalculatorServices.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "platform/core/testing/CommaLocale.h"
#include "toolkit_client/CZTElementIO.h"

using calctest::Folder;
using calctest::ReadBytes;
using calctest::WriteBytes;

namespace {

TEST(Services, FormulaAndGroupMasses) {
  calctest::ResetFolder();
  CZTElementIO table;
  ASSERT_EQ(CUserDefAAsServices::InitZTElemTable(&table, ""), 1);
  struct Case {
    const char* formula;
    EGroupMass group;
    double mono;
  } cases[] = {{"CO", eGroupCO, 27.99491},
               {"NH3", eGroupNH3, 17.02655},
               {"H3PO4", eGroupH3PO4, 97.97690},
               {"SOCH4", eGroupSOCH4, 63.99829},
               {"N", eGroupN, 14.00307}};
  // The group constants must equal what the formula gives after rounding to five decimals: NH3 is
  // 14.003074 + 3 x 1.007825 = 17.026549, hence 17.02655.
  for (const Case& c : cases) {
    double aver = 0, mono = 0;
    EXPECT_EQ(CUserDefAAsServices::CalculateMasses(&table, c.formula, aver, mono), 1) << c.formula;
    EXPECT_DOUBLE_EQ(mono, c.mono) << c.formula;
    EXPECT_DOUBLE_EQ(CUserDefAAsServices::GetGroupMassMono(c.group), c.mono);
    EXPECT_DOUBLE_EQ(CUserDefAAsServices::GetGroupMassAver(c.group), aver);
  }
  // An empty formula, an unknown element and an unmatched bracket all return 0 and set both masses
  // to 0.0, so no earlier value survives a failure.
  for (const char* bad : {"", "Xy2", "C)2"}) {
    double aver = 5, mono = 5;
    EXPECT_EQ(CUserDefAAsServices::CalculateMasses(&table, bad, aver, mono), 0) << bad;
    EXPECT_EQ(aver, 0.0);
    EXPECT_EQ(mono, 0.0);
  }
  double aver = 5, mono = 5;
  EXPECT_EQ(CUserDefAAsServices::CalculateMasses(nullptr, "CO", aver, mono), 0);
  EXPECT_EQ(mono, 0.0);

  // The five-decimal rounding does not depend on the locale.
  locale_t comma = korvane::testing::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  const locale_t previous = uselocale(comma);
  EXPECT_EQ(CUserDefAAsServices::CalculateMasses(&table, "C3H5NO", aver, mono), 1);
  uselocale(previous);
  EXPECT_DOUBLE_EQ(mono, 71.03711);
}

TEST(Services, NamedFileLoadsOnlyItsSuperatoms) {
  calctest::ResetFolder();
  WriteBytes(Folder() + "Mine.ini", "[Amino Acids]\nX=Xaa, C2H3NO, 2\n");
  CZTElementIO table;
  EXPECT_EQ(CUserDefAAsServices::InitZTElemTable(&table, "Mine.ini"), 1);
  EXPECT_EQ(table.GetElementCount(), 0);
  EXPECT_EQ(table.GetSuperatomCount(), 1);
  // A named file that does not exist is reported as 0; the built-in elements do not take its
  // place.
  EXPECT_EQ(CUserDefAAsServices::InitZTElemTable(&table, "None.ini"), 0);

  std::string folder;
  CUserDefAAsServices::GetAppPath(folder);
  EXPECT_EQ(folder, Folder());
}

TEST(Services, TerminalGroups) {
  calctest::ResetFolder();
  // A bad index at either end leaves all four masses untouched, so {0, 2} keeps -7 even for the
  // valid N-terminus. The pyro flag is written regardless: it is 1 for N-terminal choice 2 and
  // otherwise 0, refusals included.
  struct Case {
    int n, c;
    bool ok;
    double nMono, cMono;
    int pyro;
  } cases[] = {{0, 0, true, 1.00783, 17.00274, 0},
               {2, 1, true, 112.03985, 16.01872, 1},
               {4, 0, true, 136.02209, 17.00274, 0},
               {5, 0, false, -7, -7, 0},
               {-1, 0, false, -7, -7, 0},
               {0, 2, false, -7, -7, 0}};
  for (const Case& c : cases) {
    double nAver = -7, nMono = -7, cAver = -7, cMono = -7;
    int pyro = 9;
    EXPECT_EQ(CIonFragmCalcServices::GetNCtermsAtIndeces(c.n, &nAver, &nMono, c.c, &cAver, &cMono, &pyro), c.ok)
        << c.n << " " << c.c;
    EXPECT_DOUBLE_EQ(nMono, c.nMono) << c.n;
    EXPECT_DOUBLE_EQ(cMono, c.cMono) << c.c;
    EXPECT_EQ(pyro, c.pyro);
  }
}

}  // namespace
