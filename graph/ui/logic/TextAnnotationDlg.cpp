/*
 * Moves one annotation string between its member and its edit, and opens with the focus in that
 * edit.
 */
#include "graph/ui/logic/TextAnnotationDlg.h"

#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

BOOL VXAddTextDlg::OnInitDialog() {
  setTitle("Add Text Annotation");
  controls().limitText(IDC_TEXT, kMaxChars);
  DialogBase::OnInitDialog();
  GotoDlgCtrl(IDC_TEXT);
  return FALSE;
}

void VXAddTextDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_TEXT, m_strText);
  // The edit limit covers typing; this check also covers a string that came from elsewhere.
  DDV_MaxChars(dx, m_strText, kMaxChars);
}

BOOL VXEditTextDlg::OnInitDialog() {
  setTitle("Edit Text Annotation");
  DialogBase::OnInitDialog();
  GotoDlgCtrl(IDC_TEXT);
  return FALSE;
}

void VXEditTextDlg::DoDataExchange(DataExchange* dx) { DDX_Text(dx, IDC_TEXT, m_strText); }
