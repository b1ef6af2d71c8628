/*
 * Arranges up to kMaxGraphs graphs on a page and switches it between the normal layout, an overlay
 * and a single blown-up graph. An overlay lends the data of the other visible graphs to spare
 * traces of the active one, the master, and hides those graphs; a blow-up just hides them. Each
 * slot's state records what a mode did to its graph, and leaving the mode undoes it from that
 * record. Both modes keep their graph in m_pSingleGraph and its old place in m_SavedPosition, so
 * only one may be active at a time. UpdatePage then lays out and refreshes the graphs.
 */
#include "graph/NQPlotView.h"

#include <QResizeEvent>

#include <cstring>

#include "graph/NQBaseData.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/PeakLabels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"

namespace {
constexpr double kPageExtent = 0.995;  // of the page given to graphs
constexpr size_t kOverlayPrefix = 15;  // characters of the overlay title that mark a title as one
}  // namespace

NQPlotView::NQPlotView(int viewKind, QWidget* parent)
    : chart::PageWidget(PageStyleOf(viewKind), parent),
      m_strOverlayTitle("Overlaid Traces"),
      m_nViewKind(uint16_t(viewKind)) {
  m_nSlotState.fill(kNormal);
  setBackground(m_nPageBckgrnd);
  RegisterCommands();
}

void NQPlotView::RegisterCommands() {
  using korvane::ui::CmdUI;
  // The command is a toggle and asks for the opposite of the current state; without an active
  // graph it does nothing.
  onCommand(kOverlay, [this] {
    if (GetActiveGraph()) OverlayGraphs(!m_bOverlaid);
  });
  onCommand(kBlowUp, [this] {
    if (GetActiveGraph()) BlowUpGraph(!m_bBlownUp);
  });
  // Removal is barred while the active graph is blown up. With no active graph the item is left as
  // it was.
  onUpdate(kRemoveGraph, [this](CmdUI& ui) {
    if (const NQPlotGraph* graph = GetActiveGraph()) ui.Enable(!graph->IsBlownUp());
  });
  onUpdate(kBlowUp, [this](CmdUI& ui) {
    // Hiding the others leaves one visible graph, so a test of the count alone would disable the
    // very command that ends the blow-up. An active blow-up therefore keeps it enabled.
    if ((NumVisibleGraph() < 2 || m_bOverlaid) && !m_bBlownUp) {
      ui.Enable(false);
      return;
    }
    ui.Enable(true);
    ui.SetCheck(m_bBlownUp ? 1 : 0);
  });
  onUpdate(kOverlay, [this](CmdUI& ui) {
    // The same exception holds for the overlay, where the master may be the only visible graph.
    if ((NumVisibleGraph() < 2 || m_bBlownUp) && !m_bOverlaid) {
      ui.SetCheck(0);
      ui.Enable(false);
      return;
    }
    ui.Enable(true);
    ui.SetCheck(m_bOverlaid ? 1 : 0);
  });
  const auto zoomed = [this](CmdUI& ui) {
    const NQPlotGraph* graph = GetActiveGraph();
    ui.Enable(graph && graph->GetZoomLevel() >= 1);
  };
  onUpdate(kZoomOut, zoomed);
  onUpdate(kFullUnzoom, zoomed);
}

NQPlotView::~NQPlotView() = default;

int NQPlotView::PageStyleOf(int viewKind) {
  switch (viewKind) {
    case 1:
    case 5:
      return 10;
    case 2:
      return 9;
    case 3:
      return 11;
    case 4:
      return 7;
    default:
      return 8;
  }
}

// The first free slot is taken, so a hole left by a removal is filled before the count grows.
// m_nSlotCount is one past the highest slot in use: with slots 0 and 2 taken it is 3, and a graph
// put into slot 1 leaves it at 3.
int NQPlotView::InsertGraph(NQPlotGraph* graph) {
  if (!graph || m_nSlotCount >= kMaxGraphs) return 0;
  for (int i = 0; i < kMaxGraphs; ++i) {
    if (m_pGraphs[size_t(i)]) continue;
    m_pGraphs[size_t(i)] = graph;
    if (i + 1 > m_nSlotCount) m_nSlotCount = uint16_t(i + 1);
    return 1;
  }
  return 0;
}

// A graph that is not on the page counts as removed and also gives 1.
int NQPlotView::RemoveGraph(NQPlotGraph* graph) {
  const int slot = SlotOf(graph);
  if (slot < 0) return 1;
  // A graph that lends its trace to the overlay, or shows it, takes the overlay down with it: the master must not
  // keep data whose owner is gone, nor the folded graphs stay hidden.
  const int32_t state = m_nSlotState[size_t(slot)];
  if (m_bOverlaid && (state == kFolded || state == kMaster)) OverlayGraphs(0);
  // The blown-up graph going away gives the others their place back.
  if (m_bBlownUp && graph == m_pSingleGraph) BlowUpGraph(0);
  // Cleared only now, because OverlayGraphs and BlowUpGraph find their graphs through the slots
  // and states.
  m_pGraphs[size_t(slot)] = nullptr;
  m_nSlotState[size_t(slot)] = kNormal;
  // Only removing the last slot shortens the range. Taking out slot 1 of 3 leaves a hole, which is
  // why loops over the slots must expect null entries.
  if (slot == m_nSlotCount - 1) --m_nSlotCount;
  if (m_pSingleGraph == graph) m_pSingleGraph = nullptr;
  return 1;
}

int NQPlotView::SlotOf(const NQPlotGraph* graph) const {
  if (!graph) return -1;
  for (int i = 0; i < m_nSlotCount; ++i)
    if (m_pGraphs[size_t(i)] == graph) return i;
  return -1;
}

// The page knows its selection as a kit widget, so the graph is found by comparing kits.
NQPlotGraph* NQPlotView::GetActiveGraph() const {
  const chart::GraphWidget* selected = selectedGraph();
  if (!selected) return nullptr;
  for (int i = 0; i < m_nSlotCount; ++i) {
    NQPlotGraph* graph = m_pGraphs[size_t(i)];
    if (graph && graph->Kit() == selected) return graph;
  }
  return nullptr;
}

NQPlotGraph* NQPlotView::GetViewTrace(int slot) const {
  return slot >= 0 && slot < m_nSlotCount ? m_pGraphs[size_t(slot)] : nullptr;
}

int NQPlotView::NumVisibleGraph() const {
  int count = 0;
  for (int i = 0; i < m_nSlotCount; ++i)
    if (m_pGraphs[size_t(i)] && m_pGraphs[size_t(i)]->IsVisible()) ++count;
  return count;
}

// Gives 0 both for slot 0 and when no graph is visible, so the result alone does not prove that
// there is one.
int NQPlotView::GetLastVisibleGraph() const {
  for (int i = m_nSlotCount - 1; i >= 0; --i)
    if (m_pGraphs[size_t(i)] && m_pGraphs[size_t(i)]->IsVisible()) return i;
  return 0;
}

void NQPlotView::ShowAllGraph(int) {
  for (int i = 0; i < m_nSlotCount; ++i)
    if (NQPlotGraph* graph = m_pGraphs[size_t(i)]) graph->SetVisible(1, 0);
  UpdatePage();
}

void NQPlotView::UpdatePage() {
  // Only this kind of page is stacked here. The visible graphs share the height equally in slot
  // order and keep their left edge and width: four graphs get 0.995 / 4 = 0.24875 each, with tops
  // at 0, 0.24875, 0.4975 and 0.74625.
  if (m_nViewKind == 5) {
    const int visible = NumVisibleGraph();
    if (visible > 0) {
      const double share = kPageExtent / visible;
      double y = 0.0;
      for (int i = 0; i < m_nSlotCount; ++i) {
        NQPlotGraph* graph = m_pGraphs[size_t(i)];
        if (!graph || !graph->Kit()) continue;
        if (graph->IsVisible()) {
          graph->Kit()->show();
          const QRectF position = graph->GetGraphPos();
          graph->SetGraphPos(QRectF(position.left(), y, position.width(), share));
          y += share;
        } else {
          graph->Kit()->hide();
        }
      }
    }
  }
  // Runs after the stacking, so that the height check and the redraw work with the new positions.
  // Hidden graphs are included.
  for (int i = 0; i < m_nSlotCount; ++i) {
    if (NQPlotGraph* graph = m_pGraphs[size_t(i)]) {
      graph->CheckPlotGraphHeight(nullptr);
      graph->UpdateGraph();
    }
  }
}

// Starting needs an active graph, two visible graphs and enough traces on the master. These are
// checked before any graph is altered, so a refused start leaves the graphs as they were.
void NQPlotView::OverlayGraphs(int on) {
  if ((on != 0) == (m_bOverlaid != 0)) return;
  if (on) {
    if (NumVisibleGraph() < 2) return;
    NQPlotGraph* master = GetActiveGraph();
    m_bSavedZeroBaseline = 0;
    m_nOverlaidCount = 0;
    if (!master) return;
    const auto takesPart = [](const NQPlotGraph* g) { return g && g->GetTrace(0) && g->IsVisible(); };
    int taking = 0;
    for (int i = 0; i < m_nSlotCount; ++i)
      if (takesPart(m_pGraphs[size_t(i)])) ++taking;
    // The master shows one trace slot per graph taking part; without enough slots the overlay does not start.
    if (taking > master->GetTraceCount()) return;
    m_pSingleGraph = master;
    master->SetOverlaid(1);
    m_nOverlaidCount = 1;
    NQPlotSetup& ms = master->Setup();
    // Saved before the loop, where a folded graph with a zero baseline forces one on the master
    // too.
    m_bSavedZeroBaseline = ms.ZeroBaseline;
    uint16_t color = master->GetPlotColor(0);
    // Trace 0 is the master's own; the folded graphs take traces 1, 2 and so on in slot order.
    uint16_t next = 1;
    int lastSlot = -1, masterSlot = -1;
    for (int i = 0; i < m_nSlotCount; ++i) {
      NQPlotGraph* graph = m_pGraphs[size_t(i)];
      if (!takesPart(graph)) continue;
      lastSlot = i;
      if (graph == master) {
        m_nSlotState[size_t(i)] = kMaster;
        masterSlot = i;
        continue;
      }
      ++m_nOverlaidCount;
      graph->SetOverlaid(1);
      graph->SetVisible(0, 0);
      if (graph->Setup().ZeroBaseline) master->ForceDataToZeroBaseline(1);
      m_nSlotState[size_t(i)] = kFolded;
      NQPlotTrace* trace = master->GetTrace(next);
      // The data is lent: false keeps the master's trace from deleting what still belongs to the
      // folded graph.
      trace->AttachDataSet(graph->GetDataSet(0), false);
      trace->ShowTrace(1);
      master->SetPlotType(graph->GetPlotType(0), next);
      if (ms.OverlayAutoColor) {
        // Each graph goes on from the colour chosen before it, wrapping at the end of the palette
        // and passing over 15 and the graph background. After 14 comes 16, if the palette reaches
        // that far and 16 is not the background.
        do {
          color = uint16_t((color + 1) % chart::Palette::kCount);
        } while (color == 15 || color == ms.GraphBckgrnd);
      } else {
        color = graph->GetPlotColor(0);
      }
      master->SetPlotColor(color, next);
      ++next;
    }
    // The old place must be read before the master is spread over the page, or there would be
    // nothing to go back to.
    m_SavedPosition = master->GetGraphPos();
    master->SetGraphPos(QRectF(0, 0, kPageExtent, kPageExtent));
    master->CheckPlotGraphHeight(nullptr);
    if (masterSlot < m_nSlotCount - 1 && lastSlot >= 0) {
      master->ShowXAxis(1, 1, m_pGraphs[size_t(lastSlot)]->GetXAxisTitle().c_str());
    }
    m_bOverlaid = 1;
    master->UpdateOverlayGraphs();
    if (master->Kit()) master->Kit()->raise();
    return;
  }
  if (NQPlotGraph* master = m_pSingleGraph) {
    const int masterSlot = SlotOf(master);
    // This walk goes in the same slot order as the start of the overlay, so counting the folded
    // graphs again yields the trace number each one was given.
    uint16_t trace = 1;
    for (int i = 0; i < m_nSlotCount; ++i) {
      NQPlotGraph* graph = m_pGraphs[size_t(i)];
      const int32_t state = m_nSlotState[size_t(i)];
      if (!graph || (state != kFolded && state != kMaster)) continue;
      graph->SetOverlaid(0);
      if (state == kFolded) {
        if (master->PeakLabels()) master->PeakLabels()->RemoveTrace(trace);
        // Counted even if the master has no peak labels, to stay in step with the trace numbers.
        ++trace;
        graph->SetVisible(1, 0);
        graph->UpdateZoomRange();
      } else {
        master->ShowPlotTitle(1, m_strSavedTitle.c_str());
        for (uint16_t t = 1; t < master->GetTraceCount(); ++t) {
          NQPlotTrace* trace = master->GetTrace(t);
          // Only borrowed data is disconnected; a data set the master's trace owns stays with it.
          if (trace && !trace->OwnsDataSet()) master->DisconnectDataSet(t);
        }
        // Scale 1 and offset 0 are the values at which UpdateTraceData leaves the points as
        // compressed.
        if (NQPlotTrace* trace = master->GetTrace(0)) {
          trace->m_rScale = 1.0;
          trace->m_rOffset = 0.0;
        }
        master->SetGraphPos(m_SavedPosition);
      }
      m_nSlotState[size_t(i)] = kNormal;
    }
    // Asked after the loop, because the answer depends on the folded graphs being visible again.
    if (GetLastVisibleGraph() != masterSlot) master->ShowXAxis(1, 1, "");
    master->ForceDataToZeroBaseline(m_bSavedZeroBaseline);
  }
  // The bookkeeping is reset even if the master is gone, and before UpdatePage refreshes the
  // graphs.
  m_strSavedTitle.clear();
  m_strBuiltTitle.clear();
  m_bSavedZeroBaseline = 0;
  m_pSingleGraph = nullptr;
  m_bOverlaid = 0;
  m_nOverlaidCount = 0;
  UpdatePage();
}

// A title beginning like the overlay title was built here and is not saved, so calling this again
// during an overlay cannot lose the real one. Overlaid Traces(A & B) is passed over, while Run 1
// is saved.
void NQPlotView::SaveNonOverlayTitle() {
  if (!m_pSingleGraph) return;
  const std::string title = m_pSingleGraph->GetPlotTitle();
  if (title.compare(0, kOverlayPrefix, m_strOverlayTitle, 0, kOverlayPrefix) != 0) m_strSavedTitle = title;
}

// Joins the titles of the graphs taking part in slot order: A and B give Overlaid Traces(A & B).
// The master contributes its saved title, because its current one may already be the built one, so
// SaveNonOverlayTitle has to run first.
void NQPlotView::BuildOverlayTitle() {
  if (!m_pSingleGraph) return;
  std::string built = m_strOverlayTitle + "(";
  bool first = true;
  for (int i = 0; i < m_nSlotCount; ++i) {
    const NQPlotGraph* graph = m_pGraphs[size_t(i)];
    const int32_t state = m_nSlotState[size_t(i)];
    if (!graph || (state != kFolded && state != kMaster)) continue;
    if (!first) built += " & ";
    built += state == kMaster ? m_strSavedTitle : graph->GetPlotTitle();
    first = false;
  }
  m_strBuiltTitle = built + ")";
  m_pSingleGraph->ShowPlotTitle(1, m_strBuiltTitle.c_str());
}

void NQPlotView::BlowUpGraph(int on) {
  if ((on != 0) == (m_bBlownUp != 0)) return;
  if (on) {
    NQPlotGraph* single = GetActiveGraph();
    m_pSingleGraph = single;
    if (!single) return;
    int lastSlot = -1, singleSlot = -1;
    for (int i = 0; i < m_nSlotCount; ++i) {
      NQPlotGraph* graph = m_pGraphs[size_t(i)];
      // Graphs that were already hidden get no kBlownUp mark, so ending the blow-up does not bring
      // them into view.
      if (!graph || !graph->IsVisible()) continue;
      if (graph == single) {
        singleSlot = i;
      } else {
        graph->SetVisible(0, 0);
      }
      m_nSlotState[size_t(i)] = kBlownUp;
      lastSlot = i;
    }
    // Above the bottom graph, the blown-up graph borrows the X-axis title the page showed at its bottom.
    if (singleSlot < m_nSlotCount - 1 && lastSlot >= 0) {
      const std::string title = m_pGraphs[size_t(lastSlot)]->GetXAxisTitle();
      single->ShowXAxis(1, 1, title.c_str());
    }
    single->SetBlownUp(1);
    m_SavedPosition = single->GetGraphPos();
    single->SetGraphPos(QRectF(0, 0, kPageExtent, kPageExtent));
    single->CheckPlotGraphHeight(nullptr);
    single->UpdateLYAxisLabels();
    single->UpdatePeakLabels();
    if (single->Kit()) single->Kit()->raise();
    m_bBlownUp = 1;
    return;
  }
  if (NQPlotGraph* single = m_pSingleGraph) {
    int singleSlot = 0;
    for (int i = 0; i < m_nSlotCount; ++i) {
      NQPlotGraph* graph = m_pGraphs[size_t(i)];
      // The mark, not the visibility, decides which graphs come back.
      if (!graph || m_nSlotState[size_t(i)] != kBlownUp) continue;
      graph->SetVisible(1, 0);
      m_nSlotState[size_t(i)] = kNormal;
      if (graph == single) singleSlot = i;
    }
    // Must follow the loop, as GetLastVisibleGraph would otherwise miss the graphs just being
    // restored.
    if (GetLastVisibleGraph() != singleSlot) single->ShowXAxis(1, 1, "");
    single->SetBlownUp(0);
    single->SetGraphPos(m_SavedPosition);
    m_pSingleGraph = nullptr;
    UpdatePage();
  }
  m_bBlownUp = 0;
}

// Acts only in link mode, and leaves it to ZoomAll of the active graph to carry the range further.
void NQPlotView::ZoomView(double xFrom, double xTo) {
  if (!m_bLinkMode) return;
  if (NQPlotGraph* graph = GetActiveGraph()) graph->ZoomAll(xFrom, xTo);
}

void NQPlotView::UnzoomView(int full) {
  if (!m_bLinkMode) return;
  if (NQPlotGraph* graph = GetActiveGraph()) graph->UnZoomAll(full);
}

void NQPlotView::SetGraphSetup(const NQPlotSetup* setup) {
  if (!setup) return;
  for (int i = 0; i < m_nSlotCount; ++i) {
    if (NQPlotGraph* graph = m_pGraphs[size_t(i)]) {
      graph->SetGraphSetup(setup);
      graph->UpdateGraph();
    }
  }
}

// Changes the setting alone; nothing is redrawn here.
void NQPlotView::SetAllGraphPeakBoundsOn(int on) {
  for (int i = 0; i < m_nSlotCount; ++i)
    if (NQPlotGraph* graph = m_pGraphs[size_t(i)]) graph->Setup().PeakBoundsOn = on;
}

void NQPlotView::SetAllGraphsPeakLabelStyle(uint16_t style) {
  for (int i = 0; i < m_nSlotCount; ++i)
    if (NQPlotGraph* graph = m_pGraphs[size_t(i)]) graph->Setup().PeakLabelStyle = style;
}

void NQPlotView::SetPageBckgrnd(uint16_t color) {
  m_nPageBckgrnd = color;
  setBackground(color);
  update();
}

// The base class handles the event first. Then each graph, hidden ones included, redoes its plot,
// height check, axis labels and peak labels.
void NQPlotView::resizeEvent(QResizeEvent* event) {
  chart::PageWidget::resizeEvent(event);
  for (int i = 0; i < m_nSlotCount; ++i) {
    NQPlotGraph* graph = m_pGraphs[size_t(i)];
    if (!graph) continue;
    graph->UpdatePlot(0);
    graph->CheckPlotGraphHeight(nullptr);
    graph->UpdateLYAxisLabels();
    graph->UpdatePeakLabels();
  }
}
