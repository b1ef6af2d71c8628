// A stand-in for KPX_TOOLS that exports only some of its names and behaves as the test scripts it, so the
// document's worker can be stopped at a known region and iteration. It exports KPX_PeakShape, KPX_Deconvolve and
// KPX_Clean, not KPX_Base.
#include "deconvolution/KPXTools.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Script {
  std::atomic<int> blockRegion{-1};  // this region waits in its first iteration until cancelled
  std::atomic<int> iterations{8};
  std::atomic<int> deconvolveCode{0};
  std::atomic<int> cleanCode{400};
  std::atomic<int> region{0};         // regions started since the script was set
  std::atomic<int> blocked{0};        // a region is waiting for the cancel now
  std::atomic<int> cancelled{0};      // waits the cancel ended (not their limit), since the library was loaded
  std::atomic<int> callerNice{-100};  // the nice value of the thread that called KPX_Deconvolve last
};

Script g_script;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void KPXScript_Set(int blockRegion, int iterations, int deconvolveCode,
                                                          int cleanCode) {
  g_script.blockRegion = blockRegion;
  g_script.iterations = iterations;
  g_script.deconvolveCode = deconvolveCode;
  g_script.cleanCode = cleanCode;
  g_script.region = 0;
}

__attribute__((visibility("default"))) int KPXScript_Blocked() { return g_script.blocked.load(); }

__attribute__((visibility("default"))) int KPXScript_Cancelled() { return g_script.cancelled.load(); }

__attribute__((visibility("default"))) int KPXScript_CallerNice() { return g_script.callerNice.load(); }

__attribute__((visibility("default"))) int32_t KPX_PeakShape(const PeakShapeModel* model, float* out, int32_t count) {
  if (!model || !out || count <= 4 || count < model->centre) return KPX_BAD_ARGUMENT;
  for (int32_t i = 0; i < count; ++i) out[i] = 1.0f;
  return KPX_OK;
}

__attribute__((visibility("default"))) int32_t KPX_Clean(float*, int32_t, int32_t, float) {
  return g_script.cleanCode.load();
}

// Result: the data doubled. One peak record per region at its middle, with the region's number (from 1) as area.
__attribute__((visibility("default"))) int32_t KPX_Deconvolve(const float* data, const float*, int32_t count,
                                                              float* result, float*, float*, float, uint32_t, float,
                                                              float, float, float, float, float, StatusTextProc,
                                                              UpdateProc update, CancelQueryProc cancel,
                                                              IterationTextProc iterationText, PeaksProc peaks) {
  const int region = g_script.region++;
  g_script.callerNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (int code = g_script.deconvolveCode.load(); code != 0) return code;
  char line[64];
  for (int k = 0; k < g_script.iterations; ++k) {
    std::snprintf(line, sizeof line, "%4d  %.5e  %.5e", k, 1.0, 2.0);
    if (iterationText) iterationText(line);
    for (int32_t i = 0; i < count; ++i) result[i] = data[i] * static_cast<float>(k + 1) / g_script.iterations * 2;
    if ((k + 1) % 4 == 0 && update) update();
    if (region == g_script.blockRegion && k == 0) {
      ++g_script.blocked;
      // Until the person cancels, however long a busy machine takes; the limit only ends a failing run.
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      bool stopped = false;
      while (!(stopped = cancel()) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (stopped) ++g_script.cancelled;
      --g_script.blocked;
    }
    if (cancel()) break;
  }
  if (iterationText) iterationText("Stopped: No signals found");
  for (int32_t i = 0; i < count; ++i) result[i] = data[i] * 2;
  std::vector<DeconvolvedPeak> records{
      {static_cast<float>(count / 2), static_cast<float>(region + 1), 0, 0, 7.0f, 0, 0}, {-1.0f, 0, 0, 0, 0, 0, 0}};
  if (peaks) peaks(1, records.data());
  return KPX_OK;
}
}
