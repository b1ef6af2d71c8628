/*
 * Runs the enzyme list dialog and the small form that adds or edits one entry. On opening, the
 * rows are filled from g_EnzymeInfoList in index order, and from then on a row number doubles as
 * the enzyme's index. Add, edit and delete therefore change the control and the list in step. The
 * form ends with IDOK only after its fields pass the checks, and the list dialog ignores any other
 * result.
 */
#include "data/calculators/ui/logic/CEnzymesDlg.h"

#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/EnzymeInfo.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;

const char* const CAddEnzymeDlg::kExplanation =
    "\t/  designates the residue necessary for the cleavage,\n\t- indicates the position of a cleavage, i.e. -K "
    "means before K, R- means after R\n\t\\ designates a residue where cleavage cannot occur";

CAddEnzymeDlg::CAddEnzymeDlg() : DialogBase(IDD) {
  for (int id : {IDC_NAME, IDC_SPECIFICITY, IDC_DESCRIPTION}) memoryControls().add(id);
}

// Delegates first so that the control ids are registered; the values given reach the controls
// later, when OnInitDialog calls UpdateData(FALSE).
CAddEnzymeDlg::CAddEnzymeDlg(const std::string& name, const std::string& specificity, const std::string& description)
    : CAddEnzymeDlg() {
  m_strName = name;
  m_strSpecificity = specificity;
  m_strDescription = description;
}

void CAddEnzymeDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_NAME, m_strName);
  DDX_Text(dx, IDC_SPECIFICITY, m_strSpecificity);
  DDX_Text(dx, IDC_DESCRIPTION, m_strDescription);
}

BOOL CAddEnzymeDlg::OnInitDialog() {
  UpdateData(FALSE);
  GotoDlgCtrl(IDC_NAME);
  // FALSE tells the dialog code that the focus was already set here, following the Windows
  // convention.
  return FALSE;
}

// Each failed check returns without EndDialog, so the form stays open with what was typed. Name
// and specificity are required, the description may be empty, and when both required fields are
// empty the focus goes to the name.
void CAddEnzymeDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_strName.empty() || m_strSpecificity.empty()) {
    ask(CalculatorText(IDS_ENZYME_FIELDS_REQUIRED), MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(m_strName.empty() ? IDC_NAME : IDC_SPECIFICITY);
    return;
  }
  // The file holds each field in double quotes on one line.
  if (!CEnzymeInfoList::IsStorableItem(CEnzymeInfoItem(m_strName, m_strSpecificity, m_strDescription))) {
    ask(CalculatorText(IDS_ENZYME_NOT_STORABLE), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(IDOK);
}

CEnzymesDlg::CEnzymesDlg(int chosen) : DialogBase(IDD), m_chosen(chosen) {
  for (int id : {IDC_LIST, IDC_ADD, IDC_DELETE, IDC_EDIT}) memoryControls().add(id);
  onNotify(IDC_ADD, Notify::clicked, [this](const Notification&) { OnBtnAdd(); });
  onNotify(IDC_EDIT, Notify::clicked, [this](const Notification&) { OnBtnEdit(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnBtnDelete(); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification&) { OnDblClkList(); });
  onNotify(IDC_LIST, Notify::selChange, [this](const Notification&) { UpdateButtons(); });
}

// The row must exist already. Column 0 is written as well because an edit can change the name,
// though a newly inserted row already has it.
void CEnzymesDlg::SetRow(int row, const std::string& name, const std::string& specificity,
                         const std::string& description) {
  Controls& c = controls();
  c.setItemText(IDC_LIST, row, 0, name);
  c.setItemText(IDC_LIST, row, 1, specificity);
  c.setItemText(IDC_LIST, row, 2, description);
}

BOOL CEnzymesDlg::OnInitDialog() {
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
  // At a width of 400 each column gets 100 pixels, so the three together take 300. A negative
  // width counts as 0.
  const int width = std::max(0, m_listWidth) / 4;
  c.insertColumn(IDC_LIST, 0, CalculatorText(IDS_ENZYME_COLUMN_NAME), width);
  c.insertColumn(IDC_LIST, 1, CalculatorText(IDS_ENZYME_COLUMN_SPECIFICITY), width);
  c.insertColumn(IDC_LIST, 2, CalculatorText(IDS_ENZYME_COLUMN_DESCRIPTION), width);
  // Keep this order and leave no entry out: edit and delete pass the row number straight to
  // g_EnzymeInfoList.
  for (int i = 0; i < g_EnzymeInfoList.GetSize(); ++i) {
    std::string name, specificity, description;
    g_EnzymeInfoList.GetEnzymeName(i, name);
    g_EnzymeInfoList.GetSpecificity(i, specificity);
    g_EnzymeInfoList.GetDescription(i, description);
    const int row = c.insertItem(IDC_LIST, -1, name);
    SetRow(row, name, specificity, description);
  }
  GotoDlgCtrl(IDC_LIST);
  // A position such as -1, or one past the last row, leaves nothing selected.
  if (m_chosen >= 0 && m_chosen < c.itemCount(IDC_LIST)) c.setSelected(IDC_LIST, m_chosen, true);
  EnableControl(IDC_ADD, true);
  UpdateButtons();
  return FALSE;
}

// With no row selected both buttons are off, with one both are on, and with three only Delete is
// on.
void CEnzymesDlg::UpdateButtons() {
  const size_t selected = controls().selectedItems(IDC_LIST).size();
  EnableControl(IDC_DELETE, selected >= 1);
  EnableControl(IDC_EDIT, selected == 1);
}

int CEnzymesDlg::RunAdd(CAddEnzymeDlg& dialog) { return m_runAddEnzyme ? m_runAddEnzyme(dialog) : dialog.DoModal(); }

// Nothing is touched until the form returns IDOK, so a cancelled form leaves both the rows and the
// list unchanged.
void CEnzymesDlg::OnBtnAdd() {
  CAddEnzymeDlg dialog;
  if (RunAdd(dialog) != IDOK) return;
  const int row = controls().insertItem(IDC_LIST, -1, dialog.m_strName);
  SetRow(row, dialog.m_strName, dialog.m_strSpecificity, dialog.m_strDescription);
  g_EnzymeInfoList.AddEnzyme(dialog.m_strName, dialog.m_strSpecificity, dialog.m_strDescription, nullptr);
  m_changed = true;
  UpdateButtons();
}

void CEnzymesDlg::OnBtnEdit() {
  const std::vector<int> selected = controls().selectedItems(IDC_LIST);
  if (selected.empty()) return;
  // Only the first selected row is edited. The texts are then read from g_EnzymeInfoList rather
  // than from the control, and an index it rejects ends the edit.
  const int row = selected.front();
  std::string name, specificity, description;
  if (!g_EnzymeInfoList.GetEnzymeName(row, name)) return;
  g_EnzymeInfoList.GetSpecificity(row, specificity);
  g_EnzymeInfoList.GetDescription(row, description);
  CAddEnzymeDlg dialog(name, specificity, description);
  if (RunAdd(dialog) != IDOK) return;
  SetRow(row, dialog.m_strName, dialog.m_strSpecificity, dialog.m_strDescription);
  // The new rule text is parsed at the next digest.
  g_EnzymeInfoList.SetEnzyme(row, dialog.m_strName, dialog.m_strSpecificity, dialog.m_strDescription, nullptr);
  m_changed = true;
}

void CEnzymesDlg::OnDblClkList() {
  // OnBtnEdit would take the first of several selected rows, so a double click goes through only
  // when exactly one is selected.
  if (controls().selectedItems(IDC_LIST).size() == 1) OnBtnEdit();
}

void CEnzymesDlg::OnBtnDelete() {
  std::vector<int> selected = controls().selectedItems(IDC_LIST);
  // The loop below relies on ascending order. With rows 1 and 3 selected, 3 goes first and 1 keeps
  // its number; the other way round, old row 3 would have become row 2.
  std::sort(selected.begin(), selected.end());
  // From the highest position down, so the positions still to delete stay valid.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    controls().deleteItem(IDC_LIST, *it);
    // The change flag follows the result of DeleteEnzyme, so a refused delete does not set it.
    if (g_EnzymeInfoList.DeleteEnzyme(*it)) m_changed = true;
  }
  UpdateButtons();
}

void CEnzymesDlg::OnOK() {
  const std::vector<int> selected = controls().selectedItems(IDC_LIST);
  // If row 2 alone is selected the result is 2; if rows 2 and 5 are, it is -1.
  m_chosen = selected.size() == 1 ? selected.front() : -1;
  EndDialog(IDOK);
}
