// The comparison program: OpenMS's spectrum generator on the same peptides, b and y ions of charges 1 and 2.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <OpenMS/CHEMISTRY/AASequence.h>
#include <OpenMS/CHEMISTRY/ProteaseDigestion.h>
#include <OpenMS/CHEMISTRY/TheoreticalSpectrumGenerator.h>
#include <OpenMS/KERNEL/MSSpectrum.h>

#include "bench/calculators/TrypticPeptides.h"

namespace {

// Times OpenMS on the seeded protein and peptides used for the calculators: b and y spectra of the
// tryptic peptides, and the tryptic digest itself. Strings are parsed into OpenMS sequences before
// the loops, so only spectrum generation and digestion are measured. The program has its own main
// and needs no registry or program folder.
void BM_OpenMSTrypticDigestBAndY(benchmark::State& state) {
  const std::vector<std::string> peptides = calcbench::TrypticPeptides(calcbench::SeededProtein(5000));
  std::vector<OpenMS::AASequence> sequences;
  for (const std::string& p : peptides) sequences.push_back(OpenMS::AASequence::fromString(p));
  OpenMS::TheoreticalSpectrumGenerator generator;
  OpenMS::Param param = generator.getParameters();
  param.setValue("add_b_ions", "true");
  param.setValue("add_y_ions", "true");
  param.setValue("add_metainfo", "false");
  // param is a copy, so the changed options take effect only once they are handed back to the
  // generator.
  generator.setParameters(param);
  size_t ions = 0;
  for (auto _ : state) {
    ions = 0;
    for (const OpenMS::AASequence& s : sequences) {
      // A new spectrum per peptide makes size() the peak count of that peptide alone.
      OpenMS::MSSpectrum spectrum;
      generator.getSpectrum(spectrum, s, 1, 2);
      ions += spectrum.size();
    }
  }
  state.counters["peptides"] = static_cast<double>(peptides.size());
  state.counters["ions"] = static_cast<double>(ions);
}
BENCHMARK(BM_OpenMSTrypticDigestBAndY)->Unit(benchmark::kMillisecond);

// Trypsin with two missed cleavages over the same protein.
void BM_OpenMSTrypticDigest(benchmark::State& state) {
  const OpenMS::AASequence protein = OpenMS::AASequence::fromString(calcbench::SeededProtein(5000));
  OpenMS::ProteaseDigestion digestion;
  digestion.setEnzyme("Trypsin");
  digestion.setMissedCleavages(2);
  std::vector<OpenMS::AASequence> peptides;
  for (auto _ : state) {
    // Emptied on each iteration, so the counter reports the peptides of a single digest.
    peptides.clear();
    digestion.digest(protein, peptides);
    benchmark::DoNotOptimize(peptides.data());
  }
  state.counters["peptides"] = static_cast<double>(peptides.size());
}
BENCHMARK(BM_OpenMSTrypticDigest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
