// The user label list dialog with 10,000 labels: filling its list and sorting it by a column header.
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {
VXUserPkLabels MakeLabels(int n) {
  VXUserPkLabels labels;
  // The fixed seed gives the same generated values on each run of a build, so timings of two runs
  // compare like with like.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> mass(100.0, 5000.0);
  for (int i = 0; i < n; ++i) {
    labels.AddUserLabel(-1);
    labels.SetUserLabel(i, ("peak " + std::to_string(rng() % 100000)).c_str(), mass(rng), 0.5, i % 4);
  }
  return labels;
}

void BM_FillLabelList(benchmark::State& state) {
  VXUserPkLabels labels = MakeLabels(static_cast<int>(state.range(0)));
  VXUserLabelListDlg dlg;
  dlg.m_pUserLabels = &labels;
  // The labels are attached before the dialog is initialised, and both steps stay outside the
  // timed loop.
  dlg.OnInitDialog();
  // The same dialog is filled again on each pass, so from the second pass on the cost includes
  // refilling a list that was filled before.
  for (auto _ : state) benchmark::DoNotOptimize(dlg.DisplayLabelList(&labels));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortLabelList(benchmark::State& state) {
  VXUserPkLabels labels = MakeLabels(static_cast<int>(state.range(0)));
  VXUserLabelListDlg dlg;
  dlg.m_pUserLabels = &labels;
  dlg.OnInitDialog();
  int column = 0;
  for (auto _ : state) {
    dlg.SortByColumn(column);
    // Columns go 0, 1, 2, 0 and so on, so no sort repeats the column of the one before; each
    // starts from the order the last sort left.
    column = (column + 1) % 3;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK(BM_FillLabelList)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortLabelList)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
