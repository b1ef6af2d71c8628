/*
 * Loads, checks and saves the fields of the two object editors. Each OnInitDialog fills the lists
 * before calling the base, because a selection can only land on an entry that exists.
 * DoDataExchange runs in both directions, with each range check right after its transfer.
 */
#include "graph/ui/logic/ObjectEditDlg.h"

#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

namespace {

constexpr int kColors = 20;

void FillColors(Controls& c, int id) {
  c.clearItems(id);
  for (int i = 0; i < kColors; ++i) c.insertItem(id, -1, std::to_string(i));
}

void FillList(Controls& c, int id, std::initializer_list<const char*> texts) {
  c.clearItems(id);
  for (const char* t : texts) c.insertItem(id, -1, t);
}

}  // namespace

BOOL VXTextObjectDlg::OnInitDialog() {
  setTitle("Edit Text");
  FillColors(controls(), IDC_COLOR);
  DialogBase::OnInitDialog();
  GotoDlgCtrl(IDC_TEXT);
  // FALSE tells the framework that the focus was already placed; TRUE would let it pick the first
  // control.
  return FALSE;
}

void VXTextObjectDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_TEXT, m_strText);
  DDX_CBIndex(dx, IDC_COLOR, m_nColor);
  DDV_MinMaxInt(dx, m_nColor, 0, kColors - 1);
  DDX_Text(dx, IDC_FACE, m_strFace);
  // Checked on saving only, so the editor can open with no face set.
  if (dx->saving() && m_strFace.empty()) {
    dx->PrepareEditCtrl(IDC_FACE);
    dx->FailWith("Please enter a font name.");
  }
  DDX_Text(dx, IDC_SIZE, m_nSize);
  DDV_MinMaxInt(dx, m_nSize, 1, kMaxSize);
  DDX_Check(dx, IDC_BOLD, m_bBold);
  DDX_Check(dx, IDC_ITALIC, m_bItalic);
  DDX_Check(dx, IDC_UNDERLINE, m_bUnderline);
}

BOOL VXPlotObjectDlg::OnInitDialog() {
  setTitle("Edit Plot");
  Controls& c = controls();
  FillColors(c, IDC_COLOR);
  FillList(c, IDC_STYLE, {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"});
  FillList(c, IDC_TYPE, {"Lines", "Steps", "Points", "Bars"});
  DialogBase::OnInitDialog();
  return TRUE;
}

void VXPlotObjectDlg::DoDataExchange(DataExchange* dx) {
  DDX_CBIndex(dx, IDC_COLOR, m_nColor);
  DDV_MinMaxInt(dx, m_nColor, 0, kColors - 1);
  DDX_CBIndex(dx, IDC_STYLE, m_nStyle);
  DDV_MinMaxInt(dx, m_nStyle, 0, 4);
  // The list counts from 0 and the kit from 3: type 5 (points) selects index 2, and index 2 is
  // saved as 5.
  int type = m_nType - kFirstType;
  DDX_CBIndex(dx, IDC_TYPE, type);
  DDV_MinMaxInt(dx, type, 0, 3);
  m_nType = type + kFirstType;
  DDX_Text(dx, IDC_WIDTH, m_nWidth);
  DDV_MinMaxInt(dx, m_nWidth, 1, kMaxWidth);
}
