#include "data/records/ui/logic/VXStorageDlgs.h"

#include "data/analysis/AnalysisFiles.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <filesystem>
#include <system_error>

using namespace korvane::ui;

const VXStoragePropDlg::Field VXStoragePropDlg::kFields[8] = {
    {IDC_TITLE, "&Title"},     {IDC_SUBJECT, "&Subject"},   {IDC_AUTHOR, "&Author"},     {IDC_MANAGER, "&Manager"},
    {IDC_COMPANY, "C&ompany"}, {IDC_CATEGORY, "Cat&egory"}, {IDC_KEYWORDS, "&Keywords"}, {IDC_COMMENTS, "&Comments"},
};

void VXStoragePropDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_AUTHOR, m_texts.author);
  DDX_Text(dx, IDC_CATEGORY, m_texts.category);
  DDX_Text(dx, IDC_COMMENTS, m_texts.comments);
  DDX_Text(dx, IDC_COMPANY, m_texts.company);
  DDX_Text(dx, IDC_KEYWORDS, m_texts.keywords);
  DDX_Text(dx, IDC_MANAGER, m_texts.manager);
  DDX_Text(dx, IDC_SUBJECT, m_texts.subject);
  DDX_Text(dx, IDC_TITLE, m_texts.title);
}

VXStorageCvtDlg::VXStorageCvtDlg() : DialogBase(IDD) {
  onNotify(IDC_SET_PROPERTY, Notify::clicked, [this](const Notification&) { OnSetProperty(); });
}

BOOL VXStorageCvtDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  SetDlgItemText(IDC_PROMPT, m_prompt);
  return TRUE;
}

void VXStorageCvtDlg::OnSetProperty() {
  VXStoragePropDlg property;
  property.SetTexts(m_texts);
  if (m_runProperty(property) == IDOK) m_texts = property.Texts();
  GotoDlgCtrl(IDOK);
}

std::string VXStorageCvtDlg::TargetName(const std::string& path) {
  if (path.empty()) return {};
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path + ".dat";
  return path.substr(0, dot) + ".dat";
}

void VXStorageCvtDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (!m_fileName.empty()) {
    // The question names the file the converter will write; its rule wins over the last-dot one.
    std::string target;
    if (!MakeConvertedFileName(m_fileName, "dat", target)) target = TargetName(m_fileName);
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
      const std::string question =
          StringPrintf("%s exists, Conversion will overwite the File\nDo you want to continue", target.c_str());
      if (ask(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        GotoDlgCtrl(IDCANCEL);
        return;
      }
    }
  }
  EndDialog(IDOK);
}
