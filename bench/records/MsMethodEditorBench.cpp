// The MS Method Editor on large methods without configurations: opening through the editor against reading the
// method alone, switching through every segment and event, and lowering the event count to one (link checks
// included). The editor runs headless, so the figures are its own rules' cost.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/records/VXMsMethod.h"
#include "data/records/ui/logic/MsMethodEditDlg.h"

namespace {

// Writes methods whose events carry jump links to temporary files, then times the editor on them.
// WriteMethod returns the path of the saved file, and the benchmark that asked for it removes it
// at the end. Reading the method alone uses the same sizes as opening it in the editor, so the
// difference between the two is the editor's share. Wherever an editor is used, LoadMsMethod comes
// first and OnInitDialog second, before any segment, event or count is touched.
std::string WriteMethod(int segments, int events) {
  VXMsMethod m;
  for (int s = 1; s <= segments; ++s) {
    auto seg = std::make_unique<VXMsSegment>(static_cast<float>(s - 1), 1.0f, static_cast<UINT>(s));
    for (int e = 1; e <= events; ++e) {
      auto ev = std::make_unique<VXMsEvent>(e);
      // The links stay inside the event's own segment. Event 5 of segment 2 gets {2, 1} twice and
      // then {2, 5}, its own position, so no link points past the events written.
      ev->SetJumpSegment({static_cast<UINT>(s), 1});
      ev->SetOnTrueJumpSegment({static_cast<UINT>(s), 1});
      ev->SetOnFalseJumpSegment({static_cast<UINT>(s), static_cast<UINT>(e)});
      seg->AddEvent(std::move(ev));
    }
    m.AddSegment(std::move(seg));
  }
  // The size is part of the name, as in "50x20.msm", and the process id keeps two runs at the same
  // time apart.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("korvane-msm-editor-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(segments) + "x" + std::to_string(events) + ".msm"))
          .string();
  m.WriteMethod(path);
  return path;
}

void BM_ReadMethodAlone(benchmark::State& state) {
  const std::string path = WriteMethod(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    auto m = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
    m->ReadMethod(path);
    benchmark::DoNotOptimize(m->GetNumSegments());
  }
  std::filesystem::remove(path);
}
// Both argument pairs give 1,000 events, in one segment or spread over 50, so comparing them shows
// what the segments themselves cost.
BENCHMARK(BM_ReadMethodAlone)->Args({1, 1000})->Args({50, 20})->Unit(benchmark::kMicrosecond);

void BM_OpenInEditor(benchmark::State& state) {
  const std::string path = WriteMethod(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // The editor is built and destroyed inside the timed pass, as the method is in
    // BM_ReadMethodAlone.
    MsMethodEditDlg editor;
    editor.LoadMsMethod(path);
    editor.OnInitDialog();
    benchmark::DoNotOptimize(editor.SegmentCount());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenInEditor)->Args({1, 1000})->Args({50, 20})->Unit(benchmark::kMicrosecond);

void BM_SwitchEverySegmentAndEvent(benchmark::State& state) {
  const std::string path = WriteMethod(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  MsMethodEditDlg editor;
  editor.LoadMsMethod(path);
  editor.OnInitDialog();
  for (auto _ : state) {
    for (UINT s = 1; s <= editor.Method().GetNumSegments(); ++s) {
      // Segments and events count from 1, hence the inclusive bounds. EventCount takes no segment
      // argument, so the segment has to be selected before its events are walked.
      editor.SetCurrentSegment(s, FALSE);
      for (UINT e = 1; e <= static_cast<UINT>(editor.EventCount()); ++e) editor.SetCurrentEvent(e);
    }
  }
  // An item is one event selection: 50 segments of 20 events give 1,000 items per pass. The
  // segment switches add time but are not counted as items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * state.range(1));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SwitchEverySegmentAndEvent)
    ->Args({1, 100})
    ->Args({1, 1000})
    ->Args({50, 20})
    ->Unit(benchmark::kMicrosecond);

void BM_LowerEventsToOne(benchmark::State& state) {
  const std::string path = WriteMethod(1, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Lowering the count changes the loaded method, so each pass needs a fresh editor. Loading it
    // and entering the new count happen with the clock stopped, leaving GetEvents as the timed
    // step.
    auto editor = std::make_unique<MsMethodEditDlg>();
    editor->LoadMsMethod(path);
    editor->OnInitDialog();
    editor->SetDlgItemText(MsMethodEditDlg::IDC_EVENTS, "1");
    state.ResumeTiming();
    editor->GetEvents();
    state.PauseTiming();
    // Holding the editor by pointer lets it be destroyed while the clock is stopped. Timing must
    // be running again before the pass ends, because the next pass begins by pausing it.
    editor.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LowerEventsToOne)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
