// Smoothing, noise reduction, baseline offset and correction, the notch filter, the derivative, Gaussian peak fits,
// truncation and centroiding: each runs on a destination trace (a copy of the source when they differ) through the
// frame steps its table row names.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocFilterFrames.h"
#include "app/document/DocKernels.h"
#include "app/document/DocRules.h"
#include "NQSpl/INQNoiseTools.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXNonLinFit.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXWaveletAnalysis.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace {

using Title = FilterFrame::Title;
using Redetect = FilterFrame::Redetect;
using Cmd = FilterCommand;

const std::vector<FilterFrame>& Frames() {
  static const std::vector<FilterFrame> frames = {
      {Cmd::kSmoothSpectrum,
       true,
       false,
       true,
       Title::kAppend,
       "=>SM%d",
       Redetect::kDocument,
       false,
       true,
       true,
       true,
       {"\t' Smooth spectrum trace", "\tActiveDocument.SpecSetup.SmoothFilterWidth = %d",
        "\tActiveDocument.SpecView.SmoothTrace"}},
      {Cmd::kSmoothChromatogram,
       false,
       false,
       true,
       Title::kAppend,
       "=>SM%d",
       Redetect::kTraceOwn,
       false,
       false,
       true,
       false,
       {"\t' Smooth chromatogram trace", "\tActiveDocument.ChroSetup.SmoothFilterWidth = %d",
        "\tActiveDocument.ChroView.SmoothTrace"}},
      {Cmd::kResolutionSmoothSpectrum,
       true,
       false,
       true,
       Title::kAppend,
       "=>RSM%d",
       Redetect::kDocument,
       false,
       true,
       true,
       false,
       {"\t' Filter spectrum noise with resolution-based filter",
        "\tActiveDocument.SpecView.FilterNoise  kvResolutionFilter"}},
      {Cmd::kReduceSpecNoise,
       true,
       false,
       true,
       Title::kAppend,
       "=>NR(%.2lf)",
       Redetect::kDocument,
       false,
       true,
       true,
       false,
       {"\t' Filter spectrum noise", "\tActiveDocument.SpecSetup.NoiseReductionStdev = %f",
        "\tActiveDocument.SpecView.FilterNoise kvNoiseRemoval"}},
      {Cmd::kReduceChroNoise,
       false,
       false,
       true,
       Title::kAppend,
       "=>NR(%.2lf)",
       Redetect::kTraceOwn,
       false,
       false,
       true,
       false,
       {"\t' Filter chromatogram noise", "\tActiveDocument.ChroSetup.NoiseReductionStdev = %f",
        "\tActiveDocument.ChroView.FilterNoise kvNoiseRemoval"}},
      {Cmd::kOffsetSpecBaseline,
       true,
       false,
       false,
       Title::kByTrace,
       "",
       Redetect::kDocument,
       true,
       true,
       true,
       false,
       {"\t' Offset the baseline", "\tActiveDocument.SpecView.OffsetBaseline"}},
      {Cmd::kOffsetChroBaseline,
       false,
       false,
       false,
       Title::kByTrace,
       "",
       Redetect::kDocument,
       true,
       false,
       true,
       false,
       {"\t' Offset the baseline", "\tActiveDocument.ChroView.OffsetBaseline"}},
      {Cmd::kCorrectSpecBaseline,
       true,
       true,
       false,
       Title::kAppend,
       "=>BC",
       Redetect::kDocument,
       false,
       true,
       true,
       false,
       {"\t' Correct spectrum baseline", "\tActiveDocument.SpecView.CorrectBaseline"}},
      {Cmd::kCorrectChroBaseline,
       false,
       false,
       true,
       Title::kSourceShortTitle,
       "=>BC",
       Redetect::kTraceOwn,
       false,
       false,
       true,
       false,
       {"\t' Correct chromatogram baseline", "\tActiveDocument.ChroView.CorrectBaseline"}},
      {Cmd::kNotchFilterSpectrum,
       true,
       true,
       true,
       Title::kAppend,
       "=>Notch(%ld,%ld)",
       Redetect::kDocument,
       false,
       true,
       true,
       false,
       {}},
      {Cmd::kNotchFilterChromatogram,
       false,
       false,
       true,
       Title::kAppend,
       "=>Notch(%ld,%ld)",
       Redetect::kTraceOwn,
       false,
       false,
       true,
       false,
       {}},
      {Cmd::kDerivativeSpectrum,
       true,
       true,
       false,
       Title::kAppend,
       "=>Deriv",
       Redetect::kDocument,
       false,
       true,
       false,
       false,
       {}},
      {Cmd::kGaussFitPeaks,
       true,
       true,
       true,
       Title::kAppend,
       "=>GF",
       Redetect::kNone,
       false,
       false,
       true,
       false,
       {"\t' Recalculate spectrum peak centroids using a Gaussian fit.", "\tActiveDocument.SpecView.GaussFitPeaks"}},
      {Cmd::kTruncateSpectrum,
       true,
       false,
       true,
       Title::kSourceShortTitle,
       "=>TR[BP = %.1f, %.0f]",
       Redetect::kDocument,
       false,
       true,
       true,
       false,
       {"\t' Trucate active spectrum trace", "\tActiveDocument.SpecView.TruncateSpectrum %lf, %lf"}},
      {Cmd::kCentroidSpectrum,
       true,
       false,
       false,
       Title::kByTrace,
       "",
       Redetect::kDocument,
       false,
       true,
       true,
       false,
       {"\t' Convert profile spectrum to centroid spectrum", "\tActiveDocument.SpecView.CentroidSpectrum"}},
  };
  return frames;
}

// The frame's templates filled with one set of arguments; templates without a conversion stay as they are.
template <class... Args>
std::vector<std::string> FillAll(const std::vector<std::string>& templates, Args... args) {
  std::vector<std::string> out;
  for (const std::string& t : templates)
    out.push_back(t.find('%') == std::string::npos ? t : StringPrintf(t.c_str(), args...));
  return out;
}

template <class... Args>
std::string Fill(const char* format, Args... args) {
  return std::string(format).find('%') == std::string::npos ? std::string(format) : StringPrintf(format, args...);
}

// Runs `work` on the destination's intensities (x given alongside); the values are written back on success.
bool OnY(CTrace& trace, const std::function<bool(std::vector<double>& x, std::vector<double>& y)>& work) {
  const int n = trace.GetArraySize();
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = trace.GetXVal(i);
    y[i] = trace.GetYVal(i);
  }
  if (!work(x, y)) return false;
  if (n > 0) trace.SetYdataPointsArr(y.data(), n);
  return true;
}

}  // namespace

const FilterFrame& GetFilterFrame(FilterCommand command) {
  for (const FilterFrame& f : Frames())
    if (f.command == command) return f;
  return Frames().front();
}

namespace {

// The frame: index test, copy, work, title, redetection, x range, update, history, macro lines.
BOOL RunFrame(CKorvaneDoc& doc, const FilterFrame& f, int src, int dst, const std::vector<std::string>& macro,
              const std::string& suffix, const std::function<bool(CTrace& trace)>& work) {
  if (f.macroBeforeIndexTest) doc.RecordMacroLines(macro);
  if (!CKorvaneDoc::IsTraceIndex(src) || !CKorvaneDoc::IsTraceIndex(dst)) {
    if (f.messageOnBadIndex) korvane::ui::ask("Invalid trace", korvane::ui::MB_OK);
    return FALSE;
  }
  std::optional<DocWaitCursor> wait;
  if (f.waitCursor) wait.emplace(doc.host());
  std::string sourceShort;
  CTrace& trace = f.spectrum ? static_cast<CTrace&>(doc.SpecTrace(dst)) : doc.ChroTrace(dst);
  (f.spectrum ? static_cast<CTrace&>(doc.SpecTrace(src)) : doc.ChroTrace(src)).GetShortTitle(sourceShort);
  if (src != dst) {
    if (f.spectrum)
      doc.SpecTrace(dst) = doc.SpecTrace(src);
    else
      doc.ChroTrace(dst) = doc.ChroTrace(src);
  }
  auto redetect = [&] {
    if (f.redetect == Redetect::kDocument) {
      if (f.spectrum)
        doc.DetectSpecPeaks(dst);
      else
        doc.DetectChroPeaks(dst);
    } else if (f.redetect == Redetect::kTraceOwn) {
      trace.DoPeakDetection(f.spectrum ? doc.GetSpecUserLabels() : doc.GetChroUserLabels(), 1.0);
    }
  };
  if (!work(trace)) {
    if (f.redetectAfterFailure) redetect();
    return FALSE;
  }
  if (f.title == Title::kAppend) {
    trace.AppendTitle(suffix);
  } else if (f.title == Title::kSourceShortTitle) {
    if (f.spectrum)
      doc.SpecTrace(dst).FormatTitle(EscapePercent(sourceShort) + suffix);
    else
      trace.SetTraceTitle(sourceShort + suffix);
  }
  if (f.command == Cmd::kNotchFilterChromatogram)
    if (DocOutputBar* bar = doc.host().OutputBar()) bar->ShowOutputBar(TRUE, FALSE);
  redetect();
  if (f.copyXRange)
    if (SpecViewPort* view = doc.FindSpecView()) view->CopyXRange(src, dst);
  doc.UpdateAllViews(nullptr, (f.spectrum ? HINT_SPECTRUM : HINT_CHROMATOGRAM) + dst);
  if (f.history) {
    if (f.spectrum)
      doc.AddSpecTraceToHistory(dst);
    else
      doc.AddChroTraceToHistory(dst);
  }
  if (!f.macroBeforeIndexTest) doc.RecordMacroLines(macro);
  return TRUE;
}

// Quadratic Savitzky-Golay smoothing of the given width through the signal-processing server; the first and last
// width / 2 points keep their values, as the Gaussian kernel leaves them. False when the width does not fit the
// data or the server fails.
bool SavitzkyGolay(std::vector<double>& y, int width) {
  const int n = static_cast<int>(y.size());
  if (width < 1 || n == 0 || n < width) return false;
  using korvane::com::Bstr;
  using korvane::com::ComPtr;
  using korvane::com::Variant;
  constexpr CLSCTX context = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
  ComPtr<INQParameterSet> set;
  ComPtr<INQNoiseTools> tools;
  if (FAILED(::CoCreateInstance(CLSID_NQParameterSet, nullptr, context, IID_INQParameterSet,
                                reinterpret_cast<void**>(&set))) ||
      !set ||
      FAILED(::CoCreateInstance(CLSID_NQNoiseTools, nullptr, context, IID_INQNoiseTools,
                                reinterpret_cast<void**>(&tools))) ||
      !tools)
    return false;
  const int32_t side = (width - 1) / 2;
  const std::pair<const char*, int32_t> entries[] = {{"SPLSmoothAlgorithm", splSavitzkyGolay},
                                                     {"SPLSGPointsLeft", side},
                                                     {"SPLSGPointsRight", side},
                                                     {"SPLSGPolyOrder", 2},
                                                     {"SPLSGDeriv", 0}};
  for (const auto& [name, value] : entries) {
    Bstr key(name);
    Variant v(value);
    if (FAILED(set->InsertParameter(&key, &v))) return false;
  }
  Variant values;
  if (!CKorvaneDoc::MakeDoubleArrayVariant(y.data(), n, &values) || FAILED(tools->FilterSA(set.Get(), &values)))
    return false;
  std::vector<double> smoothed(static_cast<size_t>(n));
  if (CKorvaneDoc::ReadDoubleArrayVariant(values, smoothed.data(), n) != n) return false;
  const int half = width / 2;
  for (int i = half; i < n - half; ++i) y[i] = smoothed[i];
  return true;
}

BOOL Smooth(CKorvaneDoc& doc, FilterCommand command, int src, int dst, int filterType, int filterWidth) {
  const FilterFrame& f = GetFilterFrame(command);
  const int protectZeros = f.spectrum ? 1 : 0;
  // Only the width is recorded: a replay smooths with the filter type the replaying document holds.
  return RunFrame(doc, f, src, dst, FillAll(f.macro, filterWidth), Fill(f.suffix, filterWidth), [&](CTrace& trace) {
    return OnY(trace, [&](std::vector<double>&, std::vector<double>& y) {
      if (filterType == 1) return SavitzkyGolay(y, filterWidth);
      return VXKorvaneUtils::SmoothData(y.data(), y.data(), static_cast<uint32_t>(y.size()), protectZeros, filterType,
                                        filterWidth) != FALSE;
    });
  });
}

BOOL ReduceNoise(CKorvaneDoc& doc, FilterCommand command, int src, int dst, double stdev) {
  const FilterFrame& f = GetFilterFrame(command);
  return RunFrame(doc, f, src, dst, FillAll(f.macro, stdev), Fill(f.suffix, stdev), [&](CTrace& trace) {
    return OnY(trace, [&](std::vector<double>&, std::vector<double>& y) {
      VXWaveletAnalysis::SubtractNoise(y.data(), static_cast<uint32_t>(y.size()), stdev);
      if (f.spectrum) dockernels::ShrinkSpectrumNoise(y);
      return true;
    });
  });
}

BOOL Notch(CKorvaneDoc& doc, FilterCommand command, int src, int dst, long lo, long hi) {
  const FilterFrame& f = GetFilterFrame(command);
  constexpr long kMaxSize = std::numeric_limits<uint32_t>::max();
  return RunFrame(doc, f, src, dst, f.macro, Fill(f.suffix, lo, hi), [&](CTrace& trace) {
    // Sizes the filter cannot take are refused like the ones it refuses itself.
    if (lo < 1 || hi < 1 || lo > kMaxSize || hi > kMaxSize) return false;
    return OnY(trace, [&](std::vector<double>&, std::vector<double>& y) {
      return VXWaveletAnalysis::NotchFilter(y.data(), static_cast<uint32_t>(y.size()), static_cast<uint32_t>(lo),
                                            static_cast<uint32_t>(hi)) != FALSE;
    });
  });
}

}  // namespace

BOOL CKorvaneDoc::SmoothSpectrum(int src, int dst, int filterType, int filterWidth) {
  return Smooth(*this, Cmd::kSmoothSpectrum, src, dst, filterType, filterWidth);
}

BOOL CKorvaneDoc::SmoothChromatogram(int src, int dst, int filterType, int filterWidth) {
  return Smooth(*this, Cmd::kSmoothChromatogram, src, dst, filterType, filterWidth);
}

BOOL CKorvaneDoc::ResolutionSmoothSpectrum(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kResolutionSmoothSpectrum);
  std::string suffix;
  return RunFrame(*this, f, src, dst, f.macro, suffix, [&](CTrace& trace) {
    // The resolution is read from the destination after the copy.
    const double r =
        host_.PeakDetectType() == 0 ? trace.GetPeakTableList()->GetResolution() : m_SpecSettings.SmoothResolution;
    suffix = StringPrintf(f.suffix, static_cast<int>(r));
    return OnY(trace, [&](std::vector<double>& x, std::vector<double>& y) {
      return VXKorvaneUtils::ResolutionSmoothData(x.data(), y.data(), static_cast<int32_t>(y.size()), r / std::log(2.0),
                                                  2.0) != FALSE;
    });
  });
}

BOOL CKorvaneDoc::ReduceSpecNoise(int src, int dst, double stdev) {
  return ReduceNoise(*this, Cmd::kReduceSpecNoise, src, dst, stdev);
}

BOOL CKorvaneDoc::ReduceChroNoise(int src, int dst, double stdev) {
  return ReduceNoise(*this, Cmd::kReduceChroNoise, src, dst, stdev);
}

BOOL CKorvaneDoc::OffsetSpecBaseline(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kOffsetSpecBaseline);
  const BaselineOffsetSettings& b = m_SpecSettings.BaselineOffset;
  return RunFrame(*this, f, src, dst, f.macro, f.suffix, [&](CTrace& trace) {
    return trace.AdjustTraceBaseline(b.BkSubLBaselineX, b.BkSubLBaselineY, b.BkSubRBaselineX, b.BkSubRBaselineY,
                                     b.BkSubRangeOnly, m_pSpecUserLabels, GetBinSize()) != 0;
  });
}

BOOL CKorvaneDoc::OffsetChroBaseline(BOOL timeAxis, int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kOffsetChroBaseline);
  const BaselineOffsetSettings& b = m_ChroSettings.BaselineOffset;
  const BOOL done = RunFrame(*this, f, src, dst, f.macro, f.suffix, [&](CTrace& trace) {
    return trace.AdjustTraceBaseline(b.BkSubLBaselineX, b.BkSubLBaselineY, b.BkSubRBaselineX, b.BkSubRBaselineY,
                                     b.BkSubRangeOnly, m_pChroUserLabels, 1.0) != 0;
  });
  if (!done && src != dst && IsTraceIndex(src) && IsTraceIndex(dst)) m_ChroTraces[dst].ClearTraceData();
  return done;
}

BOOL CKorvaneDoc::CorrectSpecBaseline(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kCorrectSpecBaseline);
  return RunFrame(*this, f, src, dst, f.macro, f.suffix, [](CTrace& trace) {
    return OnY(trace, [](std::vector<double>&, std::vector<double>& y) {
      VXWaveletAnalysis::SmoothBaseline(y.data(), static_cast<uint32_t>(y.size()), 4.0);
      return true;
    });
  });
}

BOOL CKorvaneDoc::CorrectChroBaseline(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kCorrectChroBaseline);
  return RunFrame(*this, f, src, dst, f.macro, f.suffix, [](CTrace& trace) {
    return OnY(trace, [](std::vector<double>&, std::vector<double>& y) {
      VXWaveletAnalysis::SmoothBaseline(y.data(), static_cast<uint32_t>(y.size()), 2.0);
      return true;
    });
  });
}

BOOL CKorvaneDoc::NotchFilterSpectrum(int src, int dst, long lo, long hi) {
  return Notch(*this, Cmd::kNotchFilterSpectrum, src, dst, lo, hi);
}

BOOL CKorvaneDoc::NotchFilterChromatogram(int src, int dst, long lo, long hi) {
  return Notch(*this, Cmd::kNotchFilterChromatogram, src, dst, lo, hi);
}

BOOL CKorvaneDoc::DerivativeSpectrum(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kDerivativeSpectrum);
  return RunFrame(*this, f, src, dst, f.macro, f.suffix, [](CTrace& trace) {
    return OnY(trace, [](std::vector<double>&, std::vector<double>& y) {
      dockernels::Derivative(y);
      return true;
    });
  });
}

BOOL CKorvaneDoc::GaussFitPeaks(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kGaussFitPeaks);
  return RunFrame(*this, f, src, dst, f.macro, f.suffix, [&](CTrace& trace) {
    if (!FindSpecView()) return true;  // nothing is fitted without a spectrum view
    if (m_SpecSettings.GlobalSettingsFlag) {
      for (CSpecTrace& each : m_SpecTraces) each.GetPeakTableList()->SetGaussFit(TRUE);
    } else {
      trace.GetPeakTableList()->SetGaussFit(TRUE);
    }
    if (VXPeakTable* table = trace.GetPeakTable(-1)) {
      const int n = trace.GetArraySize();
      std::vector<double> x(n), y(n);
      for (int i = 0; i < n; ++i) {
        x[i] = trace.GetXVal(i);
        y[i] = trace.GetYVal(i);
      }
      VXNonLinFit::GaussFitPeakList(table, x.data(), y.data(), n);
    }
    return true;
  });
}

BOOL CKorvaneDoc::TruncateSpectrum(int src, int dst, double x1, double x2) {
  const FilterFrame& f = GetFilterFrame(Cmd::kTruncateSpectrum);
  return RunFrame(*this, f, src, dst, FillAll(f.macro, x1, x2), f.suffix, [&](CTrace& trace) {
    if (trace.TruncateWidth(x1, x2)) return true;
    korvane::ui::ask("Truncation range is not within spectrum data range. Operation cannot be completed.",
                     korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return false;
  });
}

BOOL CKorvaneDoc::CentroidSpectrum(int src, int dst) {
  const FilterFrame& f = GetFilterFrame(Cmd::kCentroidSpectrum);
  return RunFrame(*this, f, src, dst, f.macro, f.suffix,
                  [&](CTrace&) { return m_SpecTraces[dst].MakeSpecCentroid(m_pSpecUserLabels, GetBinSize()) != 0; });
}
