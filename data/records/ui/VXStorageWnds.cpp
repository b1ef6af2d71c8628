/*
 * Builds the windows for two logic dialogs and runs them modally. The dialog object holds the
 * values and the window only its controls, so a runner creates the window first, calls DoModal on
 * the dialog and reads the result from the dialog afterwards.
 */
#include "data/records/ui/VXStorageWnds.h"

#include "peakutil/ui/VXDlgForm.h"
#include "platform/ui/core/MessageBox.h"

#include <QLabel>

using namespace korvane::ui;

VXStoragePropWnd::VXStoragePropWnd(VXStoragePropDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Property");
  vxdlgui::Form f(*this);
  for (const VXStoragePropDlg::Field& field : VXStoragePropDlg::kFields) f.Edit(field.label, field.id);
  f.Buttons();
}

VXStorageCvtWnd::VXStorageCvtWnd(VXStorageCvtDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Convert to .DAT Format");
  vxdlgui::Form f(*this);
  f.Static(VXStorageCvtDlg::IDC_PROMPT, "");
  static_cast<QLabel*>(control(VXStorageCvtDlg::IDC_PROMPT))->setWordWrap(true);
  f.Button(VXStorageCvtDlg::IDC_SET_PROPERTY, "Set &Property");
  f.Buttons();
  // The callback uses this window as the parent of the property window, so it may run only while
  // this window exists.
  dialog.m_runProperty = [this](VXStoragePropDlg& property) {
    VXStoragePropWnd window(property, this);
    return property.DoModal();
  };
}

int RunStorageCvtDlg(VXStorageCvtDlg& dialog, QWidget* parent) {
  VXStorageCvtWnd window(dialog, parent);
  return dialog.DoModal();
}

std::optional<StorageSummaryTexts> RunStorageConvertDialog(const std::string& prompt, const std::string& fileName,
                                                           QWidget* parent, const StorageSummaryTexts& texts) {
  VXStorageCvtDlg dialog;
  dialog.SetTexts(texts);
  dialog.SetDlgText(prompt);
  dialog.SetFileName(fileName);
  // Any end code but IDOK drops the edited texts together with the local dialog.
  if (RunStorageCvtDlg(dialog, parent) != IDOK) return std::nullopt;
  return dialog.Texts();
}
