/*
 * Checks the elemental composition search, which lists the formulas whose mass lies within a
 * tolerance of a target. Every test fills an element table, sets a mass and a count range per
 * symbol in the parameters, calls Compute, and then reads the result vector or the counters kept
 * on the search object. Those counters describe the latest Compute, so they have to be read before
 * the same object runs again. Expected values come from arithmetic on a few fixed masses, or from
 * a plain enumeration of counts against which the search's formulas are compared.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/core/CCompositionSearch.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/tests/TestTables.h"

namespace {

// The masses the worked example of the search uses.
void ExampleTable(CElementIO& t) {
  // One isotope per element makes the monoisotopic mass the number given here, so C6H12O6 is 72 +
  // 12 * 1.00782503 + 6 * 15.99491462 = 180.06338808, the figure the tests below repeat.
  double c[1] = {12.0}, h[1] = {1.00782503}, o[1] = {15.99491462}, n[1] = {14.003074}, s[1] = {31.972071};
  float a[1] = {100.0f};
  ASSERT_TRUE(t.SetElement("C", "Carbon", 6, 4, 1, c, a));
  ASSERT_TRUE(t.SetElement("H", "Hydrogen", 1, 1, 1, h, a));
  ASSERT_TRUE(t.SetElement("N", "Nitrogen", 7, 3, 1, n, a));
  ASSERT_TRUE(t.SetElement("O", "Oxygen", 8, 2, 1, o, a));
  ASSERT_TRUE(t.SetElement("S", "Sulfur", 16, 2, 1, s, a));
}

CCompositionParameters Glucose() {
  CCompositionParameters p;
  // The target lies 0.00001192 Da above C6H12O6, and 5 ppm of it is about 0.0009 Da.
  p.mass = 180.0634;
  p.toleranceInDa = false;
  p.tolerance = 5;
  p.SetElement("C", 0, 20);
  p.SetElement("H", 0, 40);
  p.SetElement("O", 0, 10);
  return p;
}

TEST(Composition, FindsGlucoseWithTheWorkedNumbers) {
  CElementIO t;
  ExampleTable(t);
  std::vector<CCompositionResult> r;
  CCompositionSearch search;
  ASSERT_TRUE(search.Compute(t, Glucose(), r, nullptr, nullptr));
  ASSERT_GE(r.size(), 1u);
  EXPECT_EQ(r[0].formula, "C6 H12 O6");
  EXPECT_NEAR(r[0].calculatedMass, 180.06338808, 1e-8);
  // Errors are target minus calculated: 180.0634 - 180.06338808 = 0.00001192 Da, or 0.01192 mDa,
  // and divided by 180.0634 Da that is 0.0662 ppm. The DBE is 1 + 6 - 12 / 2 = 1.
  EXPECT_NEAR(r[0].mDaError, 0.01192, 1e-5);
  EXPECT_NEAR(r[0].ppmError, 0.0662, 1e-4);
  EXPECT_FLOAT_EQ(r[0].dbe, 1.0f);
  EXPECT_EQ(search.SavedCount(), static_cast<int32_t>(r.size()));

  // Only the combination with six O: D = 84.09391228, hLimit 3, cLow 5, cHigh 7, three tries.
  CCompositionParameters six = Glucose();
  six.SetElement("O", 6, 6);
  ASSERT_TRUE(search.Compute(t, six, r, nullptr, nullptr));
  // C5, C6 and C7 are tried. They leave 24.0939, 12.0939 and 0.0939 Da, and of the three only the
  // middle remainder is met by whole hydrogens, 12 of them.
  EXPECT_EQ(search.Tries(), 3);
  EXPECT_EQ(search.TotalResults(), 1);
  ASSERT_EQ(r.size(), 1u);
  six.dbeMinimum = -6.0f;  // now c = 5, h = 24 passes the DBE test but not the tolerance
  ASSERT_TRUE(search.Compute(t, six, r, nullptr, nullptr));
  EXPECT_EQ(r.size(), 1u);
}

// Every formula within the bounds, by brute force over all counts: the oracle for small tolerances.
std::set<std::string> BruteForce(CElementIO& t, const CCompositionParameters& p, int sulfurMax = 0) {
  std::set<std::string> out;
  CElementData c, h, n, o, s;
  t.GetElementBySymbol("C", c);
  t.GetElementBySymbol("H", h);
  t.GetElementBySymbol("N", n);
  t.GetElementBySymbol("O", o);
  t.GetElementBySymbol("S", s);
  // The tolerance is read as ppm whatever p.toleranceInDa says, and charge and electrons are
  // ignored, so this oracle fits only singly charged ppm searches without electron correction.
  double tol = p.tolerance * p.mass * 1e-6;
  // These bounds repeat the ranges the caller sets on p and are not read from it, so both places
  // have to change together.
  for (int nc = 0; nc <= 30; ++nc)
    for (int nh = 0; nh <= 60; ++nh)
      for (int nn = 0; nn <= 5; ++nn)
        for (int no = 0; no <= 10; ++no)
          for (int ns = 0; ns <= sulfurMax; ++ns) {
            double m = nc * c.monoisotopicMass + nh * h.monoisotopicMass + nn * n.monoisotopicMass +
                       no * o.monoisotopicMass + ns * s.monoisotopicMass;
            double dbe = 1 + nc - nh * 0.5 + nn * 0.5;
            if (std::fabs(m - p.mass) > tol || dbe < p.dbeMinimum || dbe > p.dbeMaximum) continue;
            std::string f;
            // Whole strings are compared, so the text has to match the search's own spelling:
            // symbols in the order C, H, N, O, S, a count of 1 left out, one space between parts,
            // as in "C S2".
            auto add = [&](const char* sym, int k) {
              if (k > 0) f += std::string(sym) + (k > 1 ? std::to_string(k) : "") + " ";
            };
            add("C", nc);
            add("H", nh);
            add("N", nn);
            add("O", no);
            add("S", ns);
            if (!f.empty()) f.pop_back();
            out.insert(f);
          }
  return out;
}

TEST(Composition, MatchesBruteForceEnumeration) {
  CElementIO t;
  LoadShippedTable(t, false);
  // Sulfur with the DBE filter off brings compositions without hydrogen just above the target.
  const struct {
    double mass;
    int sulfurMax;
  } cases[] = {{180.0634, 0}, {255.1234, 0}, {301.1410, 0}, {401.2002, 0},
               {75.94414, 4}, {151.9883, 4}, {211.9716, 4}, {307.9553, 4}};
  for (const auto& c : cases) {
    CCompositionParameters p;
    p.mass = c.mass;
    p.toleranceInDa = false;
    p.tolerance = 20;
    // Zero lifts the cap on saved results; a capped list would lack formulas that the enumeration
    // finds.
    p.maximumResults = 0;
    p.SetElement("C", 0, 30);
    p.SetElement("H", 0, 60);
    p.SetElement("N", 0, 5);
    p.SetElement("O", 0, 10);
    if (c.sulfurMax > 0) {
      p.SetElement("S", 0, c.sulfurMax);
      // The ranges above give a DBE between 1 - 60 / 2 = -29 and 1 + 30 + 5 / 2 = 33.5, so these
      // limits let everything through.
      p.dbeMinimum = -1000;
      p.dbeMaximum = 1000;
    }
    std::vector<CCompositionResult> r;
    CCompositionSearch search;
    ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
    std::set<std::string> found;
    for (const auto& x : r) found.insert(x.formula);
    EXPECT_EQ(found, BruteForce(t, p, c.sulfurMax)) << c.mass;
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](auto& a, auto& b) { return a.absoluteError < b.absoluteError; }));
  }
}

// Compositions just above the target with no hydrogen to trim them: carbon must reach the tolerance's upper end.
TEST(Composition, FindsCompositionsAboveTheTargetWithoutHydrogen) {
  CElementIO t;
  ExampleTable(t);
  CCompositionParameters p;
  p.mass = 75.94414;  // CS2 is 75.944142
  p.toleranceInDa = false;
  // 5 ppm is 0.00038 Da. With two S the remainder is 11.999998 Da, just short of one C, so a
  // carbon limit taken from the bare target would round down to 0; adding the tolerance gives
  // 12.00038 Da and one C.
  p.tolerance = 5;
  p.maximumResults = 0;
  p.SetElement("C", 0, 10);
  p.SetElement("H", 0, 20);
  p.SetElement("S", 0, 4);
  std::vector<CCompositionResult> r;
  CCompositionSearch search;
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].formula, "C S2");
  EXPECT_LT(r[0].mDaError, 0.0);
}

TEST(Composition, ElectronModesChargesAndLimits) {
  CElementIO t;
  ExampleTable(t);
  std::vector<CCompositionResult> all, r;
  CCompositionSearch search;
  CCompositionParameters p = Glucose();
  p.tolerance = 2000;
  p.maximumResults = 0;
  ASSERT_TRUE(search.Compute(t, p, all, nullptr, nullptr));
  ASSERT_GT(all.size(), 4u);

  p.electronMode = CCompositionParameters::EvenElectron;
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
  // A half-integral DBE marks an even-electron composition, a whole one an odd-electron
  // composition: C6H12O6 has 1, C6H13O6 has 0.5. fmod keeps the sign, so -0.5 also counts as
  // non-zero.
  for (const auto& x : r) EXPECT_NE(std::fmod(x.dbe, 1.0f), 0.0f) << x.formula;
  p.electronMode = CCompositionParameters::OddElectron;
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
  for (const auto& x : r) EXPECT_EQ(std::fmod(x.dbe, 1.0f), 0.0f) << x.formula;

  p.electronMode = CCompositionParameters::OddEvenElectron;
  p.maximumResults = 3;
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(search.TotalResults(), static_cast<int32_t>(all.size()));
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(r[i].absoluteError, all[i].absoluteError);

  CCompositionParameters z2 = Glucose();
  z2.mass = 90.0317;  // [C6H12O6] at charge 2 (no electrons)
  z2.chargeState = 2;
  ASSERT_TRUE(search.Compute(t, z2, r, nullptr, nullptr));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].formula, "C6 H12 O6");
  EXPECT_NEAR(r[0].calculatedMass, 180.06338808 / 2, 1e-8);
  // Error and mass both halve at charge 2, so the ppm error equals that of the whole ion.
  EXPECT_NEAR(r[0].ppmError, (180.0634 - 180.06338808) / 180.0634 * 1e6, 1e-6);
  // The tolerance widens with the charge: 0.01 Da at m/z is 0.02 Da for the whole ion, which takes in C6H12O6
  // 0.015 Da off (7.5 mDa at m/z, 83.2971 ppm of the ion).
  CCompositionParameters wide = Glucose();
  wide.chargeState = 2;
  wide.toleranceInDa = true;
  wide.tolerance = 0.01;
  wide.mass = (180.06338808 + 0.015) / 2;
  ASSERT_TRUE(search.Compute(t, wide, r, nullptr, nullptr));
  const auto glucose =
      std::find_if(r.begin(), r.end(), [](const CCompositionResult& x) { return x.formula == "C6 H12 O6"; });
  ASSERT_NE(glucose, r.end());
  EXPECT_NEAR(glucose->calculatedMass, 90.03169404, 1e-8);
  EXPECT_NEAR(glucose->absoluteError, 0.0075, 1e-8);
  EXPECT_NEAR(glucose->mDaError, 7.5, 1e-5);
  EXPECT_NEAR(glucose->ppmError, 83.2971, 1e-4);

  CCompositionParameters neg = Glucose();
  neg.chargeState = -1;
  neg.accountForElectrons = true;
  neg.mass = 180.06338808 + 0.000548447;
  ASSERT_TRUE(search.Compute(t, neg, r, nullptr, nullptr));
  ASSERT_FALSE(r.empty());
  EXPECT_NEAR(r[0].calculatedMass, 180.06338808 + 0.000548447, 1e-9);
  // Two charges take two electrons: (180.06338808 - 2 * 0.000548447) / 2 at m/z.
  CCompositionParameters twice = Glucose();
  twice.chargeState = 2;
  twice.accountForElectrons = true;
  twice.mass = 90.031145593;
  ASSERT_TRUE(search.Compute(t, twice, r, nullptr, nullptr));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].formula, "C6 H12 O6");
  EXPECT_NEAR(r[0].calculatedMass, 90.031145593, 1e-9);
}

TEST(Composition, EdgeRangesAndMissingCarbon) {
  CElementIO t;
  ExampleTable(t);
  // Five stale entries show that Compute empties the vector before it adds results.
  std::vector<CCompositionResult> r(5);
  CCompositionSearch search;
  CCompositionParameters none;
  none.mass = 100;
  ASSERT_TRUE(search.Compute(t, none, r, nullptr, nullptr));  // carbon and hydrogen 0..0
  EXPECT_LE(search.Tries(), 1);
  EXPECT_TRUE(r.empty());

  CCompositionParameters p = Glucose();
  p.tolerance = 0;  // effectively 1e-9 Da
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
  EXPECT_TRUE(r.empty());
  p.SetElement("Xx", 0, 5);  // unknown symbols are skipped
  p.SetElement("O", 10, 2);  // the minimum drops to the maximum
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));

  CCompositionParameters huge = Glucose();
  huge.mass = 1e6;  // the largest mass searched
  // At 1e6 Da about 83,333 C fit, so the mass has to cut these ranges down for the search to end
  // in reasonable time. The bounds also lie close to the int32 limit of 2,147,483,647, where sums
  // of counts could overflow.
  huge.SetElement("C", 0, 2000000000);
  huge.SetElement("H", -5, 2000000000);
  ASSERT_TRUE(search.Compute(t, huge, r, nullptr, nullptr));
  huge.mass = 1e12;  // beyond any molecule: refused before the first try
  EXPECT_FALSE(search.Compute(t, huge, r, nullptr, nullptr));
  EXPECT_EQ(search.Tries(), 0);

  // A table without carbon makes Compute fail, and the failure also clears the vector and the
  // count of tries.
  CElementIO noCarbon;
  double m[1] = {1.0078};
  float a[1] = {1.0f};
  ASSERT_TRUE(noCarbon.SetElement("H", "Hydrogen", 1, 1, 1, m, a));
  EXPECT_FALSE(search.Compute(noCarbon, Glucose(), r, nullptr, nullptr));
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(search.Tries(), 0);
}

TEST(Composition, ProgressEveryHundredThousandTriesAndStop) {
  CElementIO t;
  LoadShippedTable(t, false);
  CCompositionParameters p;
  p.mass = 1500;
  p.toleranceInDa = false;
  p.tolerance = 5;
  p.SetElement("C", 0, 100);
  p.SetElement("H", 0, 200);
  p.SetElement("N", 0, 20);
  p.SetElement("O", 0, 30);
  p.SetElement("S", 0, 4);
  p.SetElement("P", 0, 4);
  p.SetElement("Cl", 0, 4);
  std::vector<CCompositionResult> r;
  CCompositionSearch search;
  struct Log {
    std::vector<int32_t> tries;
    bool goOn;
  } log{{}, true};
  // The lambda captures nothing, so its state travels through the user pointer. Returning false
  // stops the search.
  auto progress = [](void* user, int32_t tries, int32_t) {
    auto* l = static_cast<Log*>(user);
    l->tries.push_back(tries);
    return l->goOn;
  };
  ASSERT_TRUE(search.Compute(t, p, r, progress, &log));
  ASSERT_GE(log.tries.size(), 2u);
  EXPECT_EQ(log.tries[0], 100000);
  EXPECT_EQ(log.tries[1], 200000);
  int32_t fullTries = search.Tries();

  log = {{}, false};
  ASSERT_TRUE(search.Compute(t, p, r, progress, &log));
  // Stopping is not a failure: Compute still returns true, and the tries stand at the first
  // report.
  EXPECT_EQ(search.Tries(), 100000);
  EXPECT_LT(search.Tries(), fullTries);
  EXPECT_EQ(log.tries.size(), 1u);
}

TEST(Composition, SuperatomRangesUseTheAlias) {
  CElementIO t;
  LoadShippedTable(t);
  CFormulaData fd;
  ASSERT_TRUE(ParseFormula(t, "C2H4|Gly|2", '|', '|', fd));
  CCompositionParameters p;
  p.mass = fd.monoisotopicMass;
  p.tolerance = 0.001;
  p.SetElement("C", 0, 10);
  p.SetElement("H", 0, 20);
  // The range is set under the full name, while the formula text shows the alias, Gly.
  p.SetSuperatom("Glycine", 0, 3);
  int32_t lo = -1, hi = -1;
  EXPECT_TRUE(p.GetSuperatom("Glycine", lo, hi));
  EXPECT_FALSE(p.GetElement("Glycine", lo, hi));
  std::vector<CCompositionResult> r;
  CCompositionSearch search;
  ASSERT_TRUE(search.Compute(t, p, r, nullptr, nullptr));
  std::set<std::string> found;
  for (const auto& x : r) found.insert(x.formula);
  EXPECT_TRUE(found.count("C2 H4 Gly2")) << (r.empty() ? "" : r[0].formula);
}

}  // namespace
