// Canonical ranking: every atom gets a unique rank 1..n from an atom invariant refined by products of the primes
// of its neighbours' ranks, ties broken by rank doubling; the table is then put in rank order.
#pragma once

#include <cstdint>
#include <vector>

class CConnectionTable;

struct CRankData {
  bool visited = false;
  int32_t tieClass = 0;
  int32_t atomIndex = -1;
  int32_t rank = 0;
  int32_t previousRank = 0;
  double invariant = 0.0;
  // Sort key: rank first, then the neighbour prime product. Kept as a pair so the product never outweighs
  // the rank, however large it grows.
  double keyRank = 0.0;
  double keyProduct = 0.0;
};

class CRankDataSet {
 public:
  virtual ~CRankDataSet() = default;
  std::vector<CRankData> records;
};

class CCanonicalRanker {
 public:
  // False when there is no table or it has no atoms; otherwise ranks, reorders the table and returns true.
  static bool Canonicalize(CConnectionTable* table);
  // The prime of a rank: rank 0 gives -1, ranks 1.. the primes 2, 3, 5, ... without end.
  static double PrimeOfRank(int32_t rank);
  // The first-pass invariant of an atom's numbers, as its decimal text reads.
  static double InvariantOf(int bondRecords, int valence, int hydrogens, int atomicNumber, int charge);
};
