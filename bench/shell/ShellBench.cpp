// File Open's Add All over a large folder against listing it, and a view's update of eight large traces against
// the copies and graph calls it is made of.
#include "app/document/DocTypes.h"
#include "app/shell/logic/FileOpenPresenter.h"
#include "app/views/CChroView.h"
#include "graph/NQPlotGraph.h"
#include "platform/ui/core/Document.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 10000;
constexpr int kPoints = 1000000;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-addall-XXXXXX").string();
    std::string dir = mkdtemp(pattern.data());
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
    korvane::shell::FileListPresenter list(2 * kFiles, {});
    benchmark::DoNotOptimize(list.AddAll(Folder(), {"dat", "spc", "ms", "rs*", "t2d"}));
  }
}
BENCHMARK(BM_AddAll)->Unit(benchmark::kMillisecond);

class BigSource : public ViewTraceSource {
 public:
  BigSource() {
    data.title = "TIC";
    for (int i = 0; i < kPoints; ++i) {
      data.x.push_back(i * 0.001);
      data.y.push_back((i * 7919) % 1000);
    }
  }
  int TraceCount() const override { return 8; }
  int PointCount(int) const override { return kPoints; }
  ViewTraceData Trace(int) const override { return data; }  // the document hands out copies
  void CopyTrace(int, int) override {}
  void EmptyTrace(int) override {}
  int ReplaceMode() const override { return 0; }
  const NQPlotSetup* PlotSetup() const override { return nullptr; }
  void AcquisitionRange(double& low, double& high) const override {
    low = 0;
    high = 1000;
  }
  ViewTraceData data;
};

void BM_ViewUpdateAllSlots(benchmark::State& state) {
  BigSource source;
  korvane::ui::Document doc;
  CChroView view(source, false);
  doc.AddView(&view);
  for (int i = 0; i < 8; ++i) view.ShowTrace(i, TRUE);
  for (auto _ : state) view.OnUpdate(nullptr, HINT_CHROMATOGRAM | 8, nullptr);
  doc.RemoveView(&view);
}
BENCHMARK(BM_ViewUpdateAllSlots)->Unit(benchmark::kMillisecond);

// What the update is made of: the document's copies, then the data handed to each graph and drawn.
void BM_CopiesAndGraphCalls(benchmark::State& state) {
  BigSource source;
  CChroView view(source, false);
  for (int i = 0; i < 8; ++i) view.ShowTrace(i, TRUE);
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      const ViewTraceData copy = source.Trace(i);
      NQPlotGraph* g = view.Graph(i);
      g->SetGraphData(copy.x.data(), copy.y.data(), kPoints, DBL_MAX, -DBL_MAX, 0);
      g->UpdateGraph();
    }
  }
}
BENCHMARK(BM_CopiesAndGraphCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Folder();  // made before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
