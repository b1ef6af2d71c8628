// The graph's command table, its context menu, the peak identifiers and the commands that forward to other parts
// of the library.
#include <QMenu>
#include <QWidget>
#include <array>
#include <mutex>

#include "graph/GraphObjects.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/PeakLabels.h"
#include "graph/VXDataCursors.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/ObjectEditDlg.h"
#include "platform/core/Crt.h"
#include "platform/ui/MainFrame.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

using korvane::ui::CmdUI;
using korvane::ui::Menu;
using korvane::ui::MenuItemSpec;

double NQPlotGraph::rRMouseX = 0.0;
double NQPlotGraph::rRMouseY = 0.0;

namespace {

using Command = void (NQPlotGraph::*)();
using Update = void (NQPlotGraph::*)(CmdUI*);

struct CommandEntry {
  UINT id;
  Command command;
  Update update;
};

// Commands the graph answers itself; the view answers the rest of the library's ids (zoom, overlay, blow-up).
const CommandEntry kCommands[] = {
    {NQPlotGraph::ID_GRAPH_ZOOM, &NQPlotGraph::OnZoom, nullptr},
    {NQPlotGraph::ID_GRAPH_UNZOOM, &NQPlotGraph::OnUnzoom, nullptr},
    {NQPlotGraph::ID_GRAPH_DISPLAYALL, &NQPlotGraph::OnDisplayAll, nullptr},
    {NQPlotGraph::ID_GRAPH_STACKED, &NQPlotGraph::OnStacked, &NQPlotGraph::OnUpdateStacked},
    {NQPlotGraph::ID_GRAPH_OVERLAID, nullptr, &NQPlotGraph::OnUpdateOverlaid},
    {NQPlotGraph::ID_GRAPH_SCALEUP, &NQPlotGraph::OnScaleUp, nullptr},
    {NQPlotGraph::ID_GRAPH_SCALEDOWN, &NQPlotGraph::OnScaleDown, nullptr},
    {NQPlotGraph::ID_GRAPH_NORMALIZE, &NQPlotGraph::OnNormalize, nullptr},
    {NQPlotGraph::ID_GRAPH_SELMODE, &NQPlotGraph::OnSelMode, &NQPlotGraph::OnUpdateSelMode},
    {NQPlotGraph::ID_GRAPH_DELETEPEAK, &NQPlotGraph::OnDeletePeak, nullptr},
    {NQPlotGraph::ID_GRAPH_ADDPEAK, &NQPlotGraph::OnAddPeak, nullptr},
    {NQPlotGraph::ID_GRAPH_ADDTEXT, &NQPlotGraph::OnAddText, nullptr},
    {NQPlotGraph::ID_GRAPH_CONFIGYAXIS, &NQPlotGraph::OnConfigYAxis, nullptr},
    {NQPlotGraph::ID_GRAPH_CONFIGXAXIS, &NQPlotGraph::OnConfigXAxis, nullptr},
    {NQPlotGraph::ID_GRAPH_CONFIGPLOT, &NQPlotGraph::OnConfigPlot, nullptr},
    {NQPlotGraph::ID_GRAPH_CONFIGGRAPH, &NQPlotGraph::OnConfigGraph, nullptr},
    {NQPlotGraph::ID_GRAPH_SHOWPEAK, &NQPlotGraph::OnShowPeak, &NQPlotGraph::OnUpdateShowPeak},
    {NQPlotGraph::ID_GRAPH_SHOWLABEL, &NQPlotGraph::OnShowLabel, &NQPlotGraph::OnUpdateShowLabel},
    {NQPlotGraph::ID_GRAPH_SHOWGRID, &NQPlotGraph::OnShowGrid, &NQPlotGraph::OnUpdateShowGrid},
    {NQPlotGraph::ID_GRAPH_SHOWCURSOR, &NQPlotGraph::OnShowCursor, &NQPlotGraph::OnUpdateShowCursor},
    {NQPlotGraph::ID_GRAPH_HIDELABEL, &NQPlotGraph::OnHideLabel, nullptr},
    {NQPlotGraph::ID_GRAPH_SAVEMETA, &NQPlotGraph::OnSaveMeta, nullptr},
    {NQPlotGraph::ID_GRAPH_COPYGRAPH, &NQPlotGraph::OnCopyGraph, nullptr},
    {NQPlotGraph::ID_GRAPH_HIDEGRAPH, &NQPlotGraph::OnHideGraph, &NQPlotGraph::OnUpdateHideNqgraph},
    {NQPlotGraph::ID_GRAPH_BLOWUP, &NQPlotGraph::OnBlowup, &NQPlotGraph::OnUpdateBlowup},
    {NQPlotGraph::ID_GRAPH_PRINTOPTION, &NQPlotGraph::OnPrintOption, nullptr},
    {NQPlotGraph::ID_GRAPH_PRINTSETUP, &NQPlotGraph::OnPrintSetup, nullptr},
    {NQPlotGraph::ID_GRAPH_PRINTGRAPH, &NQPlotGraph::OnPrintGraph, nullptr},
    {NQPlotGraph::ID_GRAPH_SHOWALL, &NQPlotGraph::OnShowAll, nullptr},
    {NQPlotGraph::ID_GRAPH_DELETETEXTALL, &NQPlotGraph::OnDeleteTextAll, nullptr},
    {NQPlotGraph::ID_GRAPH_ADDTEXTANNOTE, &NQPlotGraph::OnAddTextAnnote, nullptr},
    {NQPlotGraph::ID_GRAPH_EDITTITLE, &NQPlotGraph::OnEditTitle, nullptr},
    {NQPlotGraph::ID_GRAPH_EDITXAXISTEXT, &NQPlotGraph::OnEditXAxisText, nullptr},
    {NQPlotGraph::ID_GRAPH_EDITYAXISTEXT, &NQPlotGraph::OnEditYAxisText, nullptr},
    {NQPlotGraph::ID_GRAPH_APPLYCHANGES, &NQPlotGraph::OnApplyGraphChanges, nullptr},
    {NQPlotGraph::ID_GRAPH_DELETETEXTANNOTE, &NQPlotGraph::OnDeleteTextAnnote, nullptr},
    {NQPlotGraph::ID_GRAPH_COPYLABELTEXT, &NQPlotGraph::OnCopyLabelText, nullptr},
    {NQPlotGraph::ID_GRAPH_CUTTEXTANNOTE, &NQPlotGraph::OnCutTextAnnote, nullptr},
    {NQPlotGraph::ID_GRAPH_EDITTEXTANNOTE, &NQPlotGraph::OnEditTextAnnote, nullptr},
    {NQPlotGraph::ID_GRAPH_COPYTRACEDATA, &NQPlotGraph::OnCopyTraceData, nullptr},
    {NQPlotGraph::ID_GRAPH_PASTETRACEDATA, &NQPlotGraph::OnPastTraceData, nullptr},
    {NQPlotGraph::ID_EDIT_PASTE_TEXT, &NQPlotGraph::OnEditPasteText, &NQPlotGraph::OnUpdateEditPasteText},
};

// Prompt "\n" tooltip of the library's commands.
const std::pair<UINT, const char*> kStrings[] = {
    {28018, "Zoom in X\nZoom In"},
    {28019, "Zoom out to previous X display range before last zoom-in\nZoom Out"},
    {28020, "Display full X range\nFull Unzoom"},
    {28021, "Stacked multiple traces\nStack Traces"},
    {28022, "Overlay multiple traces\nOverlay Traces"},
    {28023, "Scale Y up by a factor of two"},
    {28024, "Scale Y down by 2"},
    {28025, "Normalize Y."},
    {28026, "Left mouse button is used for range selection"},
    {28028, "Add a peak identifier at the selected range"},
    {28029, "Add a free text at the right mouse position"},
    {28030, "Edit Y axis setup"},
    {28031, "Edit X axis setup"},
    {28032, "Edit plot trace setup"},
    {28033, "Edit graph setup"},
    {28034, "Show or hide peak identifier"},
    {28035, "Show or hide text label"},
    {28036, "Show or hide grid"},
    {28037, "Show or hide data cursor"},
    {28038, "Label text setup options"},
    {28039, "Delete the label from graph"},
    {28040, "Save all graphs to a metafile"},
    {28041, "Copy selected graph to clip board"},
    {28042, "Remove seleted trace from display\nRemove Trace"},
    {28044, "Configure the print layout"},
    {28045, "Setup printer"},
    {28046, "Send the active graph to printer"},
    {28055, "Center display\nCenter Display"},
    {28066, "Delete all text annotations in the graph"},
    {28068, "Add text annotation to graph"},
    {28083, "Delete text annotation"},
    {28084, "Copy text from graph to clipboard"},
    {28085, "Cut text from graph to clipboard"},
    {28086, "Modify graph annotation text"},
    {28087, "Overlaid Traces"},
    {57637, "Paste text from clipboard to graph"},
};

// Gives a window the keyboard focus back.
constexpr UINT WM_SETFOCUS = 0x0007;

void EnableItem(Menu& menu, UINT id, bool enable) {
  const int index = menu.find(id);
  if (index >= 0) menu.enableAt(index, enable);
}

}  // namespace

// --- the table --------------------------------------------------------------------------------------------------

void NQPlotGraph::RegisterGraphCommands() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const auto& [id, text] : kStrings) korvane::ui::RegisterString(id, text);
    for (const MenuItemSpec& item : GraphPopupMenu())
      if (item.id != 0) korvane::ui::RegisterCommand({item.id, item.text, 0, {}, {}});
  });
}

std::vector<MenuItemSpec> NQPlotGraph::GraphPopupMenu() {
  return {
      {ID_GRAPH_UNZOOM, "Single Unzoom"},
      {ID_GRAPH_DISPLAYALL, "Full Unzoom"},
      {0, "-"},
      {ID_GRAPH_HIDEGRAPH, "Remove Trace"},
      {0, "-"},
      {ID_GRAPH_COPYTRACEDATA, "Copy Trace &Data"},
      {ID_GRAPH_PASTETRACEDATA, "&Paste Trace Data"},
      {0, "-"},
      {ID_GRAPH_ADDTEXTANNOTE, "&Add Text Annotation ..."},
      {ID_GRAPH_EDITTEXTANNOTE, "&Edit Text"},
      {0, "-"},
      {ID_GRAPH_CUTTEXTANNOTE, "Cu&t Text"},
      {ID_GRAPH_COPYLABELTEXT, "&Copy Text"},
      {ID_EDIT_PASTE_TEXT, "&Paste Text"},
      {ID_GRAPH_DELETETEXTANNOTE, "&Delete Text"},
      {0, "-"},
      {ID_GRAPH_DELETETEXTALL, "Delete All Te&xt"},
  };
}

bool NQPlotGraph::OnCmdMsg(UINT id, CmdUI* ui) {
  for (const CommandEntry& e : kCommands) {
    if (e.id != id) continue;
    if (ui) {
      if (!e.update) return false;
      (this->*e.update)(ui);
    } else {
      if (!e.command) return false;
      (this->*e.command)();
    }
    return true;
  }
  return false;
}

// --- context menu -----------------------------------------------------------------------------------------------

void NQPlotGraph::OnContextMenu(QWidget* window, const QPoint& screen) {
  if (!m_pKit) return;
  QMenu popup(window ? window : m_pKit.data());
  for (const MenuItemSpec& item : GraphPopupMenu()) {
    if (item.id == 0) {
      popup.addSeparator();
    } else {
      QAction* action = popup.addAction(korvane::ui::ToQt(item.text));
      action->setData(item.id);
    }
  }
  korvane::ui::QtMenu menu(&popup);
  PrepareContextMenu(m_pKit->mapFromGlobal(screen), menu);
  // The graph may go while the menu is open (its page closes): run the choice only on a graph still there.
  const QPointer<chart::GraphWidget> kit = m_pKit;
  const QAction* chosen = popup.exec(screen);
  if (chosen && kit) RunContextCommand(chosen->data().toUInt());
}

void NQPlotGraph::RunContextCommand(UINT id) {
  // Remove Trace is the view's: it takes the trace out of the view's slots, not only the graph off the page.
  if (id == ID_GRAPH_HIDEGRAPH && View()) {
    ActivateGraph();
    if (View()->OnCmdMsg(id, nullptr)) return;
  }
  OnCmdMsg(id, nullptr);
}

void NQPlotGraph::PrepareContextMenu(const QPoint& kitPixel, Menu& menu) {
  if (!m_pKit) return;
  chart::GraphWidget& kit = *m_pKit;
  HighlightGraph(1);
  const QPointF at = kit.dataPosition(kitPixel, chart::Axis::X, chart::Axis::RightY);
  rRMouseX = at.x();
  rRMouseY = at.y();
  // The right button selects the object under it, so that the text commands act on what was clicked.
  kit.selectObject(kit.hitTest(kitPixel).object);
  const bool annotation = SelectedAnnotationSlot() >= 0;
  const bool peakLabel = !annotation && SelectedIsPoolLabel();

  NQPlotView* view = View();
  if (!view || !view->IsCopyAndPasteSupported()) {
    EnableItem(menu, ID_GRAPH_COPYTRACEDATA, false);
    EnableItem(menu, ID_GRAPH_PASTETRACEDATA, false);
  } else if (korvane::ui::ClipboardHasText()) {
    EnableItem(menu, ID_EDIT_PASTE_TEXT, true);
  } else {
    EnableItem(menu, ID_GRAPH_PASTETRACEDATA, false);
    EnableItem(menu, ID_EDIT_PASTE_TEXT, false);
  }
  const bool zoomed = GetZoomLevel() > 0;
  EnableItem(menu, ID_GRAPH_DISPLAYALL, zoomed);
  EnableItem(menu, ID_GRAPH_UNZOOM, zoomed);
  EnableItem(menu, ID_GRAPH_HIDEGRAPH, view && view->NumVisibleGraph() > 1);
  if (annotation) {
    EnableItem(menu, ID_GRAPH_ADDTEXTANNOTE, false);
  } else if (peakLabel) {
    for (const UINT id : {ID_GRAPH_ADDTEXTANNOTE, ID_GRAPH_EDITTEXTANNOTE, ID_GRAPH_CUTTEXTANNOTE,
                          ID_GRAPH_DELETETEXTANNOTE, ID_GRAPH_DELETETEXTALL})
      EnableItem(menu, id, false);
  } else {
    for (const UINT id :
         {ID_GRAPH_EDITTEXTANNOTE, ID_GRAPH_CUTTEXTANNOTE, ID_GRAPH_COPYLABELTEXT, ID_GRAPH_DELETETEXTANNOTE})
      EnableItem(menu, id, false);
  }
}

int NQPlotGraph::SelectedAnnotationSlot() const {
  const uint16_t selected = m_pKit ? m_pKit->selectedObject() : 0;
  if (selected == 0) return -1;
  for (size_t i = 0; i < m_pTextHandles.size(); ++i)
    if (m_pTextHandles[i] != 0 && m_pTextHandles[i] == selected) return int(i);
  return -1;
}

bool NQPlotGraph::SelectedIsPoolLabel() const {
  const uint16_t selected = m_pKit ? m_pKit->selectedObject() : 0;
  if (selected == 0 || !m_pPeakLabelPool) return false;
  for (int32_t i = 0; i < m_pPeakLabelPool->GetCount(); ++i)
    if (m_pPeakLabelPool->GetTextObject(i) == selected) return true;
  return false;
}

// --- update handlers --------------------------------------------------------------------------------------------

void NQPlotGraph::OnUpdateStacked(CmdUI* ui) { ui->SetCheck(1); }
void NQPlotGraph::OnUpdateOverlaid(CmdUI* ui) { ui->SetCheck(m_bOverlaid ? 1 : 0); }
void NQPlotGraph::OnUpdateBlowup(CmdUI* ui) { ui->SetCheck(m_bBlownUp ? 1 : 0); }
void NQPlotGraph::OnUpdateSelMode(CmdUI* ui) { ui->SetCheck(m_pSetup->SelMode == 1 ? 1 : 0); }
void NQPlotGraph::OnUpdateShowCursor(CmdUI* ui) { ui->SetCheck(m_pSetup->DataCursorOn ? 1 : 0); }
void NQPlotGraph::OnUpdateShowGrid(CmdUI* ui) { ui->SetCheck(m_pSetup->GridOn ? 1 : 0); }
void NQPlotGraph::OnUpdateShowLabel(CmdUI* ui) { ui->SetCheck(m_pSetup->PeakLabelOn ? 1 : 0); }
void NQPlotGraph::OnUpdateShowPeak(CmdUI* ui) { ui->SetCheck(m_pSetup->PeakLabelOn ? 1 : 0); }
void NQPlotGraph::OnUpdateHideNqgraph(CmdUI* ui) { ui->Enable(m_pView && m_pView->NumVisibleGraph() >= 2); }
void NQPlotGraph::OnUpdateEditPasteText(CmdUI* ui) { ui->Enable(korvane::ui::ClipboardHasText()); }

// --- zoom, scale, modes -----------------------------------------------------------------------------------------

void NQPlotGraph::GetZoomInRange(double* from, double* to) const {
  double min = 0.0, max = 0.0;
  if (m_pKit) m_pKit->axisRange(chart::Axis::X, min, max);
  const double span = max - min;
  double centre = min + span * 0.5;
  const double half = span * m_pSetup->ZoomFactor;
  if (const VXDataCursors* c = m_pDataCursors.get()) {
    if (c->IsCursorOn(1) && c->IsCursorShown(1))
      c->GetLocation(1, centre);
    else if (c->IsCursorOn(2) && c->IsCursorShown(2))
      c->GetLocation(2, centre);
  }
  *from = centre - half;
  if (*from < 0.0) *from = 0.0;
  *to = centre + half;
}

void NQPlotGraph::OnZoom() {
  double from = 0.0, to = 0.0;
  if (m_pSetup->SelMode == 1) {
    if (!GetSelBox().shown || !GetSelBoxCoord(&from, &to, nullptr, nullptr, nullptr)) return;
    ShowSelBox(FALSE);
  } else {
    GetZoomInRange(&from, &to);
  }
  ZoomAll(from, to);
}

void NQPlotGraph::OnUnzoom() {
  UnZoomAll(FALSE);
  if (m_pView && m_pView->GetViewLinkMode()) m_pView->ViewUnzoomed(FALSE);
}

void NQPlotGraph::OnDisplayAll() {
  UnZoomAll(TRUE);
  if (m_pView && m_pView->GetViewLinkMode()) m_pView->ViewUnzoomed(TRUE);
}

void NQPlotGraph::OnStacked() { SetPlotMode(0); }

namespace {

void ScaleTraceAtClick(NQPlotGraph& graph, double factor) {
  double x = NQPlotGraph::rRMouseX, y = NQPlotGraph::rRMouseY;
  uint16_t trace = 0;
  if (!graph.TraceCoord(&x, &y, &trace)) return;
  NQPlotTrace* t = graph.GetTrace(trace);
  if (t && t->IsVisible()) t->BlowTrace(factor);
}

}  // namespace

void NQPlotGraph::OnScaleUp() { ScaleTraceAtClick(*this, 2.0); }
void NQPlotGraph::OnScaleDown() { ScaleTraceAtClick(*this, 0.5); }
void NQPlotGraph::OnNormalize() { ScaleTraceAtClick(*this, 0.0); }

void NQPlotGraph::OnSelMode() { m_pSetup->SelMode = m_pSetup->SelMode == 0 ? 1 : 0; }

void NQPlotGraph::OnShowPeak() { ShowPeakLabel(m_pSetup->PeakLabelOn, 1); }
void NQPlotGraph::OnShowLabel() { ShowPeakLabel(!m_pSetup->PeakLabelOn, 0); }
void NQPlotGraph::OnShowGrid() { ShowGrid(!m_pSetup->GridOn); }
void NQPlotGraph::OnShowCursor() { ShowDataCursor(!m_pSetup->DataCursorOn, m_pSetup->DataCursorType); }

// --- peak identifiers -------------------------------------------------------------------------------------------

int16_t NQPlotGraph::AllocPeakObject() {
  for (size_t i = 0; i < m_ppPeakObjects.size(); ++i) {
    if (m_ppPeakObjects[i]->m_bFree) {
      m_ppPeakObjects[i]->m_bFree = 0;
      return int16_t(i);
    }
  }
  return -1;
}

void NQPlotGraph::FreePeakObject(int16_t index) {
  if (index >= 0 && size_t(index) < m_ppPeakObjects.size()) m_ppPeakObjects[size_t(index)]->FreePeakObj();
}

int16_t NQPlotGraph::FindPeakObject() {
  double x = rRMouseX, y = rRMouseY;
  uint16_t trace = 0;
  if (!TraceCoord(&x, &y, &trace)) return -1;
  for (size_t i = 0; i < m_ppPeakObjects.size(); ++i) {
    const PeakObject& m = *m_ppPeakObjects[i];
    if (m.m_bFree || m.m_nTraceIndex != trace) continue;
    if (m.m_pLeftBound->m_rX1 <= x && x <= m.m_pRightBound->m_rX1) return int16_t(i);
  }
  return -1;
}

void NQPlotGraph::OnAddPeak() {
  const double span = m_pSetup->YMax - m_pSetup->YMin;
  double x1 = 0.0, x2 = 0.0;
  uint16_t trace = 0;
  if (!GetSelBox().shown || !GetSelBoxCoord(&x1, &x2, nullptr, nullptr, &trace)) return;
  const int16_t index = AllocPeakObject();
  if (index < 0) return;
  PeakObject& marker = *m_ppPeakObjects[size_t(index)];
  marker.m_nTraceIndex = trace;
  const NQPlotTrace* t = GetTrace(trace);
  const double base = t ? t->m_rSecondOffset : 0.0;
  marker.m_pLeftBound->SetPosition(x1, x1, base, base + 0.1 * span);
  marker.m_pRightBound->SetPosition(x2, x2, base, base + 0.1 * span);
  marker.m_pBaseline->SetPosition(x1, x2, base, base);
  marker.m_pLabel->SetLabel(StringPrintf("Peak %d", int(index)).c_str());
  marker.m_pLabel->SetPosition((x1 + x2) * 0.5, base + span);
  marker.ShowPeakObj(1, 1);
}

void NQPlotGraph::OnDeletePeak() {
  const int16_t index = FindPeakObject();
  if (index >= 0) FreePeakObject(index);
}

void NQPlotGraph::OnHideLabel() {
  const uint16_t selected = m_pKit ? m_pKit->selectedObject() : 0;
  if (selected == 0) return;
  const chart::Descriptor* d = m_pKit->descriptor(selected);
  for (const auto& marker : m_ppPeakObjects) {
    if (d && d->owner == marker.get()) {
      marker->FreePeakObj();
      return;
    }
  }
  // Only an annotation is hidden: hiding an axis, a title or a plot here would lose it for good.
  if (SelectedAnnotationSlot() >= 0) FreeText(selected);
}

void NQPlotGraph::OnAddText() {
  double x = rRMouseX, y = rRMouseY;
  uint16_t trace = 0;
  if (!TraceCoord(&x, &y, &trace)) return;
  const std::string text = StringPrintf("%d: %.1f, %.1f", int(trace), x, y);
  AddText(text.c_str(), rRMouseX, rRMouseY, trace);
}

// --- forwarding commands ----------------------------------------------------------------------------------------

void NQPlotGraph::OnConfigGraph() { ShowGraphOptions(nullptr); }
void NQPlotGraph::OnCopyGraph() { CopyGraphToClip(); }
void NQPlotGraph::OnPrintGraph() { PrintGraph(); }

void NQPlotGraph::OnHideGraph() {
  if (!m_pView) return;
  if (NQPlotGraph* active = m_pView->GetActiveGraph()) active->OnHide();
}

void NQPlotGraph::OnBlowup() {
  if (m_pView) m_pView->OnCmdMsg(NQPlotView::kBlowUp, nullptr);
}

void NQPlotGraph::OnSaveMeta() {
  if (m_pView) m_pView->SavePageToMeta(nullptr);
}

// The page's print and printer setup when the graph stands on a view, the graph's own otherwise.
void NQPlotGraph::OnPrintOption() {
  if (m_pView)
    m_pView->PrintPage();
  else
    PrintGraph();
}

void NQPlotGraph::OnPrintSetup() {
  if (m_pView)
    m_pView->PrintSetup();
  else
    korvane::ui::PageSetup(m_pKit);
}

void NQPlotGraph::OnCopyTraceData() {
  if (m_pView) m_pView->OnEditCopyData();
}

void NQPlotGraph::OnPastTraceData() {
  if (m_pView) m_pView->OnEditPasteData();
}

void NQPlotGraph::OnShowAll() {
  if (m_pView && m_pView->GetViewKind() == 5) m_pView->ShowAllGraph(TRUE);
}

void NQPlotGraph::OnHide() {
  NQPlotView* view = m_pView;
  if (!view) return;
  if (view->NumVisibleGraph() > 1) {
    SetGraphTitleColor(m_pSetup->NotFocusedColor);
    ShowGraph(FALSE);
  }
  const int last = view->GetLastVisibleGraph();
  if (last < 0 || last >= view->GetSlotCount()) return;
  if (NQPlotGraph* graph = view->GetViewTrace(last)) {
    graph->HighlightGraph(1);
    graph->UpdateGraph();
  }
}

// --- object edits -----------------------------------------------------------------------------------------------

namespace {

// Our editor for a kit text: string, colour and font (its angle kept). True after OK.
bool EditTextObject(chart::GraphWidget& kit, uint16_t object) {
  VXTextObjectDlg dlg;
  chart::Font font = kit.font(object);
  dlg.m_strText = korvane::ui::FromQt(kit.text(object));
  dlg.m_nColor = kit.lineColor(object);
  dlg.m_strFace = korvane::ui::FromQt(font.face);
  dlg.m_nSize = font.size;
  dlg.m_bBold = font.weight >= 700;
  dlg.m_bItalic = font.italic;
  dlg.m_bUnderline = font.underline;
  if (vxgraphdlg::RunDialog(dlg, nullptr) != korvane::ui::IDOK) return false;
  font.face = korvane::ui::ToQt(dlg.m_strFace);
  font.size = dlg.m_nSize;
  font.weight = dlg.m_bBold ? 700 : 400;
  font.italic = dlg.m_bItalic != 0;
  font.underline = dlg.m_bUnderline != 0;
  kit.setText(object, korvane::ui::ToQt(dlg.m_strText));
  kit.setLineColor(object, uint16_t(dlg.m_nColor));
  kit.setFont(object, font);
  return true;
}

// Our editor for a trace's plot: colour, line style, plot type and line width.
void EditPlotObject(chart::GraphWidget& kit, NQPlotTrace& trace) {
  const uint16_t plot = trace.PlotObject();
  const chart::PlotStyle style = kit.plotStyle(plot);
  VXPlotObjectDlg dlg;
  dlg.m_nColor = trace.GetPlotColor();
  dlg.m_nStyle = style.lineStyle;
  dlg.m_nType = trace.GetPlotType();
  dlg.m_nWidth = style.width;
  if (vxgraphdlg::RunDialog(dlg, nullptr) != korvane::ui::IDOK) return;
  trace.SetPlotColor(uint16_t(dlg.m_nColor));
  trace.SetPlotStyle(uint16_t(dlg.m_nStyle));
  trace.SetPlotType(uint16_t(dlg.m_nType));
  kit.setLineWidth(plot, uint16_t(dlg.m_nWidth));
  kit.redrawObject(plot);
}

}  // namespace

void NQPlotGraph::EditObject(uint16_t object, int type) {
  chart::GraphWidget* kit = m_pKit;
  if (!kit) return;
  switch (chart::ObjectType(type)) {
    case chart::ObjectType::TickLabels:
      return;
    case chart::ObjectType::Text: {
      if (!EditTextObject(*kit, object)) return;
      const bool axisTitle =
          object == m_pXAxis->m_hTitle || object == m_pRightYAxis->m_hTitle || object == m_pLeftYAxis->m_hTitle;
      if (!axisTitle) return;
      for (PlotAxis* axis : {m_pXAxis.get(), m_pRightYAxis.get(), m_pLeftYAxis.get()})
        if (axis->m_hTitle == object) axis->SetTitle(korvane::ui::FromQt(kit->text(object)).c_str());
      const uint16_t color = kit->lineColor(object);
      if (color != 65535) SetAxisTitleColor(color);
      return;
    }
    case chart::ObjectType::Plot:
      for (const auto& trace : m_ppTraces) {
        if (trace->PlotObject() == object) {
          EditPlotObject(*kit, *trace);
          return;
        }
      }
      return;
    case chart::ObjectType::Axis: {
      // The axis dialog may recolour the axes; the axis keeps the colour it had.
      const bool x = object == m_pXAxis->m_hAxis || object == m_pRefXAxis->m_hAxis;
      const uint16_t color = kit->lineColor(x ? m_pXAxis->m_hAxis : m_pRightYAxis->m_hAxis);
      if (x)
        OnConfigXAxis();
      else
        OnConfigYAxis();
      SetAxisColor(color);
      return;
    }
    default:
      return;
  }
}

void NQPlotGraph::OnConfigPlot() {
  double x = rRMouseX, y = rRMouseY;
  uint16_t trace = 0;
  if (!TraceCoord(&x, &y, &trace) || !m_pKit) return;
  NQPlotTrace* t = GetTrace(trace);
  if (!t || !t->IsVisible()) return;
  const uint16_t plot = t->PlotObject();
  m_pKit->selectObject(plot);
  EditObject(plot, int(m_pKit->objectType(plot)));
}

void NQPlotGraph::EditTitleObject(uint16_t object) {
  if (!m_pKit || object == 0) return;
  m_pKit->selectObject(object);
  EditObject(object, int(chart::ObjectType::Text));
  // The handle of a sheet that has closed is dead: the message is not delivered and nothing is touched.
  if (korvane::ui::Resolve(m_pFocusWnd)) korvane::ui::send(m_pFocusWnd, WM_SETFOCUS);
}

void NQPlotGraph::OnEditTitle() { EditTitleObject(m_hTitle); }
void NQPlotGraph::OnEditXAxisText() { EditTitleObject(m_pXAxis ? m_pXAxis->m_hTitle : 0); }
void NQPlotGraph::OnEditYAxisText() { EditTitleObject(m_pLeftYAxis ? m_pLeftYAxis->m_hTitle : 0); }
