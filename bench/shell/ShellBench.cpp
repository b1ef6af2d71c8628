// File Open's Add All over a large folder against listing it, and a view's update of a document's eight large
// traces against the document's copies and graph calls it is made of.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/shell/logic/FileOpenPresenter.h"
#include "app/views/CChroView.h"
#include "app/views/DocTraceSource.h"
#include "graph/NQPlotGraph.h"
#include "platform/ui/core/Document.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
// Times adding a whole folder to the file list and updating a chromatogram view, each beside a
// plainer loop over the same data. Folder creates its files on the first call and returns the same
// path afterwards; main makes that call before the benchmarks and deletes the folder after them.
// BigDocument supplies the traces for both view cases. The program has its own main because the
// QApplication must exist before the views are built.
constexpr int kFiles = 10000;
constexpr int kPoints = 1000000;

const std::string& Folder() {
  // The initializer of a static local runs once, so later calls cost only a reference. mkdtemp
  // replaces the trailing X characters in place, which is why it is given a writable string.
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-addall-XXXXXX").string();
    std::string dir = mkdtemp(pattern.data());
    // Each temporary stream creates an empty file and closes it at the end of the statement, from
    // run0.spc to run9999.spc.
    for (int i = 0; i < kFiles; ++i) std::ofstream(dir + "/run" + std::to_string(i) + ".spc");
    return dir;
  }();
  return folder;
}

void BM_ListFolder(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder()))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_AddAll(benchmark::State& state) {
  for (auto _ : state) {
    // A new presenter for each pass keeps AddAll from meeting the names added by the pass before.
    korvane::shell::FileListPresenter list(2 * kFiles, {});
    benchmark::DoNotOptimize(list.AddAll(Folder(), {"dat", "spc", "ms", "rs*", "t2d"}));
  }
}
BENCHMARK(BM_AddAll)->Unit(benchmark::kMillisecond);

// A document whose eight chromatogram traces hold a million points each.
struct BigDocument {
  BigDocument() : doc(host, dialogs) {
    std::vector<double> time(kPoints), scan(kPoints), y(kPoints);
    std::vector<DWORD> events(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
      time[i] = i * 0.001;
      scan[i] = i + 1.0;
      // The LL suffix is needed: the last point multiplies 999,999 by 7919, nearly 8 billion,
      // which does not fit a 32-bit int. The results lie between 0 and 999, matching the 0.0 and
      // 999.0 passed with the trace.
      y[i] = (i * 7919LL) % 1000;
    }
    for (int t = 0; t < 8; ++t)
      doc.ChroTrace(t).UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), kPoints, 0.0, 999.0, nullptr,
                                       "TIC", 10, 1, 1, 0.0, 0);
  }
  // Members are built in the order declared, so host and dialogs exist before doc receives them
  // and are destroyed after it.
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc;
};

void BM_ViewUpdateAllSlots(benchmark::State& state) {
  BigDocument big;
  DocTraceSource source(big.doc, false);
  CChroView view(source, false);
  big.doc.AddView(&view);
  for (int i = 0; i < 8; ++i) view.ShowTrace(i, TRUE);
  for (auto _ : state) view.OnUpdate(nullptr, HINT_CHROMATOGRAM | 8, nullptr);
  // The view is destroyed before the document, so it is taken off the document's list first;
  // otherwise the document would keep a pointer to a dead view.
  big.doc.RemoveView(&view);
}
BENCHMARK(BM_ViewUpdateAllSlots)->Unit(benchmark::kMillisecond);

// What the update is made of: the document's copies of each trace, handed to its graph and drawn.
void BM_CopiesAndGraphCalls(benchmark::State& state) {
  BigDocument big;
  DocTraceSource source(big.doc, false);
  CChroView view(source, false);
  // The view is not added to the document here; it serves only to provide the graphs.
  for (int i = 0; i < 8; ++i) view.ShowTrace(i, TRUE);
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      double* x = nullptr;
      double* y = nullptr;
      // The getters return arrays that this loop owns and frees with delete[]. The count from the
      // x call is used for y as well, so both must have the same length. Over eight traces the
      // copies come to 128 MB per pass.
      const int n = big.doc.GetChroXData(i, &x);
      big.doc.GetChroYData(i, &y);
      NQPlotGraph* g = view.Graph(i);
      g->SetGraphData(x, y, static_cast<uint32_t>(n), DBL_MAX, -DBL_MAX, 0);
      g->UpdateGraph();
      delete[] x;
      delete[] y;
    }
  }
}
BENCHMARK(BM_CopiesAndGraphCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 leaves a platform already set in the environment unchanged. The variable has to be
  // set before QApplication is built, since Qt picks its platform plugin there.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Folder();  // made before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, remove_all reports a failure there instead of throwing, so a failed
  // clean-up does not change the exit status.
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
