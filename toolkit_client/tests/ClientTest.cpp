/*
 * Runs the client classes against the real toolkit server, from table loading to computed spectra.
 * A global environment first registers the server in a temporary registry, because the clients
 * create their objects by class id. The fixture then fills a new element table from the ini file
 * for each test, so a test may change it freely. The tests check results, refusals and what failed
 * calls leave in their out arguments.
 */
#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

namespace {

// A registry of its own for the whole program, with the server registered in it the way the installer does.
class ServerRegistry : public ::testing::Environment {
 public:
  // The registry directory is set before the cache is reset and the server registers, so that both
  // work with the temporary location. A failed ASSERT here ends the setup at once.
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ztclient-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so tmpl holds the real
    // directory name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    m_dir = tmpl;
    setenv("KORVANE_REGISTRY_DIR", m_dir.c_str(), 1);
    RegistryResetCache();
    void* lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

 private:
  std::string m_dir;
};
::testing::Environment* const registry = ::testing::AddGlobalTestEnvironment(new ServerRegistry);

class Client : public ::testing::Test {
 protected:
  // Elements are loaded first, then the superatoms from another section of the same file into the
  // same table.
  void SetUp() override {
    ASSERT_TRUE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", table));
    ASSERT_TRUE(CZTSuperatomIniFile::Read(ZT_ELEMENTS_INI, "Amino Acids", table));
  }
  CZTElementIO table;
};

TEST_F(Client, ElementLookupsAndRecordValues) {
  EXPECT_EQ(table.GetElementCount(), 109);
  CZTElementData c;
  ASSERT_TRUE(table.GetElement(6L, c));
  EXPECT_EQ(c.GetSymbol(), "C");
  EXPECT_EQ(c.GetName(), "Carbon");
  EXPECT_DOUBLE_EQ(c.GetMonoisotopicMass(), 12.0);
  EXPECT_FALSE(c.GetIsIsotope());
  CZTElementData iso;
  ASSERT_TRUE(table.GetElement("13C", iso));
  EXPECT_TRUE(iso.GetIsIsotope());  // the toolkit answers 1, which reads as true
  EXPECT_EQ(iso.GetIsotopeSymbol(), "13C");
  EXPECT_EQ(table.GetIsotopeCount(6), 2);
  // Isotope indexes start at 0, so 1 is the second and last of carbon's two; its abundance is a
  // fraction, 0.0107 for 1.07 percent.
  ASSERT_TRUE(table.GetIsotope(6, 1, iso));
  EXPECT_NEAR(iso.GetAbundance(), 0.0107, 1e-6);
  CZTElementData gly;
  ASSERT_TRUE(table.GetSuperatom("gly", gly));
  EXPECT_TRUE(gly.GetIsSuperatom());
  EXPECT_EQ(gly.GetFormula(), "C2H3NO");
  // A bare 0 could also convert to a null char pointer; LONG{0} can only mean the index.
  EXPECT_TRUE(table.GetSuperatom(LONG{0}, gly));
  EXPECT_EQ(table.GetSuperatomCount(), 20);
  EXPECT_FALSE(table.GetElement("Xy", gly));

  CZTElementData copy;
  copy = c;
  EXPECT_EQ(copy.GetSymbol(), "C");
  copy.SetSymbol(nullptr);  // a null text sends an empty one
  EXPECT_EQ(copy.GetSymbol(), "");
  copy.SetAtomicNumber(109);  // refused by the toolkit, nothing changes
  EXPECT_EQ(copy.GetAtomicNumber(), 6);
  copy.SetIsSuperatom(true);
  EXPECT_TRUE(copy.GetIsSuperatom());
}

TEST_F(Client, SetElementAndSuperatomReportRefusals) {
  double m[2] = {1.0, 2.0};
  float a[2] = {1.0f, 1.0f};
  // The fifth argument is the number of isotopes, here the two entries of m and a. The next two
  // calls fail on a count of 0 and on a null mass array.
  EXPECT_TRUE(table.SetElement("Qq", "Q", 150, 1, 2, m, a));
  EXPECT_FALSE(table.SetElement("Qq", "Q", 150, 1, 0, m, a));
  EXPECT_FALSE(table.SetElement("Qq", "Q", 150, 1, 2, nullptr, a));
  EXPECT_FALSE(table.SetElement("", "Q", 150, 1, 2, m, a));  // refused by the table: false, not true
  // With 109 elements loaded and Qq added, nine more, F0 to F8, bring the count to 119. The ASSERT
  // also ends the loop if an element is refused, since the count would then stop growing.
  for (int z = 0; table.GetElementCount() < 119; ++z)
    ASSERT_TRUE(table.SetElement(("F" + std::to_string(z)).c_str(), "", 160 + z, 1, 1, m, a));
  EXPECT_FALSE(table.SetElement("G", "", 199, 1, 1, m, a));  // a 120th element
  EXPECT_TRUE(table.SetSuperatom("Water", "Wat", "H2O", 0));
  EXPECT_FALSE(table.SetSuperatom("", "x", "H2O", 0));
}

TEST_F(Client, FormulaParsing) {
  CZTFormulaData f;
  ASSERT_TRUE(CZTFormulaParser::Parse(table, "Ca(OH)2", 0, 0, f));
  EXPECT_EQ(f.GetStandardFormula(), "H2O2Ca");
  // Gly stands for C2H3NO, so two of them give C4H6N2O2, and with C2H4 the sum is C6H10N2O2.
  ASSERT_TRUE(CZTFormulaParser::Parse(table, "C2H4|Gly|2", '|', '|', f));
  EXPECT_EQ(f.GetStandardFormula(), "C6H10N2O2");
  ASSERT_TRUE(CZTFormulaParser::Parse(table, "C254H377N65O75S6", 0, 0, f));
  EXPECT_NEAR(f.GetMonoisotopicMass(), 5729.6009, 5e-4);
  EXPECT_NEAR(f.GetChemicalMass(), 5733.5, 0.1);
  EXPECT_EQ(f.GetSymbolCount(), 5);
  LONG count = 0, z = 0;
  std::string symbol = "old";
  // Index 4 is the last of the five symbols, sulfur with its 6 atoms.
  ASSERT_TRUE(f.GetSymbolData(4, &count, &z, symbol));
  EXPECT_EQ(symbol, "S");
  EXPECT_EQ(count, 6);
  symbol = "old";
  // A null count pointer fails the call, and the failure empties the text instead of leaving "old"
  // in it.
  EXPECT_FALSE(f.GetSymbolData(0, nullptr, &z, symbol));
  EXPECT_EQ(symbol, "");
  EXPECT_FALSE(CZTFormulaParser::Parse(table, "", 0, 0, f));
  EXPECT_FALSE(CZTFormulaParser::Parse(table, "Xy2", 0, 0, f));
  CZTFormulaData g;
  // The last parses failed, so this compares the copy with whatever f holds now, not with a fixed
  // formula.
  g = f;
  EXPECT_EQ(g.GetStandardFormula(), f.GetStandardFormula());
}

TEST_F(Client, IniWriteAndRead) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ztini-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
  const std::string dir = tmpl;
  std::string path = dir + "/ZTElements.ini";
  ASSERT_TRUE(CZTElementIniFile::Write(path.c_str(), "Element Table", table));
  ASSERT_TRUE(CZTSuperatomIniFile::Write(path.c_str(), "Amino Acids", table));
  // A separate table is used for reading back, so its counts can come only from the written file.
  CZTElementIO back;
  ASSERT_TRUE(CZTElementIniFile::Read(path.c_str(), "Element Table", back));
  ASSERT_TRUE(CZTSuperatomIniFile::Read(path.c_str(), "Amino Acids", back));
  EXPECT_EQ(back.GetElementCount(), 109);
  EXPECT_EQ(back.GetSuperatomCount(), 20);
  EXPECT_FALSE(CZTElementIniFile::Read(path.c_str(), "No Section", back));
  EXPECT_FALSE(CZTElementIniFile::Read((dir + "/missing.ini").c_str(), "Element Table", back));
  std::filesystem::remove_all(dir);
}

struct ProgressLog {
  std::vector<LONG> tries;
  bool answer = true;
};

// Gets its log back through the user pointer; the returned answer tells the search whether to go
// on.
bool Progress(void* user, LONG tries, LONG) {
  auto* log = static_cast<ProgressLog*>(user);
  log->tries.push_back(tries);
  return log->answer;
}

TEST_F(Client, ElementalComposition) {
  CZTElementalComposition::CParameters p;
  p.SetMass(180.0634);
  p.SetTolerance(false, 5);
  p.SetElement("C", 0, 20);
  p.SetElement("H", 0, 40);
  p.SetElement("O", 0, 10);
  std::vector<CZTElementalComposition::CResult> r(3);
  LONG saved = -1, total = -1, tries = -1;
  ASSERT_TRUE(CZTElementalComposition::Compute(table, p, r, saved, total, tries, nullptr, nullptr));
  // The vector went in with three elements and comes back holding exactly the saved results.
  ASSERT_EQ(static_cast<LONG>(r.size()), saved);
  ASSERT_GE(saved, 1);
  EXPECT_EQ(r[0].Formula(), "C6 H12 O6");
  // C6H12O6 weighs about 180.063388, so 180.0634 is off by about 0.000012, which is 0.012 in
  // thousandths.
  EXPECT_NEAR(r[0].mDaError(), 0.01192, 2e-3);
  EXPECT_GT(tries, 0);

  // A larger mass and wider element limits make the search long enough to reach a progress report.
  p.SetMass(1500);
  p.SetElement("C", 0, 100);
  p.SetElement("H", 0, 200);
  p.SetElement("N", 0, 20);
  p.SetElement("O", 0, 30);
  p.SetElement("S", 0, 4);
  p.SetElement("P", 0, 4);
  p.SetElement("Cl", 0, 4);
  ProgressLog log;
  log.answer = false;
  // Stopping on request still counts as success: the first report comes at 100000 tries, the
  // answer is false, and no second report follows.
  ASSERT_TRUE(CZTElementalComposition::Compute(table, p, r, saved, total, tries, &Progress, &log));
  EXPECT_EQ(tries, 100000);
  EXPECT_EQ(log.tries, std::vector<LONG>{100000});
  EXPECT_EQ(static_cast<LONG>(r.size()), saved);

  // A table without carbon: the search cannot run, and the client says so.
  CZTElementIO empty;
  EXPECT_FALSE(CZTElementalComposition::Compute(empty, p, r, saved, total, tries, nullptr, nullptr));
  // Failure clears the results and totals left by the previous search.
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(saved + total + tries, 0);
}

TEST_F(Client, IsotopeClusterIntoASpectrum) {
  CZTIsoCluster cluster(table);
  CZTMassSpectrum s;
  LONG peaks = -1;
  ASSERT_TRUE(cluster.Compute("C", peaks, s, 0.0, true, 0.01));
  // One carbon atom gives two peaks, 12C and 13C, with the tallest scaled to 100.
  ASSERT_EQ(peaks, 2);
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_DOUBLE_EQ(s.GetMass(0), 12.0);
  EXPECT_FLOAT_EQ(s.GetIntensity(0), 100.0f);
  // Valid indexes are 0 and 1; one past the end reads as -1.
  EXPECT_EQ(s.GetMass(2), -1.0);
  ASSERT_TRUE(cluster.Compute("C6H12O6", "H", 1, peaks, s, 0.0, true, 0.1, true));
  // 180.063388 plus a hydrogen of 1.007825, less an electron of 0.000549, gives about 181.070665.
  EXPECT_NEAR(s.GetMass(0), 181.070665, 1e-5);
  // Doubly protonated: C6H14O6 over two charges, less an electron's mass.
  ASSERT_TRUE(cluster.Compute("C6H12O6", "H", 2, peaks, s, 0.0, true, 0.1, true));
  // C6H14O6 weighs 182.079038; less two electrons and divided by two charges it gives about
  // 91.03897.
  EXPECT_NEAR(s.GetMass(0), 91.038971, 1e-5);
  double lo = 0, hi = 0;
  ASSERT_TRUE(s.GetMassRange(lo, hi));
  EXPECT_DOUBLE_EQ(lo, s.GetMass(0));
  // An unknown symbol fails the call and sets the peak count to 0.
  EXPECT_FALSE(cluster.Compute("Xy", peaks, s, 0.0, true, 0.01));
  EXPECT_EQ(peaks, 0);

  // The formulae are collected first and computed together into one spectrum, replacing its
  // earlier points.
  cluster.ClearFormulae();
  cluster.AddFormula("C6H12O6", "", 0, 50);
  cluster.AddFormula("C20H30O2", "H", 1, 100);
  ASSERT_TRUE(cluster.ComputeFormulae(peaks, s, 0.0, true, 0.01, true));
  EXPECT_EQ(s.GetCount(), peaks);

  double* masses = s.GetMassArray();
  float* intensities = s.GetIntensityArray();
  ASSERT_NE(masses, nullptr);
  ASSERT_NE(intensities, nullptr);
  CZTMassSpectrum copy(s);
  EXPECT_EQ(copy.GetCount(), s.GetCount());
  CZTMassSpectrum loaded;
  // The count must be set before the arrays are sent, because it decides how many elements are
  // read from the caller's memory.
  ASSERT_TRUE(loaded.SetCount(s.GetCount()));
  ASSERT_TRUE(loaded.SetMassArray(masses));
  ASSERT_TRUE(loaded.SetIntensityArray(intensities));
  EXPECT_EQ(loaded.GetMass(1), s.GetMass(1));
  // Into the caller's vectors: every point, the intensities widened, and old contents replaced.
  std::vector<double> xs{-1.0}, ys;
  ASSERT_TRUE(s.GetMassArray(xs));
  ASSERT_TRUE(s.GetIntensityArray(ys));
  ASSERT_EQ(xs.size(), static_cast<size_t>(s.GetCount()));
  ASSERT_EQ(ys.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(xs[i], masses[i]);
    // Every float is exact as a double, so plain equality holds.
    EXPECT_EQ(ys[i], static_cast<double>(intensities[i]));
  }
  ::operator delete(masses);
  ::operator delete(intensities);
  CZTMassSpectrum none;
  EXPECT_FALSE(none.SetMassArray(nullptr));
  // An empty spectrum sends nothing before its count is set, and its failed range query zeroes both bounds.
  double one = 5;
  EXPECT_FALSE(none.SetMassArray(&one));
  // Both bounds start at 7, so the zeros below must come from the failed call.
  lo = hi = 7;
  EXPECT_FALSE(none.GetMassRange(lo, hi));
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
}

}  // namespace
