// The Qt windows of the MS Method Editor and its sub-dialogs, and the runner that shows the editor with all of
// them. The windows only move values; every rule is in the dialogs.
#pragma once

#include "data/records/ui/logic/MsMethodEditDlg.h"
#include "platform/ui/DialogWindow.h"

class QLineEdit;
class VXGridWnd;

// The editor's count spins (25128, 25149): plain arrows whose clicks reach the dialog as the platform's spin
// notifications; a release does nothing more.
using VXSpinButtonCtrl = korvane::ui::SpinArrows;

// An edit whose Enter release calls its dialog's reader (when the dialog has one) and then posts 0x8A5 to the
// dialog (wParam 13, lParam the control id).
void MakeEnhancedEdit(korvane::ui::DialogWindow& window, QLineEdit* edit, int id);

class MsInstrumentSettingsWnd : public korvane::ui::DialogWindow {
 public:
  MsInstrumentSettingsWnd(MsInstrumentSettingsDlg& dialog, QWidget* parent = nullptr);
};

class MsContactOutWnd : public korvane::ui::DialogWindow {
 public:
  MsContactOutWnd(MsContactOutDlg& dialog, QWidget* parent = nullptr);
};

class MsMethodEditErrorWnd : public korvane::ui::DialogWindow {
 public:
  MsMethodEditErrorWnd(MsMethodEditErrorDlg& dialog, QWidget* parent = nullptr);
};

class MsMethodEvntTypeWnd : public korvane::ui::DialogWindow {
 public:
  MsMethodEvntTypeWnd(MsMethodEvntTypeDlg& dialog, QWidget* parent = nullptr);
};

class MsMethodEvntSwitchWnd : public korvane::ui::DialogWindow {
 public:
  MsMethodEvntSwitchWnd(MsMethodEvntSwitchDlg& dialog, QWidget* parent = nullptr);
};

class MassPairTableWnd : public korvane::ui::DialogWindow {
 public:
  MassPairTableWnd(MassPairTableDlg& dialog, QWidget* parent = nullptr);
};

class MsMethodEditWnd : public korvane::ui::DialogWindow {
 public:
  // Also gives the editor's sub-dialogs, file dialogs and printer their windows.
  MsMethodEditWnd(MsMethodEditDlg& dialog, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  MsMethodEditDlg& editor_;
  VXGridWnd* segmentRow_;
};

// Shows the editor (optionally on the method at `path`) until Close; returns the cancel result.
int RunMsMethodEditor(const std::string& path = {}, QWidget* parent = nullptr);
