// Hand-written macro loops against the same programs in CPython 3, started here as the peer: a 10-million-pass
// loop of whole-number arithmetic, an If and an array store, and a report of about 1 MB built with & and Format.
// Each benchmark reports the macro's seconds, python3's (timed inside python, without its start-up) and their
// ratio (macro / python; below 1 the macro is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Crt.h"
#include "platform/vba/MacroRuntime.h"

namespace {

using korvane::vba::MacroRuntime;

constexpr const char* kLoopMacro =
    "Sub Main()\n"
    "  Dim i As Long, s As Long, a(99) As Long\n"
    "  For i = 1 To 10000000\n"
    "    s = s + i Mod 7\n"
    "    If s > 1000 Then s = s - 1000\n"
    "    a(i Mod 100) = s\n"
    "  Next\n"
    "End Sub\n";

constexpr const char* kLoopPython =
    "def main():\n"
    "    s = 0\n"
    "    a = [0] * 100\n"
    "    for i in range(1, 10000001):\n"
    "        s = s + i % 7\n"
    "        if s > 1000:\n"
    "            s = s - 1000\n"
    "        a[i % 100] = s\n";

constexpr const char* kReportMacro =
    "Sub Main()\n"
    "  Dim i As Long, s As String\n"
    "  For i = 1 To 40000\n"
    "    s = s & Format(i * 1.5, \"0.00\") & vbTab & Format(i, \"#,##0\") & vbCrLf\n"
    "  Next\n"
    "  If Len(s) < 500000 Then Err.Raise 5\n"
    "End Sub\n";

constexpr const char* kReportPython =
    "def main():\n"
    "    s = ''\n"
    "    for i in range(1, 40001):\n"
    "        s += format(i * 1.5, '.2f') + '\\t' + format(i, ',') + '\\r\\n'\n"
    "    assert len(s) > 500000\n";

// Seconds python3 takes for main() of `program`; negative when python3 cannot be run.
double PythonSeconds(const std::string& program) {
  const std::string script = program +
                             "import time\n"
                             "t = time.perf_counter()\n"
                             "main()\n"
                             "print(time.perf_counter() - t)\n";
  std::string path = "/tmp/korvane_vba_peer_XXXXXX.py";
  const int fd = mkstemps(path.data(), 3);
  if (fd < 0) return -1;
  const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(fd);
  double seconds = -1;
  if (written) {
    if (FILE* p = popen(("python3 " + path + " 2>/dev/null").c_str(), "r")) {
      char line[64] = {};
      const size_t n = std::fread(line, 1, sizeof line - 1, p);
      if (!ParseCNumber(std::string_view(line, n), seconds)) seconds = -1;
      pclose(p);
    }
  }
  std::remove(path.c_str());
  return seconds;
}

void SideBySide(benchmark::State& state, const char* name, const char* macro, const char* python) {
  MacroRuntime rt;
  rt.SetStepBudget(0);
  rt.AddModule("Bench", macro);
  double vba = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (rt.Run("Bench", "Main") != S_OK) {
      state.SkipWithError(("macro failed: " + rt.LastError().text).c_str());
      return;
    }
    vba += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  const double peer = PythonSeconds(python);
  state.counters["macro_s"] = vba / runs;
  if (peer > 0) {
    state.counters["python_s"] = peer;
    state.counters["ratio"] = vba / runs / peer;
    std::printf("%s: macro %.3f s, python3 %.3f s, ratio %.2f\n", name, vba / runs, peer,
                vba / runs / peer);
  }
}

void BM_LoopAgainstPython(benchmark::State& state) { SideBySide(state, "loop", kLoopMacro, kLoopPython); }
BENCHMARK(BM_LoopAgainstPython)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportAgainstPython(benchmark::State& state) { SideBySide(state, "report", kReportMacro, kReportPython); }
BENCHMARK(BM_ReportAgainstPython)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
