// What the ChroView and SpecView objects share: finding their document's view again on every use, and the rule by
// which processing members choose their source and destination traces.
#pragma once

#include "app/document/CKorvaneDoc.h"
#include "platform/ui/core/Document.h"
#include "platform/ui/core/Messages.h"

#include <cmath>

namespace korvane::automation {

// The view of one kind (Port: ChroViewPort or SpecViewPort) of a document, kept by weak handle: a view that closed
// is never touched, and one that opened since is found through the document.
template <class Port>
class ViewLookup {
 public:
  // The remembered view while it lives and still belongs to `document`, else the document's first view of the kind
  // (remembered from then on); null without a document or such a view.
  Port* Find(CKorvaneDoc* document) {
    if (handle_) {
      auto* view = dynamic_cast<ui::View*>(ui::Resolve(handle_));
      if (view && document && view->GetDocument() == document)
        if (auto* port = dynamic_cast<Port*>(view)) return port;
      handle_ = {};
    }
    if (!document) return nullptr;
    Port* port = document->findView<Port>();
    if (auto* view = dynamic_cast<ui::View*>(port)) handle_ = view->handle();
    return port;
  }
  // Whether the remembered view still exists (no new lookup).
  bool RememberedAlive() const { return handle_ && dynamic_cast<Port*>(ui::Resolve(handle_)) != nullptr; }
  void Forget() { handle_ = {}; }

 private:
  ui::TargetHandle handle_;
};

// The trace rule of the processing members. The source is the view's active slot; the destination the active slot
// (or a slot the view opens in its add mode) when `setting` is -1, else the slot `setting` shown and made active,
// falling back to the source when it cannot be shown. False when either lies outside 0..7.
template <class Port>
bool ResolveTraces(Port& view, int setting, int& source, int& destination) {
  source = view.GetActiveTraceIndex(FALSE);
  if (!CKorvaneDoc::IsTraceIndex(source)) return false;
  if (setting == -1) {
    destination = view.GetActiveTraceIndex(TRUE);
    return CKorvaneDoc::IsTraceIndex(destination);
  }
  if (view.ShowTrace(setting, TRUE)) {
    view.SetActiveTrace(setting);
    destination = setting;
  } else {
    destination = source;
  }
  return true;
}

// After the operation: a failed one hides a destination other than its source (a slot it opened stays open) and,
// with `reactivateSource`, makes the source the active slot again.
template <class Port>
bool FinishTraces(Port& view, int source, int destination, bool succeeded, bool reactivateSource = false) {
  if (!succeeded && destination != source) {
    view.ShowTrace(destination, FALSE);
    if (reactivateSource) view.SetActiveTrace(source);
  }
  return succeeded;
}

// The x range the active slot's graph displays; 0.0 and 0.0 when the slot lies outside 0..7 or has no graph.
template <class Port>
void ActiveXRange(Port& view, double& low, double& high) {
  low = high = 0.0;
  const int slot = view.GetActiveTraceIndex(FALSE);
  if (CKorvaneDoc::IsTraceIndex(slot) && !view.GetCurXRange(slot, low, high)) low = high = 0.0;
}

// The display-range rule: a new lower end m zooms the active graph to [m, upper], or to [m, m + 10] when m is not
// below the upper end; a new upper end M to [lower, M], or [M - 10, M]. Linked graphs follow the zoom.
template <class Port>
void ZoomActiveX(Port& view, double value, bool minimum) {
  // A range end that is no number would leave the graph without a drawable range.
  if (!std::isfinite(value)) return;
  const int slot = view.GetActiveTraceIndex(FALSE);
  double low = 0.0, high = 0.0;
  if (!CKorvaneDoc::IsTraceIndex(slot) || !view.GetCurXRange(slot, low, high)) return;
  if (minimum)
    value < high ? view.ZoomGraphAll(slot, value, high) : view.ZoomGraphAll(slot, value, value + 10.0);
  else
    low < value ? view.ZoomGraphAll(slot, low, value) : view.ZoomGraphAll(slot, value - 10.0, value);
}

}  // namespace korvane::automation
