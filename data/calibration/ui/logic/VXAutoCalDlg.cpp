/*
 * Runs the automatic calibration dialog, in which the user picks a reference file, collects
 * references from it and sets the match limits. The chosen references live in m_refs, and the list
 * control shows them in the same order, so a row number is also an index into m_refs; a change to
 * one must be made to the other. The file's own entries stay apart in m_refMassFile and feed the
 * list through the add buttons. The owner hears from the dialog through WM_AUTO_CALIB: 1 while it
 * opens, 2 when accepted settings are ready and 0 after it closes.
 */
#include "data/calibration/ui/logic/VXAutoCalDlg.h"

#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;

namespace {
constexpr const char* kMaxEntries = "Maximum number of entries is 10.";
}

VXAutoCalDlg::VXAutoCalDlg(TargetHandle owner) : DialogBase(IDD), m_pOwner(owner) {
  onNotify(IDC_SELECT_FILE, Notify::clicked, [this](const Notification&) { OnAutocalSelectFile(); });
  onNotify(IDC_ADD_REF, Notify::clicked, [this](const Notification&) { OnAddRefFromFile(); });
  onNotify(IDC_ADD_ALL, Notify::clicked, [this](const Notification&) { OnAddAllRefs(); });
  onNotify(IDC_CLEAR, Notify::clicked, [this](const Notification&) { OnClear(); });
  onNotify(IDC_DELETE_SELECTED, Notify::clicked, [this](const Notification&) { OnDeleteSelected(); });
  onNotify(IDC_TOLERANCE_UNITS, Notify::selChange, [this](const Notification&) { OnSelchangeAutocalMassOrPpm(); });
  onNotify(IDC_MIN_PEAKS, Notify::changed, [this](const Notification&) { OnSelchangeMinPeaksToMatch(); });
  onNotify(IDC_REF_LIST, Notify::headerClick, [this](const Notification& n) { OnColumnclickAutocalRefList(n.column); });
}

VXAutoCalDlg::~VXAutoCalDlg() = default;

// The combos are exchanged as indices, so the order in which OnInitDialog inserts their items
// gives the numbers their meaning.
void VXAutoCalDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_REF_FILE, m_strRefFile);
  DDX_Text(dx, IDC_OUTLIER_LABEL, m_strOutlierLabel);
  DDX_TextChecked(dx, IDC_MIN_INTENSITY, m_dMinIntensity);
  DDX_TextChecked(dx, IDC_MASS_TOLERANCE, m_dMassTolerance);
  DDX_TextChecked(dx, IDC_MAX_OUTLIER, m_dMaxOutlierError);
  DDX_TextChecked(dx, IDC_MIN_PEAKS, m_nMinPeaksToMatch);
  DDX_CBIndex(dx, IDC_INTENSITY_UNITS, m_nIntensityUnits);
  DDX_CBIndex(dx, IDC_TOLERANCE_UNITS, m_nToleranceUnits);
  DDX_CBIndex(dx, IDC_WEIGHT, m_nWeightFactor);
}

BOOL VXAutoCalDlg::OnInitDialog() {
  Controls& c = controls();
  // The template's items, in the order their sorted combos give them.
  for (const char* t : {"% Relative Intensity", "Absolute Counts"}) c.insertItem(IDC_INTENSITY_UNITS, -1, t);
  // Index 1 must stay "ppm", since SetOutlierLabel tests for that number.
  for (const char* t : {"m/z", "ppm"}) c.insertItem(IDC_TOLERANCE_UNITS, -1, t);
  for (const char* t : {"(none)", "Inverse Width", "Height"}) c.insertItem(IDC_WEIGHT, -1, t);
  CenterWindow();
  vxcaldlg::InsertRefColumns(c, IDC_REF_LIST);
  // Sent before the label, the file load and UpdateData(FALSE), so that values the owner puts into
  // the members in reply are used by those steps.
  sendToOwner(vxcaldlg::WM_AUTO_CALIB, 1);
  SetOutlierLabel();
  LoadRefFile();
  UpdateData(FALSE);
  return TRUE;
}

void VXAutoCalDlg::SetOutlierLabel() {
  m_strOutlierLabel = m_nToleranceUnits == 1 ? "Max Outlier &Error (ppm)" : "Max Outlier &Error (m/z)";
}

BOOL VXAutoCalDlg::LoadRefFile() {
  if (m_strRefFile.empty()) return FALSE;
  std::string message, replacement;
  if (vxcaldlg::CheckRefFileExists(m_strRefFile, m_strProgramDir, message, replacement)) {
    // The replacement is empty when the program folder has no such file either; the test after the
    // box then ends the load.
    m_strRefFile = replacement;
    ask(message);
  }
  if (m_strRefFile.empty()) return FALSE;
  m_refMassFile.Clear();
  // Import() takes no argument, so the file name has to be in place before the call.
  m_refMassFile.m_fileName = m_strRefFile;
  if (!m_refMassFile.Import()) {
    ask(StringPrintf("Can't retrieve any data in %s", m_strRefFile.c_str()));
    m_strRefFile.clear();
    m_refMassFile.m_fileName.clear();
  }
  return TRUE;
}

// A reference already listed is skipped without a message. A new one goes to the front of both
// m_refs and the control: adding A and then B shows B, A.
void VXAutoCalDlg::AddRefToList(const CRefMassInfo& ref) {
  for (const CRefMassInfo& r : m_refs)
    if (r == ref) return;
  m_refs.insert(m_refs.begin(), ref);
  Controls& c = controls();
  std::string texts[5];
  vxcaldlg::RefRowTexts(ref, true, texts);
  const int row = c.insertItem(IDC_REF_LIST, 0, texts[0]);
  for (int col = 1; col < 5; ++col) c.setItemText(IDC_REF_LIST, row, col, texts[col]);
}

// Rebuilds the control from m_refs, appending with -1 so that the rows come out in the same order.
void VXAutoCalDlg::FillList() {
  Controls& c = controls();
  c.clearItems(IDC_REF_LIST);
  std::string texts[5];
  for (const CRefMassInfo& ref : m_refs) {
    vxcaldlg::RefRowTexts(ref, true, texts);
    const int row = c.insertItem(IDC_REF_LIST, -1, texts[0]);
    for (int col = 1; col < 5; ++col) c.setItemText(IDC_REF_LIST, row, col, texts[col]);
  }
}

// Cancelling changes nothing. References already collected in m_refs stay, even though they came
// from the previous file.
void VXAutoCalDlg::OnAutocalSelectFile() {
  vxcaldlg::FileRequest request;
  request.filter = "Reference files (*.ref)|*.ref||";
  request.mustExist = false;
  request.createPrompt = true;
  request.folder = vxcaldlg::FolderOf(m_strRefFile);
  const std::string path = vxcaldlg::RunFileDialog(m_fileDialog, request);
  if (path.empty()) return;
  m_refMassFile.Clear();
  m_strRefFile = path;
  m_refMassFile.m_fileName = path;
  UpdateData(FALSE);
  if (!m_refMassFile.Import()) ask(StringPrintf("Can't retrieve any data in %s", path.c_str()));
}

void VXAutoCalDlg::OnAddRefFromFile() {
  if (m_refs.size() >= kMaxRefs) {
    ask(kMaxEntries);
    return;
  }
  // The editor keeps a pointer to this peak, so the peak is declared first and outlives it.
  const VXPeakTableElement emptyPeak;
  CRefMassDlg editor(false);
  editor.m_pRefMassFile = &m_refMassFile;
  editor.m_pPeak = &emptyPeak;
  if (vxcaldlg::RunRefMassEditor(m_refMassRunner, editor) == IDOK) {
    AddRefToList(editor.m_refInfo);
  } else if (m_refMassFile.m_fileName != m_strRefFile) {
    // In selection mode the editor works on m_refMassFile itself, so the file may have changed
    // even though no reference was chosen. The name shown here has to follow it.
    m_strRefFile = m_refMassFile.m_fileName;
    UpdateData(FALSE);
  }
}

// The limit is tested before each entry, so a full list gives one message and keeps what was added
// so far. Since additions go to the front, entries A, B, C end up as C, B, A.
void VXAutoCalDlg::OnAddAllRefs() {
  for (const CRefMassInfo& entry : m_refMassFile.m_entries) {
    if (m_refs.size() >= kMaxRefs) {
      ask(kMaxEntries);
      return;
    }
    AddRefToList(entry);
  }
}

void VXAutoCalDlg::OnClear() {
  m_refs.clear();
  controls().clearItems(IDC_REF_LIST);
}

void VXAutoCalDlg::OnDeleteSelected() {
  std::vector<int> selected = controls().selectedItems(IDC_REF_LIST);
  // Deletes from the highest row down, because removing a row shifts those after it. With rows 1
  // and 3 selected, deleting 1 first would move the other to 2.
  std::sort(selected.rbegin(), selected.rend());
  for (int row : selected) {
    if (row < 0 || row >= static_cast<int>(m_refs.size())) continue;
    m_refs.erase(m_refs.begin() + row);
    controls().deleteItem(IDC_REF_LIST, row);
  }
}

// The first exchange fetches the newly chosen unit, and the second is needed to show the label
// made from it.
void VXAutoCalDlg::OnSelchangeAutocalMassOrPpm() {
  UpdateData(TRUE);
  SetOutlierLabel();
  UpdateData(FALSE);
}

// When the fields can't be read, the members' values are written back over the bad input.
void VXAutoCalDlg::OnSelchangeMinPeaksToMatch() {
  if (!UpdateData(TRUE)) UpdateData(FALSE);
}

// Sorts m_refs and redraws, which keeps rows and indices in step. The sort is stable and
// ascending: sorting by name and then by charge leaves equal charges in name order. An unknown
// column changes nothing.
void VXAutoCalDlg::OnColumnclickAutocalRefList(int column) {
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
  std::stable_sort(m_refs.begin(), m_refs.end(), less);
  FillList();
}

// Checks the settings one after another and stops at the first failure with the focus on that
// field. Success sends the message to the owner and leaves the dialog open.
void VXAutoCalDlg::OnOK() {
  // Half-read settings never reach the view: a field that is not a number stops here.
  if (!UpdateData(TRUE)) return;
  const auto refuse = [this](const std::string& text, int focus) {
    ask(text);
    GotoDlgCtrl(focus);
  };
  const long rows = static_cast<long>(m_refs.size());
  // The 0 to 100 limit applies to index 0, the relative unit; absolute counts are not bounded
  // here.
  if (m_nIntensityUnits == 0 && (m_dMinIntensity < 0 || m_dMinIntensity > 100))
    return refuse("Enter Min Intensity between 0 and 100 \nwhen using % relative intensity.", IDC_MIN_INTENSITY);
  // 0.0001 itself passes, while 0.00005 and negative values are refused.
  if (m_dMaxOutlierError < 0.0001)
    return refuse(
        "You've specified an maximum outlier error which is essentially zero.\nPlease increase to at least .0001 to "
        "account for rounding errors.",
        IDC_MAX_OUTLIER);
  // A minimum of 0 is accepted as long as no reference is listed; it then passes the next test as
  // 0 <= 0.
  if (m_nMinPeaksToMatch < 0 || (m_nMinPeaksToMatch == 0 && rows >= 1))
    return refuse("You need to specify at least 1 match as a minimum.", IDC_MIN_PEAKS);
  if (m_nMinPeaksToMatch <= rows) {
    sendToOwner(vxcaldlg::WM_AUTO_CALIB, 2);
    return;
  }
  // From here the minimum exceeds the number of rows, so a minimum of 1 means an empty list. A
  // minimum of 3 with 2 rows takes the plural text, and 2 with 1 row the singular one.
  const long minimum = m_nMinPeaksToMatch;
  if (minimum == 1)
    refuse("You have specified a minimum of 1 match but have only chosen 0 references.", IDC_MIN_PEAKS);
  else if (rows > 1)
    refuse(
        StringPrintf("You have specified a minimum of %ld matches but have only chosen %ld references.", minimum, rows),
        IDC_MIN_PEAKS);
  else if (rows == 1)
    refuse(StringPrintf("You have specified a minimum of %ld matches but have only chosen 1 reference.", minimum),
           IDC_MIN_PEAKS);
  else
    refuse(
        StringPrintf("You have specified a minimum of %ld matches but have only chosen %ld references.", minimum, rows),
        IDC_MIN_PEAKS);
}

void VXAutoCalDlg::OnDestroy() {
  m_refs.clear();
  controls().clearItems(IDC_REF_LIST);
}

// The owner is told last, once the lists are empty and the window is gone. m_pOwner is read after
// DestroyWindow(), so this object must outlive its window.
void VXAutoCalDlg::OnCancel() {
  OnDestroy();
  DestroyWindow();
  if (m_pOwner) postToOwner(vxcaldlg::WM_AUTO_CALIB, 0);
}
