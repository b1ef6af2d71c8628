// Peak deconvolution of a spectrum trace through KPX_TOOLS on a worker thread. The start copies the regions' x and
// y; the worker writes only its run; the apply, on the UI thread, takes the curve and the peaks after the message.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/document/DocWorkers.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "deconvolution/KPXToolsLoader.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/core/ThreadPriority.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kNoPeaksInRange = "No peaks found in selected range.\nTry adjusting peak detection parameters.";

// The toolkit runs one deconvolution in the process at a time: the document whose worker holds it.
std::atomic<const CKorvaneDoc*> g_deconvolvingDocument{nullptr};

// The run of the worker on this thread, for the toolkit's callbacks, which carry no user data.
thread_local DeconvRun* t_run = nullptr;

// The toolkit is handed this callback for its status text, which is dropped; progress reaches the
// user through OnIterationText.
void OnStatusText(const char*) {}

void OnIterationText(const char* text) {
  if (!t_run || !text) return;
  // The line starts with the iteration number; "Stopped: No signals found" carries none.
  CNumberRules rules;
  // Infinity and NaN spellings are refused by the parser. A NaN would pass through the clamp below
  // unchanged, and converting it to int is undefined.
  rules.infNan = false;
  double iteration = 0.0;
  if (ParseCNumber(text, text + std::strlen(text), iteration, rules)) {
    // The clamp keeps the cast within int's range. The number is stored before the message is
    // posted, so the receiver reads this iteration or a later one.
    t_run->iteration.store(static_cast<int>(std::clamp(iteration, double{INT_MIN}, double{INT_MAX})),
                           std::memory_order_release);
    korvane::ui::post(t_run->mainWindow, WM_DECONV_STATUS, kDeconvIteration, t_run->document);
  }
}

// Runs on the worker thread inside the toolkit call and offers the current region's curve for
// display. A non-empty liveX means a curve is still waiting; ApplyPeakDeconvolution swaps it out,
// which opens the slot for the next one.
void OnUpdate() {
  DeconvRun* run = t_run;
  if (!run || run->silent || !run->mainWindow) return;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    // The previous curve has not been applied yet: skip this one.
    if (!run->liveX.empty()) return;
    // The result buffer is padded to a power of two; just the region's own points are copied.
    const int n = run->regionCount;
    run->liveX.assign(run->regionX->begin(), run->regionX->begin() + n);
    run->liveY.assign(run->regionResult, run->regionResult + n);
  }
  korvane::ui::post(run->mainWindow, WM_DECONV_STATUS, kDeconvLiveCurve, run->document);
}

// Polled by the toolkit during a run; 1 asks it to stop. RunPeakDeconvolution tests the same flag
// after the call to decide what becomes of the result.
int OnCancelQuery() { return t_run && t_run->cancel.IsSet() ? 1 : 0; }

// Every region's records, positioned in the joined curve; the closing record (position -1) is not one.
void OnPeaks(int count, const DeconvolvedPeak* peaks) {
  DeconvRun* run = t_run;
  if (!run || !peaks || count <= 0) return;
  std::lock_guard<std::mutex> lock(run->mutex);
  for (int i = 0; i < count; ++i) {
    // Written as a negated comparison so that a NaN position is dropped along with the negative
    // ones.
    if (!(peaks[i].position >= 0.0f)) continue;
    // regionOffset is the number of points in the regions already done. After a first region of
    // 100 points, a record at 12.5 in the second is stored at 112.5.
    run->peaks.push_back({static_cast<double>(peaks[i].position) + static_cast<double>(run->regionOffset),
                          peaks[i].area, peaks[i].signalToNoise});
  }
}

// Turns a toolkit code into the text of a message box. Codes without a known reason are shown as
// numbers, so they can still be told apart.
std::string ToolkitFailure(const char* function, int code) {
  const char* reason = nullptr;
  switch (code) {
    case KPX_BAD_ARGUMENT:
      reason = "bad parameter";
      break;
    case 1:
    case 3:
    case 4:
    case KPX_NO_MEMORY:
      reason = "memory allocation error";
      break;
    case KPX_NO_PEAK:
      reason = "bad peak";
      break;
    default:
      return StringPrintf("Error occured in %s (code %d).", function, code);
  }
  return StringPrintf("Error occured in %s due to %s.", function, reason);
}

bool ValidModel(const CPeakModelParams& m) {
  // The negated test also refuses NaN, which an ordinary v <= 0 would let through. The degree
  // check below fails for NaN as well.
  for (float v : {m.center, m.height, m.leftShape, m.leftWidth, m.rightShape, m.rightWidth})
    if (!(v > 0.0f)) return false;
  return m.degree >= 0.0f && m.degree <= 4.0f;
}

// The point nearest to v in ascending x, the lower one on a tie.
long NearestPoint(const double* x, long n, double v) {
  // For x of 1, 2, 4 and v = 3, lower_bound gives index 2; both neighbours are 1 away, so the tie
  // goes to index 1. Values beyond either end give the first or the last point.
  const long upper = static_cast<long>(std::lower_bound(x, x + n, v) - x);
  if (upper <= 0) return 0;
  if (upper >= n) return n - 1;
  return v - x[upper - 1] <= x[upper] - v ? upper - 1 : upper;
}

}  // namespace

// Checks the request, copies the chosen stretches of the trace and starts the worker. Range mode 0
// takes every peak in the table, 1 the peak nearest `position`, 2 the span from `start` to `end`,
// and 3 the whole trace. A busy toolkit or bad index returns FALSE quietly, while other refusals
// go through `refuse`.
BOOL CKorvaneDoc::StartPeakDeconvolution(int trace, const CPeakModelParams& model, BOOL keepPartial, int rangeMode,
                                         double position, double start, double end, BOOL peakTable) {
  if (m_bDeconvRunning.load(std::memory_order_acquire) || !IsTraceIndex(trace) || rangeMode < 0 || rangeMode > 3)
    return FALSE;
  // This document's last worker may still be between its final message and letting the toolkit go: it never
  // waits, so joining it is short, and a start right after the final apply is not refused.
  if (deconvRun_ && deconvRun_->thread.joinable()) deconvRun_->thread.join();
  // An early look that spares the checks and copies below when the toolkit is taken. It claims
  // nothing; the exchange further down does that.
  if (g_deconvolvingDocument.load(std::memory_order_acquire) != nullptr) return FALSE;
  if (!deconvRun_) {
    // The run object is made at the first start and reused, so the handler for worker messages is
    // registered once per document.
    deconvRun_ = std::make_unique<DeconvRun>();
    on(WM_DOC_WORKER_BOX, [this](const korvane::ui::Message&) -> LRESULT {
      ShowWorkerBoxes();
      return 0;
    });
  }
  DeconvRun& run = *deconvRun_;
  if (run.thread.joinable()) run.thread.join();
  const korvane::ui::TargetHandle mainWindow = host_.MainWindowTarget();
  // Besides showing the text, a refusal sets the failed state and posts the failed status, so the
  // main window hears of it just as it would from a worker.
  auto refuse = [&](const char* text) {
    if (text) korvane::ui::ask(text, korvane::ui::MB_OK);
    {
      std::lock_guard<std::mutex> lock(run.mutex);
      run.m_nDeconvState = kDeconvStateFailed;
    }
    korvane::ui::post(mainWindow, WM_DECONV_STATUS, kDeconvFailed, korvane::ui::ToLParam(handle()));
    return FALSE;
  };
  if (!ValidModel(model)) return refuse("Invalid peak shape parameters");

  CSpecTrace& source = m_SpecTraces[trace];
  const long n = source.GetArraySize();
  std::vector<double> xv(n), yv(n);
  // The points are copied on the UI thread. The worker gets its own regions and does not read the
  // trace, which may change while it runs.
  for (long i = 0; i < n; ++i) xv[i] = source.GetXVal(i), yv[i] = source.GetYVal(i);
  const double* xs = n > 0 ? xv.data() : nullptr;
  const double* ys = n > 0 ? yv.data() : nullptr;
  auto request = std::make_shared<DeconvRequest>();
  // [first, last] point indices; a range outside the trace or backwards becomes an empty region, which the
  // toolkit refuses as too short.
  auto addRegion = [&](long first, long last) {
    // Both entries are added before the range test, so a rejected region still counts and regionX
    // and regionY keep matching indices.
    request->regionX.emplace_back();
    request->regionY.emplace_back();
    if (!xs || !ys || first < 0 || last >= n || last < first) return;
    request->regionX.back().assign(xs + first, xs + last + 1);
    request->regionY.back().assign(ys + first, ys + last + 1);
  };
  if (rangeMode == 0 || rangeMode == 1) {
    VXPeakTable table;
    // Works on a copy of the current peak table; with no table the copy stays empty and both modes
    // refuse below.
    if (const VXPeakTable* current = source.GetPeakTable(-1)) table = *current;
    if (rangeMode == 1) {
      const int32_t nearest = table.GetNumPeaks() > 0 ? table.GetPeakNearest(position, 1) : -1;
      const VXPeakTableElement* peak = nearest >= 0 ? table.GetPeak(nearest) : nullptr;
      if (!peak) return refuse(kNoPeaksInRange);
      addRegion(static_cast<long>(peak->leftIndex), static_cast<long>(peak->rightIndex));
    } else {
      // Without a peak there is nothing to deconvolve; an empty result would wipe the trace.
      if (table.GetNumPeaks() == 0) return refuse(kNoPeaksInRange);
      // One region per peak, in table order. Their results are joined in this same order, which
      // the record offsets depend on.
      for (int32_t i = 0; i < table.GetNumPeaks(); ++i) {
        const VXPeakTableElement* peak = table.GetPeak(i);
        addRegion(static_cast<long>(peak->leftIndex), static_cast<long>(peak->rightIndex));
      }
    }
  } else {
    double low = 0.0, high = 0.0;
    source.GetTraceXRange(low, high);
    if (rangeMode == 2) {
      // Negated so that a NaN bound is refused too; an empty span, with start equal to end, is
      // also invalid.
      if (!(start < end)) return refuse("Invalid Input range, Please enter valid input.");
      if (!(start >= low && start <= high && end >= low && end <= high))
        return refuse("Data out of range, Please enter valid input.");
    } else {
      start = low;
      end = high;
      if (start > end || n == 0) return refuse("Data out of range, Please enter valid input.");
    }
    if (!xs || n == 0) return refuse("Data out of range, Please enter valid input.");
    // The bounds are snapped to the nearest points, so a narrow span may come down to a single
    // point.
    addRegion(NearestPoint(xs, n, start), NearestPoint(xs, n, end));
  }

  const CKorvaneDoc* none = nullptr;
  // Claims the toolkit in one atomic step, so two documents cannot both pass. It comes after the
  // last refusal, because from here the claim is given back only by the worker's `end`.
  if (!g_deconvolvingDocument.compare_exchange_strong(none, this)) return FALSE;
  request->model = {model.leftWidth, model.leftShape, model.rightWidth, model.rightShape, model.center, model.height};
  request->degree = model.degree;
  request->keepPartial = keepPartial != FALSE;
  request->trace = trace;
  request->tools = host_.KPXTools();

  // The fields set here without a lock are written before the thread starts, and the earlier
  // worker was joined above, so no other worker of this document touches them.
  run.cancel.Clear();
  run.trace = trace;
  run.iteration.store(0, std::memory_order_release);
  run.mainWindow = mainWindow;
  run.document = korvane::ui::ToLParam(handle());
  run.silent = host_.SilentMode();
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.m_nDeconvState = kDeconvStateRunning;
    run.finalX.clear();
    run.finalY.clear();
    run.liveX.clear();
    run.liveY.clear();
    run.peaks.clear();
  }
  m_bDeconvResultPending = peakTable;
  host_.SetDeconvolutionDocument(handle());
  // Set before the thread starts. Set afterwards, it could overwrite the clearing done by a worker
  // that fails at once and leave the document marked as running.
  m_bDeconvRunning.store(TRUE, std::memory_order_release);
  // The lambda holds its own share of the request, so the regions outlive StartPeakDeconvolution.
  // The run is captured by reference and must stay alive until the thread is joined.
  run.thread = std::thread([this, &run, request] {
    // Below normal, so the window stays responsive during a long run.
    korvane::LowerCurrentThreadPriority(korvane::kBelowNormalNiceSteps);
    RunPeakDeconvolution(run, *request);
  });
  return TRUE;
}

// The worker's body: deconvolves the regions one after another and joins the curves in finalX and
// finalY. Every way out goes through `end`, which sets the state, posts the status and frees the
// toolkit.
void CKorvaneDoc::RunPeakDeconvolution(DeconvRun& run, const DeconvRequest& request) {
  const LPARAM self = korvane::ui::ToLParam(handle());
  // The worker's last acts: the status message, then the flags.
  auto end = [&](int state, WPARAM status, bool clearRunning) {
    {
      std::lock_guard<std::mutex> lock(run.mutex);
      run.m_nDeconvState = state;
    }
    korvane::ui::post(run.mainWindow, WM_DECONV_STATUS, status, self);
    // A completed run leaves the flag set, as the curve still has to be taken over;
    // ApplyPeakDeconvolution clears it then. A failed or stopped run has nothing to apply and
    // clears it here.
    if (clearRunning) EndRun(m_bDeconvRunning);
    g_deconvolvingDocument.store(nullptr, std::memory_order_release);
  };
  auto fail = [&](const std::string& text) {
    {
      std::lock_guard<std::mutex> lock(run.mutex);
      // The worker shows no box itself: it queues the text and posts a message, and
      // ShowWorkerBoxes opens the box on the UI thread.
      run.boxes.push_back(text);
    }
    korvane::ui::post(handle(), WM_DOC_WORKER_BOX, 0, self);
    end(kDeconvStateFailed, kDeconvFailed, true);
  };

  const kpx::KPXToolsLoader* tools = request.tools;
  auto deconvolve = tools ? tools->function<KPX_DeconvolveFn>("KPX_Deconvolve") : nullptr;
  if (!deconvolve) return fail("Unable to get address of KPX_Deconvolve.");
  auto peakShape = tools->function<KPX_PeakShapeFn>("KPX_PeakShape");
  if (!peakShape) return fail("Unable to get address of KPX_PeakShape.");

  const PeakShapeModel& m = request.model;
  std::vector<float> y, samples, result, fit, residuals;
  size_t offset = 0;
  std::vector<double> finalX, finalY;
  for (size_t r = 0; r < request.regionX.size(); ++r) {
    const std::vector<double>& rx = request.regionX[r];
    const int n = static_cast<int>(rx.size());
    y.assign(request.regionY[r].begin(), request.regionY[r].end());
    samples.assign(n, 0.0f);
    if (int code = peakShape(&m, samples.data(), n); code != 0) return fail(ToolkitFailure("KPX_PeakShape", code));
    // The output buffers are rounded up to a power of two: 300 points get 512, 256 stay 256, and
    // an empty region gets 1.
    size_t padded = 1;
    while (padded < static_cast<size_t>(n)) padded <<= 1;
    result.assign(padded, 0.0f);
    fit.assign(padded, 0.0f);
    residuals.assign(padded, 0.0f);
    run.regionX = &rx;
    run.regionResult = result.data();
    run.regionCount = n;
    run.regionOffset = offset;
    // Set just for the duration of the call, since the callbacks find the run through it. The
    // region pointers are cleared afterwards too, as the buffers they refer to are reused for the
    // next region.
    t_run = &run;
    const int code = deconvolve(y.data(), samples.data(), n, result.data(), fit.data(), residuals.data(),
                                request.degree, 0, m.leftWidth, m.leftShape, m.rightWidth, m.rightShape, m.centre,
                                m.height, OnStatusText, OnUpdate, OnCancelQuery, OnIterationText, OnPeaks);
    t_run = nullptr;
    run.regionX = nullptr;
    run.regionResult = nullptr;
    if (code != 0) return fail(ToolkitFailure("KPX_Deconvolve", code));
    // Joined only after the toolkit reports success; a failure in a later region drops the curves
    // of the earlier ones, which are still local here.
    finalX.insert(finalX.end(), rx.begin(), rx.end());
    finalY.insert(finalY.end(), result.begin(), result.begin() + n);
    offset += static_cast<size_t>(n);
    // Tested after the region has been joined. With keepPartial the regions done so far, this one
    // included, are delivered as a completed run; otherwise finalX stays empty and the run ends as
    // stopped.
    if (run.cancel.IsSet()) {
      if (!request.keepPartial) return end(kDeconvStateStopped, kDeconvStopped, true);
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.finalX = std::move(finalX);
    run.finalY = std::move(finalY);
  }
  end(kDeconvStateCompleted, kDeconvCompleted, false);
}

// Runs on the UI thread for a live or a final curve and writes it into the active spectrum trace,
// which need not be the `trace` that was deconvolved; that one supplies the title of the final
// result.
void CKorvaneDoc::ApplyPeakDeconvolution(int trace, int phase) {
  if (!deconvRun_ || (phase != kDeconvCompleted && phase != kDeconvLiveCurve)) return;
  DeconvRun& run = *deconvRun_;
  const bool final = phase == kDeconvCompleted;
  // The final apply ends the run on every path.
  struct ClearRunning {
    CKorvaneDoc& doc;
    bool final;
    ~ClearRunning() {
      if (final) doc.EndRun(doc.m_bDeconvRunning);
    }
  } clearRunning{*this, final};

  std::vector<double> x, y;
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    // Swapping with empty vectors takes the curve and empties the slot in one step, so the lock is
    // held briefly and OnUpdate can store the next live curve.
    x.swap(final ? run.finalX : run.liveX);
    y.swap(final ? run.finalY : run.liveY);
  }
  SpecViewPort* view = FindSpecView();
  if (!view) {
    if (final) {
      std::lock_guard<std::mutex> lock(run.mutex);
      // With nowhere to show the result, the records are dropped as well as the curve.
      run.peaks.clear();
    }
    return;
  }
  const int dst = GetActiveSpecTrace(FALSE);
  if (!IsTraceIndex(dst) || x.empty() || x.size() != y.size()) {
    if (final) {
      std::lock_guard<std::mutex> lock(run.mutex);
      run.peaks.clear();
    }
    return;
  }
  CSpecTrace& destination = m_SpecTraces[dst];
  std::string title;
  if (final) {
    std::string shortTitle;
    if (IsTraceIndex(trace)) m_SpecTraces[trace].GetShortTitle(shortTitle);
    // The title serves as a format with two number fields, so percent signs from the trace's own
    // title are escaped to keep them from being read as further fields.
    title = EscapePercent(shortTitle) + "=>PKDCV [BP = %.1f, %.0f]";
  } else {
    title = EscapePercent(destination.GetTraceTitle());
  }
  VXAnalysisCalEngine* engine = nullptr;
  destination.GetCalibEngine(&engine, 0);
  // The engine obtained from the trace is owned here and lent to UpdateTraceData as a plain
  // pointer; it is freed on return.
  std::unique_ptr<VXAnalysisCalEngine> engineCopy(engine);
  destination.UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), engineCopy.get(), m_pSpecUserLabels,
                              GetBinSize(), title, destination.GetTraceType(), 0, 0, nullptr);
  double acqLow = 0.0, acqHigh = 0.0;
  GetSpectrumAcqRange(WRAPPER_MS_DATA, acqLow, acqHigh);
  destination.SetAcqRange(acqLow, acqHigh);
  // When the toolkit's own peaks were asked for, a live curve gets no peaks at all, since
  // ApplyDeconvolutedPeaks returns for any phase but the final one. Otherwise peak detection runs
  // on every curve applied.
  if (m_bDeconvResultPending)
    ApplyDeconvolutedPeaks(dst, phase);
  else
    DetectSpecPeaks(dst);
  UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
  if (final) AddSpecTraceToHistory(dst);
}

void CKorvaneDoc::ApplyDeconvolutedPeaks(int trace, int phase) {
  // Only the final curve takes the records; they cover every region.
  if (!m_bDeconvResultPending || !deconvRun_ || phase != kDeconvCompleted || !IsTraceIndex(trace)) return;
  std::vector<DeconvPeakRecord> records;
  {
    std::lock_guard<std::mutex> lock(deconvRun_->mutex);
    // The records are moved out under the lock, and the table is then filled without holding it.
    records.swap(deconvRun_->peaks);
  }
  if (records.empty()) return;
  CSpecTrace& destination = m_SpecTraces[trace];
  // The table is looked up again afterwards, as the trace may have had none until this call. Its
  // old peaks go before the new ones are added.
  if (!destination.GetPeakTable(-1)) destination.GetPeakTableList()->AddPeakTableToList();
  VXPeakTable* table = destination.GetPeakTable(-1);
  table->DeleteAllPeaks();
  const long n = destination.GetArraySize();
  if (n == 0) return;
  for (const DeconvPeakRecord& r : records) {
    // A record's position is a fractional point index, clamped to the curve and turned into x by
    // linear interpolation. Position 112.5 between x values 500.0 and 500.2 gives 500.1; at a
    // whole index lo equals hi and the point's own x results.
    const double p = std::clamp(r.position, 0.0, static_cast<double>(n - 1));
    const long lo = static_cast<long>(std::floor(p));
    const long hi = static_cast<long>(std::ceil(p));
    const double apexX =
        destination.GetXVal(lo) + (destination.GetXVal(hi) - destination.GetXVal(lo)) * (p - static_cast<double>(lo));
    const uint32_t apexIndex = static_cast<uint32_t>(destination.LowerBoundX(apexX));
    VXPeakTableElement e(apexX, r.area, apexIndex, apexX, 0.0, 0, apexX, 0.0, 0, apexX, r.area, 0, 0, 0, 0, 0, 0,
                         r.signalToNoise, 0, 0);
    e.flags = VX_PEAK_NEW;
    table->AddPeak(e);
  }
}

// Shows the queued worker texts one at a time in the order they were added, and shows none once
// the document is closing.
void CKorvaneDoc::ShowWorkerBoxes() {
  if (!deconvRun_ || closing()) return;
  for (;;) {
    std::string text;
    {
      std::lock_guard<std::mutex> lock(deconvRun_->mutex);
      if (deconvRun_->boxes.empty()) return;
      // The text is taken out before the box opens, with the lock released, so a worker can queue
      // another text while the user reads this one; the loop then picks it up.
      text = std::move(deconvRun_->boxes.front());
      deconvRun_->boxes.pop_front();
    }
    korvane::ui::ask(text, korvane::ui::MB_OK);
  }
}
