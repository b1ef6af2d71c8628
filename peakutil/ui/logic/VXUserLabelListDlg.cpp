/*
 * Edits a set of user labels as rows of a list control, each row pointing to a Record with the
 * full values. DisplayLabelList fills the rows from m_pUserLabels and RetrieveListFromCtrl writes
 * them back, so between those calls the rows are the current state. New and changed labels go
 * through a separate entry dialog, which hides this one and reports back to OnEntryDone. OnLoad
 * and OnSaveAs exchange the list with files, and m_bListModified decides whether OnOK offers to
 * save.
 */
#include "peakutil/ui/logic/VXUserLabelListDlg.h"

#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cstring>

using namespace korvane::ui;

namespace {
const char* const kClearQuestion = "Do you want to clear the existing labels in the list?";
const char* const kDifferQuestion =
    "The list of labels you are about to import differs from the existing label list by its use of charge state, or "
    "labels type (one is mass difference list, while the other is mass-based list), or both. The current list must "
    "be cleared before the new list can be imported. Continue importing new labels list, and purge the existing "
    "list?";
const char* const kSaveQuestion = "Would you like to save the current label list to a file?";
const char* const kExistsQuestion = "This peak label already exists for another m/z.\nDo you wish add another?";
const char* const kNoLabels = "Cannot save a label file with no labels";
}  // namespace

VXUserLabelListDlg::VXUserLabelListDlg() : DialogBase(IDD) {
  onNotify(IDC_LOAD, Notify::clicked, [this](const Notification&) { OnLoad(); });
  onNotify(IDC_SAVE_AS, Notify::clicked, [this](const Notification&) { OnSaveAs(); });
  onNotify(IDC_NEW, Notify::clicked, [this](const Notification&) { OnNewLabel(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnDeleteLabels(); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification& n) { OnEditLabel(n.item); });
  onNotify(IDC_LIST, Notify::headerClick, [this](const Notification& n) { SortByColumn(n.column); });
  for (int id : {IDC_MASS, IDC_MASS_DIFF})
    onNotify(id, Notify::clicked, [this, id](const Notification&) {
      // The values match the button order given to DDX_Radio, where the first button is 0 and the
      // second is 1.
      m_nLabelType = id == IDC_MASS ? 0 : 1;
      CheckRadioButton(IDC_MASS, IDC_MASS_DIFF, id);
      SetColumnHeading();
    });
  on(VXUserLabelEntryDlg::WM_ENTRY_DONE, [this](const Message& m) {
    OnEntryDone(m.wParam);
    return LRESULT{0};
  });
  on(VXUserLabelEntryDlg::WM_ENTRY_HELP, [this](const Message& m) {
    if (owner()) send(owner(), VXUserLabelEntryDlg::WM_ENTRY_HELP, m.wParam, m.lParam);
    return LRESULT{0};
  });
}

VXUserLabelListDlg::~VXUserLabelListDlg() = default;

BOOL VXUserLabelListDlg::OnInitDialog() {
  if (owner()) CenterWindow(true);
  BuildColumns();
  if (!m_strTitle.empty()) setTitle(m_strTitle);
  if (m_pUserLabels) {
    m_nLabelType = m_pUserLabels->GetUserLabelType();
    m_bMatchCharge = m_pUserLabels->GetUseChargeState();
    DisplayLabelList(m_pUserLabels);
  } else {
    // Without a label set there is nothing to edit, so only Cancel is left as a way out; OnOK also
    // returns early in that case.
    for (int id : {int{IDC_LOAD}, int{IDC_SAVE_AS}, int{IDC_NEW}, int{IDC_DELETE}, int{IDC_LIST}, IDOK})
      EnableControl(id, false);
  }
  if (!m_bSpectrumLabels) {
    EnableControl(IDC_MASS, false);
    EnableControl(IDC_MASS_DIFF, false);
  }
  UpdateData(FALSE);
  // BuildColumns ran before the label type was taken from m_pUserLabels, so the second column's
  // heading is set again here.
  SetColumnHeading();
  return TRUE;
}

void VXUserLabelListDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_FILE, m_strLabelFile);
  DDX_Radio(dx, {IDC_MASS, IDC_MASS_DIFF}, m_nLabelType);
  DDX_Check(dx, IDC_MATCH_CHARGE, m_bMatchCharge);
}

void VXUserLabelListDlg::BuildColumns() {
  Controls& c = controls();
  // Four columns mean that the spectrum layout is already in place and only the heading can be out
  // of date. The three-column layout is rebuilt each time.
  if (c.columnCount(IDC_LIST) == 4) {
    SetColumnHeading();
    return;
  }
  DeleteAllRows();
  while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
  if (m_bSpectrumLabels) {
    c.insertColumn(IDC_LIST, 0, "Label", 160);
    c.insertColumn(IDC_LIST, 1, ColumnHeading(), 70);
    c.insertColumn(IDC_LIST, 2, "Mass Tolerance (m/z)", 90);
    c.insertColumn(IDC_LIST, 3, "Charge", 60);
  } else {
    // Charge has no column here, but the records still hold it, and RetrieveListFromCtrl passes it
    // on.
    c.insertColumn(IDC_LIST, 0, "Label", 220);
    c.insertColumn(IDC_LIST, 1, ColumnHeading(), 70);
    c.insertColumn(IDC_LIST, 2, "X Tolerance", 90);
    ShowControl(IDC_MATCH_CHARGE, false);
  }
}

const char* VXUserLabelListDlg::ColumnHeading() const {
  if (!m_bSpectrumLabels) return "X Value";
  return m_nLabelType ? "Mass Diff" : "Peak Mass";
}

void VXUserLabelListDlg::SetColumnHeading() {
  if (controls().columnCount(IDC_LIST) > 1) controls().setColumnTitle(IDC_LIST, 1, ColumnHeading());
}

// The row's item data is the address of a Record owned by m_records. The records are held by
// unique_ptr, so growth of the vector does not move them and the addresses stay valid. Null means
// that the row has no record yet.
VXUserLabelListDlg::Record* VXUserLabelListDlg::RecordOf(int row) const {
  return reinterpret_cast<Record*>(const_cast<VXUserLabelListDlg*>(this)->controls().itemData(IDC_LIST, row));
}

// The texts are rounded for display while the record keeps the full values: an x of 445.1205 shows
// as 445.12 but is still saved as 445.1205.
void VXUserLabelListDlg::WriteRow(int row, const Record& r) {
  Controls& c = controls();
  c.setItemText(IDC_LIST, row, 0, r.label);
  c.setItemText(IDC_LIST, row, 1, StringPrintf("%.2f", r.x));
  c.setItemText(IDC_LIST, row, 2, StringPrintf("%.2f", r.tolerance));
  if (m_bSpectrumLabels) c.setItemText(IDC_LIST, row, 3, StringPrintf("%d", r.charge));
  Record* held = RecordOf(row);
  // The first write to a row creates its record; later writes overwrite it in place, so the
  // pointer in the row stays the same.
  if (held == nullptr) {
    m_records.push_back(std::make_unique<Record>(r));
    c.setItemData(IDC_LIST, row, reinterpret_cast<intptr_t>(m_records.back().get()));
  } else {
    *held = r;
  }
}

int VXUserLabelListDlg::InsertRow(int at, const Record& r) {
  const int row = controls().insertItem(IDC_LIST, at, r.label);
  // WriteRow takes a non-zero value for an existing record, so the item data must be zero before
  // the first write.
  controls().setItemData(IDC_LIST, row, 0);
  WriteRow(row, r);
  return row;
}

void VXUserLabelListDlg::DeleteRow(int row) {
  // The pointer is fetched before the row goes, since it can't be read from the row afterwards. A
  // row without a record removes nothing from m_records.
  Record* r = RecordOf(row);
  controls().deleteItem(IDC_LIST, row);
  auto it = std::find_if(m_records.begin(), m_records.end(), [r](const auto& p) { return p.get() == r; });
  if (it != m_records.end()) m_records.erase(it);
}

void VXUserLabelListDlg::DeleteAllRows() {
  // Rows go before records, so no row is left pointing to a freed record.
  controls().clearItems(IDC_LIST);
  m_records.clear();
}

BOOL VXUserLabelListDlg::DisplayLabelList(const VXUserPkLabels* labels) {
  // A null argument leaves the present rows as they are.
  if (labels == nullptr) return FALSE;
  DeleteAllRows();
  m_records.reserve(static_cast<size_t>(labels->GetNumUserLabels()));
  for (int32_t i = 0; i < labels->GetNumUserLabels(); ++i) {
    Record r;
    labels->GetUserLabel(i, r.label, r.x, r.tolerance, r.charge);
    InsertRow(-1, r);
  }
  return TRUE;
}

void VXUserLabelListDlg::SortByColumn(int column) {
  // The charge column, index 3, is not sortable.
  if (column < 0 || column > 2) return;
  Controls& c = controls();
  // Holds copies, not pointers, because DeleteAllRows frees the records before the rows are built
  // again.
  std::vector<Record> rows;
  rows.reserve(static_cast<size_t>(c.itemCount(IDC_LIST)));
  for (int i = 0; i < c.itemCount(IDC_LIST); ++i)
    if (const Record* r = RecordOf(i)) rows.push_back(*r);
  auto key = [column](const Record& a, const Record& b) {
    // Compares bytes, so upper-case letters sort before lower-case ones: "Zeta" comes before
    // "alpha".
    if (column == 0) return std::strcmp(a.label.c_str(), b.label.c_str()) < 0;
    if (column == 1) return a.x < b.x;
    return a.tolerance < b.tolerance;
  };
  // Rows with equal keys keep their order, so sorting by x and then by label leaves equal labels
  // in order of x.
  std::stable_sort(rows.begin(), rows.end(), key);
  DeleteAllRows();
  for (const Record& r : rows) InsertRow(-1, r);
}

// Replaces the whole content of labels. UpdateData comes first so that the type and charge setting
// are those now shown in the controls.
void VXUserLabelListDlg::RetrieveListFromCtrl(VXUserPkLabels& labels) {
  UpdateData(TRUE);
  labels.DeleteAllUserLabels();
  labels.SetUserLabelType(m_nLabelType);
  labels.SetUseChargeState(m_bMatchCharge);
  Controls& c = controls();
  for (int i = 0; i < c.itemCount(IDC_LIST); ++i) {
    const Record* r = RecordOf(i);
    if (r == nullptr) continue;
    // Adds an empty entry at the end and then fills it through the last index, which keeps the
    // labels in row order.
    labels.AddUserLabel(-1);
    labels.SetUserLabel(labels.GetNumUserLabels() - 1, r->label.c_str(), r->x, r->tolerance, r->charge);
  }
}

std::string VXUserLabelListDlg::Folder() const {
  // Takes what precedes the last separator of either kind: "data/run1/a.lbs" gives "data/run1",
  // and a bare file name gives an empty string.
  const size_t slash = m_strLabelFile.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : m_strLabelFile.substr(0, slash);
}

void VXUserLabelListDlg::OnLoad() {
  if (m_pUserLabels == nullptr || !m_fileDialog) return;
  const std::string ext = m_bSpectrumLabels ? "lbs" : "lbc";
  const std::string path = m_fileDialog(
      {true,
       m_bSpectrumLabels ? "Spectrum User Label File (*.lbs)|*.lbs||" : "Chromatogram User Label File (*.lbc)|*.lbc||",
       ext, "*." + ext, Folder()});
  if (path.empty()) return;
  // The file is read and every question answered before the list changes: a failed or abandoned import keeps
  // the rows.
  VXUserPkLabels loaded;
  if (!loaded.LoadLabelsFromFile(path.c_str(), 1, std::string())) return;
  // Brings the members up to date with the controls, as the comparison below must use the current
  // choices.
  UpdateData(TRUE);
  const bool differs = loaded.GetUserLabelType() != m_nLabelType || loaded.GetUseChargeState() != m_bMatchCharge;
  bool clearRows = false;
  if (differs) {
    if (ask(kDifferQuestion, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  } else if (controls().itemCount(IDC_LIST) > 0) {
    // Answering No does not stop the import: the rows stay and the loaded labels are appended to
    // them.
    clearRows = ask(kClearQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  if (differs || clearRows) {
    DeleteAllRows();
    m_bListModified = 0;
  } else if (controls().itemCount(IDC_LIST) > 0) {
    // Rows kept from before are about to be joined with the file's labels, so the list no longer
    // equals the file.
    m_bListModified = 1;
  }
  // Writes the remaining rows back before the append, so that edits made in the list survive.
  // After a clear this empties m_pUserLabels.
  RetrieveListFromCtrl(*m_pUserLabels);
  if (owner()) send(owner(), WM_LABELS, IDC_LOAD, loaded);
  m_strLabelFile = path;
  m_nLabelType = loaded.GetUserLabelType();
  m_bMatchCharge = loaded.GetUseChargeState();
  m_pUserLabels->SetUserLabelType(m_nLabelType);
  m_pUserLabels->SetUseChargeState(m_bMatchCharge);
  m_pUserLabels->AppendLabelList(&loaded);
  DisplayLabelList(m_pUserLabels);
  UpdateData(FALSE);
  SetColumnHeading();
}

// Returns TRUE only after the file is written. An empty list, a cancelled file choice or a failed
// write gives FALSE, and OnOK then keeps the dialog open.
BOOL VXUserLabelListDlg::OnSaveAs() {
  VXUserPkLabels temp;
  RetrieveListFromCtrl(temp);
  if (temp.GetNumUserLabels() == 0) {
    ask(kNoLabels, MB_OK);
    return FALSE;
  }
  if (!m_fileDialog) return FALSE;
  const std::string ext = m_bSpectrumLabels ? "lbs" : "lbc";
  const std::string path = m_fileDialog(
      {false,
       m_bSpectrumLabels ? "Spectrum User Label File (*.lbs)|*.lbs||" : "Chromatogram User Label File (*.lbc)|*.lbc||",
       ext, "*." + ext, Folder()});
  if (path.empty()) return FALSE;
  if (owner()) send(owner(), WM_LABELS, IDC_SAVE_AS, temp);
  // Set again after the owner's turn, so the file gets the type and charge setting of this dialog.
  temp.SetUserLabelType(m_nLabelType);
  temp.SetUseChargeState(m_bMatchCharge);
  std::string unused;
  if (!temp.SaveLabelsToFile(m_bSpectrumLabels ? 1 : 0, path.c_str(), 1, unused)) return FALSE;
  // The flag and the path change only after a successful write; a failure leaves the list marked
  // as it was.
  m_bListModified = 0;
  m_strLabelFile = path;
  UpdateData(FALSE);
  return TRUE;
}

// Takes ownership of the entry, whose values must already be filled in. m_spectrum is set before
// Create because the entry's OnInitDialog reads it.
void VXUserLabelListDlg::OpenEntry(std::unique_ptr<VXUserLabelEntryDlg> entry) {
  m_pEntryDlg = std::move(entry);
  m_pEntryDlg->m_spectrum = m_bSpectrumLabels;
  if (m_onEntryCreated) m_onEntryCreated(*m_pEntryDlg);
  // The previous entry is freed here, well after its own OnOK or OnCancel has returned.
  m_retiredEntry.reset();
  // OK and Cancel stay disabled, and the window hidden, until OnEntryDone restores them.
  EnableControl(IDOK, false);
  EnableControl(IDCANCEL, false);
  ShowWindow(false);
  m_pEntryDlg->Create(handle());
}

void VXUserLabelListDlg::OnNewLabel() {
  // Only one entry dialog can be open at a time.
  if (m_pEntryDlg) return;
  auto entry = std::make_unique<VXUserLabelEntryDlg>();
  entry->m_row = -1;
  OpenEntry(std::move(entry));
}

void VXUserLabelListDlg::OnEditLabel(int row) {
  if (m_pEntryDlg || row < 0 || row >= controls().itemCount(IDC_LIST)) return;
  auto entry = std::make_unique<VXUserLabelEntryDlg>();
  // The full values of the row's record: its texts show x and tolerance rounded to two decimals.
  if (const Record* r = RecordOf(row)) {
    entry->m_label = r->label;
    entry->m_x = r->x;
    entry->m_tolerance = r->tolerance;
    entry->m_charge = r->charge;
  }
  entry->m_row = row;
  OpenEntry(std::move(entry));
}

void VXUserLabelListDlg::OnDeleteLabels() {
  std::vector<int> rows = controls().selectedItems(IDC_LIST);
  // Deletes from the bottom up, because removing a row shifts those below it. With rows 1 and 3
  // selected, deleting 1 first would turn row 3 into row 2.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) DeleteRow(row);
  if (!m_strLabelFile.empty()) m_bListModified = 1;
}

void VXUserLabelListDlg::OnEntryDone(WPARAM code) {
  if (!m_pEntryDlg) return;
  // The values are copied out before the entry's window is destroyed and m_pEntryDlg is emptied by
  // the move.
  Record r;
  r.label = m_pEntryDlg->m_label;
  r.x = m_pEntryDlg->m_x;
  r.tolerance = m_pEntryDlg->m_tolerance;
  r.charge = m_pEntryDlg->m_charge;
  const int editedRow = m_pEntryDlg->m_row;
  m_pEntryDlg->DestroyWindow();
  // This runs inside the entry's own OnOK or OnCancel, so the object is parked instead of deleted;
  // freeing it now would destroy it while its method is still running.
  m_retiredEntry = std::move(m_pEntryDlg);
  ShowWindow(true);
  EnableControl(IDOK, true);
  EnableControl(IDCANCEL, true);
  if (code != IDOK || m_pUserLabels == nullptr) return;
  Controls& c = controls();
  int row = editedRow;
  // A row of -1, or one past the end, is treated as a new label. An edit of an existing row skips
  // the duplicate question.
  if (row < 0 || row >= c.itemCount(IDC_LIST)) {
    // Refreshes m_pUserLabels so that FindLabelName searches the current rows; the index it
    // returns is then used as a row number.
    RetrieveListFromCtrl(*m_pUserLabels);
    const int existing = m_pUserLabels->FindLabelName(r.label);
    if (existing >= 0 && ask(kExistsQuestion, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      // On refusal the new label is dropped and the selection moves to the row that already has
      // the name.
      for (int i : c.selectedItems(IDC_LIST)) c.setSelected(IDC_LIST, i, false);
      c.setSelected(IDC_LIST, existing, true);
      c.setCurSel(IDC_LIST, existing);
      return;
    }
    const int focused = c.curSel(IDC_LIST);
    // A new label goes right below the current row: with row 2 current it becomes row 3. With none
    // current it goes to the end.
    row = c.insertItem(IDC_LIST, focused >= 0 ? focused + 1 : -1, r.label);
    c.setItemData(IDC_LIST, row, 0);
  }
  // Only a list tied to a file is marked, as OnOK's save question depends on both the path and the
  // flag.
  if (!m_strLabelFile.empty()) m_bListModified = 1;
  WriteRow(row, r);
}

BOOL VXUserLabelListDlg::IsUserLabelEditActive() const { return m_pEntryDlg && m_pEntryDlg->hasWindow(); }

// Writes to the entry's controls, not its members, so the values count only when the entry reads
// them on OK. Precision is the number of decimals: 445.12 with 3 appears as "445.120".
BOOL VXUserLabelListDlg::SetEditPeak(double x, long precision, int charge) {
  if (!m_pEntryDlg) return FALSE;
  m_pEntryDlg->SetDlgItemText(VXUserLabelEntryDlg::IDC_X, StringPrintf("%.*lf", static_cast<int>(precision), x));
  m_pEntryDlg->SetDlgItemText(VXUserLabelEntryDlg::IDC_CHARGE, StringPrintf("%d", charge));
  return TRUE;
}

void VXUserLabelListDlg::OnOK() {
  if (m_pUserLabels == nullptr) return;
  // The rows are copied before the question is asked, so Cancel there keeps the dialog open but
  // does not undo the copy.
  RetrieveListFromCtrl(*m_pUserLabels);
  if (!m_strLabelFile.empty() && m_bListModified && m_pUserLabels->GetNumUserLabels() > 0) {
    const int answer = ask(kSaveQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // A save that did not happen also keeps the dialog open, with its rows intact.
    if (answer == IDYES && !OnSaveAs()) return;
  }
  DeleteAllRows();
  if (owner())
    send(owner(), WM_LABELS, IDOK, 0);
  else
    EndDialog(IDOK);
}

void VXUserLabelListDlg::OnCancel() {
  // Drops the rows without copying them back; m_pUserLabels keeps what earlier steps such as
  // OnLoad put there.
  DeleteAllRows();
  if (owner())
    send(owner(), WM_LABELS, IDCANCEL, 0);
  else
    EndDialog(IDCANCEL);
}

void VXUserLabelListDlg::OnHelp() {
  if (owner()) send(owner(), WM_LABELS, ID_HELP, ToLParam(handle()));
}
