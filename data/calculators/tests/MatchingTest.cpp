/*
 * Runs the protein fragment matcher over peaks placed by hand or drawn from seeded generators and
 * checks which peptide each peak receives. The fixture loads the global residue and enzyme lists,
 * hands a peak table to one calculator and starts it by mode. Small cases pin down bounds, ties,
 * scan order and refusals. A second, simpler matcher, Reference, then works through the same
 * random peaks, and both results must agree row by row, order included. Larger random runs check
 * only what holds for whatever input comes: errors within the tolerance, sequences that fit their
 * positions, and bounded output.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinFragmCalc.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"

namespace {

// ---- a plain transcription of the matching as written, for comparison on small inputs ----

struct RefRow {
  // Positions are 1-based and inclusive. A digest peptide carries its running number from 1, a
  // joined one 0 and a window found by scanning -1; Same leaves the number out, so one stretch
  // found in two ways still counts as the same fragment.
  int num = 0, from = 0, to = 0;
  std::string seq;
  double mass = 0;
  bool Same(const RefRow& o) const { return from == o.from && to == o.to && seq == o.seq && mass == o.mass; }
};
// One peak with at most one match. A peak that fits several peptides is held as several entries
// with the same id, which is how Transfer recognises them as one peak.
struct RefEntry {
  double mass;
  int id;
  bool has = false;
  RefRow match;
};
struct RefOut {
  RefRow row;
  double exp;
};

// The terminal adjustments are differences from the free termini, because Mass already adds water
// and hydrogen. Protein, rule, tolerance and adjustments must be set before Run.
struct Reference {
  std::string protein;
  CEnzymeSpecificity rule;
  double tol;
  ETolerType unit;
  double nAdj, cAdj;  // terminal adjustments, monoisotopic

  double Residue(char c) const {
    double m = 0;
    g_AATableInfoList.GetMonoisotopicMass(g_AATableInfoList.FindItem(c), m);
    return m;
  }
  // The residues are summed from the last to the first. Floating-point sums depend on that order,
  // and Same and one test in Walk compare masses for exact equality, so a different order could
  // change a match. Terminal adjustments count only when the stretch touches that end of the
  // protein.
  double Mass(int from, int to) const {  // 1-based, MH+
    double sum = 0;
    for (int i = to - 1; i >= from - 1; --i) sum += Residue(protein[static_cast<size_t>(i)]);
    sum += kWaterMono + kHydrogenMono;
    if (from == 1) sum += nAdj;
    if (to == static_cast<int>(protein.size())) sum += cAdj;
    return sum;
  }
  // The ppm error is relative to the theoretical mass t, not to the peak, so swapping the
  // arguments gives a slightly different value.
  double Error(double p, double t) const {
    return unit == eTolerDa ? std::fabs(p - t) : std::fabs(p - t) * 1000000.0 / t;
  }
  bool Within(double p, double t) const { return Error(p, t) <= tol; }
  // Turns the tolerance into Da at mass m: 20 ppm at 1000 Da is 0.02 Da.
  double TolDa(double m) const { return unit == eTolerDa ? tol : m * tol * 0.000001; }

  // Cuts the protein in one pass. Kind 0 cuts before the residue and kind 2 after it, each unless
  // the neighbour across the cut blocks it; the preset 4 does neither. MGGAKAGG cut after K gives
  // 1-5 in the loop and 6-8 from the line behind it. The masses stay 0 until MatchRows fills them
  // in.
  std::vector<RefRow> Digestion() const {
    std::vector<RefRow> rows;
    const int L = static_cast<int>(protein.size());
    int count = 1, start = 1;
    for (int i = 0; i < L; ++i) {
      int kind = 4;
      rule.IsCleavageResidue(protein[static_cast<size_t>(i)], kind);
      if (kind == 0 && i > 0 && !rule.IsBlockingPreceding(protein[static_cast<size_t>(i - 1)])) {
        rows.push_back(
            {count++, start, i, protein.substr(static_cast<size_t>(start - 1), static_cast<size_t>(i - start + 1)), 0});
        start = i + 1;
      } else if (kind == 2 && i + 1 < L && !rule.IsBlockingFollowing(protein[static_cast<size_t>(i + 1)])) {
        rows.push_back({count++, start, i + 1,
                        protein.substr(static_cast<size_t>(start - 1), static_cast<size_t>(i + 2 - start)), 0});
        start = i + 2;
      }
    }
    // What follows the last cut is the final peptide. A cut behind the last residue is ruled out
    // in the loop, so a protein ending in K still gets its last peptide here.
    if (start <= L) rows.push_back({count, start, L, protein.substr(static_cast<size_t>(start - 1)), 0});
    return rows;
  }
  // Joins k+1 neighbouring peptides for each k from kmin to kmax, which stands for k missed
  // cleavages; a negative kmax means as many as the digest allows. Peptides A, B, C with 1 to 2
  // give AB, BC, ABC. This order matters, since MatchRows puts the first fitting row into the
  // entry itself.
  static std::vector<RefRow> Joined(const std::vector<RefRow>& d, int kmin, int kmax) {
    std::vector<RefRow> out;
    const int n = static_cast<int>(d.size());
    if (kmax < 0) kmax = n - 1;
    for (int k = kmin; k <= kmax && k < n; ++k)
      for (int j = 0; j + k < n; ++j) {
        RefRow r = d[static_cast<size_t>(j)];
        for (int x = 1; x <= k; ++x) {
          r.num = 0;
          r.to = d[static_cast<size_t>(j + x)].to;
          r.seq += d[static_cast<size_t>(j + x)].seq;
        }
        out.push_back(r);
      }
    return out;
  }
  // When two entries hold the same fragment, the one with the larger error loses it, and at equal
  // error both keep it. The loser stays in the list unmatched, so that Transfer can decide whether
  // its peak goes on to the next stage.
  void ResolveMult(std::vector<RefEntry>& e) const {
    for (size_t i = 0; i < e.size(); ++i)
      for (size_t j = i + 1; j < e.size() && e[i].has; ++j) {
        if (!e[j].has || !e[i].match.Same(e[j].match)) continue;
        const double ei = Error(e[i].mass, e[i].match.mass), ej = Error(e[j].mass, e[j].match.mass);
        if (ei > ej)
          e[i].has = false;
        else if (ej > ei)
          e[j].has = false;
      }
  }
  // Gives each entry the first row within tolerance and collects further fits as extra entries
  // with the same id. These are appended only after the loop, because growing the vector while
  // iterating over it would invalidate the iterators, and the extra entries would be matched
  // again.
  void MatchRows(std::vector<RefEntry>& e, std::vector<RefRow> rows) const {
    for (RefRow& r : rows) r.mass = Mass(r.from, r.to);
    std::vector<RefEntry> side;
    for (RefEntry& entry : e)
      for (const RefRow& r : rows)
        if (Within(entry.mass, r.mass)) {
          if (!entry.has) {
            entry.has = true;
            entry.match = r;
          } else {
            side.push_back({entry.mass, entry.id, true, r});
          }
        }
    e.insert(e.end(), side.begin(), side.end());
    ResolveMult(e);
  }
  // Slides a window over the protein for each unmatched peak, starting afresh at the first
  // residue: too light extends the end, otherwise the start moves on. The first fitting window
  // wins. With sites given, a window must also begin where a digest peptide begins or end where
  // one ends; without them any window will do.
  void Walk(std::vector<RefEntry>& e, const std::vector<RefRow>* sites) const {
    std::stable_sort(e.begin(), e.end(), [](const RefEntry& a, const RefEntry& b) { return a.mass < b.mass; });
    const int L = static_cast<int>(protein.size());
    for (RefEntry& entry : e) {
      if (entry.has) continue;
      const double P = entry.mass;
      int s = 0, x = 0;
      for (;;) {
        const double m = Mass(s + 1, x + 1);
        bool site = !sites;
        if (sites)
          for (const RefRow& r : *sites) site = site || r.from == s + 1 || r.to == x + 1;
        // The second test takes a window lying exactly on the upper bound even if rounding in the
        // error formula puts it just outside the tolerance.
        if ((Within(P, m) || m == P + TolDa(m)) && site) {
          entry.has = true;
          entry.match = {-1, s + 1, x + 1, protein.substr(static_cast<size_t>(s), static_cast<size_t>(x - s + 1)), m};
          break;
        }
        if (m < P + TolDa(m)) {
          if (x == L - 1) {
            // From the first residue to the last the window is the whole protein. If that is still
            // too light, the remaining peaks are at least as heavy because of the sort, so the
            // whole walk ends. With a later start only this peak is given up.
            if (s == 0) return;
            break;
          }
          ++x;
        } else {
          ++s;
          if (s > L - 1) break;
          // Keeps the window at one residue or more after the start has passed the end.
          if (s > x) x = s;
        }
      }
    }
  }
  // Walks over a copy because Walk sorts its list, while the results must keep the order of the
  // peaks. Matches return by id, and an entry that already had a match keeps it.
  void Semi(std::vector<RefEntry>& e) const {
    const std::vector<RefRow> digest = Digestion();
    std::vector<RefEntry> copy = e;
    Walk(copy, &digest);
    ResolveMult(copy);
    for (const RefEntry& c : copy)
      if (c.has)
        for (RefEntry& entry : e)
          if (entry.id == c.id && !entry.has) {
            entry.has = true;
            entry.match = c.match;
          }
    // Of two matched entries with exactly equal mass only the first stays. The j-- makes the loop
    // look again at the position into which the next element has moved after the erase.
    for (size_t i = 0; i < e.size(); ++i)
      for (size_t j = i + 1; j < e.size(); ++j)
        if (e[i].has && e[j].has && e[i].mass == e[j].mass) e.erase(e.begin() + static_cast<std::ptrdiff_t>(j--));
  }
  // Moves the matched entries out; a peak any of whose entries was matched, in this stage or before, is not
  // passed on, and an unexplained peak is passed on once.
  std::set<int> explained;
  // All explained ids are gathered before anything is passed on. A peak may have lost the match in
  // its own entry and kept one in a later entry, and a single pass would send it on too early.
  void Transfer(std::vector<RefEntry>& e, std::vector<RefOut>& out) {
    for (const RefEntry& entry : e)
      if (entry.has) explained.insert(entry.id);
    std::vector<RefEntry> rest;
    std::set<int> passed;
    for (const RefEntry& entry : e)
      if (entry.has)
        out.push_back({entry.match, entry.mass});
      else if (!explained.count(entry.id) && passed.insert(entry.id).second)
        rest.push_back(entry);
    e = rest;
  }
  // Takes the entries by value, so a caller can use one list for several modes. Full
  // interpretation goes from strict to loose: digest with the allowed missed cleavages, longer
  // joins, semi-specific windows, then any window. Transfer runs after each stage, so a later
  // stage sees only what is still unexplained.
  std::vector<RefOut> Run(std::vector<RefEntry> e, int mode, int missed) {
    explained.clear();
    std::vector<RefOut> out;
    if (mode == eSemiSpecific) {
      Semi(e);
      Transfer(e, out);
      return out;
    }
    if (mode == eNonSpecific) {
      Walk(e, nullptr);
      ResolveMult(e);
      Transfer(e, out);
      return out;
    }
    const std::vector<RefRow> digest = Digestion();
    std::vector<RefRow> rows = digest;
    for (const RefRow& r : Joined(digest, 1, missed)) rows.push_back(r);
    MatchRows(e, rows);
    Transfer(e, out);
    if (mode != eFullInterpretation) return out;
    // Longer joins need at least missed + 2 peptides: with three peptides and missed = 1 the join
    // of all three is left, with missed = 2 nothing is.
    if (missed + 1 <= static_cast<int>(digest.size()) - 1) {
      MatchRows(e, Joined(digest, missed + 1, -1));
      Transfer(e, out);
    }
    Semi(e);
    Transfer(e, out);
    Walk(e, nullptr);
    ResolveMult(e);
    Transfer(e, out);
    return out;
  }
};

// The residue and enzyme lists are globals, so each test empties and refills them and leaves them
// empty. The residue table must be loaded before a mass is calculated, and trypsin holds the
// position found in the freshly filled enzyme list.
class Matching : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    g_AATableInfoList.DeleteAll();
    ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
    g_EnzymeInfoList.DeleteAll();
    CProteinFragmCalc::InitEnzymeInfoList();
    trypsin = g_EnzymeInfoList.FindEnzyme("Trypsin");
  }
  void TearDown() override {
    g_AATableInfoList.DeleteAll();
    g_EnzymeInfoList.DeleteAll();
  }
  void Peaks(const std::vector<double>& masses) {
    VXPeakTable table;
    for (double m : masses) table.AddPeak(VXPeakTableElement(m, 1.0));
    calc.SetPeakTable(table, 0);
  }
  // The tolerance is set on the calculator, but its unit goes in with the call, so both have to be
  // given together. Unless stated, no missed cleavage is allowed and the N-terminus is a plain
  // hydrogen.
  int Run(CPFragmMatchRows& rows, EProteinFragmInterpretMode mode, double tol, ETolerType unit, int missed = 0,
          ENTerm nTerm = eNTermH) {
    calc.SetTolerance(tol);
    return calc.MatchByMode(rows, mode, trypsin, missed, eCys, eMassMonoisotopic, eMHPlus, unit, nTerm, eCTermFreeAcid);
  }
  double Mass(const std::string& s) {
    double m = 0;
    calc.CalcSeqMass(s, eMassMonoisotopic, eMHPlus, m);
    return m;
  }
  CProteinFragmCalc calc;
  int trypsin = 0;
};

TEST_F(Matching, EnzymeStageBoundsAndSharing) {
  calc.SetSequence("PEPTIDEKGGGGRAAAK");  // PEPTIDEK, GGGGR, AAAK
  const double t = Mass("PEPTIDEK");
  for (ETolerType unit : {eTolerDa, eTolerPpm}) {
    // The bound is inclusive.
    const double p = t + 0.004;
    Peaks({p});
    CPFragmMatchRows rows;
    // The tolerance is set to the very error of the peak, which must still match. One
    // representable step below it, from nextafter, the same peak must be refused.
    ASSERT_EQ(Run(rows, eEnzymeSpecific, CProteinFragmCalc::MassError(p, t, unit), unit), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetSequence(), "PEPTIDEK");
    EXPECT_EQ(rows[0].GetExpMass(), p);
    EXPECT_EQ(rows[0].GetTolerType(), unit);
    ASSERT_EQ(Run(rows, eEnzymeSpecific, std::nextafter(CProteinFragmCalc::MassError(p, t, unit), 0.0), unit), 0);
    EXPECT_TRUE(rows.empty());
  }
  // The closer of two peaks keeps a shared peptide; at equal distance both keep it.
  Peaks({t + 0.03, t - 0.01, t + 0.2});
  CPFragmMatchRows rows;
  ASSERT_EQ(Run(rows, eEnzymeSpecific, 0.05, eTolerDa), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetExpMass(), t - 0.01);
  Peaks({t + 0.01, t + 0.01});
  ASSERT_EQ(Run(rows, eEnzymeSpecific, 0.05, eTolerDa), 0);
  EXPECT_EQ(rows.size(), 2u);

  // One peak, two peptides: two rows in the order the peptides are listed.
  const double g = Mass("GGGGR"), a = Mass("AAAK");
  // The peak lies midway between the two peptides, so it is half their difference away from each,
  // well within a tolerance of the whole difference.
  Peaks({(g + a) / 2});
  ASSERT_EQ(Run(rows, eEnzymeSpecific, std::fabs(g - a), eTolerDa), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].GetSequence(), "GGGGR");
  EXPECT_EQ(rows[1].GetSequence(), "AAAK");
  EXPECT_EQ(rows[0].GetExpMass(), rows[1].GetExpMass());

  // Missed cleavages widen the enzyme stage; an acetyl group weighs on the first peptide only.
  Peaks({Mass("GGGGRAAAK")});
  ASSERT_EQ(Run(rows, eEnzymeSpecific, 1, eTolerPpm, 0), 0);
  EXPECT_TRUE(rows.empty());
  ASSERT_EQ(Run(rows, eEnzymeSpecific, 1, eTolerPpm, 1), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetFrom(), 9);
  // The added 42.01056 Da is the acetyl group. The peak fits at 1 ppm only if the calculator adds
  // the N-terminal group to the peptide that begins the protein.
  Peaks({t + 42.01056});
  ASSERT_EQ(Run(rows, eEnzymeSpecific, 1, eTolerPpm, 0, eNTermAcetyl), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetSequence(), "PEPTIDEK");
}

TEST_F(Matching, NonSpecificAndSemiSpecificScans) {
  calc.SetSequence("MGGAKAGG");  // digest MGGAK (1-5), AGG (6-8)
  const double gga = Mass("GGA");
  Peaks({gga});
  CPFragmMatchRows rows;
  ASSERT_EQ(Run(rows, eNonSpecific, 0.01, eTolerDa), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetFrom(), 2);
  EXPECT_EQ(rows[0].GetSequence(), "GGA");
  // Semi-specific passes the off-site window by and takes the next one that has an end at a site.
  ASSERT_EQ(Run(rows, eSemiSpecific, 0.01, eTolerDa), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetFrom(), 6);
  EXPECT_EQ(rows[0].GetTo(), 8);
  EXPECT_EQ(rows[0].GetSequence(), "AGG");

  // Too light for any window, then a fitting one, then heavier than the whole protein: the search goes on past
  // the first and ends at the last.
  const double whole = Mass("MGGAKAGG");
  // The peaks are handed over unsorted. The lightest, 30.0, lies below even a single glycine,
  // about 76.04 as MH+, and the two heavy ones exceed the whole protein.
  Peaks({whole + 5, 30.0, Mass("KA"), whole + 50});
  ASSERT_EQ(Run(rows, eNonSpecific, 0.01, eTolerDa), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetSequence(), "AK");  // the first window of that mass in the scan

  // Semi-specific with Trypsin: an end at a site or at a protein end may match, a stretch with neither not.
  calc.SetSequence("GGWKLLWRHH");  // GGWK (1-4), LLWR (5-8), HH (9-10)
  Peaks({Mass("LLW"), Mass("WKL"), Mass("RHH"), Mass("GGW")});
  ASSERT_EQ(Run(rows, eSemiSpecific, 1, eTolerPpm), 0);
  std::vector<std::string> found;
  for (const auto& r : rows) found.push_back(r.GetSequence());
  // WKL covers 3-5, which neither starts at 1, 5 or 9 nor ends at 4, 8 or 10. The rows come in the
  // order of the peaks given, not by mass: GGW is the lightest and still last.
  EXPECT_EQ(found, (std::vector<std::string>{"LLW", "RHH", "GGW"}));
}

TEST_F(Matching, FullInterpretationPassesOnlyUnexplainedPeaks) {
  calc.SetSequence("PEPTIDEKGGGGRAAAKWWLL");
  const std::vector<double> peaks = {Mass("PEPTIDEK"), Mass("PEPTIDEKGGGGR"), Mass("EKGG"), Mass("WWL")};
  Peaks(peaks);
  CPFragmMatchRows rows;
  ASSERT_EQ(Run(rows, eFullInterpretation, 2, eTolerPpm, 0), 0);
  std::vector<std::string> found;
  for (const auto& r : rows) found.push_back(r.GetSequence());
  // Rows come stage by stage, not in peak order. PEPTIDEK is a digest peptide, PEPTIDEKGGGGR needs
  // a join beyond the zero missed cleavages allowed, WWL starts at a site, and EKGG touches none,
  // so only the last stage finds it.
  EXPECT_EQ(found, (std::vector<std::string>{"PEPTIDEK", "PEPTIDEKGGGGR", "WWL", "EKGG"}));
}

TEST_F(Matching, FullInterpretationOffersAPeakOneStageExplainedNoFurther) {
  calc.SetSequence("PEPTIDEKGGGGRAAAK");  // PEPTIDEK, GGGGR, AAAK
  const double g = Mass("GGGGR"), a = Mass("AAAK"), d = g - a;
  // p lies within the tolerance of both peptides; the peak at a takes AAAK from p's side-list entry.
  const double p = a + 0.55 * d;
  Peaks({a, p});
  CPFragmMatchRows rows;
  ASSERT_EQ(Run(rows, eFullInterpretation, 0.6 * d, eTolerDa), 0);
  std::vector<std::pair<std::string, double>> found;
  for (const auto& r : rows) found.emplace_back(r.GetSequence(), r.GetExpMass());
  EXPECT_EQ(found, (std::vector<std::pair<std::string, double>>{{"AAAK", a}, {"GGGGR", p}}));
}

TEST_F(Matching, BadPeaksAndTolerances) {
  calc.SetSequence("PEPTIDEKGGGGRAAAK");
  CPFragmMatchRows rows;
  Peaks({});
  EXPECT_EQ(Run(rows, eEnzymeSpecific, 1, eTolerPpm), IDS_NO_PEAKS);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double t = Mass("AAAK");
  // Non-finite, zero and negative peaks are passed over without spoiling the run: in each mode
  // only the two peaks at t give rows.
  Peaks({nan, inf, -inf, 0.0, -5.0, t, t});
  for (int mode = 0; mode < 4; ++mode) {
    ASSERT_EQ(Run(rows, static_cast<EProteinFragmInterpretMode>(mode), 5, eTolerPpm), 0);
    for (const auto& r : rows) EXPECT_EQ(r.GetExpMass(), t) << mode;
    EXPECT_FALSE(rows.empty()) << mode;
    // No error is at or below a negative or NaN tolerance, so the run succeeds with no rows and
    // also clears those of the run before.
    for (double tol : {-1.0, nan}) {
      ASSERT_EQ(Run(rows, static_cast<EProteinFragmInterpretMode>(mode), tol, eTolerDa), 0);
      EXPECT_TRUE(rows.empty());
    }
  }
  // A tolerance of 10^9 Da: every finite peak takes the first window, which only the closest peak keeps.
  ASSERT_EQ(Run(rows, eNonSpecific, 1e9, eTolerDa), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetSequence(), "P");
  // The first window, P, weighs about 116.07. The peak at 0.0 is 116.07 away, the one at -5.0 is
  // 121.07 away and the two at t about 244, so 0.0 keeps it.
  EXPECT_EQ(rows[0].GetExpMass(), 0.0);
  // Too many rows for one run: refused.
  std::vector<double> many(2000, 800.0);
  std::string protein;
  for (int i = 0; i < 600; ++i) protein += "GGK";
  calc.SetSequence(protein);
  Peaks(many);
  EXPECT_EQ(Run(rows, eEnzymeSpecific, 1e9, eTolerDa), IDS_TOO_MANY_ROWS);
  EXPECT_TRUE(rows.empty());
  // A million missed cleavages on a long protein stays bounded.
  Peaks({Mass("GGKGGK"), 1e7});
  ASSERT_EQ(Run(rows, eFullInterpretation, 10, eTolerPpm, 1000000), 0);
  EXPECT_FALSE(rows.empty());
}

// The seed is fixed, so a failing round can be repeated. The rule parsed for the reference has to
// cut as the listed Trypsin does, because the calculator works with the latter.
TEST_F(Matching, EqualsThePlainTranscription) {
  std::mt19937 rng(115);
  const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
  for (int round = 0; round < 60; ++round) {
    std::string protein;
    const int length = 20 + static_cast<int>(rng() % 50);
    for (int i = 0; i < length; ++i) protein += letters[rng() % 20];
    calc.SetSequence(protein);
    Reference ref;
    ref.protein = protein;
    CEnzymeSpecificity::ParseRule("/K/R- \\P", ref.rule);
    ref.unit = rng() % 2 ? eTolerDa : eTolerPpm;
    ref.tol = ref.unit == eTolerDa ? 0.3 : 20;
    const ENTerm nTerm = rng() % 2 ? eNTermAcetyl : eNTermH;
    double n[2], c[2], h[2], oh[2];
    CIonFragmCalcServices::GetNCtermsAtIndeces(nTerm, &n[0], &n[1], 0, &c[0], &c[1], nullptr);
    CIonFragmCalcServices::GetNCtermsAtIndeces(0, &h[0], &h[1], 0, &oh[0], &oh[1], nullptr);
    // Index 1 is the monoisotopic value. Taking off the values at index 0 leaves only what a
    // modified terminus adds; the C-terminus is index 0 on both sides, so its adjustment is 0.
    ref.nAdj = n[1] - h[1];
    ref.cAdj = c[1] - oh[1];

    std::vector<double> masses;
    std::vector<RefEntry> entries;
    for (int p = 0; p < 25; ++p) {
      const int from = 1 + static_cast<int>(rng() % static_cast<unsigned>(length));
      const int to = std::min(length, from + static_cast<int>(rng() % 12));
      const double t = ref.Mass(from, to);
      const double spread = ref.unit == eTolerDa ? ref.tol : t * ref.tol * 1e-6;
      // About one peak in four is placed at random from 200 to 3199. The others lie at most 0.9 of
      // the tolerance from a real stretch, such as 0.27 of 0.3 Da, so they surely have a window
      // that fits.
      const double mass =
          rng() % 4 == 0 ? 200.0 + rng() % 3000 : t + spread * (static_cast<double>(rng() % 1800) / 1000 - 0.9);
      masses.push_back(mass);
      entries.push_back({mass, p, false, {}});
    }
    Peaks(masses);
    for (int mode = 0; mode < 4; ++mode) {
      const int missed = static_cast<int>(rng() % 3);
      CPFragmMatchRows rows;
      ASSERT_EQ(Run(rows, static_cast<EProteinFragmInterpretMode>(mode), ref.tol, ref.unit, missed, nTerm), 0);
      const std::vector<RefOut> expected = ref.Run(entries, mode, missed);
      ASSERT_EQ(rows.size(), expected.size()) << round << " mode " << mode << " " << protein;
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].GetFrom(), expected[i].row.from) << round << " " << mode << " " << i;
        EXPECT_EQ(rows[i].GetTo(), expected[i].row.to);
        EXPECT_EQ(rows[i].GetSequence(), expected[i].row.seq);
        EXPECT_EQ(rows[i].GetExpMass(), expected[i].exp);
        // Experimental masses are copied and must be equal to the last bit, whereas theoretical
        // masses are sums that may be added up differently and only have to be close.
        EXPECT_NEAR(rows[i].GetTheoMass(), expected[i].row.mass, 1e-9);
      }
    }
  }
}

// Draws all settings at random, including empty proteins, NaN and negative peaks, and -1 missed
// cleavages. No expected rows are known here, so the test checks only that each row keeps to the
// tolerance and that its positions cut its sequence out of the protein.
TEST_F(Matching, SeededMutationsStayWithinTolerance) {
  std::mt19937 rng(1150);
  const std::string letters = "ACDEFGHIKLMNPQRSTVWYstym";
  for (int round = 0; round < 150; ++round) {
    std::string protein;
    const int length = static_cast<int>(rng() % 120);
    for (int i = 0; i < length; ++i) protein += letters[rng() % letters.size()];
    calc.SetSequence(protein);
    std::vector<double> masses;
    for (int p = 0; p < static_cast<int>(rng() % 40); ++p) {
      switch (rng() % 8) {
        case 0:
          masses.push_back(std::numeric_limits<double>::quiet_NaN());
          break;
        case 1:
          masses.push_back(-static_cast<double>(rng() % 100));
          break;
        default:
          masses.push_back(50.0 + static_cast<double>(rng() % 400000) / 100);
          break;
      }
    }
    Peaks(masses);
    const ETolerType unit = rng() % 2 ? eTolerDa : eTolerPpm;
    const double tol = unit == eTolerDa ? static_cast<double>(rng() % 300) / 100 : static_cast<double>(rng() % 200);
    const int enzyme = static_cast<int>(rng() % 9);
    calc.SetTolerance(tol);
    CPFragmMatchRows rows;
    const int result = calc.MatchByMode(rows, static_cast<EProteinFragmInterpretMode>(rng() % 4), enzyme,
                                        static_cast<int>(rng() % 5) - 1, static_cast<ECystines>(rng() % 5),
                                        static_cast<EMass>(rng() % 2), static_cast<EMHType>(rng() % 3), unit,
                                        static_cast<ENTerm>(rng() % 5), static_cast<ECTerm>(rng() % 2));
    if (masses.empty()) {
      EXPECT_EQ(result, IDS_NO_PEAKS);
      continue;
    }
    if (enzyme == 8 && result != 0) continue;  // no ninth enzyme in non-enzyme modes only
    for (const auto& r : rows) {
      EXPECT_LE(CProteinFragmCalc::MassError(r.GetExpMass(), r.GetTheoMass(), unit), tol) << round;
      EXPECT_EQ(protein.substr(static_cast<size_t>(r.GetFrom() - 1), static_cast<size_t>(r.GetTo() - r.GetFrom() + 1)),
                r.GetSequence());
    }
  }
}

// Calls the stages one by one and expects what a single enzyme-specific run gives. The order is
// fixed: list the peptides, calculate their masses, fetch the peaks, match, transfer.
TEST_F(Matching, StagedMatchingAgreesWithTheRun) {
  std::mt19937 rng(1151);
  const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
  std::string protein;
  for (int i = 0; i < 400; ++i) protein += letters[rng() % 20];
  calc.SetSequence(protein);
  CPFragmRows rows;
  ASSERT_EQ(calc.FindAllTheoreticalFragments(rows, trypsin, 2), 0);
  ASSERT_EQ(calc.CalculateMasses(rows, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), 0);
  std::vector<double> masses;
  for (int i = 0; i < 60; ++i)
    masses.push_back(i % 2 ? rows[rng() % rows.size()].GetMass() + 0.001 : 500.0 + rng() % 3000);
  Peaks(masses);
  calc.SetTolerance(5);
  CPFragmPeaks peaks;
  ASSERT_TRUE(calc.GetPeakMasses(peaks));
  ASSERT_EQ(calc.MatchExperimFragmentsToPeaks(peaks, rows, eTolerPpm), 0);
  CPFragmMatchRows staged;
  CProteinFragmCalc::TransferMatchedPeaks(staged, peaks, eTolerPpm, 1);
  CPFragmMatchRows run;
  ASSERT_EQ(Run(run, eEnzymeSpecific, 5, eTolerPpm, 2), 0);
  ASSERT_EQ(staged.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_TRUE(staged[i].IsSameFragment(run[i])) << i;
    EXPECT_EQ(staged[i].GetExpMass(), run[i].GetExpMass());
  }
}

// Matched peaks move into the rows, replacing what a caller held unless asked to append; the
// unmatched ones stay behind in their order.
TEST(MatchTransfer, ReplacesOrAppendsTheRows) {
  CPFragmListAllRowItem fragment;
  fragment.Set(1, 3, 4, "AK", 218.15);
  for (const int append : {0, 1}) {
    CPFragmPeaks peaks;
    peaks.emplace_back(111.0, 0);
    peaks.emplace_back(218.16, 1);
    peaks.emplace_back(999.0, 2);
    peaks[1].SetMatch(fragment);
    CPFragmMatchRows rows(1);
    rows[0].Set(0, 1, 2, "GK", 204.1);
    // The return value counts the rows moved, not the rows held: it is 1 in both cases, although
    // appending leaves two rows.
    EXPECT_EQ(CProteinFragmCalc::TransferMatchedPeaks(rows, peaks, eTolerPpm, append), 1);
    ASSERT_EQ(rows.size(), append ? 2u : 1u) << append;
    EXPECT_EQ(rows.front().GetSequence(), append ? "GK" : "AK") << append;
    EXPECT_EQ(rows.back().GetSequence(), "AK");
    EXPECT_EQ(rows.back().GetFrom(), 3);
    EXPECT_EQ(rows.back().GetExpMass(), 218.16);
    EXPECT_EQ(rows.back().GetTheoMass(), 218.15);
    EXPECT_EQ(rows.back().GetTolerType(), eTolerPpm);
    ASSERT_EQ(peaks.size(), 2u);
    // The peaks left behind keep the indices they were created with, 0 and 2, so they can still be
    // traced to their place in the peak table.
    EXPECT_EQ(peaks[0].GetPeakIndex(), 0);
    EXPECT_EQ(peaks[1].GetPeakIndex(), 2);
  }
}

TEST_F(Matching, MillionResidueProteinStaysBounded) {
  std::mt19937 rng(1000000);
  const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
  std::string protein(1000000, 'A');
  for (char& c : protein) c = letters[rng() % 20];
  calc.SetSequence(protein);
  Peaks({1000.0, 2500.0, 4000.0});
  for (int mode = 0; mode < 4; ++mode) {
    CPFragmMatchRows rows;
    EXPECT_EQ(Run(rows, static_cast<EProteinFragmInterpretMode>(mode), 1, eTolerPpm, 1000000), 0) << mode;
    // At most a thousand rows per peak are accepted, however many peptides of the long protein
    // fit.
    EXPECT_LE(rows.size(), 3u * 1000);
  }
}

}  // namespace
