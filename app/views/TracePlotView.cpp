#include "app/views/TracePlotView.h"

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotSetup.h"

#include <QMdiSubWindow>

namespace {
std::function<void(korvane::ui::View*, double, double)> g_zoomed;
std::function<void(korvane::ui::View*, int)> g_unzoomed;

// A slot that takes another trace is drawn again with that trace's labels.
void Reload(void* self, int slot) { static_cast<TracePlotView*>(self)->ReloadSlot(slot); }
}  // namespace

void TracePlotView::SetLinkedZoomHandlers(std::function<void(korvane::ui::View*, double, double)> zoomed,
                                          std::function<void(korvane::ui::View*, int)> unzoomed) {
  g_zoomed = std::move(zoomed);
  g_unzoomed = std::move(unzoomed);
}

TracePlotView::TracePlotView(bool spectrum, ViewTraceSource& source, bool automatedProcessing, QWidget* parent)
    : NQPlotView(5, parent),
      spectrum_(spectrum),
      source_(source),
      automated_(automatedProcessing),
      count_(korvane::views::SlotCount(!spectrum, automatedProcessing)) {
  SupportCopyAndPaste(1);
  slots_ = std::make_unique<korvane::views::TraceSlots>(spectrum, count_, automated_, *this, *this, Reload, this);
  RegisterPrintCommands();
  RegisterDataCommands();
  RegisterSlotCommands();
}

TracePlotView::~TracePlotView() {
  tools_.CloseAll();  // no tool may outlive the view it reports to
  for (NQPlotGraph*& g : graphs_) {
    delete g;
    g = nullptr;
  }
}

LRESULT TracePlotView::handleMessage(const korvane::ui::Message& message) {
  korvane::views::ToolHost::Delivery delivery(tools_, message);
  return korvane::ui::CmdTarget::handleMessage(message);
}

uint32_t TracePlotView::viewBit() const { return spectrum_ ? HINT_SPECTRUM : HINT_CHROMATOGRAM; }

NQPlotGraph* TracePlotView::Graph(int slot) const {
  return slot >= 0 && slot < count_ ? graphs_[static_cast<size_t>(slot)] : nullptr;
}

void TracePlotView::BuildPage() {
  const uint16_t traces = static_cast<uint16_t>(automated_ ? 1 : count_);
  for (int i = 0; i < count_; ++i) graphs_[static_cast<size_t>(i)] = MakeGraph(traces, source_.PlotSetup());
}

BOOL TracePlotView::ShowTrace(int n, BOOL show) {
  if (automated_) return TRUE;
  NQPlotGraph* g = Graph(n);
  if (!g) return FALSE;
  g->ShowGraph(show);
  NQPlotView::UpdatePage();
  return g->IsVisible() ? TRUE : FALSE;
}

BOOL TracePlotView::IsTraceVisible(int n) const {
  NQPlotGraph* g = Graph(n);
  return g && g->IsVisible() ? TRUE : FALSE;
}

bool TracePlotView::CurXRange(int slot, double& low, double& high) const {
  if (automated_ || source_.AutomatedProcessing() || !IsTraceVisible(slot)) return false;
  Graph(slot)->GetCurXRange(&low, &high);
  return true;
}

void TracePlotView::ActivateView() {
  if (frame()) frame()->activateFrame();
}

void TracePlotView::CopyXRange(int from, int to) {
  if (from == to) return;
  NQPlotGraph* a = Graph(from);
  NQPlotGraph* b = Graph(to);
  if (!a || !b) return;
  double lo = 0.0, hi = 0.0;
  a->GetCurXRange(&lo, &hi);
  b->ZoomGraph(lo, hi);
}

void TracePlotView::ApplyViewSetup() {
  if (automated_) return;
  if (const NQPlotSetup* setup = source_.PlotSetup()) SetGraphSetup(setup);
}

void TracePlotView::GetActiveGraphSetup(NQPlotSetupFields& setup) const {
  if (NQPlotGraph* g = GetActiveGraph()) setup = *g->GetSetup();
}

int TracePlotView::ActiveGraphSlot() const {
  NQPlotGraph* active = GetActiveGraph();
  for (int i = 0; i < count_; ++i)
    if (active && graphs_[static_cast<size_t>(i)] == active) return i;
  return -1;
}

bool TracePlotView::IsVisible(int slot) const { return IsTraceVisible(slot) == TRUE; }

void TracePlotView::SetVisible(int slot, bool visible, bool reset) {
  if (NQPlotGraph* g = Graph(slot)) g->SetVisible(visible, reset);
}

void TracePlotView::ActivateGraph(int slot) {
  if (NQPlotGraph* g = Graph(slot)) g->ActivateGraph();
}

bool TracePlotView::IsLinked(int slot) const {
  NQPlotGraph* g = Graph(slot);
  return g && g->IsLinked();
}

void TracePlotView::CopySetup(int from, int to) {
  NQPlotGraph* a = Graph(from);
  NQPlotGraph* b = Graph(to);
  if (a && b && a != b) b->SetGraphSetup(a->GetSetup());
}

void TracePlotView::CopyZoomLevels(int to, int from) {
  if (NQPlotGraph* g = Graph(to)) g->CopyZoomLevels(from);
}

void TracePlotView::SetData(NQPlotGraph& graph, const ViewTraceData& data) {
  graph.SetGraphData(data.X(), data.Y(), static_cast<uint32_t>(data.Count()), DBL_MAX, -DBL_MAX, 0);
}

void TracePlotView::RefreshSlot(int n) { LoadGraph(n); }

void TracePlotView::OnUpdate(korvane::ui::View*, LPARAM hint, void*) {
  if (automated_ || source_.AutomatedProcessing()) return;
  const uint32_t code = static_cast<uint32_t>(hint);
  const std::vector<int> hinted = korvane::views::SlotsOfHint(code, viewBit(), count_);
  if (hinted.empty()) return;
  if (frame()) frame()->activateFrame();
  const bool show = (code & HINT_SHOW_GRAPH) != 0;
  // The data cursors show as many decimals as the peak labels, whoever changed them (a restored settings file, a
  // macro or the Peak Label dialog).
  const CKorvaneDoc* doc = Doc();
  const int decimals = !doc        ? -1
                       : spectrum_ ? doc->m_SpecSettings.GlobalPeaks.decimals
                                   : doc->m_ChroSettings.PeakDecimalPrec;
  for (int s : hinted) {
    NQPlotGraph* g = Graph(s);
    if (!g) continue;
    if (!g->IsVisible() && show) g->ShowGraph(TRUE);
    RefreshSlot(s);
    if (decimals >= 0 && g->GetDataCursorLabelPrecision() != decimals)
      g->SetDataCursorLabelPrecision(static_cast<uint16_t>(decimals));
  }
}

void TracePlotView::ViewZoomed(double xFrom, double xTo) {
  if (g_zoomed) g_zoomed(this, xFrom, xTo);
}

void TracePlotView::ViewUnzoomed(int full) {
  if (g_unzoomed) g_unzoomed(this, full);
}

void TracePlotView::ZoomSlotAll(int slot, double low, double high) {
  if (NQPlotGraph* g = Graph(slot)) g->ZoomAll(low, high);
}

void TracePlotView::DisplayActiveAll() {
  if (NQPlotGraph* g = GetActiveGraph()) g->OnDisplayAll();
}

namespace {
QMdiSubWindow* ChildFrameOf(const QWidget* view) {
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) return frame;
  return nullptr;
}
}  // namespace

bool TracePlotView::HasChildFrame() const { return ChildFrameOf(this) != nullptr; }

bool TracePlotView::IsChildFrameMaximized() const {
  const QMdiSubWindow* frame = ChildFrameOf(this);
  return frame && frame->isMaximized();
}

void TracePlotView::MaximizeChildFrame(bool maximize) {
  if (QMdiSubWindow* frame = ChildFrameOf(this)) {
    if (maximize)
      frame->showMaximized();
    else
      frame->showNormal();
  }
}

bool TracePlotView::RunCommand(UINT id) {
  if (OnCmdMsg(id, nullptr)) return true;
  CKorvaneDoc* doc = Doc();
  return doc && doc->OnCmdMsg(id, nullptr);
}
