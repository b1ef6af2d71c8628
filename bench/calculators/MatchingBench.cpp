// The protein calculator over the seeded protein: the theoretical peptides, their masses, and the matching of
// 2,000 peaks in each mode, beside a bare two-pointer walk over prefix sums.
#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/calculators/TrypticPeptides.h"
#include "data/calculators/AATableInfo.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinFragmCalc.h"

namespace {

// Times the protein calculator's digest, its mass calculation and its peak matching in four modes,
// with a bare walk over prefix sums as the lower bound for the non-specific search. The enzyme
// list is filled here, and the index returned is what the digest and matching calls expect. A
// benchmark gives the calculator its sequence first, because the seeded peaks are drawn from that
// protein's own digest, and the peaks must be set before matching starts.
int Trypsin() {
  CProteinFragmCalc::InitEnzymeInfoList();
  return g_EnzymeInfoList.FindEnzyme("Trypsin");
}

// Half the peaks near peptide masses of the digest, half anywhere in 500-5,000 Da.
std::vector<double> SeededPeaks(CProteinFragmCalc& calc, int count) {
  CPFragmRows rows;
  calc.ListAllFragments(rows, Trypsin(), 2, eCys, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid);
  std::vector<double> near;
  for (const auto& r : rows)
    if (r.GetMass() >= 500 && r.GetMass() <= 5000) near.push_back(r.GetMass());
  std::mt19937 rng(2000);
  std::vector<double> peaks;
  for (int i = 0; i < count; ++i) {
    // Even positions take a digest mass and shift it by -0.005 to +0.00499 Da, which stays within
    // 10 ppm even at 500 Da. Odd positions lie anywhere from 500 to 4999.999, as do the even ones
    // when the digest has no mass in range.
    if (i % 2 == 0 && !near.empty())
      peaks.push_back(near[rng() % near.size()] + (static_cast<double>(rng() % 1000) - 500) * 1e-5);
    else
      peaks.push_back(500.0 + static_cast<double>(rng() % 4500000) / 1000);
  }
  return peaks;
}

void SetPeaks(CProteinFragmCalc& calc, const std::vector<double>& masses) {
  VXPeakTable table;
  for (double m : masses) table.AddPeak(VXPeakTableElement(m, 1.0));
  calc.SetPeakTable(table, 0);
}

void BM_FindAllTheoreticalFragments(benchmark::State& state) {
  CProteinFragmCalc calc;
  calc.SetSequence(calcbench::SeededProtein(5000));
  const int trypsin = Trypsin();
  CPFragmRows rows;
  for (auto _ : state) {
    calc.FindAllTheoreticalFragments(rows, trypsin, 2);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["peptides"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_FindAllTheoreticalFragments)->Unit(benchmark::kMillisecond);

void BM_CalculateMasses(benchmark::State& state) {
  CProteinFragmCalc calc;
  calc.SetSequence(calcbench::SeededProtein(5000));
  CPFragmRows rows;
  // The peptides are found once outside the loop; each iteration then recalculates the masses of
  // the same rows.
  calc.FindAllTheoreticalFragments(rows, Trypsin(), 2);
  for (auto _ : state) {
    calc.CalculateMasses(rows, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["peptides"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CalculateMasses)->Unit(benchmark::kMillisecond);

// Arguments: mode, tolerance in Da (0) or ppm (1), protein length.
void BM_MatchByMode(benchmark::State& state) {
  const auto mode = static_cast<EProteinFragmInterpretMode>(state.range(0));
  const ETolerType unit = state.range(1) ? eTolerPpm : eTolerDa;
  CProteinFragmCalc calc;
  calc.SetSequence(calcbench::SeededProtein(static_cast<size_t>(state.range(2))));
  SetPeaks(calc, SeededPeaks(calc, 2000));
  // The number carries no unit of its own: it is read in the unit passed to MatchByMode, so 10
  // goes with ppm and 0.5 with Da.
  calc.SetTolerance(unit == eTolerPpm ? 10 : 0.5);
  const int trypsin = Trypsin();
  CPFragmMatchRows rows;
  for (auto _ : state) {
    calc.MatchByMode(rows, mode, trypsin, 0, eCys, eMassMonoisotopic, eMHPlus, unit, eNTermH, eCTermFreeAcid);
    benchmark::DoNotOptimize(rows.data());
  }
  rusage usage{};
  // On Linux ru_maxrss is in kilobytes, hence the division by 1024. It is the peak of the whole
  // process, so a run can't show less than the runs before it.
  getrusage(RUSAGE_SELF, &usage);
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["maxrss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
// Four modes in two units give eight runs on 5,000 residues; the two extra runs repeat full
// interpretation on 50,000.
BENCHMARK(BM_MatchByMode)
    ->ArgsProduct({{eEnzymeSpecific, eSemiSpecific, eNonSpecific, eFullInterpretation}, {0, 1}, {5000}})
    ->Args({eFullInterpretation, 1, 50000})
    ->Args({eFullInterpretation, 0, 50000})
    ->Unit(benchmark::kMillisecond);

// The floor of the non-specific search: per peak, a two-pointer walk over prefix sums of the residue masses.
void BM_BareTwoPointerWalk(benchmark::State& state) {
  const ETolerType unit = state.range(0) ? eTolerPpm : eTolerDa;
  const double tol = unit == eTolerPpm ? 10 : 0.5;
  CProteinFragmCalc calc;
  const std::string protein = calcbench::SeededProtein(5000);
  calc.SetSequence(protein);
  std::vector<double> peaks = SeededPeaks(calc, 2000);
  std::sort(peaks.begin(), peaks.end());
  // prefix[i] is the sum of the first i residue masses, so the stretch from s to e, both included,
  // weighs prefix[e + 1] - prefix[s].
  std::vector<double> prefix(protein.size() + 1, 0.0);
  for (size_t i = 0; i < protein.size(); ++i) {
    double m = 0;
    g_AATableInfoList.GetMonoisotopicMass(g_AATableInfoList.FindItem(protein[i]), m);
    prefix[i + 1] = prefix[i] + m;
  }
  const double base = 18.01056 + 1.007825;
  const size_t n = protein.size();
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (double p : peaks) {
      size_t s = 0, e = 0;
      // The stretch s to e grows on the right while it is too light and shrinks on the left when
      // it is too heavy. Each step moves an end forward, so a peak costs about 2n steps at most,
      // some 10,000 here, and the walk stops at the first match.
      for (;;) {
        const double m = prefix[e + 1] - prefix[s] + base;
        // In ppm the tolerance follows the calculated mass: at 2000 Da, 10 ppm is 0.02 Da.
        const double d = unit == eTolerDa ? tol : m * tol * 1e-6;
        if (std::abs(p - m) <= d) {
          ++found;
          break;
        }
        // A match has been ruled out by now, so m lies outside p - d to p + d, and being below p +
        // d means the stretch is too light.
        if (m < p + d) {
          if (++e == n) break;
        } else if (++s == n) {
          break;
        } else if (s > e) {
          // A single residue was too heavy and s has passed e; moving e along keeps at least one
          // residue in the stretch.
          e = s;
        }
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_BareTwoPointerWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
