// The document's two worker threads, each in a run object the document owns: the elemental-composition search
// and the peak deconvolution. A run carries its own cancel token, the results its thread hands over (under the
// run's mutex) and the thread, joined at the next start and when the document closes.
#pragma once

#include "app/processing/settings/CElemCompSettings.h"
#include "app/processing/settings/CPeakModelParams.h"
#include "deconvolution/KPXTools.h"
#include "platform/ui/core/Messages.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DocChemistry;
namespace kpx {
class KPXToolsLoader;
}

// Posted to the main window by the elemental-composition worker: wParam 0 started, 2 over; lParam the computing
// document's handle (ToLParam).
inline constexpr UINT WM_ELEMCOMP_STATUS = korvane::ui::WM_USER + 0x48;
// Posted to the main frame by the Deconvolution dialog: 1 start, 2 stop and close, 3 stop.
inline constexpr UINT WM_DECONV_COMMAND = korvane::ui::WM_USER + 0x49;
// Posted to the main window by the deconvolution worker: wParam 1 failed, 2 stopped by the user, 3 completed,
// 4 iteration, 5 live curve ready; lParam the running document's handle (ToLParam), as for WM_ELEMCOMP_STATUS, so a
// status still queued when another document starts reaches its own file. The document keeps the trace index
// (`DeconvolutionTrace`) and the last iteration number (`DeconvolutionIteration`).
inline constexpr UINT WM_DECONV_STATUS = korvane::ui::WM_USER + 0x4B;
// Posted by a worker to its own document: show the texts the worker queued (a worker never shows a box itself).
inline constexpr UINT WM_DOC_WORKER_BOX = korvane::ui::WM_USER + 0x4D;

enum ElemCompStatus : WPARAM { kElemCompStarted = 0, kElemCompOver = 2 };
enum DeconvStatus : WPARAM {
  kDeconvFailed = 1,
  kDeconvStopped = 2,
  kDeconvCompleted = 3,
  kDeconvIteration = 4,
  kDeconvLiveCurve = 5
};
enum DeconvState {
  kDeconvStateFailed = 1,
  kDeconvStateStopped = 2,
  kDeconvStateCompleted = 3,
  kDeconvStateRunning = 4
};

// A run's cancel request. Each run has its own; its start clears it.
class CancelToken {
 public:
  void Set() { set_.store(true, std::memory_order_release); }
  void Clear() { set_.store(false, std::memory_order_release); }
  bool IsSet() const { return set_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> set_{false};
};

// Tokens of the runs that may be running, so a cancel that knows no document reaches them all.
void RegisterRunToken(CancelToken* token);
void UnregisterRunToken(CancelToken* token);
void CancelAllRuns();

// What a composition run reads, copied on the UI thread at its start.
struct ElemCompRequest {
  CElemCompSettings settings;
  std::vector<double> peakMasses;    // centroid masses of the trace's last peak table, ascending
  std::vector<float> peakIntensity;  // their areas
  std::string elementFile;
  korvane::ui::TargetHandle mainWindow;
  DocChemistry* chemistry = nullptr;
};

// A run object registers its token while it exists.
struct RegisteredToken {
  RegisteredToken() { RegisterRunToken(&cancel); }
  ~RegisteredToken() { UnregisterRunToken(&cancel); }
  RegisteredToken(const RegisteredToken&) = delete;
  RegisteredToken& operator=(const RegisteredToken&) = delete;
  CancelToken cancel;
};

struct ElemCompRun : RegisteredToken {
  std::thread thread;
  mutable std::mutex mutex;
  // Guarded by `mutex`.
  std::vector<std::string> m_ElemCompResults;
  std::string failure;
};

// One region's hand-over from the toolkit's peaks callback: records with positions in the joined curve.
struct DeconvPeakRecord {
  double position = 0.0;
  float area = 0.0f;
  float signalToNoise = 0.0f;
};

// What a deconvolution run reads, copied on the UI thread at its start.
struct DeconvRequest {
  const kpx::KPXToolsLoader* tools = nullptr;
  PeakShapeModel model{};
  float degree = 0.0f;
  bool keepPartial = false;
  int trace = 0;
  // Each region's x and y.
  std::vector<std::vector<double>> regionX;
  std::vector<std::vector<double>> regionY;
};

struct DeconvRun : RegisteredToken {
  std::thread thread;
  int trace = 0;
  std::atomic<int> iteration{0};  // the toolkit's last iteration number
  mutable std::mutex mutex;
  // Guarded by `mutex`.
  int m_nDeconvState = kDeconvStateCompleted;
  std::vector<double> finalX, finalY;  // m_DeconvInput: the final curve
  std::vector<double> liveX, liveY;    // the live curve; filled only when empty, emptied by the apply
  std::vector<DeconvPeakRecord> peaks;
  std::deque<std::string> boxes;  // texts the document shows for the worker
  // The worker's current region (worker thread only).
  const std::vector<double>* regionX = nullptr;
  const float* regionResult = nullptr;
  int regionCount = 0;
  size_t regionOffset = 0;
  korvane::ui::TargetHandle mainWindow;
  LPARAM document = 0;  // the running document's handle, the lParam of every status
  bool silent = false;
};
