// Extracted-ion and mass-difference chromatograms, and combined spectra.
#include "app/document/DocExtract.h"

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocKernels.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cfloat>
#include <memory>

namespace {

// The status-bar progress of a walk over the run's spectra, stepped once every tenth of them by the data layer,
// and ended however the walk ends; a running macro's Stop ends the walk with no result.
class WalkProgress {
 public:
  WalkProgress(DocHost& host, VXAnalysisWrapper& wrapper, const char* text) : host_(host), wrapper_(wrapper) {
    host_.ProgressStart(text);
    wrapper_.SetWalkProgress([&host] {
      host.ProgressStep();
      return host.ProgressContinue();
    });
  }
  ~WalkProgress() {
    wrapper_.SetWalkProgress({});
    host_.ProgressEnd();
  }
  WalkProgress(const WalkProgress&) = delete;
  WalkProgress& operator=(const WalkProgress&) = delete;

 private:
  DocHost& host_;
  VXAnalysisWrapper& wrapper_;
};

}  // namespace

// ---- CExtractedIonChroBuilder ----

bool CExtractedIonChroBuilder::Prepare(bool individual, int count) {
  Free();
  const unsigned long n = wrapper_.GetChroChSize(WRAPPER_MS_DATA, 0);
  if (n < 1 || count < 1) return false;
  failure_ = SizeFileBuffers(n, time_, scan_, events_);
  if (failure_ != FileBuffers::kSized) return false;
  try {
    chromatograms_.assign(individual ? static_cast<size_t>(count) : 1, std::vector<double>(n, 0.0));
  } catch (const std::bad_alloc&) {
    Free();
    failure_ = FileBuffers::kNoMemory;
    return false;
  }
  const unsigned long read =
      wrapper_.GetChroChData(WRAPPER_MS_DATA, 0, time_.data(), scan_.data(), chromatograms_[0].data(), events_.data());
  if (read == 0) {
    Free();
    return false;
  }
  count_ = static_cast<long>(std::min(read, n));
  maxima_.assign(chromatograms_.size(), -DBL_MAX);
  for (std::vector<double>& c : chromatograms_) std::fill(c.begin(), c.end(), 0.0);
  return true;
}

void CExtractedIonChroBuilder::Free() {
  count_ = 0;
  specX_.clear();
  specY_.clear();
  time_.clear();
  scan_.clear();
  events_.clear();
  chromatograms_.clear();
  maxima_.clear();
}

bool CExtractedIonChroBuilder::BuildIonChro(const double* low, const double* high, int count, bool individual) {
  if (!Prepare(individual, count)) return false;
  std::vector<double*> out;
  for (std::vector<double>& c : chromatograms_) out.push_back(c.data());
  const long points = wrapper_.GetXIC(low, high, count, out.data(), maxima_.data(), individual ? 1 : 0);
  if (points <= 0) {
    Free();
    return false;
  }
  count_ = std::min<long>(points, static_cast<long>(time_.size()));
  return true;
}

bool CExtractedIonChroBuilder::BuildMassDifference(VXPeakTableList& list, const double* delta, const double* tolerance,
                                                   int count, bool individual, const std::function<bool()>& step) {
  if (!Prepare(individual, count)) return false;
  const unsigned long spectra = wrapper_.GetNumSpectra(WRAPPER_MS_DATA);
  const unsigned long every = std::max(1ul, spectra / 10);
  for (unsigned long i = 0; i < spectra && static_cast<long>(i) < count_; ++i) {
    if (step && i % every == every - 1 && !step()) {
      Free();
      return false;
    }
    if (wrapper_.SetCurSpectrum(WRAPPER_MS_DATA, static_cast<long>(i)) < 0) continue;
    unsigned long size = wrapper_.GetSpectrumSize(WRAPPER_MS_DATA);
    if (specX_.size() < size) {
      failure_ = SizeFileBuffers(size, specX_, specY_);
      if (failure_ != FileBuffers::kSized) {
        Free();
        return false;
      }
    }
    VXAnalysisCalEngine* engine = nullptr;
    const int read =
        size > 0 ? wrapper_.GetSpectrumData(WRAPPER_MS_DATA, specX_.data(), specY_.data(), &size, engine, nullptr) : 0;
    delete engine;
    if (!read) continue;
    size = std::min<unsigned long>(size, specX_.size());
    double baseX = 0.0, baseY = 0.0;
    wrapper_.GetSpectrumBasePeak(WRAPPER_MS_DATA, &baseX, &baseY);
    list.FindPeaks(specX_.data(), specY_.data(), static_cast<uint32_t>(size), baseY, 1.0, -1);
    VXPeakTable* table = list.GetPeakTableFromList(-1);
    if (!table) continue;
    for (int k = 0; k < count; ++k) {
      const double s = dockernels::SumPairAreas(*table, delta[k], tolerance[k]);
      if (individual) {
        chromatograms_[k][i] = s;
        maxima_[k] = std::max(maxima_[k], s);
      } else {
        chromatograms_[0][i] += s;
        maxima_[0] = std::max(maxima_[0], chromatograms_[0][i]);
      }
    }
  }
  return true;
}

// ---- CSpectrumAccumulator ----

void CSpectrumAccumulator::Free() {
  x_.clear();
  y_.clear();
  workX_.clear();
  workY_.clear();
  background_.clear();
  engine_.reset();
}

bool CSpectrumAccumulator::CombineSpectra(const RangeInt* sum, int sumCount, const RangeInt* background,
                                          int backgroundCount, int mode, unsigned long eventFilter, double window) {
  Free();
  // The data layer may narrow the first range: it works on a copy.
  std::vector<RangeInt> ranges(sum, sum + std::max(0, sumCount));
  double* x = nullptr;
  double* y = nullptr;
  unsigned long count = 0;
  VXAnalysisCalEngine* engine = nullptr;
  std::string text;
  const int done = wrapper_.CombineSpectra(&x, &y, &count, engine, &text, ranges.empty() ? nullptr : ranges.data(),
                                           sumCount, background, backgroundCount, mode, eventFilter, window);
  engine_.reset(engine);
  if (done && x && y) {
    x_.assign(x, x + count);
    y_.assign(y, y + count);
  }
  delete[] x;
  delete[] y;
  return done != 0;
}

bool CSpectrumAccumulator::AllocateDADBuffers() {
  x_.assign(dockernels::kDadPoints, 0.0);
  y_.assign(dockernels::kDadPoints, 0.0);
  workX_.assign(dockernels::kDadPoints, 0.0);
  workY_.assign(dockernels::kDadPoints, 0.0);
  background_.assign(dockernels::kDadPoints, 0.0);
  return true;
}

bool CSpectrumAccumulator::AddDADSpectrum(long index, std::vector<double>& target) {
  unsigned long n = wrapper_.GetSpectrumSize(WRAPPER_DAD_DATA);
  if (n < 1 || n > dockernels::kDadPoints) return false;
  VXAnalysisCalEngine* engine = nullptr;
  const int read = wrapper_.GetSpectrumData(WRAPPER_DAD_DATA, workX_.data(), workY_.data(), &n, engine, nullptr);
  delete engine;
  if (!read) return false;
  n = std::min<unsigned long>(n, dockernels::kDadPoints);
  for (unsigned long i = 0; i < n; ++i) target[i] += workY_[i];
  return true;
}

VXAnalysisCalEngine* CSpectrumAccumulator::GetCalEngine() {
  if (!engine_)
    if (VXAnalysisCalEngine* file = wrapper_.GetAnalysisCalEngine()) engine_.reset(file->Copy());
  return engine_.get();
}

bool CSpectrumAccumulator::CombineDADSpectra(const RangeInt* sum, int sumCount, const RangeInt* background,
                                             int backgroundCount, int mode, unsigned long, double) {
  Free();
  if (!AllocateDADBuffers()) return false;
  x_ = dockernels::DadAxis(wrapper_.GetDADSpectrumStartWaveLength(), wrapper_.GetDADSpectrumWaveLengthStep());
  long remembered = wrapper_.GetSpectrumIndex(WRAPPER_DAD_DATA);
  if (remembered < 0 || static_cast<unsigned long>(remembered) >= wrapper_.GetNumSpectra(WRAPPER_DAD_DATA))
    remembered = 0;
  // Indices outside the file cannot be made current and add nothing: the walk stays inside it.
  const long spectra = static_cast<long>(wrapper_.GetNumSpectra(WRAPPER_DAD_DATA));
  auto addRanges = [&](const RangeInt* ranges, int count, std::vector<double>& target, int& added) {
    for (int r = 0; ranges && r < count; ++r)
      for (long index = std::max(0, ranges[r].first); index <= std::min<long>(ranges[r].last, spectra - 1); ++index) {
        if (wrapper_.SetCurSpectrum(WRAPPER_DAD_DATA, index) < 0) continue;
        if (!AddDADSpectrum(index, target)) return false;
        ++added;
      }
    return true;
  };
  int sums = 0;
  if (!addRanges(sum, sumCount, y_, sums)) {
    Free();
    return false;
  }
  if (mode == 0 && sums > 0)
    for (double& v : y_) v /= sums;
  if (backgroundCount > 0 && background) {
    int backgrounds = 0;
    if (!addRanges(background, backgroundCount, background_, backgrounds)) {
      Free();
      return false;
    }
    if (mode == 0 && backgrounds > 0)
      for (double& v : background_) v /= backgrounds;
    for (size_t i = 0; i < y_.size(); ++i) y_[i] -= background_[i];
  }
  wrapper_.SetCurSpectrum(WRAPPER_DAD_DATA, remembered);
  return true;
}

// ---- the document's commands ----

namespace {

// The 1-based spectrum number of an index; wide enough for any int.
long long Number(int index) { return static_cast<long long>(index) + 1; }

}  // namespace

void CKorvaneDoc::FillExtractedSlots(const BuiltChromatograms& built, int src, int dst, BOOL individual,
                                     const std::string& prefix, const std::vector<std::string>& parts,
                                     unsigned long traceType, int baselineToZero, bool copySourcePeakSettings) {
  ChroViewPort* view = FindChroView();
  const int xUnit = view && view->IsXAxisTime() ? 0 : 1;
  std::vector<DWORD> events(static_cast<size_t>(built.count));
  for (size_t i = 0; i < events.size(); ++i) events[i] = static_cast<DWORD>(built.events[i]);
  auto fill = [&](int slot, size_t k, const std::string& title) {
    m_ChroTraces[slot].UpdateTraceData(built.time, built.scan, built.values[k], events.data(),
                                       static_cast<int>(built.count), 0.0, built.maxima[k], m_pChroUserLabels, title,
                                       traceType, baselineToZero, xUnit, 0.0, 0);
  };
  if (!individual) {
    std::string title = prefix;
    for (const std::string& part : parts) title += part;
    if (copySourcePeakSettings && src != dst) m_ChroTraces[dst].SetPeakTableList(m_ChroTraces[src].m_peakResults);
    fill(dst, 0, title);
    DetectChroPeaks(dst);
    UpdateAllViews(nullptr, HINT_CHROMATOGRAM + dst);
    AddChroTraceToHistory(dst);
    ShowChroXAxesAboveLast();
    return;
  }
  for (size_t k = 0; k < built.values.size() && dst + static_cast<int>(k) < kTraceCount; ++k) {
    const int slot = dst + static_cast<int>(k);
    if (slot != src) m_ChroTraces[slot].SetPeakTableList(m_ChroTraces[src].m_peakResults);
    fill(slot, k, prefix + (k < parts.size() ? parts[k] : std::string()));
    DetectChroPeaks(slot);
    UpdateAllViews(nullptr, HINT_CHROMATOGRAM + HINT_SHOW_GRAPH + slot);
    AddChroTraceToHistory(slot);
  }
  ShowChroXAxesAboveLast();
}

void CKorvaneDoc::ShowChroXAxesAboveLast() {
  ChroViewPort* view = FindChroView();
  if (!view) return;
  int lastVisible = -1;
  for (int i = 0; i < kTraceCount; ++i)
    if (view->IsGraphVisible(i)) lastVisible = i;
  for (int i = 0; i < kTraceCount; ++i)
    if (i != lastVisible) view->ShowGraphXAxis(i, TRUE, TRUE, "");
}

BOOL CKorvaneDoc::SetExtractedIonChro(int type, int src, int dst, const double* a, const double* b, int count,
                                      BOOL individual) {
  if (!m_pAnalysis || count <= 0 || !a || !b || !IsTraceIndex(src) || !IsTraceIndex(dst)) return FALSE;
  std::vector<double> low(count), high(count);
  for (int k = 0; k < count; ++k) {
    low[k] = type == 1 ? a[k] : type == 2 ? a[k] : a[k] - b[k];
    high[k] = type == 1 ? b[k] : type == 2 ? b[k] : a[k] + b[k];
  }
  DocWaitCursor wait(host_);
  CExtractedIonChroBuilder builder(*m_pAnalysis);
  bool built = false;
  {
    WalkProgress progress(host_, *m_pAnalysis, "Extracting Chromatogram ...");
    if (type == 2) {
      VXPeakTableList settings;
      m_SpecTraces[0].GetPeakTableList(settings);
      built = builder.BuildMassDifference(settings, a, b, count, individual != FALSE, [this] {
        host_.ProgressStep();
        return host_.ProgressContinue();
      });
    } else {
      built = builder.BuildIonChro(low.data(), high.data(), count, individual != FALSE);
    }
  }
  if (builder.Failure() != FileBuffers::kSized)
    korvane::ui::ask(FileBuffersFailure(builder.Failure()), korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
  if (built) {
    std::vector<std::string> parts;
    const int p = m_nMassPrecision;
    for (int k = 0; k < count; ++k)
      parts.push_back(StringPrintf(type == 1 ? "%.*f:%.*f " : "%.*f\xB1%.*f ", p, a[k], p, b[k]));
    BuiltChromatograms chromatograms;
    chromatograms.time = builder.Time().data();
    chromatograms.scan = builder.Scan().data();
    chromatograms.events = builder.Events().data();
    for (const std::vector<double>& c : builder.Chromatograms()) chromatograms.values.push_back(c.data());
    chromatograms.maxima = builder.Maxima();
    chromatograms.count = builder.PointCount();
    FillExtractedSlots(chromatograms, src, dst, individual, type == 2 ? "CNL " : "XIC ", parts, 10, 1, true);
  }

  std::vector<std::string> lines = {
      "\t' Display extract ion chromatogram of given mass ranges",
      StringPrintf("\tDim mass1(%d) As Double, mass2(%d) As Double", count - 1, count - 1)};
  for (int k = 0; k < count; ++k) {
    lines.push_back(StringPrintf("\tmass1(%d) = %lf", k, a[k]));
    lines.push_back(StringPrintf("\tmass2(%d) = %lf", k, b[k]));
  }
  lines.push_back(individual ? "\tActiveDocument.ChroSetup.XICIndividualTraces = True"
                             : "\tActiveDocument.ChroSetup.XICIndividualTraces = False");
  const char* constant = type == 0   ? "KvExtractedIonWindow"
                         : type == 1 ? "kvExtractedIonMass"
                                     : "kvExtractedIonNeutralLoss";
  lines.push_back(StringPrintf("\tActiveDocument.ChroView.SetExtractedChro %s, mass1, mass2, %d", constant, count));
  RecordMacroLines(lines);
  return built ? TRUE : FALSE;
}

BOOL CKorvaneDoc::GetMultipleXIC(BOOL rangeMode, const double* a, const double* b, int count, double** y,
                                 int capacity) {
  DocWaitCursor wait(host_);
  if (!m_pAnalysis || count < 1 || !a || !b || !y) return FALSE;
  // The caller's arrays hold `capacity` points: a longer chromatogram is refused before anything is written.
  const unsigned long n = m_pAnalysis->GetChroChSize(WRAPPER_MS_DATA, 0);
  if (capacity < 0 || n > static_cast<unsigned long>(capacity)) return FALSE;
  std::vector<double> low(count), high(count), maxima(count, -DBL_MAX);
  for (int k = 0; k < count; ++k) {
    low[k] = rangeMode ? a[k] : a[k] - b[k];
    high[k] = rangeMode ? b[k] : a[k] + b[k];
  }
  return m_pAnalysis->GetXIC(low.data(), high.data(), count, y, maxima.data(), 1) > 0 ? TRUE : FALSE;
}

BOOL CKorvaneDoc::CombineSpectra(int dst, const RangeInt* sum, int sumCount, const RangeInt* background,
                                 int backgroundCount, int mode, unsigned long eventFilter, double window,
                                 BOOL diodeArray) {
  if (!m_pAnalysis || !IsTraceIndex(dst)) return FALSE;
  sumCount = sum ? std::max(0, sumCount) : 0;
  backgroundCount = background ? std::max(0, backgroundCount) : 0;
  DocWaitCursor wait(host_);
  CSpectrumAccumulator accumulator(*m_pAnalysis);
  bool done = false;
  if (diodeArray) {
    done = accumulator.CombineDADSpectra(sum, sumCount, background, backgroundCount, mode, eventFilter, window);
  } else {
    WalkProgress progress(host_, *m_pAnalysis, "Combining Spectra ...");
    done = accumulator.CombineSpectra(sum, sumCount, background, backgroundCount, mode, eventFilter, window);
  }
  if (!done) return FALSE;

  const WrapperDataType kind = diodeArray ? WRAPPER_DAD_DATA : WRAPPER_MS_DATA;
  std::string title;
  if (diodeArray) {
    title = "DAD Spec ";
  } else {
    switch (m_pAnalysis->GetStorageType()) {
      case 3:
      case 4:
        title = "Osprey Spec ";
        break;
      case 5:
      case 6:
        title = "Vantor Spec ";
        break;
      case 7:
        title = "Tessel Spec ";
        break;
      default:
        title = "Unknown Instrument Spec ";
    }
  }
  const char c = mode != 0 ? '+' : '/';
  const bool times = m_ChroSettings.PeakTime && GetActiveChroTrace(FALSE) >= 0;
  for (int k = 0; k < sumCount; ++k) {
    title += StringPrintf("%c%lld:%lld", c, Number(sum[k].first), Number(sum[k].last));
    if (times)
      title += StringPrintf(" (T %c%.2f:%.2f) ", c, m_pAnalysis->GetSpecTimeAtIndex(kind, sum[k].first),
                            m_pAnalysis->GetSpecTimeAtIndex(kind, sum[k].last));
  }
  for (int k = 0; k < backgroundCount; ++k) {
    title += StringPrintf("-%lld:%lld", Number(background[k].first), Number(background[k].last));
    if (times)
      title += StringPrintf(" (T -%.2f:%.2f) ", m_pAnalysis->GetSpecTimeAtIndex(kind, background[k].first),
                            m_pAnalysis->GetSpecTimeAtIndex(kind, background[k].last));
  }
  if (eventFilter != 0) title += "E";
  if (GetTDCSaturationCorrection()) title += " ASC";
  const int centroid = m_pAnalysis->IsSpectrumCentroid();
  if (centroid) title += " CT";
  if (m_pAnalysis->MassRecalibrated()) title += " MC";
  title += "[BP = %.1f, %.0f]";

  CSpecTrace& trace = m_SpecTraces[dst];
  trace.UpdateTraceData(accumulator.X().data(), accumulator.Y().data(), static_cast<int>(accumulator.X().size()),
                        accumulator.GetCalEngine(), m_pSpecUserLabels, GetBinSize(), title, diodeArray ? 5 : 9,
                        centroid, 0, nullptr);
  double low = 0.0, high = 0.0;
  GetSpectrumAcqRange(kind, low, high);
  trace.SetOrigXRange(low, high);
  SetSpecAcqRange(dst, low, high);
  DetectSpecPeaks(dst);
  if (m_SpecSettings.AutoRecalOn) AutoCalibrate(dst, nullptr);
  UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
  AddSpecTraceToHistory(dst);

  std::vector<std::string> lines = {
      "\t' Combine spectra of given ranges",
      StringPrintf("\tDim sumStart(%d) As Long, sumEnd(%d) As Long, subStart(%d) As Long, subEnd(%d) As Long",
                   std::max(sumCount - 1, 0), std::max(sumCount - 1, 0), std::max(backgroundCount - 1, 0),
                   std::max(backgroundCount - 1, 0)),
      "\tDim sumCount As Integer, subCount As Integer"};
  for (int k = 0; k < sumCount; ++k) {
    lines.push_back(StringPrintf("\tsumStart(%d) = %lld", k, Number(sum[k].first)));
    lines.push_back(StringPrintf("\tsumEnd(%d) = %lld", k, Number(sum[k].last)));
  }
  lines.push_back(StringPrintf("\tsumCount = %d", sumCount));
  for (int k = 0; k < backgroundCount; ++k) {
    lines.push_back(StringPrintf("\tsubStart(%d) = %lld", k, Number(background[k].first)));
    lines.push_back(StringPrintf("\tsubEnd(%d) = %lld", k, Number(background[k].last)));
  }
  lines.push_back(StringPrintf("\tsubCount = %d", backgroundCount));
  lines.push_back(std::string("\tActiveDocument.ChroView.CombineSpectra sumStart, sumEnd, sumCount, subStart, subEnd, "
                              "subCount, ") +
                  (mode == 0 ? "kvCombineAverage" : "kvCombineAccumulate") + ", 0#");
  RecordMacroLines(lines);
  return TRUE;
}
