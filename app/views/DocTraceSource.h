// The views' reading of an analysis document: one source per view kind over the document's eight traces of that
// kind. The chromatogram source also keeps the X unit the document hands to its chromatogram view.
#pragma once

#include "app/views/ViewTraceSource.h"
#include "graph/NQPlotSetup.h"

#include <functional>

class CKorvaneDoc;
class QWidget;

namespace korvane::ui {
class View;
}

class DocTraceSource : public ViewTraceSource {
 public:
  DocTraceSource(CKorvaneDoc& document, bool spectrum);

  int TraceCount() const override;
  int PointCount(int trace) const override;
  ViewTraceData Trace(int trace) const override;
  void CopyTrace(int from, int to) override;
  void EmptyTrace(int trace) override;
  int ReplaceMode() const override;
  // The document's graphic settings, which a restored settings file (e.g. a background preset) rewrites.
  const NQPlotSetup* PlotSetup() const override;
  void AcquisitionRange(double& low, double& high) const override;
  int XAxisUnit() const override;
  // Shows trace `trace` in the unit (0 retention time, 1 spectrum number) and detects its peaks again when the
  // unit changes.
  void ChangeXAxisUnits(int trace, int unit) override;
  bool AutomatedProcessing() const override;

 private:
  CKorvaneDoc& doc_;
  bool spectrum_;
  mutable NQPlotSetup setup_;  // the document's settings as a graph setup, refreshed at each PlotSetup()
};

// A document's spectrum view or chromatogram view, keeping its own source: the view and its widget (one object).
struct DocumentViewParts {
  korvane::ui::View* view = nullptr;
  QWidget* widget = nullptr;
};
DocumentViewParts MakeDocumentView(CKorvaneDoc& document, bool spectrum, bool automatedProcessing);
// Where the plot views report a zoom or an unzoom in link mode (unset: nowhere).
void SetDocumentViewZoomHandlers(std::function<void(korvane::ui::View*, double, double)> zoomed,
                                 std::function<void(korvane::ui::View*, int)> unzoomed);
// The linked zoom of another file's view: a plot view takes the range (or the unzoom); any other view nothing.
void ZoomDocumentView(korvane::ui::View* view, double xFrom, double xTo);
void UnzoomDocumentView(korvane::ui::View* view, int full);
