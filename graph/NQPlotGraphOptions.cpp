// The graph's options: the options sheet, whole setups and the style setters they end in, and the axis dialogs.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/PeakLabels.h"
#include "graph/VXDataCursors.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/AxisSetupDlgs.h"
#include "graph/ui/logic/GraphOptsSheet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/QtText.h"
#include "platform/ui/core/MessageBox.h"

namespace {

// The style flags arrive as ints and count as set when nonzero; bold becomes weight 700, otherwise
// 400. The angle is passed through as the kit expects it: the setters below use 0, 900 and 2700.
chart::Font KitFont(const std::string& face, int size, int angle, int bold, int italic, int underline) {
  chart::Font font;
  font.face = korvane::ui::ToQt(face);
  font.size = size;
  font.angle = angle;
  font.weight = bold ? 700 : 400;
  font.italic = italic != 0;
  font.underline = underline != 0;
  return font;
}

}  // namespace

// --- options sheet --------------------------------------------------------------------------------------------

namespace {

// The graphs of the graph's view in slot order; the graph alone without a view.
std::vector<NQPlotGraph*> ViewGraphs(NQPlotGraph* graph) {
  // Empty slots are skipped, so an index into the result is not a slot number. The options sheet
  // depends on the order when it pairs pages with graphs.
  NQPlotView* view = graph->View();
  if (!view) return {graph};
  std::vector<NQPlotGraph*> graphs;
  for (int slot = 0; slot < NQPlotView::kMaxGraphs; ++slot)
    if (NQPlotGraph* g = view->GetViewTrace(slot)) graphs.push_back(g);
  return graphs;
}

// A combo or radio index the user left without a choice keeps the current value.
template <class T>
void Take(T& field, int32_t index) {
  // The index is cast to the field's own type, so the sign test has to come first: -1 in a
  // uint16_t field would read as 65535.
  if (index >= 0) field = T(index);
}

// A font index without a name (an empty list) keeps the current face.
std::string FaceOr(const char* name, const std::string& current) { return name ? std::string(name) : current; }

// Multiplies a margin by new / old, truncated; an old size of 0 or a ratio of 0 leaves it.
void Rescale(int32_t& margin, int newSize, int oldSize) {
  // With sizes 10 and 15 a margin of 25 becomes 37, from 37.5. A new size of 0 gives the ratio 0
  // and leaves the margin, which would otherwise collapse and could not be scaled up again.
  if (oldSize == 0) return;
  const double ratio = double(newSize) / double(oldSize);
  if (ratio != 0.0) margin = int32_t(std::trunc(double(margin) * ratio));
}

}  // namespace

// The stored handle is resolved on each call. The result is null when it does not lead to an
// options sheet, so callers must test it.
VXGraphOptsSheet* NQPlotGraph::GetFocusWnd() const {
  return dynamic_cast<VXGraphOptsSheet*>(korvane::ui::Resolve(m_pFocusWnd));
}

// Gives the width of the kit's X range. The span may be written even when the result is false, so
// it is only to be used after true.
bool NQPlotGraph::GetKitXSpan(double& span) const {
  if (!m_pKit) return false;
  double xmin = 0.0, xmax = 0.0;
  m_pKit->axisRange(chart::Axis::X, xmin, xmax);
  span = xmax - xmin;
  // A range without width gives no bar scale: bar widths then use the fixed factors.
  return std::isfinite(span) && span > 0.0;
}

// Reads the first trace's style back into the sheet's terms: type 1 for bars, 0 for everything
// else. It is the inverse of SetTraceLineWidth, so the two must use the same factors.
void NQPlotGraph::GetLineTypeAndWidth(int32_t& type, int32_t& width) const {
  const NQPlotTrace* trace = GetTrace(0);
  // Without a kit or a first trace a default style stands in, so both outputs are still set.
  const chart::PlotStyle style = m_pKit && trace ? m_pKit->plotStyle(trace->PlotObject()) : chart::PlotStyle{};
  if (style.type != chart::PlotType::Bars) {
    type = 0;
    width = style.width;
    return;
  }
  type = 1;
  double span = 0.0;
  // The sheet shows a bar width in thousandths of the visible X span. With a span of 200, a kit
  // width of 1.0 is shown as 1.0 / 0.2 = 5; without a usable span the fixed factor 20 turns 0.25
  // into 5.
  const double shown = GetKitXSpan(span) ? style.barWidth / (span * 0.001) : style.barWidth * 20.0;
  // Clamping comes before the cast because converting a double outside the int32_t range is
  // undefined; infinities and NaN are shown as 0.
  width = std::isfinite(shown) ? int32_t(std::clamp(std::trunc(shown), -2147483648.0, 2147483647.0)) : 0;
}

// Type 6 is the bar type, and the width is then relative: 5 with a visible span of 200 sets 5 *
// 0.001 * 200 = 1.0, or 5 * 0.05 = 0.25 without a usable span. The result is fixed for the span
// shown at the time of the call.
void NQPlotGraph::SetTraceLineWidth(uint16_t type, int width) {
  const NQPlotTrace* trace = GetTrace(0);
  if (!m_pKit || !trace) return;
  if (type == 6) {
    double span = 0.0;
    m_pKit->setBarWidth(trace->PlotObject(), GetKitXSpan(span) ? width * 0.001 * span : width * 0.05);
  } else {
    // A negative width becomes 0 here; the bare cast would wrap it to a very wide line.
    m_pKit->setLineWidth(trace->PlotObject(), uint16_t(std::max(width, 0)));
  }
}

// Must run before SetGraphTitleFont, which overwrites the old size this compares with and divides
// by. The layout flag is left for the caller, who checks the graph height once after all margins
// are done.
void NQPlotGraph::RescaleTitleMargin(int newSize) {
  if (newSize == m_pSetup->GraphTitleSize) return;
  Rescale(m_nTopMargin, newSize, m_pSetup->GraphTitleSize);
  m_bLayoutChanged = 1;
}

// Must run before SetAxisLabelFont and SetAxisTickLabelFont, since it needs both old sizes. Only a
// changed title size triggers it; the tick size just enters the bottom ratio.
void NQPlotGraph::RescaleAxisTitleMargins(int newTitleSize, int newTickSize) {
  const NQPlotSetup& s = *m_pSetup;
  if (newTitleSize == s.AxisLabelSize) return;
  m_bLayoutChanged = 1;
  // The bottom margin is scaled by title and tick label size together, the side margins by the
  // title alone. With the title going from 10 to 20 and ticks staying at 10, a bottom margin of 40
  // becomes 60 (30 / 20) and a left margin of 30 becomes 60 (20 / 10).
  Rescale(m_nBottomMargin, newTickSize + newTitleSize, s.AxisTickLabelSize + s.AxisLabelSize);
  Rescale(m_nLeftMargin, newTitleSize, s.AxisLabelSize);
  Rescale(m_nRightMargin, newTitleSize, s.AxisLabelSize);
}

// The view page is filled from the graph that opened the sheet, but OnApplyGraphChanges writes it
// back to every graph of the view.
void NQPlotGraph::FillViewPage(VXViewSetupPage& page) const {
  const NQPlotSetup& s = *m_pSetup;
  page.m_bLinkTraces = IsLinked();
  // The page has a single background; it is read from the graph background and applied to both the
  // graph and the plot.
  page.m_nBackground = s.GraphBckgrnd;
  page.m_nFocusedColor = s.FocusedColor;
  page.m_nNotFocusedColor = s.NotFocusedColor;
  page.m_bSameSettings = s.SameSettings;
  page.m_nOverlayScaling = s.OverlayScaling;
  page.m_bOverlayAutoColor = s.OverlayAutoColor;
  page.SetFontByName(s.GrAnnotationFont.c_str());
  page.m_nAnnotSize = s.GrAnnotationSize;
  page.m_bAnnotBold = s.GrAnnotationBold;
  page.m_bAnnotItal = s.GrAnnotationItal;
  page.m_bAnnotUnder = s.GrAnnotationUnder;
  page.m_nAnnotColor = s.GrAnnotationTextColor;
}

// Mostly a copy of the setup; the trace colour, line type and width, peak label colour and name
// are asked of the graph itself. ApplyGraphPage is the counterpart, so a field added here needs
// its line there.
void NQPlotGraph::FillGraphPage(VXGenericSetupPage& page) const {
  using P = VXGenericSetupPage;
  const NQPlotSetup& s = *m_pSetup;
  page.m_bShowDataCursor = s.DataCursorOn;
  page.m_nCursorType = s.DataCursorType;
  page.m_nCursorYLabel = s.DataCursorYLabel;
  page.m_nCursorXXLabel = s.DataCursorXXLabel;
  page.m_nCursorWidth = s.DataCursorWidth;
  page.m_nCursorLineStyle = s.DataCursorStyle;
  page.m_nCursorColor = s.DataCursorColor;
  page.SetFontByName(s.DataCursorFont.c_str(), P::kCursorFont);
  page.m_nCursorSize = s.DataCursorSize;
  page.m_bCursorBold = s.DataCursorBold;
  page.m_bCursorItal = s.DataCursorItal;
  page.m_bCursorUnder = s.DataCursorUnder;
  page.m_bShowGrid = s.GridOn;
  page.m_bShowTickLabels = s.AxisLabelsOn;
  page.m_nAxisColor = s.AxisColor;
  page.m_nAxisWidth = s.AxisWidth;
  page.m_nAxisTitleColor = s.AxisTitleColor;
  page.m_bShowRightYAxis = s.RightYAxisOn;
  page.m_nTraceColor = GetPlotColor(0);
  // Modes 3 and 4 are the page's choices 1 and 2, and all other modes show as 0. ApplyGraphPage
  // writes choice 0 back as mode 1.
  page.m_nCompression = s.CompressionMode == 3 ? 1 : s.CompressionMode == 4 ? 2 : 0;
  GetLineTypeAndWidth(page.m_nLineType, page.m_nLineWidth);
  const NQPlotView* view = View();
  // Overlaid graphs go under one common name instead of the title of a single graph.
  page.m_strGraphName = view && view->AreGraphsOverlaid() ? "Overlaid Traces" : GetPlotTitle();
  page.SetFontByName(s.GraphTitleFont.c_str(), P::kTitleFont);
  page.m_nTitleSize = s.GraphTitleSize;
  page.m_bTitleBold = s.GraphTitleBold;
  page.m_bTitleItal = s.GraphTitleItal;
  page.m_bTitleUnder = s.GraphTitleUnder;
  page.SetFontByName(s.AxisLabelFont.c_str(), P::kAxisTitleFont);
  page.m_nAxisTitleSize = s.AxisLabelSize;
  page.m_bAxisTitleBold = s.AxisLabelBold;
  page.m_bAxisTitleItal = s.AxisLabelItal;
  page.m_bAxisTitleUnder = s.AxisLabelUnder;
  // This is the chosen colour, kept apart from the one currently on the axis, because an
  // unselected graph has its labels set to NotFocusedColor.
  page.m_nTickLabelColor = s.AxisLabelSetColor;
  page.SetFontByName(s.AxisTickLabelFont.c_str(), P::kTickLabelFont);
  page.m_nTickLabelSize = s.AxisTickLabelSize;
  page.m_bTickLabelBold = s.AxisTickLabelBold;
  page.m_bTickLabelItal = s.AxisTickLabelItal;
  page.m_bTickLabelUnder = s.AxisTickLabelUnder;
  page.m_nPeakLabelColor = GetPeakTextColor();
  page.SetFontByName(s.PeakLabelFont.c_str(), P::kPeakLabelFont);
  page.m_nPeakLabelSize = s.PeakLabelSize;
  page.m_bPeakLabelBold = s.PeakLabelBold;
  page.m_bPeakLabelItal = s.PeakLabelItal;
  page.m_bPeakLabelUnder = s.PeakLabelUnder;
}

// Fills the sheet from the graphs, runs it and applies it on OK. The Apply button goes through the
// same OnApplyGraphChanges while the sheet is open, and a later cancel does not take those changes
// back.
void NQPlotGraph::ShowGraphOptions(const char* captionPrefix) {
  using namespace korvane::ui;
  const std::vector<NQPlotGraph*> graphs = ViewGraphs(this);
  const NQPlotView* view = View();
  const int visible = view ? view->NumVisibleGraph() : (IsVisible() ? 1 : 0);
  // The graph's window: the sheet's Apply button reaches OnApplyGraphChanges through it.
  MessageTarget window;
  window.on(WM_COMMAND, [this](const Message& m) {
    if (m.wParam == VXGraphOptsSheet::kApplyCommand) OnApplyGraphChanges();
    return LRESULT{0};
  });
  // A font source that is already set is kept; the desktop fonts are the fallback and are in place
  // before the sheet is built.
  if (!CurrentGraphFontSource()) SetGraphFontSource(&vxgraphdlg::DesktopFonts());
  VXGraphOptsSheet sheet(window.handle(), unsigned(visible));
  if (sheet.GetPageCount() == 0) return;
  // Has to be set before the sheet runs, because OnApplyGraphChanges finds the sheet only through
  // this handle.
  m_pFocusWnd = sheet.handle();
  FillViewPage(sheet.ViewPage());
  int page = 0;
  // Pages are handed out to visible graphs in slot order. With slots 0 and 2 visible and 1 hidden,
  // page 0 belongs to slot 0 and page 1 to slot 2; OnApplyGraphChanges counts in the same way.
  for (NQPlotGraph* graph : graphs)
    if (graph->IsVisible())
      if (VXGenericSetupPage* p = sheet.GraphPage(page++)) graph->FillGraphPage(*p);
  sheet.SetCaptionPrefix(captionPrefix ? captionPrefix : "");
  if (vxgraphdlg::RunSheet(sheet, Kit()) == IDOK) OnApplyGraphChanges();
}

// Writes the sheet back to the graphs. The view page goes to every graph, hidden ones included; a
// graph page goes to its own visible graph, or to all graphs when they share the same settings.
void NQPlotGraph::OnApplyGraphChanges() {
  VXGraphOptsSheet* sheet = GetFocusWnd();
  if (!sheet || sheet->GetPageCount() == 0) return;
  const VXViewSetupPage& v = sheet->ViewPage();
  const std::vector<NQPlotGraph*> graphs = ViewGraphs(this);
  int pageIndex = 0;
  for (size_t i = 0; i < graphs.size(); ++i) {
    NQPlotGraph& g = *graphs[i];
    NQPlotSetup& s = *g.m_pSetup;
    // Null once the pages run out. The view-wide settings below are still applied then, and only
    // the graph page is left out.
    const VXGenericSetupPage* p = sheet->GraphPage(pageIndex);
    Take(s.OverlayScaling, v.m_nOverlayScaling);
    s.SameSettings = v.m_bSameSettings;
    Take(s.FocusedColor, v.m_nFocusedColor);
    Take(s.NotFocusedColor, v.m_nNotFocusedColor);
    g.SetLinkMode(v.m_bLinkTraces);
    s.OverlayAutoColor = v.m_bOverlayAutoColor;
    if (g.IsLinked()) {
      // The later graphs have not had their turn in this loop yet, so they are linked here, before
      // UpdateZoomRange runs for this one.
      for (size_t j = i + 1; j < graphs.size(); ++j) graphs[j]->SetLinkMode(TRUE);
      if (g.IsVisible()) g.UpdateZoomRange();
    }
    if (v.m_nBackground >= 0) {
      g.SetGraphBckgrnd(uint16_t(v.m_nBackground));
      g.SetPlotBckgrnd(uint16_t(v.m_nBackground));
    }
    if (v.m_nAnnotColor >= 0) g.SetGrAnnotationTextColor(uint16_t(v.m_nAnnotColor));
    // The style flags go before the font, since SetGrAnnotationFont builds the kit font from the
    // flags in the setup.
    g.SetGrAnnotationBold(v.m_bAnnotBold);
    g.SetGrAnnotationItal(v.m_bAnnotItal);
    g.SetGrAnnotationUnder(v.m_bAnnotUnder);
    g.SetGrAnnotationFont(FaceOr(v.GetFontName(), s.GrAnnotationFont), v.m_nAnnotSize);
    // The focus colours were taken from the page above, so these setters already see the new ones.
    if (g.IsSelected()) {
      g.SetGraphTitleColor(s.FocusedColor);
      g.SetAxisTitleColor(s.FocusedColor);
      // The page's colour is read directly because AxisLabelSetColor is not updated until
      // ApplyGraphPage runs further down.
      g.SetAxisLabelColor(p && p->m_nTickLabelColor >= 0 ? uint16_t(p->m_nTickLabelColor) : s.AxisLabelSetColor);
    } else {
      g.SetGraphTitleColor(s.NotFocusedColor);
      g.SetAxisTitleColor(s.NotFocusedColor);
      g.SetAxisLabelColor(s.NotFocusedColor);
    }
    if (!p || !(g.IsVisible() || s.SameSettings)) continue;
    g.ApplyGraphPage(*p);
    // With shared settings the index stays at 0, so every graph gets the first page. Otherwise it
    // moves on only after a page was applied, and a hidden graph uses none up.
    if (!s.SameSettings) ++pageIndex;
  }
}

// Applies one page to this graph. Negative choices keep the current value, and each font group
// runs in a fixed order: margins, style flags, then the font.
void NQPlotGraph::ApplyGraphPage(const VXGenericSetupPage& p) {
  using P = VXGenericSetupPage;
  NQPlotSetup& s = *m_pSetup;
  ShowDataCursor(p.m_bShowDataCursor, p.m_nCursorType >= 0 ? uint16_t(p.m_nCursorType) : s.DataCursorType);
  // The first argument picks the label: 4 for the Y label, 2 for the XX label.
  if (p.m_nCursorYLabel >= 0) SetDataCursorDisplayMode(4, uint16_t(p.m_nCursorYLabel));
  if (p.m_nCursorXXLabel >= 0) SetDataCursorDisplayMode(2, uint16_t(p.m_nCursorXXLabel));
  s.DataCursorWidth = uint16_t(std::max(p.m_nCursorWidth, 0));
  Take(s.DataCursorStyle, p.m_nCursorLineStyle);
  Take(s.DataCursorColor, p.m_nCursorColor);
  // The setup is written first and holds the values even while no cursors exist; existing cursors
  // are then brought in line with it.
  if (m_pDataCursors) m_pDataCursors->SetLineAttributes(s.DataCursorColor, s.DataCursorStyle, s.DataCursorWidth);
  s.DataCursorFont = FaceOr(p.GetFontName(P::kCursorFont), s.DataCursorFont);
  s.DataCursorSize = uint16_t(p.m_nCursorSize);
  s.DataCursorBold = p.m_bCursorBold;
  s.DataCursorItal = p.m_bCursorItal;
  s.DataCursorUnder = p.m_bCursorUnder;
  if (m_pDataCursors)
    m_pDataCursors->SetLabelFont(s.DataCursorFont, s.DataCursorSize, s.DataCursorBold, s.DataCursorItal,
                                 s.DataCursorUnder);
  ShowGrid(p.m_bShowGrid);
  s.AxisLabelsOn = p.m_bShowTickLabels;
  ShowAxisLabels(p.m_bShowTickLabels);
  if (p.m_nAxisColor >= 0) SetAxisColor(uint16_t(p.m_nAxisColor));
  SetAxisWidth(p.m_nAxisWidth);
  // The axis's present title is passed along with the switch; without a right axis it is empty.
  ShowRightYAxis(p.m_bShowRightYAxis, TRUE, m_pRightYAxis ? m_pRightYAxis->GetTitle().c_str() : "");
  s.CompressionMode = p.m_nCompression == 1 ? 3 : p.m_nCompression == 2 ? 4 : 1;
  if (p.m_nLineType >= 0) {
    // The page's choice 1 is the bar type 6, any other choice the line type 3. The type also
    // decides how the width is read: 5 is a line width for 3, but 5 thousandths of the visible
    // span for 6.
    const uint16_t type = p.m_nLineType == 1 ? 6 : 3;
    SetPlotType(type, 0);
    s.PlotType = type;
    SetTraceLineWidth(type, p.m_nLineWidth);
  }
  SetPlotWidth(p.m_nLineWidth);
  if (p.m_nTraceColor >= 0) SetPlotColor(uint16_t(p.m_nTraceColor), 0);

  // Comes first because SetGraphTitleFont below stores the new size, after which old and new would
  // be equal and the margin would not move.
  RescaleTitleMargin(p.m_nTitleSize);
  SetGraphTitleBold(p.m_bTitleBold);
  SetGraphTitleItal(p.m_bTitleItal);
  SetGraphTitleUnder(p.m_bTitleUnder);
  SetGraphTitleFont(FaceOr(p.GetFontName(P::kTitleFont), s.GraphTitleFont), p.m_nTitleSize);

  // Needs the old title and tick sizes, so it precedes both axis font setters below.
  RescaleAxisTitleMargins(p.m_nAxisTitleSize, p.m_nTickLabelSize);
  SetAxisLabelBold(p.m_bAxisTitleBold);
  SetAxisLabelItal(p.m_bAxisTitleItal);
  SetAxisLabelUnder(p.m_bAxisTitleUnder);
  SetAxisLabelFont(FaceOr(p.GetFontName(P::kAxisTitleFont), s.AxisLabelFont), p.m_nAxisTitleSize);

  Take(s.AxisLabelSetColor, p.m_nTickLabelColor);
  SetAxisTickLabelBold(p.m_bTickLabelBold);
  SetAxisTickLabelItal(p.m_bTickLabelItal);
  SetAxisTickLabelUnder(p.m_bTickLabelUnder);
  SetAxisTickLabelFont(FaceOr(p.GetFontName(P::kTickLabelFont), s.AxisTickLabelFont), p.m_nTickLabelSize);

  if (p.m_nPeakLabelColor >= 0) SetPeakTextColor(uint16_t(p.m_nPeakLabelColor));
  // The page offers no label style, so the current one is passed on. Unlike the other font
  // setters, this one takes the flags as arguments.
  SetPeakLabelFont(FaceOr(p.GetFontName(P::kPeakLabelFont), s.PeakLabelFont), p.m_nPeakLabelSize, p.m_bPeakLabelBold,
                   p.m_bPeakLabelItal, p.m_bPeakLabelUnder, s.PeakLabelStyle);
  // Either rescaling may have raised the flag; one height check covers both.
  if (m_bLayoutChanged) {
    CheckPlotGraphHeight(nullptr);
    m_bLayoutChanged = 0;
  }
  UpdateGraph();
}

// Takes over a whole setup; null does nothing. It is not one struct assignment because several
// steps compare with the old value: the colour setters return early on an equal colour, and the
// margins are scaled from the old font sizes.
void NQPlotGraph::SetGraphSetup(const NQPlotSetup* setup) {
  if (!setup) return;
  const NQPlotSetup s = *setup;  // the source may be this graph's own setup
  NQPlotSetup& own = *m_pSetup;
  own.FocusedColor = s.FocusedColor;
  own.NotFocusedColor = s.NotFocusedColor;
  SetLinkMode(s.LinkMode);
  own.SameSettings = s.SameSettings;
  own.RoundXAxis = s.RoundXAxis;
  own.CompressionMode = s.CompressionMode;
  own.OverlayScaling = s.OverlayScaling;
  own.PeakLabelMode = s.PeakLabelMode;
  own.OverlayAutoColor = s.OverlayAutoColor;
  if (IsLinked()) UpdateZoomRange();

  SetGraphBckgrnd(s.GraphBckgrnd);
  SetPlotBckgrnd(s.PlotBckgrnd);

  SetGrAnnotationTextColor(s.GrAnnotationTextColor);
  SetGrAnnotationBold(s.GrAnnotationBold);
  SetGrAnnotationItal(s.GrAnnotationItal);
  SetGrAnnotationUnder(s.GrAnnotationUnder);
  SetGrAnnotationFont(s.GrAnnotationFont, s.GrAnnotationSize);

  const bool selected = IsSelected() != 0;
  // The focus colours are read from the own setup, which already holds the new ones. An unselected
  // graph gets NotFocusedColor for its titles and labels alike.
  SetGraphTitleColor(selected ? own.FocusedColor : own.NotFocusedColor);
  SetAxisTitleColor(selected ? own.FocusedColor : own.NotFocusedColor);
  SetAxisLabelColor(selected ? s.AxisLabelColor : own.NotFocusedColor);

  ShowDataCursor(s.DataCursorOn, s.DataCursorType);
  SetDataCursorDisplayMode(4, s.DataCursorYLabel);
  SetDataCursorDisplayMode(2, s.DataCursorXXLabel);
  own.DataCursorWidth = s.DataCursorWidth;
  own.DataCursorStyle = s.DataCursorStyle;
  own.DataCursorColor = s.DataCursorColor;
  if (m_pDataCursors) m_pDataCursors->SetLineAttributes(s.DataCursorColor, s.DataCursorStyle, s.DataCursorWidth);
  own.DataCursorFont = s.DataCursorFont;
  own.DataCursorSize = s.DataCursorSize;
  own.DataCursorBold = s.DataCursorBold;
  own.DataCursorItal = s.DataCursorItal;
  own.DataCursorUnder = s.DataCursorUnder;
  if (m_pDataCursors)
    m_pDataCursors->SetLabelFont(s.DataCursorFont, s.DataCursorSize, s.DataCursorBold, s.DataCursorItal,
                                 s.DataCursorUnder);
  SetDataCursorLabelPrecision(s.DataCursorLabelPrecision);

  ShowGrid(s.GridOn);
  own.AxisLabelsOn = s.AxisLabelsOn;
  ShowAxisLabels(s.AxisLabelsOn);

  SetAxisColor(s.AxisColor);
  SetAxisWidth(s.AxisWidth);
  UpdateRYAxisLabel();
  ShowRightYAxis(s.RightYAxisOn, TRUE, m_pRightYAxis ? m_pRightYAxis->GetTitle().c_str() : "");

  SetPlotType(s.PlotType, 0);
  own.PlotType = s.PlotType;
  SetPlotWidth(s.PlotWidth);
  // PlotWidth serves both kinds of plot; for type 6 it is turned into a bar width from the visible
  // X span.
  SetTraceLineWidth(s.PlotType, s.PlotWidth);
  SetPlotColor(s.PlotColor, 0);

  // As in ApplyGraphPage, the margins are scaled before the font setters replace the old sizes,
  // and the flags are set before the fonts are built.
  RescaleTitleMargin(s.GraphTitleSize);
  SetGraphTitleBold(s.GraphTitleBold);
  SetGraphTitleItal(s.GraphTitleItal);
  SetGraphTitleUnder(s.GraphTitleUnder);
  SetGraphTitleFont(s.GraphTitleFont, s.GraphTitleSize);
  RescaleAxisTitleMargins(s.AxisLabelSize, s.AxisTickLabelSize);
  SetAxisLabelBold(s.AxisLabelBold);
  SetAxisLabelItal(s.AxisLabelItal);
  SetAxisLabelUnder(s.AxisLabelUnder);
  SetAxisLabelFont(s.AxisLabelFont, s.AxisLabelSize);

  own.AxisLabelSetColor = s.AxisLabelSetColor;
  SetAxisTickLabelBold(s.AxisTickLabelBold);
  SetAxisTickLabelItal(s.AxisTickLabelItal);
  SetAxisTickLabelUnder(s.AxisTickLabelUnder);
  SetAxisTickLabelFont(s.AxisTickLabelFont, s.AxisTickLabelSize);

  SetPeakTextColor(s.PeakTextColor);
  SetPeakLabelFont(s.PeakLabelFont, s.PeakLabelSize, s.PeakLabelBold, s.PeakLabelItal, s.PeakLabelUnder,
                   s.PeakLabelStyle);
  SetPeakBoundsOn(s.PeakBoundsOn);

  // Modes 2 and 3 use the absolute Y range, the others the percent range. With 0 to 5000 absolute
  // and 0 to 100 percent, mode 2 passes 0 and 5000, mode 1 passes 0 and 100.
  const bool absolute = s.AutoScaleMode == 2 || s.AutoScaleMode == 3;
  SetYModeAndRange(absolute ? s.AbsYDispMin : s.PctYDispMin, absolute ? s.AbsYDispMax : s.PctYDispMax, s.AutoScaleMode);
  if (m_bLayoutChanged) {
    CheckPlotGraphHeight(nullptr);
    m_bLayoutChanged = 0;
  }
}

// --- style setters --------------------------------------------------------------------------------------------

void NQPlotGraph::SetGraphTitleFont(std::string face, int size) {
  // The face is taken by value, so a caller may pass the setup's own string. It is moved into the
  // setup only after the kit font has been built from it.
  const NQPlotSetup& s = *m_pSetup;
  if (m_pKit) m_pKit->setFont(m_hTitle, KitFont(face, size, 0, s.GraphTitleBold, s.GraphTitleItal, s.GraphTitleUnder));
  m_pSetup->GraphTitleFont = std::move(face);
  m_pSetup->GraphTitleSize = uint16_t(size);
}

void NQPlotGraph::SetAxisLabelFont(std::string face, int size) {
  const NQPlotSetup& s = *m_pSetup;
  if (m_pKit) {
    // Each axis title has its own angle, so a font is built per axis. With a kit present all three
    // axes are dereferenced and must exist by then.
    const std::pair<PlotAxis*, int> titles[] = {
        {m_pXAxis.get(), 0}, {m_pLeftYAxis.get(), 900}, {m_pRightYAxis.get(), 2700}};
    for (const auto& [axis, angle] : titles)
      m_pKit->setFont(axis->m_hTitle, KitFont(face, size, angle, s.AxisLabelBold, s.AxisLabelItal, s.AxisLabelUnder));
  }
  m_pSetup->AxisLabelFont = std::move(face);
  m_pSetup->AxisLabelSize = uint16_t(size);
}

void NQPlotGraph::SetAxisTickLabelFont(std::string face, int size) {
  const NQPlotSetup& s = *m_pSetup;
  if (m_pKit) {
    // Tick labels are level on every axis, so one font serves all three.
    const chart::Font font = KitFont(face, size, 0, s.AxisTickLabelBold, s.AxisTickLabelItal, s.AxisTickLabelUnder);
    for (PlotAxis* axis : {m_pXAxis.get(), m_pLeftYAxis.get(), m_pRightYAxis.get()})
      m_pKit->setFont(axis->m_hLabels, font);
  }
  m_pSetup->AxisTickLabelFont = std::move(face);
  m_pSetup->AxisTickLabelSize = uint16_t(size);
}

void NQPlotGraph::SetPeakLabelFont(std::string face, int size, int bold, int italic, int underline, uint16_t style) {
  // The pool re-fonts its labels; without entries it has nothing to re-font and the setup stays as it was.
  if (!m_pPeakLabelPool || m_pPeakLabelPool->GetCount() == 0) return;
  // The pool takes an angle while the setup keeps the style it was derived from, so the angle is
  // worked out again whenever the font is set.
  m_pPeakLabelPool->SetFont(face.c_str(), size, bold, italic, underline, PeakLabelAngle(style));
  m_pSetup->PeakLabelFont = std::move(face);
  m_pSetup->PeakLabelSize = uint16_t(size);
  SetPeakLabelBold(bold);
  SetPeakLabelItal(italic);
  SetPeakLabelUnder(underline);
  m_pSetup->PeakLabelStyle = style;
}

void NQPlotGraph::SetGrAnnotationFont(std::string face, int size) {
  const NQPlotSetup& s = *m_pSetup;
  if (m_pKit) {
    const chart::Font font = KitFont(face, size, 0, s.GrAnnotationBold, s.GrAnnotationItal, s.GrAnnotationUnder);
    for (uint16_t text : m_pTextHandles) m_pKit->setFont(text, font);
  }
  m_pSetup->GrAnnotationFont = std::move(face);
  m_pSetup->GrAnnotationSize = uint16_t(size);
}

void NQPlotGraph::SetGrAnnotationTextColor(uint16_t color) {
  // An equal colour returns before the kit is touched, so writing the setup field beforehand would
  // keep the texts from being recoloured.
  if (color == m_pSetup->GrAnnotationTextColor) return;
  m_pSetup->GrAnnotationTextColor = color;
  if (m_pKit)
    for (uint16_t text : m_pTextHandles) m_pKit->setLineColor(text, color);
}

void NQPlotGraph::SetPeakTextColor(uint16_t color) {
  if (color == m_pSetup->PeakTextColor) return;
  m_pSetup->PeakTextColor = color;
  // Without a label list only the setup changes; otherwise the colour is also stored in each
  // existing label.
  if (!m_pPeakLabels) return;
  for (int32_t i = 0; i < m_pPeakLabels->GetCount(); ++i) m_pPeakLabels->GetAt(i)->m_nColor = color;
}

void NQPlotGraph::SetAxisWidth(int width) {
  if (m_pKit)
    for (PlotAxis* axis : {m_pXAxis.get(), m_pLeftYAxis.get(), m_pRightYAxis.get()})
      m_pKit->setLineWidth(axis->m_hAxis, uint16_t(std::max(width, 0)));
  m_pSetup->AxisWidth = uint16_t(width);
}

void NQPlotGraph::UpdateGraphFont() {
  const NQPlotSetup& s = *m_pSetup;
  // Arial 10, plain and with style 0, counts as the font the pool has anyway, so only a setup that
  // differs from it is pushed. Unlike SetPeakLabelFont, this also sets the font on a pool without
  // entries.
  const bool isDefault = s.PeakLabelFont == "Arial" && s.PeakLabelSize == 10 && !s.PeakLabelBold && !s.PeakLabelItal &&
                         !s.PeakLabelUnder && s.PeakLabelStyle == 0;
  if (isDefault || !m_pPeakLabelPool) return;
  m_pPeakLabelPool->SetFont(s.PeakLabelFont.c_str(), s.PeakLabelSize, s.PeakLabelBold, s.PeakLabelItal,
                            s.PeakLabelUnder, PeakLabelAngle(s.PeakLabelStyle));
}

// --- axis dialogs ---------------------------------------------------------------------------------------------

void NQPlotGraph::OnConfigXAxis() {
  // Asks for an X range and zooms to it. A rejected entry shows a message and leaves the zoom as
  // it was; the dialog is not opened again.
  VXXAxisSetupDlg dialog;
  double from = 0.0, to = 0.0;
  GetCurXRange(&from, &to);
  // The dialog holds floats, so about seven digits survive: 1234.56789 comes back as roughly
  // 1234.5679 even if the user edits nothing.
  dialog.m_rFrom = float(from);
  dialog.m_rTo = float(to);
  if (vxgraphdlg::RunDialog(dialog, nullptr) != korvane::ui::IDOK) return;
  from = dialog.m_rFrom;
  to = dialog.m_rTo;
  // Equal bounds are refused too, since they would leave a range without width.
  if (from >= to) {
    korvane::ui::ask("Maximum X value must be greater than minimum value");
    return;
  }
  // A bound of 0 is accepted; only values below it are refused.
  if (from < 0.0 || to < 0.0) {
    korvane::ui::ask("Range must be positive values");
    return;
  }
  ZoomAll(from, to);
  // In link mode the view is told about the new range as well, after this graph has zoomed.
  if (NQPlotView* view = View(); view && view->GetViewLinkMode()) view->ViewZoomed(from, to);
}

void NQPlotGraph::OnConfigYAxis() {
  const double dataMin = GetAbsYMin();
  double dataMax = GetAbsYMax();
  // Flat data would give the dialog an empty range, so it is widened by one: 50 to 50 becomes 50
  // to 51.
  if (dataMin == dataMax) dataMax = dataMin + 1.0;
  const NQPlotSetup& s = *m_pSetup;
  // The dialog lists display relative before base-peak relative: indexes 0 and 1 are modes 1 and 0.
  int index = 0;
  double from = s.PctYDispMin, to = s.PctYDispMax;
  switch (s.AutoScaleMode) {
    case 0:
      index = 1;
      break;
    case 2:
      index = 2;
      // A fixed range counts as set only when its upper bound is above 0; until then the dialog
      // starts from the data range.
      from = m_rFixedYTo > 0.0 ? m_rFixedYFrom : dataMin;
      to = m_rFixedYTo > 0.0 ? m_rFixedYTo : dataMax;
      break;
    case 3:
      index = 3;
      from = dataMin;
      to = dataMax;
      break;
    default:
      break;
  }
  VXYAxisSetupDlg dialog;
  dialog.SetModeAndRange(index, from, to, dataMin, dataMax, s.MinYUpperBound, s.UseMinYUpperBound);
  if (vxgraphdlg::RunDialog(dialog, nullptr) != korvane::ui::IDOK) return;
  // Swaps 0 and 1 back from dialog index to mode; 2 and 3 are the same in both. This must stay the
  // inverse of the switch above.
  const uint16_t mode = dialog.m_nMode == 0 ? 1 : dialog.m_nMode == 1 ? 0 : uint16_t(dialog.m_nMode);
  from = dialog.m_rFrom;
  to = dialog.m_rTo;
  if (mode == 2 || mode == 3) {
    ShowRightYAxis(TRUE, TRUE, m_pRightYAxis ? m_pRightYAxis->GetTitle().c_str() : "");
    // The fixed range is kept as entered, before the lower bound is adjusted below, so the dialog
    // shows the user's own number next time. The adjustment turns 1000 into about 999.999 for the
    // display only.
    if (mode == 2) {
      m_rFixedYFrom = from;
      m_rFixedYTo = to;
    }
    // Just below the data minimum, so the lowest point stays inside the display.
    if (from == dataMin) from *= double(0.999999f);
  }
  if (from < to) {
    // The limit is set first, so that it is already in force when the new range is applied.
    UseMinYUpperBound(dialog.m_bUseLimit, dialog.m_rLimit);
    SetYModeAndRange(from, to, mode);
  } else {
    korvane::ui::ask("Maximum Y value must be greater than minimum value");
  }
}
