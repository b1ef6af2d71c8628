// Text annotations placed from the context menu, their clipboard exchange, and the peak-label style.
#include "graph/NQPlotGraph.h"
#include "graph/PeakLabels.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/TextAnnotationDlg.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

namespace {

// Room of the annotation text buffer a paste fills.
constexpr size_t kPasteChars = 259;

}  // namespace

// The text is cut at the first zero byte, then at a line end, then to kPasteChars bytes. Where a
// search finds nothing it gives npos, and substr keeps the whole text.
std::string NQPlotGraph::PastedAnnotationText(const std::string& clipboard) {
  // Plain clipboard text ends at its first zero byte.
  std::string text = clipboard.substr(0, clipboard.find('\0'));
  // Cutting text that begins with a line end would leave nothing, so such text keeps all its
  // lines; text with lines a and b becomes just a.
  if (text.empty() || text.front() != '\n') text = text.substr(0, text.find('\n'));
  if (text.size() > kPasteChars) text.resize(kPasteChars);
  return text;
}

void NQPlotGraph::OnAddTextAnnote() {
  VXAddTextDlg dlg;
  if (vxgraphdlg::RunDialog(dlg, nullptr) != korvane::ui::IDOK) return;
  AddText(dlg.m_strText.c_str(), rRMouseX, rRMouseY, 0);
}

// The annotation is replaced, not changed: the old one is hidden and a new one added at rRMouseX,
// rRMouseY, so the text can move. Cancelling the dialog leaves the old one alone.
void NQPlotGraph::OnEditTextAnnote() {
  const int slot = SelectedAnnotationSlot();
  if (slot < 0) return;
  const std::string text = korvane::ui::FromQt(m_pKit->text(m_pTextHandles[size_t(slot)]));
  if (text.empty()) return;
  VXEditTextDlg dlg;
  dlg.m_strText = text;
  if (vxgraphdlg::RunDialog(dlg, nullptr) != korvane::ui::IDOK) return;
  // This hides whatever the kit has selected now, so nothing above may change the selection.
  OnDeleteTextAnnote();
  AddText(dlg.m_strText.c_str(), rRMouseX, rRMouseY, 0);
}

void NQPlotGraph::OnCopyLabelText() {
  const uint16_t selected = m_pKit ? m_pKit->selectedObject() : 0;
  if (selected == 0) return;
  std::string text;
  // For other kinds of object the text stays empty, and the clipboard then keeps its content.
  if (SelectedAnnotationSlot() >= 0 || SelectedIsPoolLabel()) text = korvane::ui::FromQt(m_pKit->text(selected));
  if (!text.empty()) korvane::ui::SetClipboardText(text);
}

void NQPlotGraph::OnCutTextAnnote() {
  if (SelectedAnnotationSlot() < 0) return;
  const uint16_t selected = m_pKit->selectedObject();
  const std::string text = korvane::ui::FromQt(m_pKit->text(selected));
  if (text.empty()) return;
  korvane::ui::SetClipboardText(text);
  // Cutting frees the annotation, whereas OnDeleteTextAnnote hides it and leaves its handle in
  // m_pTextHandles.
  FreeText(selected);
}

void NQPlotGraph::OnEditPasteText() {
  const std::optional<std::string> clipboard = korvane::ui::GetClipboardText();
  if (!clipboard) return;
  AddText(PastedAnnotationText(*clipboard).c_str(), rRMouseX, rRMouseY, 0);
}

void NQPlotGraph::OnDeleteTextAnnote() {
  const uint16_t selected = m_pKit ? m_pKit->selectedObject() : 0;
  if (selected == 0) return;
  // Zero marks an unused entry. Searching the annotation handles keeps a selected peak label from
  // being hidden here.
  for (const uint16_t handle : m_pTextHandles)
    if (handle != 0 && handle == selected) m_pKit->showObject(handle, false);
}

void NQPlotGraph::OnDeleteTextAll() {
  if (!m_pKit) return;
  for (const uint16_t handle : m_pTextHandles)
    if (handle != 0) m_pKit->showObject(handle, false);
}

// An unchanged style returns at once, so a new font or size under the same style is not applied by
// this call.
void NQPlotGraph::SetPeakLabelStyle(uint16_t style) {
  NQPlotSetup& s = *m_pSetup;
  if (style == s.PeakLabelStyle) return;
  const int angle = PeakLabelAngle(style);
  // The pool cannot take a font without slots; the style then stays as it was.
  if (!m_pPeakLabelPool || m_pPeakLabelPool->GetCount() <= 0) return;
  m_pPeakLabelPool->SetFont(s.PeakLabelFont.c_str(), s.PeakLabelSize, s.PeakLabelBold, s.PeakLabelItal,
                            s.PeakLabelUnder, angle);
  // Stored last, so the setting changes only once the pool has been given the new angle.
  s.PeakLabelStyle = style;
}
