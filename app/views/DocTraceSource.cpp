/*
 * Adapts an analysis document to the trace-source interface the plot views draw from, with one
 * flag that sends the trace calls to the document's spectrum or chromatogram side. Points are read
 * into buffers the returned record owns, while titles, ranges and flags come from the document's
 * trace. The factory builds the source first, constructs a view on it and then gives the view
 * ownership. The zoom functions reach a plot view from a plain view pointer and pass over other
 * views.
 */
#include "app/views/DocTraceSource.h"

#include "app/document/CKorvaneDoc.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "graph/NQPlotGraph.h"

#include <cfloat>

DocTraceSource::DocTraceSource(CKorvaneDoc& document, bool spectrum) : doc_(document), spectrum_(spectrum) {}

int DocTraceSource::TraceCount() const { return spectrum_ ? doc_.GetSpecTraceCount() : doc_.GetChroTraceCount(); }

int DocTraceSource::PointCount(int trace) const {
  return spectrum_ ? doc_.GetSpecTraceSize(trace) : doc_.GetChroTraceSize(trace);
}

ViewTraceData DocTraceSource::Trace(int trace) const {
  ViewTraceData data;
  if (!CKorvaneDoc::IsTraceIndex(trace)) return data;
  const CTrace& t =
      spectrum_ ? static_cast<const CTrace&>(doc_.SpecTrace(trace)) : static_cast<const CTrace&>(doc_.ChroTrace(trace));
  // The document hands out copies of the points; the graph keeps its own.
  double* x = nullptr;
  double* y = nullptr;
  const int nx = spectrum_ ? doc_.GetSpecXData(trace, &x) : doc_.GetChroXData(trace, &x);
  // The record takes each buffer as soon as it is fetched, so it is freed even if a later call
  // throws.
  data.xCopy.reset(x);
  const int ny = spectrum_ ? doc_.GetSpecYData(trace, &y) : doc_.GetChroYData(trace, &y);
  data.yCopy.reset(y);
  // Only points with both coordinates count: 100 X and 98 Y values give 98, and a negative count
  // from either side gives 0.
  data.copyCount = static_cast<size_t>(std::max(0, std::min(nx, ny)));
  data.title = t.GetTraceTitle();
  data.zeroBaseline = t.IsBaseLineToZero() != 0;
  t.GetOrigXRange(data.storedStart, data.storedEnd);
  if (spectrum_) {
    data.centroid = doc_.IsSpecCentroid(trace) != 0;
    data.absorbance = (t.GetTraceType() & TRACE_ABSORBANCE) != 0;
    data.zeroCharge = doc_.IsSpecZeroCharge(trace) != 0;
  }
  return data;
}

void DocTraceSource::CopyTrace(int from, int to) {
  if (spectrum_)
    doc_.CopySpecTrace(from, to);
  else
    doc_.CopyChroTrace(from, to);
}

void DocTraceSource::EmptyTrace(int trace) {
  if (!CKorvaneDoc::IsTraceIndex(trace)) return;
  if (spectrum_)
    doc_.SpecTrace(trace).ClearTraceData();
  else
    doc_.ChroTrace(trace).ClearTraceData();
}

int DocTraceSource::ReplaceMode() const {
  return spectrum_ ? doc_.m_SpecSettings.TraceReplaceMode : doc_.m_ChroSettings.TraceReplaceMode;
}

void DocTraceSource::AcquisitionRange(double& low, double& high) const {
  doc_.GetSpectrumAcqRange(WRAPPER_MS_DATA, low, high);
}

int DocTraceSource::XAxisUnit() const { return doc_.m_ChroSettings.XAxisUnit == 0 ? 0 : 1; }

void DocTraceSource::ChangeXAxisUnits(int trace, int unit) {
  if (spectrum_ || (unit != 0 && unit != 1)) return;
  if (!CKorvaneDoc::IsTraceIndex(trace)) return;
  CChroTrace& t = doc_.ChroTrace(trace);
  const int inScan = unit == 1 ? 1 : 0;
  // Nothing is done when the trace is already in the wanted unit, which spares the peaks a new
  // detection.
  if (t.IsXAxisUnitsInScan() == inScan) return;
  t.ChangeXAxisUnits(inScan, doc_.GetChroUserLabels());
  doc_.DetectChroPeaks(trace);
}

const NQPlotSetup* DocTraceSource::PlotSetup() const {
  // Assigning through the base part replaces only the shared fields and leaves the rest of setup_
  // alone. The returned pointer is the same from call to call, so the next call changes what an
  // earlier caller sees.
  static_cast<NQPlotSetupFields&>(setup_) = spectrum_ ? doc_.m_SpecSettings.PlotSetup : doc_.m_ChroSettings.PlotSetup;
  return &setup_;
}

bool DocTraceSource::AutomatedProcessing() const { return doc_.host().AutomatedProcessing(); }

DocumentViewParts MakeDocumentView(CKorvaneDoc& document, bool spectrum, bool automatedProcessing) {
  auto source = std::make_unique<DocTraceSource>(document, spectrum);
  TracePlotView* view = nullptr;
  if (spectrum)
    view = new CSpecView(*source, automatedProcessing);
  else
    view = new CChroView(*source, automatedProcessing);
  // The view was built on a reference to the source; moving the unique_ptr hands over ownership
  // without moving the object, so that reference stays good.
  view->OwnSource(std::move(source));
  return {view, view};
}

void ZoomDocumentView(korvane::ui::View* view, double xFrom, double xTo) {
  if (auto* plot = dynamic_cast<TracePlotView*>(view)) plot->ZoomView(xFrom, xTo);
}

void UnzoomDocumentView(korvane::ui::View* view, int full) {
  if (auto* plot = dynamic_cast<TracePlotView*>(view)) plot->UnzoomView(full);
}

void SetDocumentViewZoomHandlers(std::function<void(korvane::ui::View*, double, double)> zoomed,
                                 std::function<void(korvane::ui::View*, int)> unzoomed) {
  TracePlotView::SetLinkedZoomHandlers(std::move(zoomed), std::move(unzoomed));
}
