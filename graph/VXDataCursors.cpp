/*
 * Turns cursor locations into label texts, label positions and line ends on the graph's axes, and
 * parks a cursor whose place leaves the visible range. Placing goes through SetXLocation and
 * SetYLocation; calls that change visibility, mode or precision store the new state and then place
 * the cursors again. The shown and parked bits and the stored places are shared between these
 * steps. Line ends come from the axis range at the time of placing, so Refresh has to follow a
 * range change.
 */
#include "graph/VXDataCursors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "platform/core/Crt.h"

namespace {
constexpr uint16_t kBits[3] = {1, 2, 4};
constexpr uint16_t kXLabelAlign = 14;  // at the top end of the line
constexpr uint16_t kYLabelAlign = 26;  // at the right end of the line
}  // namespace

VXDataCursors::VXDataCursors(NQPlotGraph* graph) : m_pGraph(graph) {
  chart::GraphWidget* kit = graph->Kit();
  if (kit) {
    kit->setDefaultLineStyle(uint16_t(m_nLineStyle), uint16_t(m_nLineWidth), m_nColor);
    chart::Font font;
    font.face = QString::fromStdString(m_strFontName);
    font.size = m_nFontSize;
    kit->setDefaultText(m_nColor, font);
    for (int i = 0; i < 3; ++i) {
      m_hLabel[i] =
          kit->addText(chart::Axis::X, chart::Axis::RightY, QString(), 0, 0, i == 2 ? kYLabelAlign : kXLabelAlign);
      m_hLine[i] = kit->addLine(chart::Axis::X, chart::Axis::RightY, 0, 0, 0, 0);
      if (chart::Descriptor* d = kit->descriptor(m_hLabel[i])) d->owner = this;
    }
  }
  // No cursor is on yet, so this hides the new objects and its Refresh merely stores the
  // locations.
  ShowCursors(1 | 2 | 4, 0);
}

VXDataCursors::~VXDataCursors() {
  if (chart::GraphWidget* kit = m_pGraph->Kit()) {
    for (int i = 0; i < 3; ++i) {
      kit->deleteObject(m_hLabel[i]);
      kit->deleteObject(m_hLine[i]);
    }
  }
}

int VXDataCursors::IndexOf(uint16_t cursor) { return cursor == 1 ? 0 : cursor == 2 ? 1 : cursor == 4 ? 2 : -1; }

uint16_t VXDataCursors::LabelObject(uint16_t cursor) const {
  const int i = IndexOf(cursor);
  return i < 0 ? 0 : m_hLabel[i];
}

uint16_t VXDataCursors::LineObject(uint16_t cursor) const {
  const int i = IndexOf(cursor);
  return i < 0 ? 0 : m_hLine[i];
}

// Handles stay 0 without a kit; letting object 0 through would match it to cursor 1.
int VXDataCursors::CursorOfLabel(uint16_t object) const {
  for (int i = 0; i < 3; ++i)
    if (object != 0 && m_hLabel[i] == object) return kBits[i];
  return 0;
}

void VXDataCursors::SetLocation(uint16_t cursors, double value, int clamp, int notify) {
  if (cursors & 1)
    SetXLocation(1, value, clamp, notify);
  else if (cursors & 2)
    SetXLocation(2, value, clamp, notify);
  else if (cursors & 4)
    SetYLocation(value, clamp, notify);
}

void VXDataCursors::SetXLocation(int k, double value, int clamp, int notify) {
  const uint16_t bit = uint16_t(k);
  Place& c = m_Cursor[k - 1];
  if (!IsCursorOn(bit)) {
    c.location = value;
    return;
  }
  chart::GraphWidget* kit = m_pGraph->Kit();
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  if (kit) {
    kit->axisRange(chart::Axis::X, xmin, xmax);
    kit->axisRange(chart::Axis::RightY, ymin, ymax);
  }
  // A parked cursor is shown again before the range test, which parks it once more if its place is
  // still outside.
  if (m_nParked & bit) {
    m_nParked &= uint16_t(~bit);
    ShowObjects(bit, 1);
  }
  if (clamp) {
    // std::clamp needs the lower bound first, so the ends are sorted in case the axis runs
    // downwards.
    c.location = std::clamp(value, std::min(xmin, xmax), std::max(xmin, xmax));
  } else {
    c.location = value;
    if (value > xmax || value < xmin) {
      ShowObjects(bit, 0);
      m_nParked |= bit;
    }
  }
  if (IsCursorShown(bit)) {
    // In difference mode cursor 2 shows its signed distance from cursor 1: 750 against 500 reads
    // +250.0. The stored location stays absolute.
    const std::string text = (k == 2 && m_nXMode == 1)
                                 ? StringPrintf("%+.*lf", m_nPrecision, c.location - m_Cursor[0].location)
                                 : StringPrintf("%.*lf", m_nPrecision, c.location);
    if (kit) {
      kit->setText(m_hLabel[k - 1], QString::fromStdString(text));
      kit->moveObject(m_hLabel[k - 1], c.location, ymax, c.location, ymax);
      kit->moveObject(m_hLine[k - 1], c.location, ymax, c.location, ymin);
    }
    // The reported value moves on even when no notice is sent, so a later notifying call for the
    // same place stays silent.
    if (c.location != c.reported && m_pGraph->IsVisible() && notify)
      m_pGraph->DataCursorLocationChange(bit, c.location);
    c.reported = c.location;
    // Cursor 2's label is measured from cursor 1 and has to be written again. The nested call has
    // k == 2, so it goes no deeper.
    if (k == 1 && IsCursorShown(2) && m_nXMode == 1) SetXLocation(2, m_Cursor[1].location, 0, 0);
  }
}

void VXDataCursors::SetYLocation(double value, int clamp, int notify) {
  Place& c = m_Cursor[2];
  if (!IsCursorOn(4)) {
    c.location = value;
    return;
  }
  chart::GraphWidget* kit = m_pGraph->Kit();
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0, gmin = 0, gmax = 0;
  if (kit) {
    kit->axisRange(chart::Axis::X, xmin, xmax);
    kit->axisRange(chart::Axis::RightY, ymin, ymax);
  }
  m_pGraph->GetGraphMaxYRange(gmin, gmax);
  if (m_nParked & 4) {
    m_nParked &= uint16_t(~4);
    ShowObjects(4, 1);
  }
  // Mode 2 measures against the right axis, mode 1 against the graph's own Y range. With an axis
  // of 1000..3000 a value of 1500 is 25 % in mode 2.
  const double p = m_nYMode == 2 ? (value - ymin) / (ymax - ymin) * 100.0 : (value - gmin) / (gmax - gmin) * 100.0;
  double d = m_nYMode == 0 ? value : p;
  if (clamp) {
    c.location = std::clamp(value, std::min(ymin, ymax), std::max(ymin, ymax));
    // The percentage above was taken from the unclamped value, so it is worked out again from the
    // stored location.
    GetLocation(4, d);
  } else {
    c.location = value;
    if (value > ymax || value < ymin) {
      ShowObjects(4, 0);
      m_nParked |= 4;
    }
  }
  if (IsCursorShown(4)) {
    const char* format = m_nYMode == 1 ? "%.*lf BP%%" : m_nYMode == 2 ? "%.*lf %%" : "%.*lf";
    if (kit) {
      kit->setText(m_hLabel[2], QString::fromStdString(StringPrintf(format, m_nPrecision, d)));
      kit->moveObject(m_hLabel[2], xmax, c.location, xmax, c.location);
      kit->moveObject(m_hLine[2], xmin, c.location, xmax, c.location);
    }
    if (d != c.reported && m_pGraph->IsVisible() && notify) m_pGraph->DataCursorLocationChange(4, d);
    // Held in the unit of the current mode; Refresh turns a percentage back into a location after
    // a scale change.
    c.reported = d;
  }
}

void VXDataCursors::GetLocation(uint16_t cursors, double& value) const {
  if (cursors & 1) value = m_Cursor[0].location;
  if (cursors & 2) value = m_Cursor[1].location;
  if (cursors & 4) {
    const double y = m_Cursor[2].location;
    if (m_nYMode == 0) {
      value = y;
    } else {
      double min = 0, max = 0;
      if (m_nYMode == 2) {
        if (chart::GraphWidget* kit = m_pGraph->Kit()) kit->axisRange(chart::Axis::RightY, min, max);
      } else {
        m_pGraph->GetGraphMaxYRange(min, max);
      }
      value = (y - min) / (max - min) * 100.0;
    }
  }
}

void VXDataCursors::Refresh() {
  SetXLocation(1, m_Cursor[0].location, 0, 0);
  SetXLocation(2, m_Cursor[1].location, 0, 0);
  double y = m_Cursor[2].location;
  // A percent-mode cursor keeps its percentage; until it has reported one it stays at its location.
  if (m_nYMode != 0 && m_Cursor[2].reported != -DBL_MAX) {
    double min = 0, max = 0;
    if (m_nYMode == 2) {
      if (chart::GraphWidget* kit = m_pGraph->Kit()) kit->axisRange(chart::Axis::RightY, min, max);
    } else {
      m_pGraph->GetGraphMaxYRange(min, max);
    }
    // Reverses the percentage: 25 on 2000..6000 gives 4000 * 25 * 0.01 + 2000 = 3000.
    y = std::fabs(max - min) * m_Cursor[2].reported * 0.01 + min;
  }
  SetYLocation(y, 0, 0);
}

void VXDataCursors::ShowObjects(uint16_t cursors, int show) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  for (int i = 0; i < 3; ++i) {
    if (!(cursors & kBits[i])) continue;
    if (kit) {
      kit->showObject(m_hLabel[i], show != 0);
      kit->showObject(m_hLine[i], show != 0);
    }
    if (show)
      m_nShown |= kBits[i];
    else
      m_nShown &= uint16_t(~kBits[i]);
  }
}

void VXDataCursors::ShowCursors(uint16_t cursors, int show) {
  // Without clearing the parked bit, Refresh would take the hidden cursor as on and could show it
  // again.
  if (!show) m_nParked &= uint16_t(~cursors);
  ShowObjects(cursors, show);
  Refresh();
}

void VXDataCursors::SetLabelPrecision(int precision) {
  m_nPrecision = precision;
  Refresh();
}

void VXDataCursors::SetXDisplayMode(int mode) {
  if ((mode != 0 && mode != 1) || mode == m_nXMode) return;
  m_nXMode = mode;
  SetXLocation(2, m_Cursor[1].location, 1, 0);
}

void VXDataCursors::SetYDisplayMode(int mode) {
  if (mode < 0 || mode > 2 || mode == m_nYMode) return;
  m_nYMode = mode;
  // Placing the cursor where it already is rewrites the label and, while it is shown, turns the
  // reported value into the new unit.
  SetYLocation(m_Cursor[2].location, 0, 0);
}

void VXDataCursors::SetLineAttributes(uint16_t color, uint16_t style, uint16_t width) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  // Each attribute is judged alone, so one out of range leaves the others to take effect. Colour
  // goes to labels and lines, style and width to the lines only.
  if (color < 20 && color != m_nColor) {
    m_nColor = color;
    if (kit) {
      for (int i = 0; i < 3; ++i) {
        kit->setLineColor(m_hLabel[i], color);
        kit->setLineColor(m_hLine[i], color);
      }
    }
  }
  if (style <= 4 && style != m_nLineStyle) {
    m_nLineStyle = style;
    if (kit)
      for (uint16_t h : m_hLine) kit->setLineStyle(h, style);
  }
  if (width >= 1 && width <= 19 && width != m_nLineWidth) {
    m_nLineWidth = width;
    if (kit)
      for (uint16_t h : m_hLine) kit->setLineWidth(h, width);
  }
}

void VXDataCursors::SetLabelFont(const std::string& name, int size, int bold, int italic, int underline) {
  m_strFontName = name;
  m_nFontSize = size;
  m_bBold = bold;
  m_bItalic = italic;
  m_bUnderline = underline;
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  chart::Font font;
  font.face = QString::fromStdString(name);
  font.size = size;
  font.weight = bold ? 700 : 400;
  font.italic = italic != 0;
  font.underline = underline != 0;
  for (uint16_t h : m_hLabel) kit->setFont(h, font);
}

// Dragging clamps to the visible range and sends no notice; that waits for MLBUp.
void VXDataCursors::MMove(uint16_t object, double x, double y) {
  const int cursor = CursorOfLabel(object);
  if (cursor == 1 || cursor == 2)
    SetLocation(uint16_t(cursor), x, 1, 0);
  else if (cursor == 4)
    SetLocation(4, y, 1, 0);
}

void VXDataCursors::MLBUp(uint16_t object, double, double) {
  const int cursor = CursorOfLabel(object);
  if (cursor == 0) return;
  const int i = IndexOf(uint16_t(cursor));
  // The pointer position is ignored in favour of the stored, clamped place. The Y cursor reports
  // in its mode's unit, a percentage in modes 1 and 2.
  m_pGraph->DataCursorLocationChange(uint16_t(cursor), cursor == 4 ? m_Cursor[i].reported : m_Cursor[i].location);
}
