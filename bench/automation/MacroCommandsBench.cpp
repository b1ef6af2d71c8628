// Recording into a macro while the editor shows its module, and listing the macros of a large project (the
// listing itself and the Assign Macros dialog's lists).
#include "app/automation/MacroCommands.h"
#include "app/automation/MacroDialogs.h"
#include "platform/core/Crt.h"
#include "platform/vba/ui/MacroEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace korvane::automation;

namespace {

// Times recording lines into a macro with an editor attached, and listing the macro names of 100
// modules through the direct call and through the dialog. Each benchmark works on a project in its
// own temporary folder, which is removed only after the macro host has shut down. The recording
// benchmark builds a new project per iteration because its module grows as lines arrive, while the
// listing benchmarks fill one project before the loop and read it repeatedly.
struct Program {
  Program() {
    char tmpl[] = "/tmp/korvane-macro-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    // Set before InitVBA and OpenProject, so that a lookup of the variable during either call
    // already finds the temporary folder.
    setenv("KORVANE_MACRO_DIR", dir.c_str(), 1);
    macros.InitVBA(nullptr);
    macros.OpenProject();
  }
  ~Program() {
    macros.Shutdown();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  MacroCommands macros;
};

void BM_RecordLinesWithTheEditorOpen(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Program p;
      korvane::vba::MacroRuntime& rt = *p.macros.host().Runtime();
      korvane::vba::MacroEditor editor(rt, {});
      // The lambda holds the editor by reference, so it must be taken off again before the editor
      // is destroyed at the end of this scope.
      rt.SetRecordListener([&](size_t m, std::string_view line) { editor.OnRecordedLine(m, line); });
      p.macros.project()->StartRecording("Macro1", "");
      editor.Reload();
      editor.SetRecording(rt.RecordingModule());
      state.ResumeTiming();
      for (int i = 0; i < lines; ++i)
        p.macros.RecordMacroLine(StringPrintf("\tActiveDocument.SpecView.SetSpectrumAt %d", i + 1));
      // The module text is fetched while the clock still runs, so its cost counts together with
      // the recording.
      benchmark::DoNotOptimize(rt.ModuleText(0).size());
      state.PauseTiming();
      rt.SetRecordListener(nullptr);
    }  // the project and the editor go while the clock is stopped
    // The next iteration opens with PauseTiming, which needs a running timer.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_RecordLinesWithTheEditorOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 100 modules of 100 Subs.
void FillProject(korvane::vba::MacroRuntime& rt) {
  for (int m = 0; m < 100; ++m) {
    std::string text;
    // Each module gets the same names, Macro0 to Macro99, so 10,000 Subs share 100 names and only
    // the module tells them apart.
    for (int s = 0; s < 100; ++s) text += StringPrintf("Sub Macro%d()\n\tApplication.Ping\nEnd Sub\n", s);
    rt.AddModule(StringPrintf("Module%d", m), std::move(text));
  }
}

void BM_ListMacros(benchmark::State& state) {
  Program p;
  FillProject(*p.macros.host().Runtime());
  std::vector<std::string> names;
  for (auto _ : state) {
    p.macros.GetAllMacroNames(names);
    benchmark::DoNotOptimize(names.data());
  }
  state.counters["macros"] = static_cast<double>(names.size());
}
BENCHMARK(BM_ListMacros)->Unit(benchmark::kMillisecond);

void BM_AssignDialogLists(benchmark::State& state) {
  Program p;
  FillProject(*p.macros.host().Runtime());
  for (auto _ : state) {
    // A new dialog per iteration keeps the state of one dialog from shortening the work of the
    // next.
    CAssignMacroDlg dialog([&](std::vector<std::string>& names) { return p.macros.GetAllMacroNames(names) != FALSE; });
    benchmark::DoNotOptimize(dialog.DoModal());
  }
}
BENCHMARK(BM_AssignDialogLists)->Unit(benchmark::kMillisecond);

}  // namespace
