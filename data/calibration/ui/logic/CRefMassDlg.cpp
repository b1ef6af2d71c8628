/*
 * Edits a list of reference masses and, outside edit mode, hands one reference back in m_refInfo.
 * The list works on m_rows, a copy of the file object's entries, and SaveToFile writes that copy
 * back and exports it. Whether the Save button is enabled doubles as the mark for unsaved changes,
 * which OnOK reads before closing. Rows are re-sorted after an insert or update, so m_nSelItem is
 * carried through each sort, and the edit fields follow the selected row unless m_bTrackSelection
 * is off.
 */
#include "data/calibration/ui/logic/CRefMassDlg.h"

#include "VXUtil/src/CFileDirectory.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

using namespace korvane::ui;

namespace {
// Pairs of description and pattern separated by bars, with a double bar as the end.
constexpr const char* kRefFilter = "Reference files (*.ref)|*.ref||";

// The saved file's name: only the last component's extension becomes ".ref", so a dotted folder stays whole.
std::string WithRefExtension(const std::string& path) {
  const std::string folder = vxcaldlg::FolderOf(path);
  std::string name = path.substr(folder.size());
  const size_t dot = name.find_last_of('.');
  // A name that begins with its only dot isn't cut: "masses.v2.txt" becomes "masses.v2.ref", but
  // ".masses" becomes ".masses.ref".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return folder + name + ".ref";
}

bool FileExists(const std::string& path) {
  // With an error code the check doesn't throw; a path that can't be examined counts as absent.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}
}  // namespace

CRefMassDlg::CRefMassDlg(bool editMode) : DialogBase(IDD), m_bEditMode(editMode) {
  onNotify(IDC_INSERT, Notify::clicked, [this](const Notification&) { OnInsert(); });
  onNotify(IDC_UPDATE, Notify::clicked, [this](const Notification&) { OnUpdate(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnDelete(); });
  onNotify(IDC_BROWSE, Notify::clicked, [this](const Notification&) { OnBrowse(); });
  onNotify(IDC_SAVE, Notify::clicked, [this](const Notification&) { OnSave(); });
  onNotify(IDC_SAVE_AS, Notify::clicked, [this](const Notification&) { OnSaveAs(); });
  onNotify(IDC_LIST, Notify::headerClick, [this](const Notification& n) { OnColumnClick(n.column); });
  onNotify(IDC_LIST, Notify::selChange, [this](const Notification& n) { OnItemChanged(n.item); });
  onNotify(IDC_CHARGE_SPIN, Notify::deltaPos, [this](const Notification& n) { SpinCharge(n); });
}

CRefMassDlg::~CRefMassDlg() = default;

void CRefMassDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_MASS, m_dMass);
  DDX_Text(dx, IDC_NAME, m_strName);
  // The order of the buttons sets the value: 0 is resolved and 1 is average, as FieldsFrom and
  // FieldsToRef expect.
  DDX_Radio(dx, {IDC_RESOLVED, IDC_AVERAGE}, m_nMassType);
  DDX_Text(dx, IDC_COMPOSITION, m_strComposition);
  DDX_TextChecked(dx, IDC_CHARGE, m_nCharge);
  DDV_MinMaxInt(dx, m_nCharge, -99, 99);
}

void CRefMassDlg::FieldsFrom(const CRefMassInfo& ref) {
  m_dMass = ref.mass;
  m_nCharge = ref.charge;
  m_strName = ref.name;
  m_nMassType = ref.type == 'a' ? 1 : 0;
  m_strComposition = ref.composition;
}

// Any radio value other than 1 is passed on as 0, so a group without a choice doesn't reach the
// reference as a third type.
CRefMassInfo CRefMassDlg::FieldsToRef() const {
  return CRefMassInfo(m_dMass, m_nCharge, m_nMassType == 1 ? 1 : 0, m_strName, m_strComposition);
}

BOOL CRefMassDlg::OnInitDialog() {
  // The members are filled before the base class runs, so its first exchange has the reference's
  // values to show.
  FieldsFrom(m_refInfo);
  DialogBase::OnInitDialog();
  Controls& c = controls();
  vxcaldlg::InsertRefColumns(c, IDC_LIST);
  // Has to be noted before the branch below, which makes the pointer non-null in either case.
  m_bOwnsRefFile = m_pRefMassFile == nullptr;
  if (m_pRefMassFile) {
    SetDlgItemText(IDC_FILE, m_pRefMassFile->m_fileName);
    UpdateListCtrl();
  } else {
    // Without a caller's file the dialog makes an empty one of its own, so that browsing and
    // saving have an object to work on.
    m_ownFile = std::make_unique<CRefMassFile>();
    m_pRefMassFile = m_ownFile.get();
    EnableControl(IDC_DELETE, false);
    EnableControl(IDC_UPDATE, false);
  }
  EnableControl(IDC_SAVE, false);
  // Depends on m_rows, which UpdateListCtrl has filled above if there was a file.
  EnableControl(IDC_SAVE_AS, !m_rows.empty());
  c.setRange(IDC_CHARGE_SPIN, -99, 99);
  if (m_bEditMode) {
    ShowControl(IDCANCEL, false);
    SetDlgItemText(IDOK, LoadString(26258));
    setTitle(LoadString(26260));
    GotoDlgCtrl(m_bOwnsRefFile ? IDC_BROWSE : IDC_NAME);
  } else {
    SetDlgItemText(IDOK, LoadString(26257));
    setTitle(LoadString(26259));
    GotoDlgCtrl(IDOK);
  }
  return FALSE;
}

void CRefMassDlg::UpdateListCtrl() {
  m_rows = m_pRefMassFile->m_entries;
  const bool any = !m_rows.empty();
  EnableControl(IDC_DELETE, any);
  EnableControl(IDC_UPDATE, any);
  if (m_pPeak && any) {
    // The first of equally near references wins; the selection then moves with its row in the sort.
    double best = 1e200;
    int nearest = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
      // With a peak at 1000.2 and references at 999.0 and 1000.5, the distances are 1.2 and 0.3,
      // so the second is chosen.
      const double d = std::fabs(m_rows[i].mass - m_pPeak->centroidX);
      if (d < best) {
        best = d;
        nearest = static_cast<int>(i);
      }
    }
    // Still an index into the unsorted rows; SortItems turns it into the row's new place and
    // selects it there.
    m_nSelItem = nearest;
    SortItems();
    return;
  }
  // Without a peak the first row of the sorted list is chosen, whatever entry the file begins with.
  m_nSelItem = -1;
  SortItems();
  if (any) SelectRow(0);
}

void CRefMassDlg::FillList() {
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  std::string texts[5];
  for (const CRefMassInfo& ref : m_rows) {
    vxcaldlg::RefRowTexts(ref, false, texts);
    const int row = c.insertItem(IDC_LIST, -1, texts[0]);
    for (int col = 1; col < 5; ++col) c.setItemText(IDC_LIST, row, col, texts[col]);
  }
}

// The row must exist both in m_rows and in the list control; neither is checked here.
void CRefMassDlg::UpdateListItem(int row) {
  std::string texts[5];
  vxcaldlg::RefRowTexts(m_rows[static_cast<size_t>(row)], false, texts);
  for (int col = 0; col < 5; ++col) controls().setItemText(IDC_LIST, row, col, texts[col]);
}

// Sorts ascending by m_nSortColumn, rebuilds the list and selects the same reference again. A
// column outside 0 to 4 makes all rows compare equal, and the stable sort then leaves their order
// as it is.
void CRefMassDlg::SortItems() {
  const int column = m_nSortColumn;
  const auto less = [column](const CRefMassInfo& a, const CRefMassInfo& b) {
    switch (column) {
      case 0:
        return a.mass < b.mass;
      case 1:
        return a.type < b.type;
      case 2:
        return a.name < b.name;
      case 3:
        return a.charge < b.charge;
      case 4:
        return a.composition < b.composition;
      default:
        return false;
    }
  };
  std::vector<size_t> order(m_rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(m_rows[a], m_rows[b]); });
  std::vector<CRefMassInfo> sorted;
  sorted.reserve(m_rows.size());
  int selected = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // Finds where the selected row went: with row 2 selected and an order of 2, 0, 1, the new
    // selection is row 0.
    if (static_cast<int>(order[i]) == m_nSelItem) selected = static_cast<int>(i);
    // Moving is possible because sorting is finished and each index occurs once in the order.
    sorted.push_back(std::move(m_rows[order[i]]));
  }
  m_rows = std::move(sorted);
  FillList();
  // The old index means nothing in the rebuilt list, so it is dropped before the new row is
  // selected.
  m_nSelItem = -1;
  if (selected >= 0) SelectRow(selected);
  SetSelectedIndex();
  EnsureItemVisible(m_nSelItem);
}

// Makes the row the sole selection; a row out of range clears the selection instead.
void CRefMassDlg::SelectRow(int row) {
  Controls& c = controls();
  for (int s : c.selectedItems(IDC_LIST)) c.setSelected(IDC_LIST, s, false);
  if (row < 0 || row >= static_cast<int>(m_rows.size())) {
    c.setCurSel(IDC_LIST, -1);
    m_nSelItem = -1;
    return;
  }
  c.setSelected(IDC_LIST, row, true);
  c.setCurSel(IDC_LIST, row);
  // Called directly, so the fields follow without relying on a notification from the list.
  OnItemChanged(row);
}

// The list control decides what is selected; m_nSelItem is refreshed from it and takes the first
// of several selected rows.
void CRefMassDlg::SetSelectedIndex() {
  const std::vector<int> selected = controls().selectedItems(IDC_LIST);
  m_nSelItem = selected.empty() ? -1 : selected.front();
}

void CRefMassDlg::OnItemChanged(int row) {
  SetSelectedIndex();
  if (row < 0) row = m_nSelItem;
  // A notice about a row that isn't the selected one, such as one just deselected, must not fill
  // the fields.
  if (m_bTrackSelection && row >= 0 && row == m_nSelItem && row < static_cast<int>(m_rows.size())) {
    FieldsFrom(m_rows[static_cast<size_t>(row)]);
    UpdateData(FALSE);
  }
}

void CRefMassDlg::EnsureItemVisible(int row) {
  if (row >= 0 && m_onEnsureVisible) m_onEnsureVisible(row);
}

// Clicking the same column again repeats the ascending sort; the direction isn't reversed.
void CRefMassDlg::OnColumnClick(int column) {
  m_nSortColumn = column;
  SortItems();
}

// Zero and negative masses fail. The focus moves to the mass field even when no message is asked
// for.
bool CRefMassDlg::VerifyMass(bool show) {
  if (m_dMass > 0) return true;
  if (show) ask(LoadString(26262), MB_OK | MB_ICONEXCLAMATION);
  GotoDlgCtrl(IDC_MASS);
  return false;
}

bool CRefMassDlg::SaveEnabled() const { return const_cast<CRefMassDlg*>(this)->controls().isEnabled(IDC_SAVE); }

void CRefMassDlg::OnInsert() {
  if (!UpdateData(TRUE) || !VerifyMass(true)) return;
  const CRefMassInfo ref = FieldsToRef();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const CRefMassInfo& r = m_rows[i];
    // A duplicate matches in all five values, with types compared just as 'a' or not 'a'. The
    // existing row is then selected and nothing is marked as changed.
    if (r.mass == ref.mass && (r.type == 'a') == (ref.type == 'a') && r.charge == ref.charge &&
        r.composition == ref.composition && r.name == ref.name) {
      SelectRow(static_cast<int>(i));
      EnsureItemVisible(static_cast<int>(i));
      GotoDlgCtrl(IDC_LIST);
      return;
    }
  }
  const bool wasEmpty = m_rows.empty();
  m_rows.push_back(ref);
  const int row = static_cast<int>(m_rows.size()) - 1;
  // The blank item is needed first, since UpdateListItem writes texts into an item that already
  // exists.
  controls().insertItem(IDC_LIST, row, "");
  UpdateListItem(row);
  EnableControl(IDC_SAVE, true);
  if (wasEmpty) {
    EnableControl(IDC_DELETE, true);
    EnableControl(IDC_UPDATE, true);
    EnableControl(IDC_SAVE_AS, true);
  }
  // Selected before sorting, because SortItems carries the selected row along to its sorted place.
  SelectRow(row);
  SortItems();
  GotoDlgCtrl(IDC_LIST);
}

void CRefMassDlg::OnUpdate() {
  SetSelectedIndex();
  if (m_nSelItem < 0 || m_nSelItem >= static_cast<int>(m_rows.size())) return;
  if (!UpdateData(TRUE) || !VerifyMass(true)) return;
  m_rows[static_cast<size_t>(m_nSelItem)] = FieldsToRef();
  // Off while the list is rewritten, so selection changes don't load row values into the fields
  // being used.
  m_bTrackSelection = FALSE;
  UpdateListItem(m_nSelItem);
  EnableControl(IDC_SAVE, true);
  SortItems();
  GotoDlgCtrl(IDC_LIST);
  m_bTrackSelection = TRUE;
}

void CRefMassDlg::OnDelete() {
  SetSelectedIndex();
  const int row = m_nSelItem;
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  // Between the two removals m_rows and the list are one row apart, and a selection notice in that
  // gap would load the wrong reference.
  m_bTrackSelection = FALSE;
  m_rows.erase(m_rows.begin() + row);
  controls().deleteItem(IDC_LIST, row);
  m_bTrackSelection = TRUE;
  // Any delete is a change to save, the last row's included.
  EnableControl(IDC_SAVE, true);
  // The row that moved up is selected, or the new last one: deleting row 4 of five leaves four
  // rows and selects row 3.
  if (!m_rows.empty()) SelectRow(std::min(row, static_cast<int>(m_rows.size()) - 1));
  SetSelectedIndex();
  if (m_nSelItem < 0) {
    EnableControl(IDC_DELETE, false);
    EnableControl(IDC_UPDATE, false);
    EnableControl(IDC_SAVE_AS, false);
    GotoDlgCtrl(IDC_NAME);
  } else {
    EnsureItemVisible(m_nSelItem);
    GotoDlgCtrl(IDC_LIST);
  }
}

void CRefMassDlg::OnBrowse() {
  if (!m_pRefMassFile) return;
  vxcaldlg::FileRequest request;
  request.filter = kRefFilter;
  request.folder = CFileDirectory::GetDirFromPath(m_pRefMassFile->m_fileName);
  const std::string path = vxcaldlg::RunFileDialog(m_fileDialog, request);
  if (path.empty()) return;
  // A file object supplied by the caller is changed in place, so the caller sees the new name and
  // entries too.
  m_pRefMassFile->m_fileName = path;
  SetDlgItemText(IDC_FILE, path);
  m_pRefMassFile->Clear();
  m_pRefMassFile->Import();  // a file that cannot be read leaves the list empty
  UpdateListCtrl();
  // The list now equals what was imported, so there is nothing to save.
  EnableControl(IDC_SAVE, false);
  EnableControl(IDC_SAVE_AS, !m_rows.empty());
  if (!m_rows.empty()) GotoDlgCtrl(IDC_LIST);
}

// Save is disabled after a successful export alone. After a failure it keeps its state, from which
// OnOK can tell that changes are still unsaved.
bool CRefMassDlg::SaveToFile() {
  m_pRefMassFile->m_entries = m_rows;
  if (!m_pRefMassFile->Export()) {
    ask(StringPrintf("Can't save any data in %s", m_pRefMassFile->m_fileName.c_str()));
    return false;
  }
  EnableControl(IDC_SAVE, false);
  GotoDlgCtrl(IDOK);
  return true;
}

void CRefMassDlg::OnSave() {
  if (m_pRefMassFile->m_fileName.empty())
    OnSaveAs();
  else
    SaveToFile();
}

void CRefMassDlg::OnSaveAs() {
  vxcaldlg::FileRequest request;
  request.open = false;
  request.defaultExtension = "ref";
  request.filter = kRefFilter;
  request.title = "Save Reference File As";
  request.mustExist = false;
  request.overwritePrompt = true;
  request.createPrompt = true;
  request.folder = CFileDirectory::GetDirFromPath(m_pRefMassFile->m_fileName);
  const std::string chosen = vxcaldlg::RunFileDialog(m_fileDialog, request);
  if (chosen.empty()) return;
  const std::string path = WithRefExtension(chosen);
  // The file dialog asked about the chosen name only.
  if (path != chosen && FileExists(path) &&
      ask(path + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  m_pRefMassFile->m_fileName = path;
  // The file field changes once the export has worked; a failed one leaves the previous name on
  // display.
  if (SaveToFile()) SetDlgItemText(IDC_FILE, path);
}

void CRefMassDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // In edit mode no reference is handed back, so the mass isn't checked and m_refInfo stays as it
  // was.
  if (!m_bEditMode) {
    if (!VerifyMass(true)) return;
    m_refInfo = FieldsToRef();
  }
  if (SaveEnabled()) {
    const int answer = ask(LoadString(26261), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    if (answer == IDYES) {
      OnSave();
      // Still enabled means that the save failed or its file dialog was cancelled; the dialog then
      // stays open with the changes. Answering No instead closes it and leaves the file object's
      // entries as they were.
      if (SaveEnabled()) return;
    }
  }
  EndDialog(IDOK);
}

void CRefMassDlg::OnCancel() {
  // Edit mode has no Cancel: Esc and the close box leave as "&Close" does.
  if (m_bEditMode)
    OnOK();
  else
    EndDialog(IDCANCEL);
}

void CRefMassDlg::SpinCharge(const Notification& n) {
  // Marks the step as dealt with, since the new charge is worked out here from the text in the
  // field.
  n.handled = true;
  const int now = CrtAtoi(GetDlgItemText(IDC_CHARGE).c_str());
  // Held to the range that DoDataExchange accepts: 98 with a step of 5 gives 99.
  SetDlgItemText(IDC_CHARGE, StringPrintf("%d", std::clamp(now + n.delta, -99, 99)));
}
