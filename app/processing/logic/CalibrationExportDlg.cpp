/*
 * Lets the user pick one calibration and writes its two constants as text to a chosen path. List
 * rows are inserted in the order of records_, so a row number is also a record index; Choose keeps
 * it in current_, which OnOK reads. m_saveDialog must be set before the export, because without it
 * OK ends the dialog as if saving had been cancelled.
 */
#include "app/processing/logic/CalibrationExportDlg.h"

#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

CCalibrationExportDlg::CCalibrationExportDlg(std::vector<CalibrationRecord> records)
    : DialogBase(IDD), records_(std::move(records)) {
  for (CalibrationRecord& r : records_)
    if (r.title.size() > CalibrationRecord::kTitleChars) r.title.resize(CalibrationRecord::kTitleChars);
  onNotify(IDC_LIST, Notify::selChange, [this](const Notification&) { Choose(controls().curSel(IDC_LIST)); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification& n) {
    Choose(n.item >= 0 ? n.item : controls().curSel(IDC_LIST));
    OnOK();
  });
}

BOOL CCalibrationExportDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  Controls& c = controls();
  if (c.columnCount(IDC_LIST) == 0) c.insertColumn(IDC_LIST, 0, "Title", 200);
  c.clearItems(IDC_LIST);
  for (const CalibrationRecord& r : records_) c.insertItem(IDC_LIST, -1, r.title);
  return TRUE;
}

void CCalibrationExportDlg::Choose(int index) {
  // An invalid index, such as -1 for no selection, keeps the earlier choice.
  if (index < 0 || index >= static_cast<int>(records_.size())) return;
  current_ = index;
  SetDlgItemText(IDC_TITLE, records_[static_cast<size_t>(index)].title);
}

void CCalibrationExportDlg::OnOK() {
  if (current_ < 0) {
    ask(kNoSelection, MB_OK);
    return;
  }
  const std::string path = m_saveDialog ? m_saveDialog(SaveRequest{}) : std::string();
  if (path.empty()) {  // the save dialog was cancelled: the export ends without a file
    EndDialog(IDOK);
    return;
  }
  const CalibrationRecord& r = records_[static_cast<size_t>(current_)];
  // 17 significant digits already restore a double exactly, so 20 lose nothing.
  if (!WriteFileAtomically(path, StringPrintf("%.20lG %.20lG", r.constants[0], r.constants[1])).Ok()) {
    ask(kCreateFailed, MB_OK);
    return;
  }
  EndDialog(IDOK);
}
