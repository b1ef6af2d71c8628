#include "toolkit/molecule/CCanonicalRanker.h"
#include "toolkit/molecule/CRingFinder.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"

#include <benchmark/benchmark.h>

using namespace molecule_test;

namespace {

// A 200-atom molecule: a chain of fused six-rings with side chains and heteroatoms.
std::unique_ptr<CConnectionTable> Large() {
  std::vector<std::string> symbols;
  std::vector<BondSpec> bonds;
  for (int i = 0; i < 200; ++i) symbols.push_back(i % 7 == 3 ? "N" : i % 11 == 5 ? "O" : "C");
  for (int i = 0; i + 1 < 150; ++i) bonds.push_back({i, i + 1});
  for (int i = 0; i + 5 < 150; i += 4) bonds.push_back({i, i + 5});
  for (int i = 150; i < 200; ++i) bonds.push_back({i, (i - 150) * 3});
  return Build(symbols, bonds);
}

// Cholestane-like steroid skeleton: four fused rings (6-6-6-5) with a side chain.
std::vector<BondSpec> Steroid() {
  return {{0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 5},   {5, 0},  {4, 6},   {6, 7},   {7, 8},   {8, 9},
          {9, 5},   {8, 10},  {10, 11}, {11, 12}, {12, 13}, {13, 9}, {12, 14}, {14, 15}, {15, 16}, {16, 13},
          {16, 17}, {17, 18}, {18, 19}, {19, 20}, {20, 21}, {0, 22}, {9, 23},  {13, 24}};
}

void BM_CanonicalRanking200Atoms(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto table = Large();
    state.ResumeTiming();
    benchmark::DoNotOptimize(CCanonicalRanker::Canonicalize(table.get()));
  }
}
BENCHMARK(BM_CanonicalRanking200Atoms)->Unit(benchmark::kMillisecond);

void RingBench(benchmark::State& state, int atoms, const std::vector<BondSpec>& bonds) {
  auto table = Build(std::vector<std::string>(static_cast<size_t>(atoms), "C"), bonds);
  for (auto _ : state) benchmark::DoNotOptimize(CRingFinder::FindRings(table.get()));
}
void BM_RingsSteroid(benchmark::State& state) { RingBench(state, 25, Steroid()); }
void BM_RingsCubane(benchmark::State& state) { RingBench(state, 8, Cube()); }
void BM_RingsC60(benchmark::State& state) { RingBench(state, 60, Fullerene60()); }
BENCHMARK(BM_RingsSteroid);
BENCHMARK(BM_RingsCubane);
BENCHMARK(BM_RingsC60)->Unit(benchmark::kMicrosecond);

// A ring of state.range(0) atoms with a chain of half as many across it: the ring and both rings through the chain
// are needed.
void BM_RingsLargeBicyclic(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), h = n / 2;
  std::vector<BondSpec> bonds = Cycle(n);
  bonds.push_back({0, n});
  for (const BondSpec& b : Chain(h, n)) bonds.push_back(b);
  bonds.push_back({n + h - 1, h});
  RingBench(state, n + h, bonds);
}
BENCHMARK(BM_RingsLargeBicyclic)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
