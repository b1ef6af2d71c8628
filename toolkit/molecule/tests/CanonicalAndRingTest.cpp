#include "toolkit/molecule/CCanonicalRanker.h"
#include "toolkit/molecule/CRingFinder.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace molecule_test;

namespace {

// The canonical form: per rank, the symbol and the sorted ranks of the neighbours.
std::vector<std::string> CanonicalForm(CConnectionTable& table) {
  std::vector<std::string> form;
  for (int i = 0; i < table.GetAtomCount(); ++i) {
    CAtom* atom = table.GetAtom(i);
    std::vector<int> nb;
    for (int k = 0; k < atom->BondCount(); ++k) nb.push_back(atom->GetBond(k)->GetToAtom()->GetRank());
    std::sort(nb.begin(), nb.end());
    std::string row = atom->GetSymbol() + ":";
    for (int r : nb) row += std::to_string(r) + ",";
    form.push_back(row);
  }
  return form;
}

std::unique_ptr<CConnectionTable> Permuted(const std::vector<std::string>& symbols, const std::vector<BondSpec>& bonds,
                                           unsigned seed) {
  std::vector<int> perm(symbols.size());
  for (size_t i = 0; i < perm.size(); ++i) perm[i] = static_cast<int>(i);
  std::mt19937 rng(seed);
  std::shuffle(perm.begin(), perm.end(), rng);
  std::vector<std::string> s(symbols.size());
  for (size_t i = 0; i < perm.size(); ++i) s[static_cast<size_t>(perm[i])] = symbols[i];
  std::vector<BondSpec> b;
  for (const BondSpec& spec : bonds)
    b.push_back({perm[static_cast<size_t>(spec.a)], perm[static_cast<size_t>(spec.b)], spec.type});
  std::shuffle(b.begin(), b.end(), rng);
  return Build(s, b);
}

int CyclicRecords(CConnectionTable& table) {
  int n = 0;
  for (int i = 0; i < table.GetAtomCount(); ++i)
    for (int k = 0; k < table.GetAtom(i)->BondCount(); ++k) n += table.GetAtom(i)->GetBond(k)->IsCyclic();
  return n;
}

}  // namespace

TEST(CanonicalRanking, SmallMolecules) {
  EXPECT_FALSE(CCanonicalRanker::Canonicalize(nullptr));
  CConnectionTable none;
  EXPECT_FALSE(CCanonicalRanker::Canonicalize(&none));

  auto single = Build({"O"}, {});
  ASSERT_TRUE(CCanonicalRanker::Canonicalize(single.get()));
  EXPECT_EQ(single->GetAtom(0)->GetRank(), 1);

  // Propane: the end carbons tie, the tie break separates them, the middle carbon ends last.
  auto propane = Build({"C", "C", "C"}, Chain(3));
  CAtom* middle = propane->GetAtom(1);
  ASSERT_TRUE(CCanonicalRanker::Canonicalize(propane.get()));
  EXPECT_EQ(middle->GetRank(), 3);
  EXPECT_EQ(propane->GetAtom(2), middle);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(propane->GetAtom(k)->GetRank(), k + 1);
    EXPECT_EQ(propane->GetAtom(k)->GetIndex(), k);
  }

  // The invariant text: a negative charge cuts the number short.
  EXPECT_EQ(CCanonicalRanker::InvariantOf(1, 4, 3, 6, 0), 10106003.0);  // " 1" "01" "06" 0 0 3
  EXPECT_EQ(CCanonicalRanker::InvariantOf(1, 2, 0, 8, -1), 102080.0);
  auto acetate = Build({"C", "C", "O", "O"}, {{0, 1}, {1, 2, 2}, {1, 3}});
  CAtom* oxide = acetate->GetAtom(3);
  oxide->SetCharge(-1);
  ASSERT_TRUE(CCanonicalRanker::Canonicalize(acetate.get()));
  EXPECT_EQ(oxide->GetRank(), 1);
}

TEST(CanonicalRanking, SymmetricMoleculesGiveOneFormWhateverTheInputOrder) {
  // Ties are broken before neighbours refine them, so only ties between equivalent atoms are order-free:
  // molecules whose equal invariants all belong to symmetric atoms come out the same from any input order.
  const struct {
    const char* name;
    int atoms;
    std::vector<BondSpec> bonds;
  } cases[] = {
      {"neopentane", 5, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},
      {"cyclohexane", 6, Cycle(6)},
      {"cubane", 8, Cube()},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> symbols(static_cast<size_t>(c.atoms), "C");
    auto reference = Build(symbols, c.bonds);
    ASSERT_TRUE(CCanonicalRanker::Canonicalize(reference.get()));
    const auto form = CanonicalForm(*reference);
    for (unsigned seed = 1; seed <= 10; ++seed) {
      auto table = Permuted(symbols, c.bonds, seed);
      ASSERT_TRUE(CCanonicalRanker::Canonicalize(table.get()));
      EXPECT_EQ(CanonicalForm(*table), form) << c.name << " seed " << seed;
    }
  }
  // The same input always gives the same ranks.
  const std::vector<std::string> symbols{"C", "C", "N", "C", "C", "C", "C", "C", "C", "O", "Cl"};
  const std::vector<BondSpec> bonds{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4},
                                    {1, 6},    {4, 7},    {7, 8},    {8, 9},    {5, 10}};
  auto first = Build(symbols, bonds), second = Build(symbols, bonds);
  ASSERT_TRUE(CCanonicalRanker::Canonicalize(first.get()));
  ASSERT_TRUE(CCanonicalRanker::Canonicalize(second.get()));
  EXPECT_EQ(CanonicalForm(*first), CanonicalForm(*second));
}

TEST(CanonicalRanking, LargeSymmetricMoleculesGetDistinctRanks) {
  // A 200-atom chain of rings: ranks run past the 78 primes of a fixed table.
  std::vector<std::string> symbols(200, "C");
  std::vector<BondSpec> bonds = Chain(200);
  for (int i = 0; i + 5 < 200; i += 5) bonds.push_back({i, i + 5});
  auto table = Build(symbols, bonds);
  ASSERT_TRUE(CCanonicalRanker::Canonicalize(table.get()));
  std::set<int> ranks;
  for (int i = 0; i < 200; ++i) ranks.insert(table->GetAtom(i)->GetRank());
  EXPECT_EQ(ranks.size(), 200u);
  EXPECT_EQ(*ranks.begin(), 1);
  EXPECT_EQ(*ranks.rbegin(), 200);
  EXPECT_EQ(CCanonicalRanker::PrimeOfRank(79), 401.0);
  EXPECT_EQ(CCanonicalRanker::PrimeOfRank(1), 2.0);
}

TEST(RingPerception, Table) {
  // naphthalene: atoms 0-9, rings 0-5 and 4-9 sharing bond 4-5 (numbered as a 10-cycle with a bridge)
  std::vector<BondSpec> naphthalene = Cycle(10);
  naphthalene.push_back({0, 5});
  // bicyclo[2.2.2]octane: bridgeheads 0 and 1, three two-carbon bridges
  const std::vector<BondSpec> bicyclo{{0, 2}, {2, 3}, {3, 1}, {0, 4}, {4, 5}, {5, 1}, {0, 6}, {6, 7}, {7, 1}};
  // methylcyclohexane: the substituent bond stays acyclic
  std::vector<BondSpec> methyl = Cycle(6);
  methyl.push_back({0, 6});
  const struct {
    const char* name;
    int atoms;
    std::vector<BondSpec> bonds;
    int cyclicBonds;
  } cases[] = {
      {"hexane", 6, Chain(6), 0},
      {"cyclohexane", 6, Cycle(6), 6},
      {"naphthalene", 10, naphthalene, 11},
      {"bicyclo[2.2.2]octane", 8, bicyclo, 9},
      {"methylcyclohexane", 7, methyl, 6},
      {"cubane", 8, Cube(), 12},
      // Every hexagon of C60 is covered by the pentagons, so only the 60 pentagon bonds are ring bonds.
      {"C60", 60, Fullerene60(), 60},
  };
  for (const auto& c : cases) {
    auto table = Build(std::vector<std::string>(static_cast<size_t>(c.atoms), "C"), c.bonds);
    ASSERT_TRUE(CRingFinder::FindRings(table.get())) << c.name;
    EXPECT_FALSE(CRingFinder::LastSearchWasBounded()) << c.name;
    EXPECT_EQ(CyclicRecords(*table), 2 * c.cyclicBonds) << c.name;
    ASSERT_TRUE(CRingFinder::FindRings(table.get()));
    EXPECT_EQ(CyclicRecords(*table), 2 * c.cyclicBonds) << c.name << " again";
  }
  EXPECT_FALSE(CRingFinder::FindRings(nullptr));
}

namespace {

// The exhaustive search every cycle from every atom, as reference: rings covered by strictly smaller rings
// are dropped; returns the set of cyclic atom pairs.
std::set<std::pair<int, int>> ReferenceCyclicPairs(const std::vector<std::vector<int>>& adj) {
  const int n = static_cast<int>(adj.size());
  std::set<std::vector<int>> rings;
  std::vector<int> path;
  std::vector<char> on(n, 0);
  std::function<void(int, int, int)> visit = [&](int s, int prev, int cur) {
    on[cur] = 1;
    path.push_back(cur);
    for (int nb : adj[cur]) {
      if (nb == prev) continue;
      if (on[nb]) {
        if (nb == s && path.size() >= 3) {
          auto r = path;
          std::sort(r.begin(), r.end());
          rings.insert(r);
        }
      } else if (adj[nb].size() > 1) {
        visit(s, cur, nb);
      }
    }
    on[cur] = 0;
    path.pop_back();
  };
  for (int s = 0; s < n; ++s)
    if (adj[s].size() > 1) visit(s, -1, s);
  std::set<std::pair<int, int>> pairs;
  for (const auto& r : rings) {
    std::set<int> smaller;
    for (const auto& q : rings)
      if (q.size() < r.size()) smaller.insert(q.begin(), q.end());
    bool covered = std::all_of(r.begin(), r.end(), [&](int a) { return smaller.count(a); });
    if (covered) continue;
    for (int a : r)
      for (int b : r)
        if (a < b && std::find(adj[a].begin(), adj[a].end(), b) != adj[a].end()) pairs.insert({a, b});
  }
  return pairs;
}

}  // namespace

TEST(RingPerception, MatchesTheExhaustiveSearchOnRandomGraphs) {
  std::mt19937 rng(11);
  for (int round = 0; round < 150; ++round) {
    const int n = 4 + static_cast<int>(rng() % 9);
    std::vector<BondSpec> bonds = Chain(n);  // connected
    std::vector<std::vector<int>> adj(n);
    for (const BondSpec& b : bonds) {
      adj[b.a].push_back(b.b);
      adj[b.b].push_back(b.a);
    }
    const int extra = static_cast<int>(rng() % 5);
    for (int e = 0; e < extra; ++e) {
      const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
      if (a == b || std::find(adj[a].begin(), adj[a].end(), b) != adj[a].end()) continue;
      bonds.push_back({a, b});
      adj[a].push_back(b);
      adj[b].push_back(a);
    }
    auto table = Build(std::vector<std::string>(static_cast<size_t>(n), "C"), bonds);
    ASSERT_TRUE(CRingFinder::FindRings(table.get()));
    // Ring marking can only mark bonds between ring atoms that are consecutive in the cycle order; compare the
    // marked pairs with the reference's ring bonds that the ordering chains.
    std::set<std::pair<int, int>> marked;
    for (int i = 0; i < n; ++i) {
      CAtom* atom = table->GetAtom(i);
      for (int k = 0; k < atom->BondCount(); ++k)
        if (atom->GetBond(k)->IsCyclic()) {
          const int j = atom->GetBond(k)->GetToAtom()->GetIndex();
          marked.insert({std::min(i, j), std::max(i, j)});
        }
    }
    const auto reference = ReferenceCyclicPairs(adj);
    for (const auto& p : marked) EXPECT_TRUE(reference.count(p)) << "round " << round;
    std::set<int> markedAtoms, referenceAtoms;
    for (auto [a, b] : marked) markedAtoms.insert({a, b});
    for (auto [a, b] : reference) referenceAtoms.insert({a, b});
    EXPECT_EQ(markedAtoms, referenceAtoms) << "round " << round;
  }
}

TEST(RingPerception, OneDirectionRecordsAndTheWorkBound) {
  // A ring whose records all point one way round is found; one missing link breaks it.
  auto directed = Build({"C", "C", "C", "C"}, Cycle(4), false);
  ASSERT_TRUE(CRingFinder::FindRings(directed.get()));
  EXPECT_EQ(CyclicRecords(*directed), 0);  // atoms with a single record are never entered
  std::vector<BondSpec> twice = Cycle(4);
  for (int i = 0; i < 4; ++i) twice.push_back({i, (i + 2) % 4});  // every atom gets two records
  auto both = Build({"C", "C", "C", "C"}, twice, false);
  ASSERT_TRUE(CRingFinder::FindRings(both.get()));
  EXPECT_GT(CyclicRecords(*both), 0);

  // A tiny work bound stops the search; the call still succeeds and reports it.
  auto cage = Build(std::vector<std::string>(60, "C"), Fullerene60());
  ASSERT_TRUE(CRingFinder::FindRings(cage.get(), 50));
  EXPECT_TRUE(CRingFinder::LastSearchWasBounded());
}

TEST(RingPerception, LargeRingsAreFoundWholeWithinTheWorkBound) {
  const int n = 1000;
  // A propyl substituent on atom 0: its bonds are bridges.
  std::vector<BondSpec> substituted = Cycle(n);
  substituted.push_back({0, n});
  for (const BondSpec& b : Chain(3, n)) substituted.push_back(b);
  // A six-ring fused on bond 0-1; the 1004-atom envelope is covered and dropped, every bond stays cyclic.
  std::vector<BondSpec> fused = Cycle(n);
  for (const BondSpec& b : std::vector<BondSpec>{{0, n}, {n, n + 1}, {n + 1, n + 2}, {n + 2, n + 3}, {n + 3, 1}})
    fused.push_back(b);
  // A cyclopropane sharing atom 0 (spiro).
  std::vector<BondSpec> spiro = Cycle(n);
  for (const BondSpec& b : std::vector<BondSpec>{{0, n}, {n, n + 1}, {n + 1, 0}}) spiro.push_back(b);
  // Two 500-rings joined by one bridge bond.
  std::vector<BondSpec> joined = Cycle(500);
  for (const BondSpec& b : Chain(500, 500)) joined.push_back(b);
  joined.push_back({999, 500});
  joined.push_back({250, 750});
  // A 500-atom chain across the ring from atom 0 to atom 500: the 1000-ring and both 1001-rings are needed.
  std::vector<BondSpec> bicyclic = Cycle(n);
  bicyclic.push_back({0, n});
  for (const BondSpec& b : Chain(500, n)) bicyclic.push_back(b);
  bicyclic.push_back({n + 499, 500});
  const struct {
    const char* name;
    int atoms;
    std::vector<BondSpec> bonds;
    int cyclicBonds;
  } cases[] = {
      {"ring with substituent", n + 3, substituted, n},
      {"ring fused to a six-ring", n + 4, fused, n + 5},
      {"spiro ring", n + 2, spiro, n + 3},
      {"two rings joined by a bridge", n, joined, n},
      {"bicyclic", n + 500, bicyclic, n + 501},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> symbols(static_cast<size_t>(c.atoms), "C");
    for (unsigned seed : {0u, 3u}) {
      auto table = seed ? Permuted(symbols, c.bonds, seed) : Build(symbols, c.bonds);
      ASSERT_TRUE(CRingFinder::FindRings(table.get())) << c.name;
      // Within the search's work bound (counted in steps, not time); the timings are in bench/.
      EXPECT_FALSE(CRingFinder::LastSearchWasBounded()) << c.name << " seed " << seed;
      EXPECT_EQ(CyclicRecords(*table), 2 * c.cyclicBonds) << c.name << " seed " << seed;
    }
  }
}

TEST(RingPerception, LargeOneDirectionRingFollowsItsRecords) {
  // Each ring atom also holds a record to its own substituent, so every ring atom has two records.
  const int n = 1000;
  std::vector<BondSpec> bonds = Cycle(n);
  for (int i = 0; i < n; ++i) bonds.push_back({i, n + i});
  const std::vector<std::string> symbols(2 * n, "C");
  auto round = Build(symbols, bonds, false);
  ASSERT_TRUE(CRingFinder::FindRings(round.get()));
  EXPECT_EQ(CyclicRecords(*round), n);  // only the records that exist are marked

  std::vector<BondSpec> reversed = bonds;
  std::swap(reversed[500].a, reversed[500].b);  // one link points against the others: no way round
  reversed.push_back({500, 2 * n});             // and atom 500 keeps two records
  std::vector<std::string> more = symbols;
  more.push_back("C");
  auto broken = Build(more, reversed, false);
  ASSERT_TRUE(CRingFinder::FindRings(broken.get()));
  EXPECT_EQ(CyclicRecords(*broken), 0);
}
