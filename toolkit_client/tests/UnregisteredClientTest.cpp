/*
 * Points the registry at a fresh, empty temporary folder and checks that the client classes then
 * fail quietly, giving false, zero, an empty string or null instead of raising errors. One test
 * builds the objects in turn and passes them to each other: the element table goes to the parser,
 * the composition search and the isotope cluster, and the spectrum goes to the processing classes.
 * The folder and the cache reset must come before the first client object. Outputs start with
 * values unlike the expected ones, so a pass shows that the call wrote them.
 */
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Registry.h"
#include "toolkit_client/CZTElementData.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTElementalComposition.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/CZTFormulaParser.h"
#include "toolkit_client/CZTIsoCluster.h"
#include "toolkit_client/CZTMSAdd.h"
#include "toolkit_client/CZTMSCompare.h"
#include "toolkit_client/CZTMSCreateContinuum.h"
#include "toolkit_client/CZTMSDeisotope.h"
#include "toolkit_client/CZTMSPeakDetect.h"
#include "toolkit_client/CZTMSPeakInformation.h"
#include "toolkit_client/CZTMSSort.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

namespace {

// Without the server registered every client behaves as one whose calls all fail.
TEST(UnregisteredClient, EveryMemberGivesItsDefault) {
  // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
  // constant.
  std::string tmpl = (std::filesystem::temp_directory_path() / "ztnone-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
  const std::string dir = tmpl;
  // The final 1 replaces a value already in the environment, so a registry set up by the caller
  // cannot leak into the test.
  setenv("KORVANE_REGISTRY_DIR", dir.c_str(), 1);
  RegistryResetCache();

  CZTElementIO table;
  EXPECT_EQ(static_cast<IDispatch*>(table), nullptr);
  EXPECT_EQ(table.GetElementCount(), 0);
  EXPECT_FALSE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", table));
  EXPECT_FALSE(CZTSuperatomIniFile::Write("/nonexistent/x.ini", "Amino Acids", table));
  double m[1] = {1.0};
  float a[1] = {1.0f};
  EXPECT_FALSE(table.SetElement("H", "Hydrogen", 1, 1, 1, m, a));
  CZTElementData d;
  EXPECT_FALSE(table.GetElement(6L, d));
  EXPECT_EQ(d.GetName(), "");
  EXPECT_FALSE(d.GetIsIsotope());
  d.SetName(nullptr);
  CZTElementData other;
  other = d;
  CZTFormulaData f;
  CZTFormulaData copy;
  copy = f;  // neither holds an object: nothing is copied
  EXPECT_EQ(copy.GetStandardFormula(), "");
  EXPECT_FALSE(CZTFormulaParser::Parse(table, "H2O", 0, 0, f));
  // Starts non-empty so that the check below proves the failed call cleared it.
  std::string s = "x";
  LONG n = 0, z = 0;
  EXPECT_FALSE(f.GetSymbolData(0, &n, &z, s));
  EXPECT_EQ(s, "");
  CZTElementalComposition::CParameters p;
  p.SetMass(100);
  std::vector<CZTElementalComposition::CResult> r(2);
  // Counts left untouched would add up to 15, and the two results put in r would still be there.
  LONG saved = 5, total = 5, tries = 5;
  EXPECT_FALSE(CZTElementalComposition::Compute(table, p, r, saved, total, tries, nullptr, nullptr));
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(saved + total + tries, 0);
  CZTIsoCluster cluster(table);
  CZTMassSpectrum spectrum;
  LONG peaks = 7;
  EXPECT_FALSE(cluster.Compute("C", peaks, spectrum, 0, true, 0.01));
  EXPECT_EQ(peaks, 0);
  EXPECT_EQ(spectrum.GetCount(), 0);
  // A failed mass read gives -1, while the count above gives 0, so the two defaults differ.
  EXPECT_EQ(spectrum.GetMass(0), -1.0);
  EXPECT_TRUE(spectrum.GetIsCentroid());
  EXPECT_EQ(spectrum.GetMassArray(), nullptr);
  // This overload fills a vector and empties it on failure; the one without arguments returns
  // null.
  std::vector<double> kept{1.0};
  EXPECT_FALSE(spectrum.GetMassArray(kept));
  EXPECT_TRUE(kept.empty());
  double lo = 3, hi = 4;
  EXPECT_FALSE(spectrum.GetMassRange(lo, hi));
  EXPECT_EQ(lo, 3.0);  // left alone without an object
  CZTMassSpectrum second;
  EXPECT_EQ(CZTMSAdd::Add(true, 0.1, spectrum, second), 0);
  EXPECT_FALSE(CZTMSSort::Sort(CZTMSSort::AscendingMass, spectrum));
  CZTMSCompare compare;
  EXPECT_FALSE(compare.Compare(0, 0, 1, 2, spectrum, second));
  EXPECT_EQ(compare.GetPurityScore(), 0.0f);
  CZTMSCreateContinuum continuum;  // destroyed without an object
  EXPECT_FALSE(continuum.Create(true, 0.1, false, false, spectrum, second));
  CZTMSDeisotope deisotope(table);
  EXPECT_FALSE(deisotope.DeisotopeCharged("H", "C6H12O6", 1, spectrum, 0.1, true));
  CZTMSPeakDetect detect;
  EXPECT_FALSE(detect.SetDaPeakWidth(0.1));
  EXPECT_FALSE(detect.Detect(spectrum));
  CZTMSPeakInformation info;
  EXPECT_FALSE(detect.GetPeakInformation(info));
  EXPECT_EQ(info.GetCount(), 0);
  // Failed EXPECT checks do not stop the test, so the folder is still removed after them.
  std::filesystem::remove_all(dir);
}

}  // namespace
