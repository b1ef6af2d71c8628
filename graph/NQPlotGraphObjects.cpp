// The graph's own objects: axes and titles with their colours, plot attributes per trace, annotation slots, peak
// markers and the peak-label layout.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/GraphObjects.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/OverlayScaling.h"
#include "graph/PeakLabels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/ui/QtText.h"

namespace {

// Upper limit on peak labels drawn at once; the list itself may hold more.
constexpr int32_t kPeakLabelSlots = 100;
constexpr uint16_t kAnnotationAlignment = 6;

// The setup keeps its style flags as integers, so a nonzero value counts as on. Bold and normal
// map to the usual weights 700 and 400.
chart::Font FontOf(const std::string& face, int size, int bold, int italic, int underline) {
  chart::Font font;
  font.face = korvane::ui::ToQt(face);
  font.size = size;
  font.weight = bold ? 700 : 400;
  font.italic = italic != 0;
  font.underline = underline != 0;
  return font;
}

}  // namespace

// Creates the axis and label objects even without a kit, because other methods dereference them
// unchecked. Markers and text handles are appended to their vectors, so this is meant to run once
// per graph.
void NQPlotGraph::BuildGraphObjects() {
  chart::GraphWidget* kit = m_pKit.data();
  const NQPlotSetup& s = *m_pSetup;
  m_pXAxis = std::make_unique<PlotAxis>(this);
  m_pRefXAxis = std::make_unique<PlotAxis>(this);
  m_pRightYAxis = std::make_unique<PlotAxis>(this);
  m_pLeftYAxis = std::make_unique<PlotAxis>(this);
  m_pPeakLabels = std::make_unique<VXPeakLabelList>();
  m_pPeakLabelPool = std::make_unique<VXGraphPeakLabelList>(kPeakLabelSlots, this);
  if (!kit) return;
  m_hTitle = kit->graphTitleObject();
  // Ties each PlotAxis to its kit axis. The hidden X axis gets its handles but none of the colours
  // or fonts set in the loop.
  const std::pair<PlotAxis*, chart::Axis> axes[] = {{m_pXAxis.get(), chart::Axis::X},
                                                    {m_pRefXAxis.get(), chart::Axis::HiddenX},
                                                    {m_pRightYAxis.get(), chart::Axis::RightY},
                                                    {m_pLeftYAxis.get(), chart::Axis::LeftY}};
  const chart::Font labelFont =
      FontOf(s.AxisTickLabelFont, s.AxisTickLabelSize, s.AxisTickLabelBold, s.AxisTickLabelItal, s.AxisTickLabelUnder);
  const chart::Font titleFont =
      FontOf(s.AxisLabelFont, s.AxisLabelSize, s.AxisLabelBold, s.AxisLabelItal, s.AxisLabelUnder);
  for (const auto& [axis, a] : axes) {
    axis->m_hAxis = kit->axisObject(a);
    axis->m_hLabels = kit->tickLabelObject(a);
    axis->m_hTitle = kit->titleObject(a);
    if (a == chart::Axis::HiddenX) continue;
    kit->setLineColor(axis->m_hLabels, s.AxisLabelColor);
    kit->setLineColor(axis->m_hTitle, s.AxisTitleColor);
    kit->setFont(axis->m_hLabels, labelFont);
    chart::Font font = titleFont;
    // The same angles are written to titleAngle after the loop; a change here needs the same
    // change there.
    font.angle = a == chart::Axis::X ? 0 : a == chart::Axis::LeftY ? 900 : 2700;
    kit->setFont(axis->m_hTitle, font);
  }
  kit->updateAxis(chart::Axis::LeftY, [](auto& axis) { axis.titleAngle = 900; });
  kit->updateAxis(chart::Axis::RightY, [](auto& axis) { axis.titleAngle = 2700; });
  // The handles filled in above must exist before these calls. Since the right axis is passed its
  // own setup flag, ShowRightYAxis sees no change and leaves the plot area alone.
  ShowXAxis(s.XAxisOn, 1, m_pXAxis->GetTitle().c_str());
  ShowRightYAxis(s.RightYAxisOn, 1, m_pRightYAxis->GetTitle().c_str());
  ShowLeftYAxis(s.LeftYAxisOn, 1, m_pLeftYAxis->GetTitle().c_str());
  // Also writes 1 into the setup, whatever it held before.
  ShowAxisLabels(1);
  ShowGrid(s.GridOn);

  for (uint16_t i = 0; i < m_nMaxPeakObjects; ++i) m_ppPeakObjects.push_back(std::make_unique<PeakObject>(this));

  kit->setFont(m_hTitle,
               FontOf(s.GraphTitleFont, s.GraphTitleSize, s.GraphTitleBold, s.GraphTitleItal, s.GraphTitleUnder));
  kit->setLineColor(m_hTitle, s.GraphTitleColor);
  ShowPlotTitle(s.PlotTitleOn, "");

  kit->setDefaultText(s.GrAnnotationTextColor, FontOf(s.GrAnnotationFont, s.GrAnnotationSize, s.GrAnnotationBold,
                                                      s.GrAnnotationItal, s.GrAnnotationUnder));
  // The texts are made in advance and hidden. Hidden is what AllocText reads as free, so a slot
  // left visible here could never be handed out.
  for (uint16_t i = 0; i < m_nMaxTexts; ++i) {
    const uint16_t text = kit->addText(chart::Axis::X, chart::Axis::RightY, QString(), 0, 0, kAnnotationAlignment);
    kit->showObject(text, false);
    m_pTextHandles.push_back(text);
  }

  // The label objects must exist before the line style, font and colours below can be applied to
  // them.
  m_pPeakLabelPool->CreateAll(m_pPeakLabels.get());
  m_pPeakLabelPool->SetLineStyle(s.AxisColor, 0, uint16_t(s.AxisWidth + 1));
  m_pPeakLabelPool->SetFont(s.PeakLabelFont.c_str(), s.PeakLabelSize, s.PeakLabelBold, s.PeakLabelItal,
                            s.PeakLabelUnder, 0);
  for (int32_t i = 0; i < m_pPeakLabelPool->GetCount(); ++i)
    kit->setLineColor(m_pPeakLabelPool->GetTextObject(i), s.PeakTextColor);
  // Labels stay hidden until UpdatePeakLabels places them.
  m_pPeakLabelPool->ShowAll(0);
}

// --- titles and axes --------------------------------------------------------------------------------------------

void NQPlotGraph::ShowPlotTitle(int show, const char* title) {
  // The setup records the flag even without a kit. Hiding keeps the old text; showing replaces it,
  // with a null title giving an empty one.
  m_pSetup->PlotTitleOn = show;
  if (!m_pKit) return;
  m_pKit->showObject(m_hTitle, show != 0);
  if (show) m_pKit->setText(m_hTitle, korvane::ui::ToQt(title ? title : ""));
}

// Read back from the kit, so without one the title is empty, whatever was passed to ShowPlotTitle.
std::string NQPlotGraph::GetPlotTitle() const {
  return m_pKit ? korvane::ui::FromQt(m_pKit->text(m_hTitle)) : std::string();
}

namespace {

// Common part of the three axis methods. Hiding takes away the line, the labels and the title
// together but leaves the title text as it was.
void ShowAxis(chart::GraphWidget* kit, PlotAxis& axis, int show, int labels, const char* title) {
  if (!kit) return;
  if (!show) {
    kit->showObject(axis.m_hAxis, false);
    kit->showObject(axis.m_hLabels, false);
    kit->showObject(axis.m_hTitle, false);
    return;
  }
  axis.SetTitle(title);
  // Uses the title as the axis object now holds it, not the argument, so screen and axis object
  // agree.
  kit->setText(axis.m_hTitle, korvane::ui::ToQt(axis.GetTitle()));
  kit->showObject(axis.m_hTitle, true);
  kit->showObject(axis.m_hAxis, true);
  kit->showObject(axis.m_hLabels, labels != 0);
}

}  // namespace

void NQPlotGraph::ShowXAxis(int show, int labels, const char* title) {
  m_pSetup->XAxisOn = show;
  ShowAxis(m_pKit.data(), *m_pXAxis, show, labels, title);
}

void NQPlotGraph::ShowLeftYAxis(int show, int labels, const char* title) {
  m_pSetup->LeftYAxisOn = show;
  ShowAxis(m_pKit.data(), *m_pLeftYAxis, show, labels, title);
}

void NQPlotGraph::ShowRightYAxis(int show, int labels, const char* title) {
  NQPlotSetup& s = *m_pSetup;
  // The plot area is put back where the setup has it whenever the axis comes or goes.
  if (show != s.RightYAxisOn && m_pKit) {
    // Must compare with the old flag, which is why RightYAxisOn is updated only after this block.
    SetPlotPos(s.PlotAreaX1, s.PlotAreaX2, s.PlotAreaY1, s.PlotAreaY2);
    if (show == 1) {
      double xmin = 0, xmax = 0;
      m_pKit->axisRange(chart::Axis::X, xmin, xmax);
      // Puts the axis at the right end of the X range currently shown: for a range of 0 to 50 it
      // crosses at 50.
      m_pKit->updateAxis(chart::Axis::RightY, [&](auto& axis) { axis.intercept = xmax; });
    }
  }
  s.RightYAxisOn = show;
  ShowAxis(m_pKit.data(), *m_pRightYAxis, show, labels, title);
}

// Can be called before BuildGraphObjects; the title is then empty.
std::string NQPlotGraph::GetXAxisTitle() const { return m_pXAxis ? m_pXAxis->GetTitle() : std::string(); }

void NQPlotGraph::ShowAxisLabels(int show) {
  m_pSetup->AxisLabelsOn = show;
  if (!m_pKit) return;
  m_pKit->showObject(m_pXAxis->m_hLabels, show != 0);
  // Touched only while the right axis is on, so this call does not bring up labels for an axis
  // that is switched off.
  if (m_pSetup->RightYAxisOn) m_pKit->showObject(m_pRightYAxis->m_hLabels, show != 0);
  m_pKit->showObject(m_pLeftYAxis->m_hLabels, show != 0);
}

void NQPlotGraph::ShowGrid(int show) {
  m_pSetup->GridOn = show;
  if (!m_pKit) return;
  // The grid belongs to the X and left Y axes; SetAxisColor colours it on the same two.
  for (const chart::Axis a : {chart::Axis::X, chart::Axis::LeftY})
    m_pKit->updateAxis(a, [&](auto& axis) { axis.grid = show != 0; });
}

// Only records the flag; nothing is redrawn from here.
void NQPlotGraph::ShowHighlight(int show) { m_pSetup->HighlightOn = show; }

void NQPlotGraph::ShowPeakLabel(int show, int lines) {
  m_pSetup->PeakLabelOn = show;
  // Free markers are not in use and are left as they are.
  for (const auto& marker : m_ppPeakObjects)
    if (!marker->m_bFree) marker->ShowPeakObj(show, lines);
}

// --- colours ----------------------------------------------------------------------------------------------------

void NQPlotGraph::SetGraphBckgrnd(uint16_t color) {
  // The colour goes through its RGB value and back to a palette index before it reaches the kit,
  // while the setup keeps the index as given.
  if (m_pKit) m_pKit->setBackground(chart::Palette::index(chart::Palette::rgb(color)));
  m_pSetup->GraphBckgrnd = color;
}

void NQPlotGraph::SetPlotBckgrnd(uint16_t color) {
  if (m_pKit) m_pKit->setPlotBackground(chart::Palette::index(chart::Palette::rgb(color)));
  m_pSetup->PlotBckgrnd = color;
}

uint16_t NQPlotGraph::GetGraphBckgrnd() {
  // The kit's current colour overwrites the setup's, so reading also brings the setup up to date.
  // Without a kit the stored value is returned.
  if (m_pKit) m_pSetup->GraphBckgrnd = chart::Palette::index(chart::Palette::rgb(m_pKit->background()));
  return m_pSetup->GraphBckgrnd;
}

uint16_t NQPlotGraph::GetPlotBckgrnd() {
  if (m_pKit) m_pSetup->PlotBckgrnd = chart::Palette::index(chart::Palette::rgb(m_pKit->plotBackground()));
  return m_pSetup->PlotBckgrnd;
}

void NQPlotGraph::SetAxisColor(uint16_t color) {
  NQPlotSetup& s = *m_pSetup;
  // The comparison is with the setup, not with what the kit shows, so an equal value returns
  // without repainting.
  if (color == s.AxisColor) return;
  s.AxisColor = color;
  if (!m_pKit) return;
  for (const PlotAxis* axis : {m_pXAxis.get(), m_pRightYAxis.get(), m_pLeftYAxis.get()})
    m_pKit->setLineColor(axis->m_hAxis, color);
  for (const chart::Axis a : {chart::Axis::X, chart::Axis::LeftY})
    m_pKit->updateAxis(a, [&](auto& axis) { axis.gridColor = color; });
}

uint16_t NQPlotGraph::GetAxisColor() {
  // One axis is enough to ask, since SetAxisColor gives the X, right and left axes the same
  // colour.
  if (m_pKit) m_pSetup->AxisColor = m_pKit->lineColor(m_pXAxis->m_hAxis);
  return m_pSetup->AxisColor;
}

void NQPlotGraph::SetAxisLabelColor(uint16_t color) {
  if (color == m_pSetup->AxisLabelColor) return;
  m_pSetup->AxisLabelColor = color;
  if (!m_pKit) return;
  for (PlotAxis* axis : {m_pXAxis.get(), m_pRightYAxis.get(), m_pLeftYAxis.get()}) {
    m_pKit->setLineColor(axis->m_hLabels, color);
    // The axis object's copy is kept in step with the kit and stays unchanged while there is no
    // kit.
    axis->m_nLabelColor = color;
  }
}

void NQPlotGraph::SetAxisTitleColor(uint16_t color) {
  if (color == m_pSetup->AxisTitleColor) return;
  m_pSetup->AxisTitleColor = color;
  if (!m_pKit) return;
  for (PlotAxis* axis : {m_pXAxis.get(), m_pRightYAxis.get(), m_pLeftYAxis.get()}) {
    m_pKit->setLineColor(axis->m_hTitle, color);
    axis->m_nTitleColor = color;
  }
}

// Without a kit nothing is stored, unlike SetAxisTitleColor, which records the colour in the setup
// first.
void NQPlotGraph::SetGraphTitleColor(uint16_t color) {
  if (!m_pKit) return;
  NQPlotSetup& s = *m_pSetup;
  // Both the graph title and the X axis title must match before the work is skipped, so a title
  // recoloured on its own is still brought back in line.
  if (m_pKit->lineColor(m_hTitle) == color && m_pKit->lineColor(m_pXAxis->m_hTitle) == color) return;
  s.GraphTitleColor = color;
  s.AxisTitleColor = color;
  m_pKit->setLineColor(m_hTitle, color);
  // The tick labels show whether this is the focused graph.
  const uint16_t labels = color == s.FocusedColor ? s.AxisLabelSetColor : s.NotFocusedColor;
  // The setup follows the screen, so a later SetAxisLabelColor compares with the colour actually
  // in use.
  s.AxisLabelColor = labels;
  for (PlotAxis* axis : {m_pXAxis.get(), m_pRightYAxis.get(), m_pLeftYAxis.get()}) {
    m_pKit->setLineColor(axis->m_hTitle, color);
    axis->m_nTitleColor = color;
    m_pKit->setLineColor(axis->m_hLabels, labels);
    axis->m_nLabelColor = labels;
  }
}

// --- plot attributes per trace ----------------------------------------------------------------------------------

void NQPlotGraph::SetPlotColor(uint16_t color, uint16_t trace) {
  NQPlotTrace* t = GetTrace(trace);
  if (!t) return;
  t->SetPlotColor(color);
  // The setup keeps one plot colour, that of trace 0; other traces hold theirs themselves.
  if (trace == 0) m_pSetup->PlotColor = color;
}

void NQPlotGraph::SetPlotStyle(uint16_t style, uint16_t trace) {
  if (NQPlotTrace* t = GetTrace(trace)) t->SetPlotStyle(style);
}

void NQPlotGraph::SetPlotType(uint16_t type, uint16_t trace) {
  if (NQPlotTrace* t = GetTrace(trace)) t->SetPlotType(type);
}

uint16_t NQPlotGraph::GetPlotColor(uint16_t trace) const {
  const NQPlotTrace* t = GetTrace(trace);
  // Zero also stands for a missing trace or one with no plot object yet, so callers cannot tell
  // that from colour 0.
  return t && t->PlotObject() ? t->GetPlotColor() : 0;
}

uint16_t NQPlotGraph::GetPlotStyle(uint16_t trace) const {
  const NQPlotTrace* t = GetTrace(trace);
  // Read from the kit's plot object, not from the trace, so it needs a kit as well.
  return t && t->PlotObject() && m_pKit ? m_pKit->plotStyle(t->PlotObject()).lineStyle : 0;
}

uint16_t NQPlotGraph::GetPlotType(uint16_t trace) const {
  const NQPlotTrace* t = GetTrace(trace);
  return t && t->PlotObject() ? t->GetPlotType() : 0;
}

// --- annotation slots -------------------------------------------------------------------------------------------

uint16_t NQPlotGraph::AllocText() {
  // Hands out the first hidden text and shows it at once, which is what marks it as taken. Returns
  // 0 when the slots are used up. Hiding a text by other means also frees it.
  if (!m_pKit) return 0;
  for (const uint16_t text : m_pTextHandles) {
    if (m_pKit->objectType(text) == chart::ObjectType::Text && !m_pKit->objectVisible(text)) {
      m_pKit->showObject(text, true);
      return text;
    }
  }
  return 0;
}

void NQPlotGraph::FreeText(uint16_t object) {
  // The handle stays in the slot list and the old text stays in the object until AddText
  // overwrites it.
  if (m_pKit) m_pKit->showObject(object, false);
}

uint16_t NQPlotGraph::AddGraphText(const char* text, double x, double y, uint16_t trace) {
  // Converted before a slot is taken, so coordinates that cannot be converted cost no slot.
  if (!GraphCoord(&x, &y, trace)) return 0;
  return AddText(text, x, y, trace);
}

uint16_t NQPlotGraph::AddText(const char* text, double x, double y, uint16_t) {
  const uint16_t object = AllocText();
  if (object == 0) return 0;
  // No check for the kit is needed here: AllocText returns a nonzero handle only when there is
  // one.
  m_pKit->setText(object, korvane::ui::ToQt(text ? text : ""));
  m_pKit->moveObject(object, x, y, 0.0, 0.0);
  return object;
}

// --- peak markers -----------------------------------------------------------------------------------------------

PeakObject* NQPlotGraph::GetPeakObject(uint16_t index) const {
  // An index past the end gives null, which is also the answer before the markers are built.
  return index < m_ppPeakObjects.size() ? m_ppPeakObjects[index].get() : nullptr;
}

void NQPlotGraph::SetDragCursor(Qt::CursorShape shape) {
  if (!m_pKit) return;
  // Only the first call of a drag saves the cursor; later shape changes must not replace the saved
  // original.
  if (!m_hRestoreCursor) m_hRestoreCursor = m_pKit->cursor();
  m_pKit->setCursor(shape);
}

void NQPlotGraph::RestoreCursor() {
  // Runs on each left release, and does nothing to the cursor if no shape was set since the last
  // one.
  if (m_pKit && m_hRestoreCursor) m_pKit->setCursor(*m_hRestoreCursor);
  m_hRestoreCursor.reset();
}

void NQPlotGraph::PlacePeakObjects(double span) {
  const NQPlotSetup& s = *m_pSetup;
  for (const auto& marker : m_ppPeakObjects) {
    if (marker->m_bFree) continue;
    const NQPlotTrace* t = GetTrace(marker->m_nTraceIndex);
    if (!t) continue;
    const double base = t->m_rSecondOffset;
    // The bound marks stand on the trace's offset and rise by a tenth of the span: with an offset
    // of 2 and a span of 5 they run from 2 to 2.5.
    for (PeakLine* bound : {marker->m_pLeftBound.get(), marker->m_pRightBound.get()})
      bound->SetPosition(bound->m_rX1, bound->m_rX2, base, base + 0.1 * span);
    if (t->m_nReserved == 0) continue;
    // m_nReserved counts how many spans the trace is moved up: 2 with a span of 100 and YMin 0
    // gives a shift of 200.
    const double shift = double(t->m_nReserved) * span + s.YMin;
    PeakLine& line = *marker->m_pBaseline;
    PeakLabel& label = *marker->m_pLabel;
    if (s.PlotMode == 0) {
      // The comparison with YMax keeps repeated calls from adding up: with YMax 100 and a shift of
      // 100, a line at 40 goes to 140, and the next call leaves it there.
      if (line.m_rY1 <= s.YMax) line.SetPosition(line.m_rX1, line.m_rX2, line.m_rY1 + shift, line.m_rY2 + shift);
      if (label.m_rY <= s.YMax) label.SetPosition(label.m_rX, label.m_rY + shift);
    } else if (s.PlotMode == 1) {
      // Reverses the shift of mode 0: the line at 140 in that example is above YMax and comes back
      // to 40.
      if (line.m_rY1 > s.YMax) line.SetPosition(line.m_rX1, line.m_rX2, line.m_rY1 - shift, line.m_rY2 - shift);
      if (label.m_rY > s.YMax) label.SetPosition(label.m_rX, label.m_rY - shift);
    }
  }
}

// --- peak labels ------------------------------------------------------------------------------------------------

void NQPlotGraph::AddPeakLabel(const char* text, double x, double y, uint16_t trace, double leftX, double leftY,
                               double rightX, double rightY, uint16_t type) {
  // Only adds to the list, with the text colour the setup has now; UpdatePeakLabels does the
  // drawing.
  m_pPeakLabels->AddLabel(trace, x, y, text, nullptr, m_pSetup->PeakTextColor, leftX, leftY, rightX, rightY, type);
}

// Hides the drawn labels but keeps the list, so UpdatePeakLabels can place them again.
void NQPlotGraph::ClearPeakLabelObjects() { m_pPeakLabelPool->HideUsed(); }

void NQPlotGraph::ClearPeakLabels() {
  ClearPeakLabelObjects();
  m_pPeakLabels->RemoveAll();
}

void NQPlotGraph::AdjustPeakLabelPosition(const double* xs, const double* ys, uint32_t count, int32_t trace) {
  VXPeakLabelList& list = *m_pPeakLabels;
  // Undoes the hiding left by an earlier pass, so a label dropped for lack of room gets another
  // chance.
  list.ShowAll();
  // UpdatePeakLabels does not sort; it walks the list from its last entry down in the order it
  // finds.
  list.SortBy(1);
  const uint16_t mode = m_pSetup->CompressionMode;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    VXPeakLabelElement& r = *list.GetAt(i);
    if (int32_t(r.m_nTrace) != trace) continue;
    if (mode >= 2 && mode <= 4) {
      // Averaged or summed points are not the apex: a label stays only on a displayed point of its own.
      const uint32_t k = FindNearestIndex(xs, count, r.m_rX);
      // Equality is exact on purpose: with points at 1.00 and 1.02, a label at 1.01 is hidden and
      // not moved to a neighbour. The index check comes first, so an empty array is never read and
      // hides the label.
      if (k < count && xs[k] == r.m_rX)
        r.m_rLabelY = ys[k];
      else
        r.m_bVisible = 0;
    } else {
      r.m_rLabelY = r.m_rApexY;
    }
  }
}

void NQPlotGraph::UpdatePeakLabels() {
  VXGraphPeakLabelList& pool = *m_pPeakLabelPool;
  VXPeakLabelList& list = *m_pPeakLabels;
  if (pool.GetCount() == 0 || !m_pKit) return;
  // Comes before the test for an empty list, so labels of a list just emptied disappear from the
  // screen.
  ClearPeakLabelObjects();
  const int32_t count = list.GetCount();
  if (count == 0) return;
  const NQPlotSetup& s = *m_pSetup;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  m_pKit->axisRange(chart::Axis::X, xmin, xmax);
  m_pKit->axisRange(chart::Axis::RightY, ymin, ymax);
  const double w = m_pKit->width(), h = m_pKit->height();
  // Data units per pixel: an X range of 0 to 50 over a plot area from 0.1 to 0.9 of a 1000 pixel
  // wide widget gives 50 / 800 = 0.0625.
  const double dx = (xmax - xmin) / ((s.PlotAreaX2 - s.PlotAreaX1) * w);
  const double dy = (ymax - ymin) / ((s.PlotAreaY2 - s.PlotAreaY1) * h);

  // Thinning from the tallest label down: a label that stays hides the lower labels of its trace within one
  // pixel of X.
  const bool thin = s.PeakLabelMode == 0;
  // Can be negative, hence the check before it is used as an index. Without thinning the last
  // entry is taken as the top label.
  const int32_t top = thin ? list.Thin(xmin, xmax, dx) : count - 1;
  // The plot leaves room above it for the top label; the tallest label may use that band.
  if (top >= 0 && list.GetAt(top)->m_bVisible) CheckPlotGraphHeight(list.GetAt(top)->m_strText.c_str());
  // Has to follow CheckPlotGraphHeight, which may change the height that the region is worked out
  // from.
  CalcGraphRegion(1);
  const QRect region = m_rcPlotRegion;
  std::vector<QRect> placed;
  placed.reserve(size_t(pool.GetCount()));
  for (int32_t i = count - 1; i >= 0; --i) {
    VXPeakLabelElement& r = *list.GetAt(i);
    if (!r.m_bVisible) continue;
    // Takes the next drawing slot. Going from the end of the list, the labels left without a slot
    // when the pool runs out are those nearest its start. A label rejected further down must give
    // its slot back with Step(0).
    if (!pool.Step(1)) break;
    const int32_t slot = pool.GetCurrent();
    double scale = 1.0, offset = 0.0;
    // Puts the label where its trace is drawn: a height of 40 with scale 0.5 and offset 10 lands
    // at 30. A missing trace leaves the height as it is.
    if (const NQPlotTrace* t = GetTrace(r.m_nTrace)) scale = t->m_rScale, offset = t->m_rOffset;
    // The text and position must be set before GetTextRect can measure the label in pixels.
    pool.SetText(slot, r.m_strText.c_str(), r.m_nColor, r.m_rX, scale * r.m_rLabelY + offset);
    const QRect rect = pool.GetTextRect(slot);
    const auto insideX = [&](int x) { return region.left() <= x && x <= region.right(); };
    // The last entry may run past the right edge. Vertically only the bottom edge has to lie in
    // the region, so a label may stick out at the top.
    const bool fits = insideX(rect.left()) && (i == count - 1 || insideX(rect.right())) &&
                      region.top() <= rect.bottom() && rect.bottom() <= region.bottom();
    if (!fits) {
      // The slot is given back, but the label stays marked visible, unlike one dropped for overlap
      // below.
      pool.Step(0);
      continue;
    }
    // Side by side, labels keep the kit's spacing between them so that their texts never read as one.
    const QRect spaced = rect.adjusted(-chart::kLabelSpacing, 0, chart::kLabelSpacing, 0);
    // The new label is widened while the placed ones are stored at their true size, so the spacing
    // is counted once between neighbours.
    if (thin && std::any_of(placed.begin(), placed.end(), [&](const QRect& p) { return p.intersects(spaced); })) {
      r.m_bVisible = 0;
      pool.Step(0);
      continue;
    }
    placed.push_back(rect);
    // Works on the pool's current slot, so it has to come after the label is accepted and before
    // the next Step.
    if (s.PeakBoundsOn)
      pool.PlaceCurrent(s.AxisColor, uint16_t(s.AxisWidth + 1), dy, xmin, xmax, r.m_rLeftX, r.m_rLeftY, r.m_rRightX,
                        r.m_rRightY, r.m_nPeakKind, 0.0, 0.0);
  }
}
