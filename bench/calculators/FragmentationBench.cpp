// The fragment-ion engine over the peptides of a tryptic digest, one long peptide with every series, and the
// amino-acid table build. The toolkit server is registered in a private registry and the program folder is a
// temporary one holding a copy of the element file.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/calculators/TrypticPeptides.h"
#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/IonResultTables.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/com/HResult.h"
#include "platform/core/Registry.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/CZTFormulaParser.h"

namespace {

// Times the fragment-ion engine, the results derived from it and the loading of the amino-acid
// table. Before a benchmark runs, main creates a private registry and program folder, registers
// the toolkit server, copies in the element file and loads the global table, and it gives up if a
// checked step fails. The engine benchmarks then read terminal masses from the services and pass
// them to a sequence object whose results are queried after each calculation. The table build
// rewrites the program folder and the global table, and what it built last stays there for
// benchmarks that run later.
std::string g_folder;

struct Terminals {
  double nAver = 0, nMono = 0, cAver = 0, cMono = 0;
};

// Fetches the average and monoisotopic masses of the N- and C-terminal groups at index 0 in one
// call; the engine takes the four values as separate arguments.
Terminals FreeTermini() {
  Terminals t;
  CIonFragmCalcServices::GetNCtermsAtIndeces(0, &t.nAver, &t.nMono, 0, &t.cAver, &t.cMono, nullptr);
  return t;
}

void BM_TrypticDigestBAndY(benchmark::State& state) {
  const std::vector<std::string> peptides = calcbench::TrypticPeptides(calcbench::SeededProtein(5000));
  const Terminals t = FreeTermini();
  CSequenceInfo info;
  const long options = 0x12;
  int64_t ions = 0, residues = 0;
  for (auto _ : state) {
    // Reset on each iteration, so the counters give the figures of one pass over the digest and
    // not a sum that grows with the iteration count.
    ions = residues = 0;
    for (const std::string& p : peptides) {
      info.CalculateFragmentation(p, options, t.nAver, t.nMono, t.cAver, t.cMono, eMassMonoisotopic, 0, 2);
      // The b and y ions the engine gave, charges 1 and 2, read as a spectrum generator's peaks would be.
      const int n = info.GetNumberOfSymbols();
      // A mass above zero counts as an ion. Two series at two charges make four lookups per
      // position, so a 10-residue peptide costs 40.
      for (int position = 0; position < n; ++position)
        for (const EIonSeries series : {eIonB, eIonY})
          for (int z = 1; z <= 2; ++z) ions += info.GetIon(position, series, z) > 0.0;
      residues += n;
    }
  }
  state.counters["peptides"] = static_cast<double>(peptides.size());
  state.counters["ions"] = static_cast<double>(ions);
  state.counters["residues"] = static_cast<double>(residues);
}
BENCHMARK(BM_TrypticDigestBAndY)->Unit(benchmark::kMillisecond);

void BM_Peptide50EverySeries(benchmark::State& state) {
  // Overwriting the first three residues keeps the length at 50 and makes sure that R, K and H
  // occur whatever the seed gave.
  const std::string peptide = calcbench::SeededProtein(50, 50).replace(0, 3, "RKH");
  const Terminals t = FreeTermini();
  const bool table = state.range(0) != 0;
  CSequenceInfo info;
  std::vector<std::vector<double>> values;
  std::vector<std::string> headers, labels;
  for (auto _ : state) {
    info.CalculateFragmentation(peptide, 0xFFFFF, t.nAver, t.nMono, t.cAver, t.cMono, eMassMonoisotopic, 0, 6);
    // Arg 1 adds the building of the value table to the same calculation, so the gap between the
    // two runs is the price of GetSymbolInfo.
    if (table) info.GetSymbolInfo(values, headers, labels, info.GetCalculatedCharge());
    benchmark::DoNotOptimize(info.GetNumberOfIntFrags());
  }
  state.counters["internal"] = info.GetNumberOfIntFrags();
  state.counters["columns"] = info.GetIonTypeNum();
}
BENCHMARK(BM_Peptide50EverySeries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The table build from the built-in rows (Arg 0) or from a file of 28 + 100 rows (Arg 100).
void BM_TableBuild(benchmark::State& state) {
  const int userRows = static_cast<int>(state.range(0));
  // Removes the file an earlier run may have left, so that Arg 0 builds from the built-in rows
  // alone.
  std::filesystem::remove(g_folder + "Elements2.ini");
  if (userRows > 0) {
    CAATableInfoList rows;
    CZTElementIO io;
    CUserDefAAsServices::InitZTElemTable(&io, "");
    // The built-in rows are written to the file along with the user rows. They are computed from
    // the element table, so io has to be loaded first.
    rows.AddBuiltInItems(&io);
    for (int i = 0; i < userRows; ++i) {
      CAATableInfoItem item;
      // The names run from U0 upward and the carbon count cycles with i % 7, so the formulas go
      // from C3H5NO2 to C9H5NO2 and then start again.
      item.SetValues(&io, 0, "U" + std::to_string(i), "C" + std::to_string(3 + i % 7) + "H5NO2", "CH3O", 50.0, "", 0, 0,
                     "OH", "");
      rows.AddItem(item);
    }
    rows.WriteAAListToIniFile("");
  }
  for (auto _ : state) {
    // The list is global and still holds the previous build, so it is emptied first; that clearing
    // is part of the measured time.
    g_AATableInfoList.DeleteAll();
    CIonFragmCalcServices::InitAATableInfoList();
    benchmark::DoNotOptimize(g_AATableInfoList.GetListSize());
  }
  state.counters["rows"] = g_AATableInfoList.GetListSize();
}
BENCHMARK(BM_TableBuild)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// The floor of the table build: one element-table load and the same formula parses.
void BM_ElementLoadAndParses(benchmark::State& state) {
  // Three formulas per row make 84 parses for Arg 0 (28 rows) and 384 for Arg 100 (128 rows).
  const int rows = 28 + static_cast<int>(state.range(0));
  static const char* const kFormulas[] = {"C6H12N4O", "C4H10N3", "C3H8N3"};
  for (auto _ : state) {
    CZTElementIO io;
    CUserDefAAsServices::InitZTElemTable(&io, "");
    double aver = 0, mono = 0;
    for (int i = 0; i < rows; ++i)
      for (const char* f : kFormulas) CUserDefAAsServices::CalculateMasses(&io, f, aver, mono);
    benchmark::DoNotOptimize(mono);
  }
}
BENCHMARK(BM_ElementLoadAndParses)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// Label Peaks and Create Reference File over the 50-residue peptide's two tables.
void BM_Peptide50LabelsAndReferences(benchmark::State& state) {
  const std::string peptide = calcbench::SeededProtein(50, 50).replace(0, 3, "RKH");
  const Terminals t = FreeTermini();
  CSequenceInfo info;
  info.CalculateFragmentation(peptide, 0xFFFFF, t.nAver, t.nMono, t.cAver, t.cMono, eMassMonoisotopic, 0, 6);
  CIonsTableData ions;
  CIntrnlFragmTableData internal;
  // Both tables are loaded once ahead of the loop, which leaves only the label list and the
  // reference entries in the measured time.
  ions.ReloadData(info);
  internal.ReloadData(info);
  size_t labels = 0, references = 0;
  for (auto _ : state) {
    labels = static_cast<size_t>(BuildIonLabelList(ions, internal, 1.0, 0)->GetNumUserLabels());
    // A new file object per iteration keeps the entries of earlier iterations out of the count.
    CRefMassFile file;
    BuildIonRefEntries(ions, internal, 1, 0, file);
    references = file.m_entries.size();
    benchmark::DoNotOptimize(file.m_entries.data());
  }
  state.counters["labels"] = static_cast<double>(labels);
  state.counters["references"] = static_cast<double>(references);
}
BENCHMARK(BM_Peptide50LabelsAndReferences)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char root[] = "/tmp/korvane-calcbench-XXXXXX";
  if (!mkdtemp(root)) return 1;
  const std::string base = root;
  std::filesystem::create_directory(base + "/registry");
  std::filesystem::create_directory(base + "/program");
  // The trailing slash is needed because file names are appended to this string directly, as in
  // g_folder + "ZTElements.ini".
  g_folder = base + "/program/";
  setenv("KORVANE_REGISTRY_DIR", (base + "/registry").c_str(), 1);
  // The cache is reset after the variable changes and before the server registers, so the
  // registration goes to the private folder and not to a location remembered earlier.
  RegistryResetCache();
  void* lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
  auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
  // A library that did not load, a missing export and a result other than S_OK all end here,
  // before a benchmark can run without the server.
  if (!reg || reg() != S_OK) return 1;
  std::filesystem::copy_file(ZT_ELEMENTS_INI, g_folder + "ZTElements.ini");
  CUserDefAAsServices::SetAppPath(g_folder);
  if (CIonFragmCalcServices::InitAATableInfoList() != 1) return 1;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(base);
  return 0;
}
