// Reading spectra and chromatogram channels of the open file into traces, and stepping through the spectra.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Only 0 selects absorbance data; every other value selects MS data, so the callers below pass 1
// for MS.
WrapperDataType Kind(int dataKind) { return dataKind == 0 ? WRAPPER_DAD_DATA : WRAPPER_MS_DATA; }

// The slot the next or previous spectrum goes into: the spectrum view's active one, or with that view closed slot 0,
// the one a reopened view shows first.
int SpectrumStepTrace(CKorvaneDoc& document) {
  return document.FindSpecView() ? document.GetActiveSpecTrace(FALSE) : 0;
}

}  // namespace

// Every return of FALSE happens before the trace is touched, so a failed load leaves the old
// spectrum in place. The analysis may already have moved to the new spectrum by then, since
// selecting it is the first step.
BOOL CKorvaneDoc::LoadSpectrum(int dataKind, int trace, long spectrum) {
  if (!m_pAnalysis || !IsTraceIndex(trace)) return FALSE;
  const WrapperDataType kind = Kind(dataKind);
  // Selection has to come first: the size, data and index calls below take no spectrum number and
  // refer to whichever spectrum is current.
  if (m_pAnalysis->SetCurSpectrum(kind, spectrum) < 0) return FALSE;
  unsigned long count = m_pAnalysis->GetSpectrumSize(kind);
  if (count == 0) return FALSE;
  std::vector<double> x, y;
  // The buffers must be sized before the read, which fills them through bare pointers and learns
  // their capacity only from count.
  if (const FileBuffers sized = SizeFileBuffers(count, x, y); sized != FileBuffers::kSized) {
    korvane::ui::ask(FileBuffersFailure(sized), korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  VXAnalysisCalEngine* engine = nullptr;
  std::string auditText;
  if (!m_pAnalysis->GetSpectrumData(kind, x.data(), y.data(), &count, engine, &auditText)) {
    // The read may have set the engine before it failed, and nothing owns it yet at this point.
    // Deleting a null pointer does nothing, so no test is needed.
    delete engine;
    // The spectrum is there but its data are not: the view keeps the spectrum it shows, and the next step goes
    // on past this one.
    korvane::ui::ask(StringPrintf("Spectrum #%ld cannot be read: its data in the file are damaged.",
                                  m_pAnalysis->GetSpectrumIndex(kind) + 1),
                     korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // From here the engine belongs to this function and is freed on every way out; the trace is only
  // lent the pointer through get().
  std::unique_ptr<VXAnalysisCalEngine> engineCopy(engine);
  // The read reports back how many points it delivered. With room for 1000, a reported 800 cuts
  // the vectors to 800, while 1200 is held at 1000, so the resize below cannot append zeros that
  // look like data.
  count = std::min<unsigned long>(count, x.size());

  SpectrumTitleFacts facts;
  facts.storageType = m_pAnalysis->GetStorageType();
  facts.dataKind = kind;
  facts.index = m_pAnalysis->GetSpectrumIndex(kind);
  facts.instrumentMode = m_pAnalysis->GetInstrumentMode();
  facts.tofTof = m_pAnalysis->IsTOFTOFData() != 0;
  // A precursor mass is looked up for storage type 8, and for types 5 and 6 only with TOF/TOF
  // data. It enters the facts only when the lookup succeeds; otherwise the field keeps its initial
  // state.
  if (facts.storageType == 8 || (facts.tofTof && (facts.storageType == 5 || facts.storageType == 6))) {
    double precursor = 0.0;
    if (m_pAnalysis->GetParamValueFromInstConfig(INSTPARAM_PRECURSOR_MASS, facts.index, precursor))
      facts.precursor = precursor;
  }
  facts.saturationCorrection = m_pAnalysis->GetTDCSaturationCorrectionOn() != 0;
  facts.recalibrated = m_pAnalysis->MassRecalibrated() != 0;
  const int centroid = kind == WRAPPER_MS_DATA ? m_pAnalysis->IsSpectrumCentroid() : 0;
  facts.centroid = centroid != 0;
  facts.resultFile = m_ResultFileKind.IsResultFile();
  if (facts.storageType == 2) m_pAnalysis->GetCommentString(facts.fileComment);
  if (facts.resultFile && facts.storageType == 4) facts.headerComment = m_pAnalysis->GetSpecHeaderComments();

  CSpecTrace& target = m_SpecTraces[trace];
  // The points read are handed over, not copied.
  x.resize(count);
  // Both vectors are cut to the same length, which keeps each x paired with its y. They must not
  // be read after the next statement, because their contents have been moved into the trace.
  y.resize(count);
  target.UpdateTraceData(std::move(x), std::move(y), engineCopy.get(), m_pSpecUserLabels, GetBinSize(),
                         SpectrumTitleTemplate(facts), kind == WRAPPER_MS_DATA ? 9 : 5, centroid, 0, nullptr);
  double acqLow = 0.0, acqHigh = 0.0;
  GetSpectrumAcqRange(kind, acqLow, acqHigh);
  target.SetAcqRange(acqLow, acqHigh);
  // Centroided sticks stop short of the range the spectrum was acquired over; the spectrum is shown over that
  // range, as its profile was, so the outer sticks stand clear of the frame.
  if (centroid && acqLow < acqHigh) {
    double low = 0.0, high = 0.0;
    target.GetOrigXRange(low, high);
    // The range can only widen: points from 210 to 1480 acquired over 200 to 1500 give 200 to
    // 1500, while a point outside the acquired range still stays inside the result.
    target.SetOrigXRange(std::min(low, acqLow), std::max(high, acqHigh));
  }
  target.m_history.Import(auditText.c_str());

  DetectSpecPeaks(trace);
  if (m_SpecSettings.AutoRecalOn) AutoCalibrate(trace, nullptr);
  return TRUE;
}

// Peaks are detected only after the points are in the trace; LoadChromatogramData does the filling
// alone, without detection.
BOOL CKorvaneDoc::LoadChromatogram(int dataKind, int channel, int settingsTrace, int trace, BOOL baselineToZero,
                                   double timeOffset) {
  if (!LoadChromatogramData(dataKind, channel, settingsTrace, trace, baselineToZero, timeOffset)) return FALSE;
  DetectChroPeaks(trace);
  return TRUE;
}

// settingsTrace names the trace whose peak list, detection settings included, the target takes
// over; it may be the target itself. As with spectra, each failing return comes before the target
// is changed.
BOOL CKorvaneDoc::LoadChromatogramData(int dataKind, int channel, int settingsTrace, int trace, BOOL baselineToZero,
                                       double timeOffset) {
  if (!m_pAnalysis || !IsTraceIndex(trace) || !IsTraceIndex(settingsTrace)) return FALSE;
  const WrapperDataType kind = Kind(dataKind);
  if (channel < 0 || channel >= m_pAnalysis->GetNumChroCh(kind)) return FALSE;
  const unsigned long count = m_pAnalysis->GetChroChSize(kind, channel);
  if (count == 0) return FALSE;
  std::vector<double> time, scan, y;
  std::vector<unsigned long> events;
  if (const FileBuffers sized = SizeFileBuffers(count, time, scan, y, events); sized != FileBuffers::kSized) {
    korvane::ui::ask(FileBuffersFailure(sized), korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // A failed read returns without a message, unlike a buffer failure just above.
  if (!m_pAnalysis->GetChroChData(kind, channel, time.data(), scan.data(), y.data(), events.data())) return FALSE;
  const double maxY = m_pAnalysis->GetChroChMax(kind, channel);
  const double minY = m_pAnalysis->GetChroChMin(kind, channel);

  std::string title;
  // For storage type 1 the title is the result type derived from the file's comment. Otherwise it
  // is the channel's name, which an absorbance channel replaces when AbsorbanceChannelTitle gives
  // a text.
  if (m_pAnalysis->GetStorageType() == 1) {
    std::string comment;
    m_pAnalysis->GetCommentString(comment);
    title = ResultFileKind::GetResultTypeName(ResultFileKind::GetTraceTypeFromTitle(TRUE, comment));
  } else {
    m_pAnalysis->GetChroChName(kind, channel, title);
    if (kind == WRAPPER_DAD_DATA) {
      const std::string absorbance = AbsorbanceChannelTitle(channel);
      if (!absorbance.empty()) title = absorbance;
    }
  }

  // Spectrum numbers are the default x axis; times are used only when a chromatogram view is open
  // and already shows time.
  int inScan = 1;
  if (ChroViewPort* view = FindChroView(); view && view->IsXAxisTime()) inScan = 0;

  long scanOffset = 0;
  if (timeOffset != 0.0) {
    // The trace gives the spectrum-index offset the sign of the time offset itself; negating it here as well
    // would move the spectrum numbers against the times.
    scanOffset = GetSpecIndexAtTime(kind, std::fabs(timeOffset));
    // The sign is always printed, so an offset of 1.5 appends +1.50 and one of -1.5 appends -1.50
    // to the title.
    title += StringPrintf("%+.2lf", timeOffset);
  } else {
    // Negative zero compares equal to 0.0 and lands here, so the trace receives a plain zero.
    timeOffset = 0.0;
  }

  CChroTrace& target = m_ChroTraces[trace];
  // The list is handed over before the new points arrive, and detection runs later still, so the
  // peaks are found with the adopted settings. A trace that is its own source is skipped.
  if (settingsTrace != trace) target.SetPeakTableList(m_ChroTraces[settingsTrace].m_peakResults);
  // The event codes are converted one by one because unsigned long and DWORD need not have the
  // same width, and the trace is given a pointer to DWORD.
  std::vector<DWORD> codes(events.begin(), events.end());
  target.UpdateTraceData(std::move(time), std::move(scan), std::move(y), codes.data(), static_cast<int>(count), minY,
                         maxY, m_pChroUserLabels, title, kind == WRAPPER_MS_DATA ? 10 : 6, baselineToZero, inScan,
                         timeOffset, scanOffset);
  return TRUE;
}

// Detection precedes the view update so that the views redraw with peaks of the new spectrum. The
// hint carries the trace number as an offset from HINT_SPECTRUM.
void CKorvaneDoc::AfterSpectrumChange(int trace, unsigned spectrum) {
  DetectSpecPeaks(trace);
  UpdateAllViews(nullptr, HINT_SPECTRUM + trace);
  UpdateInstrumentSettingsPane(spectrum);
}

BOOL CKorvaneDoc::DisplaySpectrum(long spectrum) {
  const int kind = IsActiveTraceMS(TRUE) ? 1 : 0;
  const int trace = GetActiveSpecTrace(FALSE);
  if (trace < 0 || !LoadSpectrum(kind, trace, spectrum)) return FALSE;
  DetectSpecPeaks(trace);
  UpdateAllViews(nullptr, HINT_SPECTRUM + trace);
  return TRUE;
}

BOOL CKorvaneDoc::DisplaySpectrumAtTime(double time) {
  if (!m_pAnalysis) return FALSE;
  const int kind = IsActiveTraceMS(TRUE) ? 1 : 0;
  // A negative index means that no spectrum was found for this time, and it must not reach
  // LoadSpectrum, where -1 is the request for the next spectrum.
  const long index = GetSpecIndexAtTime(kind, time);
  if (index < 0 || GetActiveSpecTrace(FALSE) < 0) return FALSE;
  return DisplaySpectrum(index);
}

BOOL CKorvaneDoc::ShowSpectrumAt(long spectrum, BOOL newTrace) {
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  // Spectrum numbers are zero-based here, so 10 spectra allow 0 to 9. The check comes before
  // GetActiveSpecTrace, so a bad number never asks for a new trace.
  if (spectrum < 0 || static_cast<unsigned long>(spectrum) >= GetNumSpectra(kind)) return FALSE;
  const int trace = GetActiveSpecTrace(newTrace);
  if (trace < 0) return FALSE;
  const BOOL loaded = LoadSpectrum(kind, trace, spectrum);
  if (loaded) AfterSpectrumChange(trace, static_cast<unsigned>(spectrum));
  return loaded;
}

void CKorvaneDoc::OnNextSpectrum() {
  RecordMacroLine("\t' Display next spectrum from current spectrum");
  RecordMacroLine("\tActiveDocument.SpecView.SetSpectrumNext");
  const int trace = SpectrumStepTrace(*this);
  if (trace < 0) return;
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  // Passing -1 asks for the spectrum after the current one. Its number is known only once the load
  // has selected it, which is why the index is read afterwards.
  if (LoadSpectrum(kind, trace, -1)) AfterSpectrumChange(trace, static_cast<unsigned>(GetSpectrumIndex(kind)));
}

void CKorvaneDoc::OnPreviousSpectrum() {
  RecordMacroLine("\t' Display previous spectrum from current spectrum");
  RecordMacroLine("\tActiveDocument.SpecView.SetSpectrumPrevious");
  const int trace = SpectrumStepTrace(*this);
  if (trace < 0) return;
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  const long previous = GetSpectrumIndex(kind) - 1;
  // Stepping back stops at the first spectrum. Without this return, index 0 would give -1, and the
  // load would take that as a step forward.
  if (previous < 0) return;
  if (LoadSpectrum(kind, trace, previous)) AfterSpectrumChange(trace, static_cast<unsigned>(previous));
}

void CKorvaneDoc::OnSpectrumAt() {
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  const std::optional<int> chosen =
      dialogs_.SelectSpectrum(static_cast<int>(GetNumSpectra(kind)), static_cast<int>(GetSpectrumIndex(kind)));
  if (!chosen) return;
  RecordMacroLine("\t' Display spectrum of a specified number");
  // The dialog's answer is zero-based and the macro command counts from 1: a choice of 41 is
  // recorded as 42. A cancelled dialog has already returned, so it records nothing.
  RecordMacroLine(StringPrintf("\tActiveDocument.SpecView.SetSpectrumAt %d", *chosen + 1));
  ShowSpectrumAt(*chosen, FALSE);
}

void CKorvaneDoc::OnUpdateNextSpectrum(korvane::ui::CmdUI& ui) {
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  const long count = static_cast<long>(GetNumSpectra(kind));
  // With 10 spectra the command is available at indexes 0 to 8 and greyed at 9.
  ui.Enable(count >= 1 && GetSpectrumIndex(kind) < count - 1);
}

void CKorvaneDoc::OnUpdatePreviousSpectrum(korvane::ui::CmdUI& ui) {
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  ui.Enable(GetNumSpectra(kind) >= 1 && GetSpectrumIndex(kind) != 0);
}

void CKorvaneDoc::OnUpdateSpectrumAt(korvane::ui::CmdUI& ui) {
  const int kind = IsActiveTraceMS(FALSE) ? 1 : 0;
  ui.Enable(!m_ResultFileKind.IsResultFile() && GetNumSpectra(kind) != 0);
}

BOOL CKorvaneDoc::CreateSpecDefaultSegment(int trace) {
  if (!IsTraceIndex(trace)) return FALSE;
  CSpecTrace& target = m_SpecTraces[trace];
  // The settings are read from a copy, so whatever CreateDefaultSegment does to the trace's own
  // list cannot change the values passed to it.
  const VXPeakTableList list = target.m_peakResults;
  VXPeakDetectSetting segment;
  // The first segment serves as the pattern for the new one; without it there is nothing to derive
  // from and the trace stays as it is.
  if (!list.GetDetectionSetting(0, segment)) return FALSE;
  double low = 0.0, high = 0.0;
  GetSpectrumAcqRange(IsActiveTraceMS(FALSE) ? 1 : 0, low, high);
  double linearFactor = GetSpecLinearFactor(trace);
  // A factor of 0 is replaced by the neutral 1 before it is passed on.
  if (linearFactor == 0.0) linearFactor = 1.0;
  target.CreateDefaultSegment(list.GetResolution(), linearFactor, low, high, GetBinSize(), segment.GetRelThreshold(),
                              segment.GetAbsThreshold(), segment.GetMinPeakArea(), segment.GetPctPeakArea(),
                              segment.GetMaxPeakWidth(), segment.GetNoiseThreshold(), segment.GetIntegratedMethod(),
                              segment.GetPctCentroid(), segment.GetMaxCharge(), segment.GetMaxIsotope(),
                              segment.GetRelMasMinIntensity(), segment.GetRelMassMaxIntensity());
  // A trace without points still gets its segment and the call succeeds; only the detection is
  // left out.
  if (target.GetArraySize() > 0) DetectSpecPeaks(trace);
  return TRUE;
}
