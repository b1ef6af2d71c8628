// Direct edits of a trace's peak table (signal-to-noise scan, region centroid, deletion), the peak-list panes and
// the peak and mass lists on the clipboard.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocPeakKernels.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// The scan needs contiguous arrays, while the trace hands out its points one at a time.
std::vector<double> TraceX(const CTrace& trace) {
  std::vector<double> x(static_cast<size_t>(trace.GetArraySize()));
  for (size_t i = 0; i < x.size(); ++i) x[i] = trace.GetXVal(static_cast<int>(i));
  return x;
}

std::vector<double> TraceY(const CTrace& trace) {
  std::vector<double> y(static_cast<size_t>(trace.GetArraySize()));
  for (size_t i = 0; i < y.size(); ++i) y[i] = trace.GetYVal(static_cast<int>(i));
  return y;
}

}  // namespace

// Works on the target after the source has been copied into it. The indices and the threshold are
// settled first, so a cancelled dialog leaves both traces as they were.
BOOL CKorvaneDoc::DetectPeaksBySignalToNoise(int source, int target) {
  if (!IsTraceIndex(source) || !IsTraceIndex(target)) return FALSE;
  const std::optional<double> threshold = dialogs_.AskSignalToNoiseThreshold(3.0);
  if (!threshold) return FALSE;
  DocWaitCursor wait(host_);
  CopySpecTrace(source, target);
  CSpecTrace& trace = m_SpecTraces[target];
  VXPeakTable* table = trace.GetPeakTable(-1);
  if (table) {
    // Cleared so that the table holds this scan's peaks only, not those it had after the copy.
    table->DeleteAllPeaks();
    const std::vector<double> x = TraceX(trace), y = TraceY(trace);
    for (const VXPeakTableElement& peak : FindSignalToNoisePeaks(x, y, GetBinSize(), *threshold)) table->AddPeak(peak);
  }
  trace.AppendTitle(StringPrintf("=>DPD(%.1lf)", *threshold));
  if (SpecViewPort* view = FindSpecView()) view->CopyXRange(source, target);
  // The trace index is added to the hint, which tells the views which spectrum changed.
  UpdateAllViews(nullptr, HINT_SPECTRUM + target);
  return TRUE;
}

// Kind 1 means a spectrum here, unlike the pane methods below, where 0 does. The result is
// -DBL_MAX for a bad index, and the same value from CalcCentroidRegion is treated as a failed
// computation, so callers need to test for it before using the number.
double CKorvaneDoc::CalculateCentroid(int traceKind, int trace, double x1, double x2, bool checkExisting) {
  if (!IsTraceIndex(trace)) return -DBL_MAX;
  const bool spectrum = traceKind == 1;
  CTrace& t = spectrum ? static_cast<CTrace&>(m_SpecTraces[trace]) : static_cast<CTrace&>(m_ChroTraces[trace]);
  const double centroid = t.CalcCentroidRegion(x1, x2);
  bool exists = false;
  // Looks for a peak in the region before one is added; afterwards the new peak itself could be
  // found. Without checkExisting the peak is added unasked.
  if (checkExisting) {
    const VXPeakTable* table = t.GetPeakTable(-1);
    exists = table && table->IsPeakInRegion(x1, x2);
  }
  if (!exists) t.AddPeak(x1, x2);
  if (spectrum) {
    if (SpecViewPort* view = FindSpecView()) view->UpdatePeakLabels(trace);
  } else if (ChroViewPort* view = FindChroView()) {
    view->UpdatePeakLabels(trace);
  }
  // An exact comparison is enough, since this is a marker value and not a rounded result. The
  // macro and result lines are written for spectra only, and only with a usable centroid.
  if (centroid == -DBL_MAX) {
    korvane::ui::ask("Unable to compute peak across specified region", korvane::ui::MB_OK);
  } else if (spectrum) {
    RecordMacroLine("\t' Mass centroid calculation");
    RecordMacroLine(StringPrintf("\tActiveDocument.SpecView.CalculateCentroid %lf, %lf", x1, x2));
    std::string shortTitle;
    t.GetShortTitle(shortTitle);
    ShowResultLine(
        StringPrintf("Centroid of the region %.5f -> %.5f is %.5f on %s", x1, x2, centroid, shortTitle.c_str()));
  }
  if (exists) korvane::ui::ask("Peak already exists in the specified region", korvane::ui::MB_OK);
  return centroid;
}

// Edits the active trace of the spectrum or chromatogram view. Exactly one of the two view
// pointers can be set, and the later tests on specView rely on that.
void CKorvaneDoc::DeletePeakNear(BOOL spectrum, double x, double byCentroid) {
  SpecViewPort* specView = spectrum ? FindSpecView() : nullptr;
  ChroViewPort* chroView = spectrum ? nullptr : FindChroView();
  if (!specView && !chroView) return;
  const int i = specView ? specView->GetActiveTraceIndex(FALSE) : chroView->GetActiveTraceIndex(FALSE);
  // Without an active graph the view answers -1.
  if (!IsTraceIndex(i)) return;
  CTrace& trace = spectrum ? static_cast<CTrace&>(m_SpecTraces[i]) : static_cast<CTrace&>(m_ChroTraces[i]);
  VXPeakTable* table = trace.GetPeakTable(-1);
  if (!table) return;
  // The flag is truncated toward zero (0.9 compares apexes); NaN compares apexes too.
  const int useCentroid = byCentroid >= 1.0 || byCentroid <= -1.0 ? 1 : 0;
  const int nearest = table->GetPeakNearest(x, useCentroid);
  // A negative index means that no peak was found, and nothing is deleted then.
  if (nearest >= 0) table->DeletePeak(nearest);
  if (specView)
    specView->UpdatePeakLabels(i);
  else
    chroView->UpdatePeakLabels(i);
}

// Refills one list pane from a trace's table. A missing bar, view or trace ends the call before
// the progress display starts; after that every path reaches ProgressEnd, also when the trace has
// no table.
void CKorvaneDoc::UpdatePeakListPane(int paneKind, int trace) {
  DocOutputBar* bar = host_.OutputBar();
  const bool spectrum = paneKind == 0;
  if (!bar || !IsTraceIndex(trace)) return;
  ChroViewPort* chroView = spectrum ? nullptr : FindChroView();
  if (spectrum ? FindSpecView() == nullptr : chroView == nullptr) return;
  DocWaitCursor wait(host_);
  host_.ProgressStart(spectrum ? "Updating Spec Peak List ..." : "Updating Chro Peak List ...");
  CTrace& t = spectrum ? static_cast<CTrace&>(m_SpecTraces[trace]) : static_cast<CTrace&>(m_ChroTraces[trace]);
  if (VXPeakTable* table = t.GetPeakTable(-1)) {
    // Sorts the trace's own table, not a copy, so peak indices obtained earlier may no longer fit.
    table->SortPeakTable(0);
    const CGlobalPeakSettings& global = m_SpecSettings.GlobalPeaks;
    bar->ClearPeakList(spectrum);
    // The chromatogram view is null for a spectrum; the conditional reads it only in the other
    // case.
    bar->SetPeakListColumns(spectrum, spectrum ? global.topType != 0 : chroView->IsXAxisTime());
    bar->UpdateActivePaneTitles();
    const int count = table->GetNumPeaks();
    bar->SetPeakListItemCount(spectrum, count);
    // Built for both kinds but consulted for spectra only: chromatogram peaks are listed
    // unfiltered. Its trace maximum is also the 100 % of the relative intensity column, so an apex
    // of 500 under a maximum of 2000 shows 25.
    const SpecPeakFilter filter(global, t.GetMaxYVal());
    const int step = ProgressStepOf(count);
    for (int k = 0; k < count; ++k) {
      if (const VXPeakTableElement* p = table->GetPeak(k)) {
        if (!spectrum)
          bar->AddChroPeak(p->apexX, p->apexY, p->area, p->leftX, p->rightX);
        else if (filter.Passes(*p))
          bar->AddSpecPeak(p->apexX, p->apexY, p->centroidX, p->area, p->charge, p->leftX, p->rightX,
                           100.0 * p->apexY / filter.traceMax, p->signalToNoise, p->confidence, p->resolution,
                           p->isotopeClusterArea);
      }
      if ((k + 1) % step == 0) host_.ProgressStep();
    }
    bar->SortPane(spectrum ? 2 : 1, -1);
  }
  host_.ProgressEnd();
}

void CKorvaneDoc::CopyPeaksToClipboard(int paneKind, int trace, double x1, double x2) {
  const bool spectrum = paneKind == 0;
  ChroViewPort* chroView = spectrum ? nullptr : FindChroView();
  if (!IsTraceIndex(trace) || (spectrum ? FindSpecView() == nullptr : chroView == nullptr)) return;
  DocWaitCursor wait(host_);
  CTrace& t = spectrum ? static_cast<CTrace&>(m_SpecTraces[trace]) : static_cast<CTrace&>(m_ChroTraces[trace]);
  // Stands in for a missing table, so the copy still puts the header line on the clipboard.
  VXPeakTable empty;
  VXPeakTable* table = t.GetPeakTable(-1);
  if (!table) table = &empty;
  // The text builders keep table order, so the sort has to come first.
  table->SortPeakTable(0);
  host_.ProgressStart("Copy Peaks ...");
  // Captures this, which is fine because the builders call it only while they run.
  const PeakProgress step = [this] { host_.ProgressStep(); };
  const std::string text = spectrum
                               ? SpecPeakListText(*table, SpecPeakFilter(m_SpecSettings.GlobalPeaks, t.GetMaxYVal()),
                                                  host_.PeakDetectType(), x1, x2, step)
                               : ChroPeakListText(*table, chroView->IsXAxisTime() != FALSE, x1, x2, step);
  host_.ProgressEnd();
  host_.SetClipboardText(text);
}

// Copies positions only, one per line, for peaks that pass the label filter. A trace without a
// table sets an empty text.
void CKorvaneDoc::CopyMassListToClipboard(int trace, double x1, double x2) {
  // The whole list is copied: the range of the caller's display does not restrict it.
  if (!IsTraceIndex(trace) || !FindSpecView()) return;
  DocWaitCursor wait(host_);
  CSpecTrace& t = m_SpecTraces[trace];
  VXPeakTable empty;
  VXPeakTable* table = t.GetPeakTable(-1);
  if (!table) table = &empty;
  table->SortPeakTable(0);
  host_.ProgressStart("Copy Peaks ...");
  // No progress callback is passed, so the display starts and ends without steps between.
  const std::string text = MassListText(*table, SpecPeakFilter(m_SpecSettings.GlobalPeaks, t.GetMaxYVal()));
  host_.SetClipboardText(text);
  host_.ProgressEnd();
}
