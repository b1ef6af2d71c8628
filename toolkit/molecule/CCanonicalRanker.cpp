/*
 * Gives the atoms of a table unique ranks and puts the table in that order. Atoms start from a
 * number built from their bonds, hydrogens, element and charge, and rounds of sorting and dense
 * ranking follow until the ranks repeat. Remaining ties are then broken one at a time, and the
 * neighbours' ranks, multiplied as primes, carry the effect on to other tied atoms. Records and
 * table are reordered in the same round, so a record's position doubles as its atom's index.
 */
#include "toolkit/molecule/CCanonicalRanker.h"

#include "toolkit/molecule/CConnectionTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The first `count` primes. Ranks reach twice the atom count after a tie break, beyond any fixed table.
std::vector<double> FirstPrimes(size_t count) {
  // Trial division by the primes found so far is enough, because a composite candidate has a prime
  // factor whose square does not exceed it.
  std::vector<double> primes;
  primes.reserve(count);
  for (int64_t candidate = 2; primes.size() < count; ++candidate) {
    bool prime = true;
    for (double p : primes) {
      const auto q = static_cast<int64_t>(p);
      if (q * q > candidate) break;
      if (candidate % q == 0) {
        prime = false;
        break;
      }
    }
    if (prime) primes.push_back(static_cast<double>(candidate));
  }
  return primes;
}

bool KeyLess(const CRankData& a, const CRankData& b) {
  if (a.keyRank != b.keyRank) return a.keyRank < b.keyRank;
  return a.keyProduct < b.keyProduct;
}
bool KeyEqual(const CRankData& a, const CRankData& b) { return a.keyRank == b.keyRank && a.keyProduct == b.keyProduct; }

}  // namespace

double CCanonicalRanker::PrimeOfRank(int32_t rank) {
  if (rank <= 0) return -1.0;
  return FirstPrimes(static_cast<size_t>(rank)).back();
}

double CCanonicalRanker::InvariantOf(int bondRecords, int valence, int hydrogens, int atomicNumber, int charge) {
  // One bond record, valence 4, 3 hydrogens, atomic number 6 and charge 0 give " 10106003", read
  // as 10106003. With charge -1 the text is " 101060-13" and reading stops at the minus sign,
  // giving 101060.
  char text[64];
  std::snprintf(text, sizeof text, "%2d%02d%02d%1d%1d%1d", bondRecords, valence - hydrogens, atomicNumber, 0, charge,
                hydrogens);
  // The longest leading decimal number: a minus sign inside the text ends it.
  return std::strtod(text, nullptr);
}

bool CCanonicalRanker::Canonicalize(CConnectionTable* table) {
  if (!table) return false;
  const int32_t n = table->GetAtomCount();
  if (n <= 0) return false;

  CRankDataSet set;
  set.records.resize(static_cast<size_t>(n));
  std::vector<CRankData>& rec = set.records;

  // First pass: the atom invariants.
  for (int32_t i = 0; i < n; ++i) {
    CAtom* atom = table->GetAtom(i);
    double inv = 0.0;
    if (atom) {
      const int hydrogens = atom->GetHydrogenCount();
      inv = InvariantOf(atom->BondCount(), atom->GetValence(), hydrogens, atom->GetAtomicNumber(), atom->GetCharge());
    }
    rec[static_cast<size_t>(i)].atomIndex = i;
    rec[static_cast<size_t>(i)].previousRank = 0;
    rec[static_cast<size_t>(i)].invariant = inv;
    rec[static_cast<size_t>(i)].keyRank = inv;
    rec[static_cast<size_t>(i)].keyProduct = 0.0;
  }

  // Dense ranks reach at most n and a tie break doubles them, so the highest prime looked up is
  // number 2n.
  const std::vector<double> primes = FirstPrimes(2 * static_cast<size_t>(n) + 2);
  auto primeOf = [&](int32_t rank) { return rank <= 0 ? -1.0 : primes[static_cast<size_t>(rank) - 1]; };
  std::vector<int32_t> neighbours;
  for (;;) {
    // Sort, dense ranks, write back and reorder the table.
    std::stable_sort(rec.begin(), rec.end(), KeyLess);
    int32_t counter = 0;
    for (size_t p = 0; p < rec.size(); ++p) {
      // Equal keys share a rank and no rank is left out: keys 5, 5, 9 become ranks 1, 1, 2.
      if (p == 0 || !KeyEqual(rec[p], rec[p - 1])) ++counter;
      rec[p].rank = counter;
    }
    for (const CRankData& r : rec)
      if (CAtom* atom = table->GetAtom(r.atomIndex)) atom->SetRank(r.rank);
    table->SortAtomsByRank();
    bool stable = true;
    for (size_t p = 0; p < rec.size(); ++p) {
      // With no empty slots, both stable sorts yield the same order, so record p now belongs to
      // the atom in slot p. The refinement below looks up atoms and neighbour ranks on that basis.
      rec[p].atomIndex = static_cast<int32_t>(p);
      if (rec[p].rank != rec[p].previousRank) stable = false;
      rec[p].previousRank = rec[p].rank;
    }

    if (stable) {
      // Tie search.
      for (CRankData& r : rec) r.tieClass = 0;
      int32_t classNumber = 1;
      bool tie = false;
      for (size_t p = 0; p < rec.size(); ++p) {
        if (rec[p].tieClass != 0) continue;
        bool shared = false;
        for (size_t q = p + 1; q < rec.size() && rec[q].rank == rec[p].rank; ++q)
          if (rec[q].tieClass == 0) shared = true;
        if (!shared) continue;
        tie = true;
        rec[p].tieClass = classNumber;
        for (size_t q = p + 1; q < rec.size() && rec[q].rank == rec[p].rank; ++q) rec[q].tieClass = classNumber;
        ++classNumber;
      }
      // The only way out of the loop: the ranks repeated and no two records share one.
      if (!tie) break;
      // Tie break: double every rank, the first tied record one less.
      bool first = true;
      // Doubling opens a gap below each rank for one atom to move into: ranks 1, 1, 2 become 1, 2,
      // 4, and the next round makes them 1, 2, 3.
      for (CRankData& r : rec) {
        r.rank *= 2;
        if (first && r.tieClass != 0) {
          r.rank -= 1;
          first = false;
        }
      }
    }

    // Refinement: rank-major keys, with the neighbour prime product for tied atoms.
    for (size_t p = 0; p < rec.size(); ++p) {
      rec[p].keyRank = rec[p].rank;
      rec[p].keyProduct = 0.0;
      // The tie class stays from the latest tie search, so until the first search the product is 0
      // for all records and rank alone decides.
      if (rec[p].tieClass == 0) continue;
      CAtom* atom = table->GetAtom(static_cast<int32_t>(p));
      double product = 1.0;
      if (atom) {
        neighbours.clear();
        for (int k = 0; k < atom->BondCount(); ++k) {
          const CAtom* to = atom->GetBond(k)->GetToAtom();
          // Self-bonds and to-atoms the table does not hold at their own index are skipped, and a
          // neighbour reached by several records counts once.
          if (!to || to == atom) continue;
          const int32_t idx = to->GetIndex();
          if (idx < 0 || idx >= n || table->GetAtom(idx) != to) continue;
          if (std::find(neighbours.begin(), neighbours.end(), idx) == neighbours.end()) neighbours.push_back(idx);
        }
        // Neighbours ranked 1 and 4 give 2 * 7 = 14.
        for (int32_t idx : neighbours) product *= primeOf(rec[static_cast<size_t>(idx)].rank);
      }
      rec[p].keyProduct = product;
    }
  }
  return true;
}
