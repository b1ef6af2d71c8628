/*
 * Keeps one name text in step with an edit field and a list, and checks it by mode before the
 * dialog may end. Typing and selecting both write m_strName and then refresh the OK button; OnOK
 * reads the field again and asks, refuses or ends. Several selected rows are packed into that one
 * text as quoted names, which GetNameList later splits again. The names and the mode must be set
 * before the dialog is initialised, since the list is filled and the field enabled only there.
 */
#include "app/shell/logic/CResultNameDlg.h"

#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/storage/CompoundFile.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::shell {

using namespace korvane::ui;

namespace {
const char* const kInvalidName = "Invalid result name.\nResult names cannot contain the following characters:\n /:\\";
}

CResultNameDlg::CResultNameDlg() : DialogBase(IDD) {
  onNotify(IDC_RESULT_NAME, Notify::changed, [this](const Notification&) { OnNameChanged(); });
  onNotify(IDC_RESULT_LIST, Notify::selChange, [this](const Notification&) { OnSelectionChanged(); });
  onNotify(IDC_RESULT_LIST, Notify::doubleClicked, [this](const Notification& n) {
    // The row is checked because a double-click may arrive without a valid one.
    if (n.item < 0 || n.item >= controls().itemCount(IDC_RESULT_LIST)) return;
    m_strName = controls().itemText(IDC_RESULT_LIST, n.item);
    // The field has to be filled before OnOK, which reads m_strName back from it.
    SetDlgItemText(IDC_RESULT_NAME, m_strName);
    OnOK();
  });
}

bool CResultNameDlg::IsValidResultName(const std::string& text) {
  return text.find_first_of("/:\\") == std::string::npos;
}

bool CResultNameDlg::SameResultName(const std::string& a, const std::string& b) {
  // Both names go to UTF-16 first, the form in which the compound file compares element names.
  return CompoundFile::compareNames(Cp1252ToUtf16(a), Cp1252ToUtf16(b)) == 0;
}

void CResultNameDlg::GetNameList(std::vector<std::string>& list) const {
  list.clear();
  // Without a leading quote the whole text is one name, even when it holds blanks; an empty text
  // gives one empty name.
  if (m_strName.empty() || m_strName.front() != '"') {
    list.push_back(m_strName);
    return;
  }
  static const std::string kBetween = "\" \"";
  // For the text "a" "b" the scan starts at 1, finds the separator at 2, stores a, and goes on at
  // 2 + 3 = 5, where b and its closing quote remain.
  size_t start = 1;
  for (;;) {
    const size_t next = m_strName.find(kBetween, start);
    if (next == std::string::npos) break;
    list.push_back(m_strName.substr(start, next - start));
    start = next + kBetween.size();
  }
  std::string last = m_strName.substr(start);
  // The last name has no separator behind it, so its closing quote is removed here. A text of just
  // one quote gives one empty name.
  if (!last.empty() && last.back() == '"') last.pop_back();
  list.push_back(last);
}

std::string CResultNameDlg::GetName(int index) {
  std::vector<std::string> list;
  GetNameList(list);
  m_strPicked = index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
  return m_strPicked;
}

UINT CResultNameDlg::HelpContext() const { return m_nMode == kOpen ? 0x30002 : m_nMode == kDelete ? 0x30004 : 0x30003; }

void CResultNameDlg::OnHelp() {
  if (showHelp) showHelp(HelpContext());
}

void CResultNameDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_RESULT_NAME, m_strName);
  // In delete mode the text may hold several quoted names and so exceed the limit for a single
  // name.
  if (m_nMode != kDelete) DDV_MaxChars(dx, m_strName, kMaxNameChars);
}

BOOL CResultNameDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  if (!m_strCaption.empty()) setTitle(m_strCaption);
  Controls& c = controls();
  c.limitText(IDC_RESULT_NAME, m_nMode == kDelete ? 0 : kMaxNameChars);
  c.clearItems(IDC_RESULT_LIST);
  for (const std::string& n : m_names) c.insertItem(IDC_RESULT_LIST, -1, n);
  EnableControl(IDC_RESULT_NAME, m_nMode != kDelete);
  GotoDlgCtrl(IDC_RESULT_NAME);
  UpdateOkButton();
  return TRUE;
}

void CResultNameDlg::UpdateOkButton() {
  // Deleting depends on the selected rows, the other modes on the text.
  const bool ok = m_nMode == kDelete ? !controls().selectedItems(IDC_RESULT_LIST).empty() : !m_strName.empty();
  EnableControl(IDOK, ok);
}

void CResultNameDlg::OnNameChanged() {
  m_strName = GetDlgItemText(IDC_RESULT_NAME);
  UpdateOkButton();
}

void CResultNameDlg::OnSelectionChanged() {
  const Controls& c = controls();
  const std::vector<int> selected = c.selectedItems(IDC_RESULT_LIST);
  if (selected.empty()) {
    m_strName.clear();
  } else if (selected.size() == 1) {
    // A single row is stored without quotes; only several rows need them to be told apart.
    m_strName = c.itemText(IDC_RESULT_LIST, selected[0]);
  } else {
    m_strName.clear();
    for (int i : selected) {
      if (!m_strName.empty()) m_strName += ' ';
      m_strName += '"' + c.itemText(IDC_RESULT_LIST, i) + '"';
    }
  }
  SetDlgItemText(IDC_RESULT_NAME, m_strName);
  UpdateOkButton();
}

// Used after a declined overwrite or an unknown name: the rejected text gives way to the list's
// current row, or to nothing when there is none, and the dialog stays open.
void CResultNameDlg::TakeCurrentEntry() {
  const int current = controls().curSel(IDC_RESULT_LIST);
  m_strName = current >= 0 ? controls().itemText(IDC_RESULT_LIST, current) : std::string();
  SetDlgItemText(IDC_RESULT_NAME, m_strName);
  UpdateOkButton();
}

void CResultNameDlg::OnOK() {
  // A failed exchange, such as a name over the limit, keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  if (m_nMode == kDelete) {
    if (!controls().selectedItems(IDC_RESULT_LIST).empty()) EndDialog(IDOK);
    return;
  }
  if (m_strName.empty()) return;
  if (!IsValidResultName(m_strName)) {
    ask(kInvalidName, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_RESULT_NAME);
    return;
  }
  if (m_nMode == kSave) {
    // The store replaces an element whose name differs only in case, so that is an overwrite too; the question
    // names the stored result.
    for (const std::string& existing : m_names) {
      // The first stored name that denotes the same element settles the outcome, so the question
      // is asked at most once per OK.
      if (!SameResultName(existing, m_strName)) continue;
      if (ask(StringPrintf("%s already exists\nDo you want to overwrite?", existing.c_str()),
              MB_YESNO | MB_ICONQUESTION) == IDYES) {
        EndDialog(IDOK);
      } else {
        TakeCurrentEntry();
      }
      return;
    }
    EndDialog(IDOK);
    return;
  }
  for (const std::string& existing : m_names) {
    if (existing == m_strName) {
      EndDialog(IDOK);
      return;
    }
  }
  ask(StringPrintf("%s does not exist\nPlease retry", m_strName.c_str()), MB_OK | MB_ICONEXCLAMATION);
  TakeCurrentEntry();
}

}  // namespace korvane::shell
