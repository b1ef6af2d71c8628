// The peak-deconvolution worker with the built KPX_TOOLS library, with a scripted stand-in that stops at a chosen
// region, and with no library: refusals, the status messages and their order, the live curve, the final apply, the
// toolkit's peaks, cancelling, one run in the process and closing mid-run.
#include "app/document/DocWorkers.h"
#include "app/document/testing/WorkerTesting.h"
#include "app/document/tests/DocFixture.h"
#include "deconvolution/KPXToolsLoader.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/ThreadPriority.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using doctesting::DocTest;
using doctesting::DrainUntil;
using doctesting::WaitUntil;
using doctesting::RecordingWindow;
using korvane::ui::testing::ScriptedBoxes;

using ScriptSetFn = void (*)(int, int, int, int);
using ScriptBlockedFn = int (*)();

const kpx::KPXToolsLoader& RealTools() {
  static kpx::KPXToolsLoader loader(KORVANE_KPX_TOOLS);
  return loader;
}
const kpx::KPXToolsLoader& ScriptedTools() {
  static kpx::KPXToolsLoader loader(KORVANE_KPX_SCRIPTED);
  return loader;
}

CPeakModelParams GaussianModel(float centre) {
  CPeakModelParams m;
  m.leftWidth = m.rightWidth = 4.7f;
  m.leftShape = m.rightShape = 2.0f;
  m.center = centre;
  m.height = 1.0f;
  m.degree = 1.0f;
  return m;
}

class Deconvolution : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(RealTools().isLoaded()) << RealTools().error();
    ASSERT_TRUE(ScriptedTools().isLoaded()) << ScriptedTools().error();
    scriptSet = ScriptedTools().function<ScriptSetFn>("KPXScript_Set");
    scriptBlocked = ScriptedTools().function<ScriptBlockedFn>("KPXScript_Blocked");
    scriptSet(-1, 8, 0, 400);
    host.kpxTools = &RealTools();
    host.mainWindow = window.handle();
    NewDoc();
    LoadPeaks(*doc, 0);
    // The frame's part: status 3 and 5 have the document apply.
    window.onMessage = [this](const korvane::ui::Message& m) {
      if (m.id == WM_DECONV_STATUS && (m.wParam == kDeconvCompleted || m.wParam == kDeconvLiveCurve) && applyOnDelivery)
        doc->ApplyPeakDeconvolution(doc->DeconvolutionTrace(), static_cast<int>(m.wParam));
    };
  }
  void TearDown() override {
    if (doc) doc->StopWorkers();
    korvane::ui::drain();
    DocTest::TearDown();
  }

  // 512 points from m/z 1000 in steps of 0.05: Gaussians of sigma 4 samples, 12 samples apart, on noise.
  static void LoadPeaks(CKorvaneDoc& d, int trace) {
    const int n = 512;
    std::vector<double> x(n), y(n);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (int i = 0; i < n; ++i) {
      x[i] = 1000.0 + 0.05 * i;
      y[i] = 50.0 + noise(rng);
      for (int c = 100; c <= 400; c += 12) y[i] += 800.0 * std::exp(-0.5 * std::pow((i - c) / 4.0, 2));
    }
    d.SpecTrace(trace).UpdateTraceData(x.data(), y.data(), n, nullptr, nullptr, 1.0, "Spec 1[BP = %.1f, %.0f]", 9, 0, 0,
                                       nullptr);
  }
  // A peak table whose peaks span the given point ranges.
  static void SetPeaks(CKorvaneDoc& d, const std::vector<std::pair<uint32_t, uint32_t>>& bounds) {
    VXPeakTableList list;
    list.AddPeakTableToList();
    CSpecTrace& t = d.SpecTrace(0);
    for (const auto& [left, right] : bounds) {
      const double apex = t.GetXVal((left + right) / 2);
      VXPeakTableElement e(apex, 100.0, (left + right) / 2, t.GetXVal(left), 0, left, t.GetXVal(right), 0, right, apex,
                           100.0);
      list.GetPeakTableFromList(-1)->AddPeak(e);
    }
    t.SetPeakTableList(list);
  }
  std::vector<WPARAM> Statuses() const {
    std::vector<WPARAM> out;
    for (const auto& r : window.Of(WM_DECONV_STATUS)) out.push_back(r.wParam);
    return out;
  }
  bool WaitForEnd() {
    return DrainUntil([&] { return !doc->m_bDeconvRunning.load(); });
  }

  RecordingWindow window;
  bool applyOnDelivery = true;
  ScriptSetFn scriptSet = nullptr;
  ScriptBlockedFn scriptBlocked = nullptr;
};

TEST_F(Deconvolution, RefusedRequestsShowTheirTextAndPostFailed) {
  struct Case {
    const char* name;
    std::function<void(CPeakModelParams&)> model;
    int mode;
    double start, end;
    const char* text;
  };
  const Case cases[] = {
      {"zero height", [](CPeakModelParams& m) { m.height = 0; }, 3, 0, 0, "Invalid peak shape parameters"},
      {"degree 4.5", [](CPeakModelParams& m) { m.degree = 4.5f; }, 3, 0, 0, "Invalid peak shape parameters"},
      {"degree 4.0001", [](CPeakModelParams& m) { m.degree = 4.0001f; }, 3, 0, 0, "Invalid peak shape parameters"},
      {"NaN width", [](CPeakModelParams& m) { m.leftWidth = NAN; }, 3, 0, 0, "Invalid peak shape parameters"},
      {"backwards range", [](CPeakModelParams&) {}, 2, 500, 400, "Invalid Input range, Please enter valid input."},
      {"range past the trace", [](CPeakModelParams&) {}, 2, 1010, 1030, "Data out of range, Please enter valid input."},
      {"no peak to select", [](CPeakModelParams&) {}, 1, 1005, 0,
       "No peaks found in selected range.\nTry adjusting peak detection parameters."},
      {"no peak in the table", [](CPeakModelParams&) {}, 0, 0, 0,
       "No peaks found in selected range.\nTry adjusting peak detection parameters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.received.clear();
    CPeakModelParams model = GaussianModel(10);
    c.model(model);
    {
      ScriptedBoxes boxes;
      boxes.expect(c.text);
      EXPECT_FALSE(doc->StartPeakDeconvolution(0, model, FALSE, c.mode, c.start, c.start, c.end, FALSE));
    }
    korvane::ui::drain();
    EXPECT_EQ(Statuses(), std::vector<WPARAM>{kDeconvFailed});
    EXPECT_EQ(doc->GetDeconvState(), kDeconvStateFailed);
    EXPECT_FALSE(doc->m_bDeconvRunning.load());
  }
  // A trace index outside 0..7 or an unknown mode starts nothing and says nothing.
  window.received.clear();
  EXPECT_FALSE(doc->StartPeakDeconvolution(8, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  EXPECT_FALSE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 4, 0, 0, 0, FALSE));
  korvane::ui::drain();
  EXPECT_TRUE(window.received.empty());
}

// Synthetic peaks through the built library, mode 2: iterations, live curves, then the completion; the final apply
// writes the curve, its title and ends the run.
TEST_F(Deconvolution, ARangeRunsThroughTheLibraryAndIsApplied) {
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(128), FALSE, 2, 0, 1005.0, 1017.75, FALSE));
  EXPECT_EQ(host.deconvolutionDocument, doc->handle());
  ASSERT_TRUE(WaitForEnd());
  const std::vector<WPARAM> statuses = Statuses();
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses.front(), kDeconvIteration);
  EXPECT_EQ(statuses.back(), kDeconvCompleted);
  const auto firstLive = std::find(statuses.begin(), statuses.end(), kDeconvLiveCurve);
  ASSERT_NE(firstLive, statuses.end());
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kDeconvCompleted), 1);
  for (const auto& r : window.Of(WM_DECONV_STATUS)) EXPECT_EQ(r.lParam, korvane::ui::ToLParam(doc->handle()));
  EXPECT_EQ(doc->DeconvolutionTrace(), 0);
  EXPECT_EQ(doc->GetDeconvState(), kDeconvStateCompleted);
  const CSpecTrace& t = doc->SpecTrace(0);
  EXPECT_EQ(t.GetArraySize(), 256);  // points 100 .. 355
  EXPECT_DOUBLE_EQ(t.GetXVal(0), 1005.0);
  EXPECT_TRUE(std::regex_match(t.GetTraceTitle(), std::regex(R"(Spec 1=>PKDCV \[BP = \d+\.\d, \d+\])")))
      << t.GetTraceTitle();
  EXPECT_NE(std::find(specView.hints.begin(), specView.hints.end(), HINT_SPECTRUM + 0u), specView.hints.end());
}

// The UI does not take the live curve while the worker runs: the worker never fills a second one, and the
// iteration text without a number posts nothing.
TEST_F(Deconvolution, LiveCurvesWaitForTheApply) {
  host.kpxTools = &ScriptedTools();
  scriptSet(-1, 40, 0, 400);
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  // Hold the UI: no drain until the worker has finished.
  ASSERT_TRUE(WaitUntil([&] { return doc->GetDeconvState() == kDeconvStateCompleted; }));
  ASSERT_TRUE(WaitForEnd());
  const std::vector<WPARAM> statuses = Statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kDeconvLiveCurve), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kDeconvIteration), 40);
  EXPECT_EQ(statuses.back(), kDeconvCompleted);
  EXPECT_EQ(doc->SpecTrace(0).GetArraySize(), 512);
}

// The toolkit's long loop runs below the UI thread's priority, which stays.
TEST_F(Deconvolution, TheWorkerRunsBelowNormalPriority) {
  host.kpxTools = &ScriptedTools();
  const auto nice = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  const int base = nice();
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(ScriptedTools().function<int (*)()>("KPXScript_CallerNice")(),
            std::min(base + korvane::kBelowNormalNiceSteps, 19));
  EXPECT_EQ(nice(), base);
}

TEST_F(Deconvolution, TheFinalApplyEndsTheRunWithoutASpectrumView) {
  host.kpxTools = &ScriptedTools();
  doc->RemoveView(&specView);
  const std::string title = doc->SpecTrace(0).GetTraceTitle();
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(doc->SpecTrace(0).GetTraceTitle(), title);
  // And a new run may start.
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  ASSERT_TRUE(WaitForEnd());
}

// A run may start as soon as the previous one's final apply is done, even while its worker is still returning.
TEST_F(Deconvolution, BackToBackRunsAllStart) {
  host.kpxTools = &ScriptedTools();
  for (int run = 0; run < 40; ++run) {
    ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE)) << "run " << run;
    doctesting::DeliverWhile([&] { return doc->m_bDeconvRunning.load() != FALSE; });
    ASSERT_EQ(doc->GetDeconvState(), kDeconvStateCompleted) << "run " << run;
  }
}

// Three regions, cancelled while the second runs: with keep-partial the regions done are applied and the peak
// table holds one record per region, each inside its own region; without it the trace stays as it was (run
// silently, as automation does, so no live curve is shown meanwhile).
TEST_F(Deconvolution, CancellingKeepsThePartialResultOnlyWhenAsked) {
  host.kpxTools = &ScriptedTools();
  host.silentMode = true;
  const std::vector<std::pair<uint32_t, uint32_t>> bounds{{90, 110}, {200, 230}, {300, 340}};
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep partial" : "discard");
    LoadPeaks(*doc, 0);
    SetPeaks(*doc, bounds);
    window.received.clear();
    scriptSet(1, 8, 0, 400);
    ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), keep, 0, 0, 0, 0, TRUE));
    ASSERT_TRUE(DrainUntil([&] { return scriptBlocked() == 1; }));
    doc->CancelPeakDeconvolution();
    ASSERT_TRUE(WaitForEnd());
    const CSpecTrace& t = doc->SpecTrace(0);
    if (!keep) {
      EXPECT_EQ(Statuses().back(), kDeconvStopped);
      EXPECT_EQ(doc->GetDeconvState(), kDeconvStateStopped);
      EXPECT_EQ(t.GetArraySize(), 512);
      continue;
    }
    EXPECT_EQ(Statuses().back(), kDeconvCompleted);
    ASSERT_EQ(t.GetArraySize(), 21 + 31);
    const VXPeakTable* table = t.GetPeakTable(-1);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetNumPeaks(), 2);
    for (int k = 0; k < 2; ++k) {
      const VXPeakTableElement* p = table->GetPeak(k);
      const double left = 1000.0 + 0.05 * bounds[k].first, right = 1000.0 + 0.05 * bounds[k].second;
      EXPECT_GE(p->apexX, left);
      EXPECT_LE(p->apexX, right);
      EXPECT_DOUBLE_EQ(p->apexY, k + 1.0);
      EXPECT_DOUBLE_EQ(p->area, k + 1.0);
      EXPECT_DOUBLE_EQ(p->confidence, 7.0);
      EXPECT_EQ(p->flags, VX_PEAK_NEW);
    }
  }
}

TEST_F(Deconvolution, ToolkitFailuresNameTheFunction) {
  struct Case {
    const char* name;
    const kpx::KPXToolsLoader* tools;
    int code;
    std::vector<std::pair<uint32_t, uint32_t>> bounds;  // mode 0 regions; empty: mode 3
    const char* text;
  };
  static const kpx::KPXToolsLoader missing("/nonexistent/libKPX_TOOLS.so");
  const Case cases[] = {
      {"no library", nullptr, 0, {}, "Unable to get address of KPX_Deconvolve."},
      {"library not found", &missing, 0, {}, "Unable to get address of KPX_Deconvolve."},
      {"code 3", &ScriptedTools(), 3, {}, "Error occured in KPX_Deconvolve due to memory allocation error."},
      {"code 300", &ScriptedTools(), 300, {}, "Error occured in KPX_Deconvolve due to bad peak."},
      {"four-point region", &ScriptedTools(), 0, {{10, 13}}, "Error occured in KPX_PeakShape due to bad parameter."},
      {"bounds past the trace", &RealTools(), 0, {{500, 600}}, "Error occured in KPX_PeakShape due to bad parameter."},
      {"bounds backwards", &RealTools(), 0, {{300, 200}}, "Error occured in KPX_PeakShape due to bad parameter."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.kpxTools = c.tools;
    scriptSet(-1, 8, c.code, 400);
    LoadPeaks(*doc, 0);
    SetPeaks(*doc, c.bounds);
    window.received.clear();
    ScriptedBoxes boxes;
    boxes.expect(c.text);
    ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(2), FALSE, c.bounds.empty() ? 3 : 0, 0, 0, 0, FALSE));
    ASSERT_TRUE(WaitForEnd());
    korvane::ui::drain();
    EXPECT_EQ(Statuses().back(), kDeconvFailed);
    EXPECT_EQ(doc->GetDeconvState(), kDeconvStateFailed);
    EXPECT_EQ(doc->SpecTrace(0).GetArraySize(), 512);
  }
}

// One deconvolution in the process: another document's start does nothing while it runs.
TEST_F(Deconvolution, AnotherDocumentsStartDuringARunDoesNothing) {
  host.kpxTools = &ScriptedTools();
  scriptSet(0, 8, 0, 400);
  CKorvaneDoc other(host, dialogs);
  LoadPeaks(other, 0);
  ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  ASSERT_TRUE(DrainUntil([&] { return scriptBlocked() == 1; }));
  EXPECT_FALSE(other.StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  EXPECT_FALSE(other.m_bDeconvRunning.load());
  doc->CancelPeakDeconvolution();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(Statuses().back(), kDeconvStopped);
  // Once it is over the other document may run.
  scriptSet(-1, 8, 0, 400);
  ASSERT_TRUE(other.StartPeakDeconvolution(0, GaussianModel(10), FALSE, 3, 0, 0, 0, FALSE));
  other.StopWorkers();
}

// Closing in the middle of a toolkit call, and between the completion and its apply: the close stops the call
// under way (the call would otherwise wait out its own limit) and no later message reaches the document.
TEST_F(Deconvolution, ClosingMidRunJoinsTheWorker) {
  host.kpxTools = &ScriptedTools();
  const auto cancelled = ScriptedTools().function<ScriptBlockedFn>("KPXScript_Cancelled");
  for (int blockRegion : {0, -1}) {
    SCOPED_TRACE(blockRegion);
    NewDoc();
    LoadPeaks(*doc, 0);
    scriptSet(blockRegion, 8, 0, 400);
    ASSERT_TRUE(doc->StartPeakDeconvolution(0, GaussianModel(10), TRUE, 3, 0, 0, 0, FALSE));
    if (blockRegion >= 0)
      ASSERT_TRUE(WaitUntil([&] { return scriptBlocked() == 1; }));
    else
      ASSERT_TRUE(WaitUntil([&] { return doc->GetDeconvState() == kDeconvStateCompleted; }));
    const int stopsBefore = cancelled();
    const korvane::ui::TargetHandle closed = doc->handle();
    doc->OnCloseDocument();
    doc.reset();
    EXPECT_EQ(scriptBlocked(), 0) << "the worker is joined";
    EXPECT_EQ(cancelled() - stopsBefore, blockRegion >= 0 ? 1 : 0);
    applyOnDelivery = false;  // the frame drops results of a closed document
    korvane::ui::drain();
    applyOnDelivery = true;
    EXPECT_EQ(korvane::ui::Resolve(closed), nullptr);
  }
}

}  // namespace
