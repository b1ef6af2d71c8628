// The graph's options: the options sheet, whole setups and the style setters they end in, and the axis dialogs.
#include <algorithm>
#include <cmath>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "graph/PeakLabels.h"
#include "graph/VXDataCursors.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/AxisSetupDlgs.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/QtText.h"
#include "platform/ui/core/MessageBox.h"

namespace {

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

int PeakLabelAngle(uint16_t style) { return style == 1 ? 900 : style == 2 ? 450 : 0; }

}  // namespace

VXGraphOptsSheet* NQPlotGraph::GetFocusWnd() const { return nullptr; }

void NQPlotGraph::ShowGraphOptions(const char*) {}

void NQPlotGraph::OnApplyGraphChanges() {}

void NQPlotGraph::SetGraphSetup(const NQPlotSetup*) {}

// --- style setters --------------------------------------------------------------------------------------------

void NQPlotGraph::SetGraphTitleFont(std::string face, int size) {
  const NQPlotSetup& s = *m_pSetup;
  if (m_pKit) m_pKit->setFont(m_hTitle, KitFont(face, size, 0, s.GraphTitleBold, s.GraphTitleItal, s.GraphTitleUnder));
  m_pSetup->GraphTitleFont = std::move(face);
  m_pSetup->GraphTitleSize = uint16_t(size);
}

void NQPlotGraph::SetAxisLabelFont(std::string face, int size) {
  const NQPlotSetup& s = *m_pSetup;
  if (m_pKit) {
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
  if (color == m_pSetup->GrAnnotationTextColor) return;
  m_pSetup->GrAnnotationTextColor = color;
  if (m_pKit)
    for (uint16_t text : m_pTextHandles) m_pKit->setLineColor(text, color);
}

void NQPlotGraph::SetPeakTextColor(uint16_t color) {
  if (color == m_pSetup->PeakTextColor) return;
  m_pSetup->PeakTextColor = color;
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
  const bool isDefault = s.PeakLabelFont == "Arial" && s.PeakLabelSize == 10 && !s.PeakLabelBold && !s.PeakLabelItal &&
                         !s.PeakLabelUnder && s.PeakLabelStyle == 0;
  if (isDefault || !m_pPeakLabelPool) return;
  m_pPeakLabelPool->SetFont(s.PeakLabelFont.c_str(), s.PeakLabelSize, s.PeakLabelBold, s.PeakLabelItal,
                            s.PeakLabelUnder, PeakLabelAngle(s.PeakLabelStyle));
}

// --- axis dialogs ---------------------------------------------------------------------------------------------

void NQPlotGraph::OnConfigXAxis() {}

void NQPlotGraph::OnConfigYAxis() {}
