// The KPX_TOOLS noise filter and advanced baseline on one spectrum or chromatogram trace. The toolkit works on a
// float copy of the source; the destination changes only after it succeeded.
#include "app/document/CKorvaneDoc.h"
#include "deconvolution/KPXTools.h"
#include "deconvolution/KPXToolsLoader.h"
#include "platform/core/Crt.h"

#include <span>
#include <vector>

namespace {

int NeverCancel() { return 0; }

// The y values of a trace as floats; empty when it has none.
std::vector<float> FloatY(const CTrace& trace) {
  // Narrowing to float keeps about seven significant digits, so 1234567.89 becomes 1234567.875.
  const std::span<const double> y = trace.YData();
  return std::vector<float>(y.begin(), y.end());
}

}  // namespace

// Filters a float copy of src in place with KPX_Clean and stores it in dst, which may be the same
// trace. Each FALSE return comes before any trace is changed.
BOOL CKorvaneDoc::NoiseFilterTrace(bool spectrum, int src, int dst, int passes, float strength) {
  if (!IsTraceIndex(src) || !IsTraceIndex(dst)) return FALSE;
  const kpx::KPXToolsLoader* tools = host_.KPXTools();
  auto clean = tools ? tools->function<KPX_CleanFn>("KPX_Clean") : nullptr;
  // The cast gives both arms the common type CTrace, so source refers to the stored trace
  // whichever kind is chosen.
  CTrace& source = spectrum ? static_cast<CTrace&>(m_SpecTraces[src]) : m_ChroTraces[src];
  if (!clean || source.GetArraySize() == 0) return FALSE;
  DocWaitCursor wait(host_);
  std::vector<float> values = FloatY(source);
  if (values.empty()) return FALSE;
  // Any code but success fails, 400 among them: the data then come back unfiltered.
  if (clean(values.data(), static_cast<int32_t>(values.size()), passes, strength) != KPX_OK) return FALSE;

  if (spectrum) {
    // The whole trace is copied first so that dst takes over the rest of the source's data; only
    // then are its y values replaced.
    if (src != dst) m_SpecTraces[dst] = m_SpecTraces[src];
    CSpecTrace& trace = m_SpecTraces[dst];
    trace.SetYdataPointsArr(values.data(), static_cast<int>(values.size()));
    trace.AppendTitle(StringPrintf("=>NF%.1f", static_cast<double>(strength)));
    if (SpecViewPort* view = FindSpecView()) view->CopyXRange(src, dst);
    // Peaks are found from the filtered values before the views redraw and the history entry is
    // made, so neither sees the old peaks.
    DetectSpecPeaks(dst);
    // The hint is one number holding both the trace kind, as its base constant, and the index dst.
    UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
    AddSpecTraceToHistory(dst);
    RecordMacroLines(
        {"\t' Filter spectrum noise with noise filter",
         StringPrintf("\tActiveDocument.SpecSetup.NoiseFilterCoefficient = %f", static_cast<double>(strength)),
         "\tActiveDocument.SpecView.FilterNoise kvKPXFilter"});
  } else {
    if (src != dst) m_ChroTraces[dst] = m_ChroTraces[src];
    CChroTrace& trace = m_ChroTraces[dst];
    trace.SetYdataPointsArr(values.data(), static_cast<int>(values.size()));
    // The chromatogram title gets a space before the suffix: "TIC" with strength 2.5 becomes "TIC
    // =>NF2.5".
    trace.SetTraceTitle(StringPrintf("%s =>NF%.1f", trace.GetTraceTitle().c_str(), static_cast<double>(strength)));
    DetectChroPeaks(dst);
    UpdateAllViews(nullptr, HINT_CHROMATOGRAM + dst);
    AddChroTraceToHistory(dst);
    RecordMacroLines(
        {"\t' Filter chromatogram noise with noise filter",
         StringPrintf("\tActiveDocument.ChroSetup.NoiseFilterCoefficient = %f", static_cast<double>(strength)),
         "\tActiveDocument.ChroView.FilterNoise  kvKPXFilter"});
  }
  return TRUE;
}

// Has KPX_Base estimate a baseline from the stored settings of the chosen trace kind, then writes
// source minus baseline to dst.
BOOL CKorvaneDoc::AdvancedCorrectBaseline(bool spectrum, int src, int dst) {
  if (!IsTraceIndex(src) || !IsTraceIndex(dst)) return FALSE;
  const int32_t width = spectrum ? m_SpecSettings.KPXBaselinePeakWidth : m_ChroSettings.KPXBaselinePeakWidth;
  const float flex = spectrum ? m_SpecSettings.KPXBaselineFlex : m_ChroSettings.KPXBaselineFlex;
  const float degree = spectrum ? m_SpecSettings.KPXBaselineDegree : m_ChroSettings.KPXBaselineDegree;
  const kpx::KPXToolsLoader* tools = host_.KPXTools();
  // The negated comparisons also reject NaN, which a plain flex < 0 test would let through.
  if (width <= 0 || !(flex >= 0.0f) || !(degree >= 0.0f) || !tools) return FALSE;
  auto base = tools->function<KPX_BaseFn>("KPX_Base");
  CTrace& source = spectrum ? static_cast<CTrace&>(m_SpecTraces[src]) : m_ChroTraces[src];
  if (!base || source.GetArraySize() == 0) return FALSE;
  std::vector<float> values = FloatY(source);
  if (values.empty()) return FALSE;
  // KPX_Base is given a single length, so the output buffer must match the input in size.
  std::vector<float> baseline(values.size(), 0.0f);
  if (base(values.data(), static_cast<int32_t>(values.size()), static_cast<float>(width), flex, baseline.data(), 0,
           NeverCancel, 30, degree) != KPX_OK)
    return FALSE;

  if (spectrum) {
    if (src != dst) m_SpecTraces[dst] = m_SpecTraces[src];
  } else if (src != dst) {
    m_ChroTraces[dst] = m_ChroTraces[src];
  }
  CTrace& trace = spectrum ? static_cast<CTrace&>(m_SpecTraces[dst]) : m_ChroTraces[dst];
  std::vector<double> y(values.size());
  for (size_t i = 0; i < y.size(); ++i) {
    // Points below the baseline are cut to zero: 120.5 over a baseline of 20.5 gives 100, while 3
    // over 5 gives 0 rather than -2.
    const double v = static_cast<double>(values[i]) - static_cast<double>(baseline[i]);
    y[i] = v < 0.0 ? 0.0 : v;
  }
  trace.SetYdataPointsArr(y.data(), static_cast<int>(y.size()));
  // Width 50, flex 1 and degree 0.5 add "=>AdvBC(50,1.0,0.5)" to the title.
  trace.AppendTitle(StringPrintf("=>AdvBC(%ld,%.1f,%.1f)", static_cast<long>(width), static_cast<double>(flex),
                                 static_cast<double>(degree)));
  const char* setup = spectrum ? "SpecSetup" : "ChroSetup";
  if (spectrum) {
    DetectSpecPeaks(dst);
    AddSpecTraceToHistory(dst);
  } else {
    DetectChroPeaks(dst);
    AddChroTraceToHistory(dst);
  }
  // The three settings are recorded ahead of the command, so a replayed macro has them in place
  // when the correction runs.
  RecordMacroLines(
      {spectrum ? "\t' Correct the spec baseline" : "\t' Correct the chro baseline",
       StringPrintf("\tActiveDocument.%s.BaselineFitPeakWidth = %d", setup, static_cast<int>(width)),
       StringPrintf("\tActiveDocument.%s.BaselineFitFlexibility = %f", setup, static_cast<double>(flex)),
       StringPrintf("\tActiveDocument.%s.BaselineFitDegree = %f", setup, static_cast<double>(degree)),
       spectrum ? "\tActiveDocument.SpecView.CorrectBaseline2" : "\tActiveDocument.ChroView.CorrectBaseline2"});
  UpdateAllViews(nullptr, (spectrum ? HINT_SPECTRUM : HINT_CHROMATOGRAM) + dst);
  return TRUE;
}
