// Text leaving and entering the document, each beside its floor: one trace written (the same numbers formatted with
// snprintf into one buffer and written) and read (getline and strtod); every spectrum of a file as ASCII and
// JCAMP-DX (the spectra read plus the snprintf floor); both settings blocks with 16 trace sections saved and
// restored at two segment counts, to show the cost grows with the segments; their first save into a profile.
#include "app/document/CDataFileExporter.h"
#include "app/document/CKorvaneDoc.h"
#include "app/document/CTraceTextExchange.h"
#include "app/document/testing/FakeDocHost.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/core/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    const std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("korvane-bench-doctext-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("korvane-bench-doctext-" + std::to_string(getpid())), ec);
    });
    setenv("KORVANE_REGISTRY_DIR", (d / "registry").c_str(), 1);
    RegistryResetCache();
    return d.string();
  }();
  return dir;
}

void Points(int n, std::vector<double>& x, std::vector<double>& y) {
  x.resize(n);
  y.resize(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 400.0 + i * 0.0123456;
    y[i] = (i * 7919 % 100000) * 1.25 + 0.5;
  }
}

void BM_TraceTextExport(benchmark::State& state) {
  std::vector<double> x, y;
  Points(static_cast<int>(state.range(0)), x, y);
  const std::string path = Folder() + "/trace.txt";
  for (auto _ : state) {
    CTraceTextExchange e;
    e.m_nType = 9;
    e.m_strTitle = "Spec 1";
    e.m_strSourceName = "run";
    double lo = 0, hi = 1e9;
    benchmark::DoNotOptimize(e.WriteFile(path, x.data(), y.data(), static_cast<int>(x.size()), lo, hi));
  }
}
BENCHMARK(BM_TraceTextExport)->Arg(262144)->Unit(benchmark::kMillisecond);

void BM_TraceTextExportFloor(benchmark::State& state) {
  std::vector<double> x, y;
  Points(static_cast<int>(state.range(0)), x, y);
  const std::string path = Folder() + "/floor.txt";
  std::vector<char> buffer(x.size() * 64 + 256);
  for (auto _ : state) {
    size_t used =
        static_cast<size_t>(std::snprintf(buffer.data(), 256, "TITLE \"<<run>> Spec 1\" \r\nTYPE MASSSPEC\r\n"));
    for (size_t i = 0; i < x.size(); ++i)
      used += static_cast<size_t>(std::snprintf(buffer.data() + used, 64, "%f\t%g\r\n", x[i], y[i]));
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(buffer.data(), 1, used, f);
    std::fclose(f);
  }
}
BENCHMARK(BM_TraceTextExportFloor)->Arg(262144)->Unit(benchmark::kMillisecond);

std::string WrittenTrace(int n) {
  std::vector<double> x, y;
  Points(n, x, y);
  const std::string path = Folder() + "/read.txt";
  CTraceTextExchange e;
  double lo = 0, hi = 1e9;
  e.WriteFile(path, x.data(), y.data(), n, lo, hi);
  return path;
}

void BM_TraceTextImport(benchmark::State& state) {
  const std::string path = WrittenTrace(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CTraceTextExchange e;
    benchmark::DoNotOptimize(e.ReadFile(path, 0));
  }
}
BENCHMARK(BM_TraceTextImport)->Arg(262144)->Unit(benchmark::kMillisecond);

void BM_TraceTextImportFloor(benchmark::State& state) {
  const std::string path = WrittenTrace(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::ifstream in(path);
    std::string line;
    std::vector<double> x, y;
    while (std::getline(in, line)) {
      double a = 0.0, b = 0.0;
      const char* last = line.data() + line.size();
      const char* end = ParseCNumber(line.data(), last, a);
      if (!end) continue;
      ParseCNumber(end, last, b);
      x.push_back(a);
      y.push_back(b);
    }
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_TraceTextImportFloor)->Arg(262144)->Unit(benchmark::kMillisecond);

// Spectra held in memory: the export's own cost without a data file's decoding.
struct MemorySource : ExportSource {
  std::vector<double> x, y;
  unsigned long count = 0;
  long current = 0;
  unsigned long NumSpectra() override { return count; }
  long CurrentIndex() override { return current; }
  long SetCurrent(long i) override { return current = i; }
  unsigned long Size() override { return x.size(); }
  unsigned long Read(double* px, double* py, unsigned long capacity) override {
    std::copy(x.begin(), x.end(), px);
    std::copy(y.begin(), y.end(), py);
    return capacity;
  }
  double Time() override { return current * 1.5; }
  std::string Comment() override { return "bench"; }
  unsigned StorageType() override { return 3; }
};

void BM_WholeFileExport(benchmark::State& state) {
  MemorySource s;
  s.count = static_cast<unsigned long>(state.range(0));
  Points(static_cast<int>(state.range(1)), s.x, s.y);
  const bool jcamp = state.range(2) != 0;
  const std::string path = Folder() + "/all.txt";
  for (auto _ : state) {
    CDataFileExporter e(s);
    benchmark::DoNotOptimize(jcamp ? e.ExportJCAMPDX(path, 1) : e.ExportASCII(path));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_WholeFileExport)
    ->Args({500, 50000, 0})
    ->Args({500, 50000, 1})
    ->Args({50, 50000, 0})
    ->Args({50, 50000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_WholeFileExportFloor(benchmark::State& state) {
  MemorySource s;
  s.count = static_cast<unsigned long>(state.range(0));
  Points(static_cast<int>(state.range(1)), s.x, s.y);
  const std::string path = Folder() + "/floor-all.txt";
  std::vector<double> x(s.x.size()), y(s.y.size());
  std::vector<char> buffer(s.x.size() * 64 + 256);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    for (unsigned long k = 0; k < s.count; ++k) {
      s.SetCurrent(static_cast<long>(k));
      s.Read(x.data(), y.data(), s.Size());
      size_t used = static_cast<size_t>(
          std::snprintf(buffer.data(), 256, "SPEC#: %lu, SIZE: %zu, TIME: %f\r\n", k + 1, x.size(), s.Time()));
      for (size_t i = 0; i < x.size(); ++i)
        used += static_cast<size_t>(std::snprintf(buffer.data() + used, 64, "%f\t%g\r\n", x[i], y[i]));
      std::fwrite(buffer.data(), 1, used, f);
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_WholeFileExportFloor)->Args({500, 50000})->Args({50, 50000})->Unit(benchmark::kMillisecond);

void BM_Preferences(benchmark::State& state) {
  const std::string path = Folder() + "/prefs.set";
  static AppProfile profile("Korvane Bench", "Korvane");
  SetCurrentAppProfile(&profile);  // the traces write their sections only with a profile
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  const int segments = static_cast<int>(state.range(0));
  for (int t = 0; t < CKorvaneDoc::kTraceCount; ++t) {
    for (int s = 1; s < segments; ++s) {
      doc.ChroTrace(t).GetPeakTableList()->AddDetectionSetting(-1);
      doc.SpecTrace(t).GetPeakTableList()->AddDetectionSetting(-1);
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.SavePreferences(path, TRUE, TRUE));
    benchmark::DoNotOptimize(doc.RestorePreferences(path, TRUE, TRUE, FALSE, FALSE, FALSE));
  }
  SetCurrentAppProfile(nullptr);
}
BENCHMARK(BM_Preferences)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The first save of both settings blocks and the 16 trace sections into a profile that holds none of them yet (a
// fresh registry store each time): arg 1 as SavePreferences does it, in one registry batch; arg 0 the same values
// written one by one, each change saving the hive as it did before batches.
void BM_FirstProfileSave(benchmark::State& state) {
  Folder();
  static AppProfile profile("Korvane Bench", "Korvane");
  SetCurrentAppProfile(&profile);
  const char* previous = std::getenv("KORVANE_REGISTRY_DIR");
  const std::string restore = previous ? previous : "";
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  const bool batched = state.range(0) == 1;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string store = Folder() + "/first-" + std::to_string(batched) + "-" + std::to_string(run++);
    std::filesystem::create_directories(store);
    setenv("KORVANE_REGISTRY_DIR", store.c_str(), 1);
    RegistryResetCache();
    state.ResumeTiming();
    if (batched) {
      doc.SavePreferences("", TRUE, TRUE);
    } else {
      doc.SaveChroSettings(TRUE, TRUE, TRUE, nullptr);
      doc.SaveSpecSettings(TRUE, TRUE, TRUE, nullptr);
      for (int i = 0; i < CKorvaneDoc::kTraceCount; ++i) {
        doc.ChroTrace(i).PersistPeakTableSettings("ChroView", i, nullptr, TRUE);
        doc.SpecTrace(i).PersistPeakTableSettings("SpecView", i, nullptr, TRUE);
      }
    }
  }
  setenv("KORVANE_REGISTRY_DIR", restore.c_str(), 1);
  RegistryResetCache();
  SetCurrentAppProfile(nullptr);
}
BENCHMARK(BM_FirstProfileSave)->Arg(0)->Arg(1)->ArgName("batched")->Unit(benchmark::kMillisecond);

}  // namespace
