// The output window at lab sizes: a spectrum peak list filled and sorted through the bar and its table model
// against formatting the same cells and a stable sort of the records; Result lines appended and peak rows printed
// to PDF at growing counts (linear growth expected).
#include "app/shell/OutputBar.h"
#include "app/shell/logic/OutputPrinting.h"
#include "data/records/ui/QtPrintSurface.h"
#include "platform/core/Crt.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace korvane::shell;

// Times the output bar's spectrum peak list, its line output and the printing of peak rows to PDF,
// all on generated data. Peak computes a row from its number alone, so the list, the plain-vector
// baseline and the printer receive the same records. The first two benchmarks work at the fixed
// size kPeaks and are meant to be compared with each other. The last two take growing counts and
// report them to the library, which fits a growth curve.
constexpr int kPeaks = 50000;

// Stands in for the application around the bar by giving fixed answers: no automated processing,
// no active document and no printer. Each benchmark declares its host before the bar, so the host
// is destroyed after it.
class BenchHost : public OutputBarHost {
 public:
  bool AutomatedProcessing() const override { return false; }
  int PeakDetectType() const override { return 1; }
  CKorvaneDoc* ActiveDoc() const override { return nullptr; }
  void TileChildWindows(bool) override {}
  bool SetClipboard(const std::string&) override { return true; }
  std::unique_ptr<VXPrintSurface> ChoosePrinter(const std::string&) override { return nullptr; }
};

PeakListRow Peak(int i) {
  PeakListRow r;
  r.index = static_cast<uint32_t>(i + 1);
  r.x = 100.0 + i * 0.037;
  // The heights come out scattered, so sorting has real work: i = 12 gives 95028 and i = 13 gives
  // 2944. 7919 and 100003 share no factor, so no height repeats among the 50,000 rows. The product
  // must fit an int, which holds up to i = 271,181.
  r.height = (i * 7919) % 100003;
  r.centroid = r.x + 0.001;
  r.area = r.height * 0.8;
  r.charge = 1 + i % 3;
  r.lower = r.x - 0.02;
  r.upper = r.x + 0.02;
  // The largest possible height, 100002, comes out just under 100, so the value reads as a
  // percentage.
  r.relative = r.height / 1000.03;
  r.signalToNoise = r.height / 50.0;
  r.resolution = 20000 + i % 500;
  r.clusterArea = r.area * 2;
  return r;
}

void BM_FillAndSortSpecPeakList(benchmark::State& state) {
  BenchHost host;
  COutputBar bar(host);
  bar.core().PeakList(true).SetSpecColumns(TRUE);
  for (auto _ : state) {
    // The bar lives through all passes, so the list is emptied first; otherwise each pass would
    // add its rows to those of the last.
    bar.core().ClearPeakList(TRUE);
    bar.core().SetPeakListItemCount(TRUE, kPeaks);
    for (int i = 0; i < kPeaks; ++i) {
      const PeakListRow r = Peak(i);
      bar.core().AddSpecPeak(r.x, r.height, r.centroid, r.area, static_cast<int>(r.charge), r.lower, r.upper,
                             r.relative, r.signalToNoise, 0, r.resolution, r.clusterArea);
    }
    // In the cell order used by BM_FormatCellsAndStableSort, index 5 counted from zero is the
    // height, the key that benchmark sorts by.
    bar.core().SortPane(kSpecPeakTab, 5);
  }
}
BENCHMARK(BM_FillAndSortSpecPeakList)->Unit(benchmark::kMillisecond);

// The same cells formatted once each and the records stable-sorted by height: the floor a list can reach.
void BM_FormatCellsAndStableSort(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PeakListRow> rows;
    std::vector<std::string> cells;
    rows.reserve(kPeaks);
    // A row has 11 cells, its index and ten numbers, so this reserves 550,000 strings and keeps
    // vector regrowth out of the baseline.
    cells.reserve(static_cast<size_t>(kPeaks) * 11);
    for (int i = 0; i < kPeaks; ++i) {
      const PeakListRow r = Peak(i);
      rows.push_back(r);
      cells.push_back(StringPrintf("%u", r.index));
      for (double v : {r.centroid, r.lower, r.upper, static_cast<double>(r.charge), r.height, r.relative, r.area,
                       r.signalToNoise, r.resolution, r.clusterArea})
        cells.push_back(StringPrintf("%.2lf", v));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PeakListRow& a, const PeakListRow& b) { return a.height > b.height; });
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_FormatCellsAndStableSort)->Unit(benchmark::kMillisecond);

void BM_AppendResultLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // A new bar for each pass makes the lines start from none, so the time belongs to the given
    // count; building the bar is included.
    BenchHost host;
    COutputBar bar(host);
    for (int i = 0; i < lines; ++i)
      bar.core().WriteToActivePane(StringPrintf("Peak %d: m/z %.5f resolution %d", i, 100 + i * 0.5, 20000 + i));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendResultLines)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PrintPeakRowsToPdf(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  PeakListPane pane(true, [] { return 1; });
  pane.SetSpecColumns(TRUE);
  for (int i = 0; i < rows; ++i) {
    const PeakListRow r = Peak(i);
    pane.AddPeakRow(r.x, r.height, r.centroid, r.area, r.charge, r.lower, r.upper, r.relative, r.signalToNoise, 0,
                    r.resolution, r.clusterArea);
  }
  // The directory and its contents are deleted when dir goes out of scope. Each pass writes to the
  // same file name, so the PDFs do not pile up.
  QTemporaryDir dir;
  for (auto _ : state) {
    // Format and file name are set before the surface takes the printer. The surface is declared
    // later and so is destroyed before the printer it draws on.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("list.pdf"));
    QtPrintSurface surface(printer);
    PrintPeakList(surface, pane);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrintPeakRowsToPdf)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
