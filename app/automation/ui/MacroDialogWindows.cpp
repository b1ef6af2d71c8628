/*
 * Builds the Qt windows for the three macro dialogs and runs them modally. The dialog classes hold
 * the behaviour and the control ids; the builders here create the widgets, register them in a
 * DialogWindow under those ids and lay them out. RunMacroDialogWindow picks the builder from the
 * dialog's runtime type, fills the window and then starts the dialog, so the controls exist before
 * the dialog runs.
 */
#include "app/automation/ui/MacroDialogWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/automation/MacroDialogs.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::automation {
namespace {

using ui::DialogWindow;

// Makes a push button owned by the window and registers it under `id`, which ties it to the
// dialog's command of that number.
QPushButton* Button(DialogWindow& w, int id, const char* text) { return w.add(id, new QPushButton(text, &w)); }

void BuildRecordMacro(DialogWindow& w) {
  w.setWindowTitle("Record Macro");
  auto* grid = new QGridLayout(&w);
  grid->addWidget(new QLabel("Macro Name:", &w), 0, 0);
  grid->addWidget(w.add(CRecordMacroDlg::IDC_MACRO_NAME, new QLineEdit(&w)), 1, 0);
  grid->addWidget(new QLabel("Description:", &w), 2, 0);
  auto* description = w.add(CRecordMacroDlg::IDC_MACRO_DESCRIPTION, new QLineEdit(&w));
  // Wide enough for the description proposed, a dated "Korvane Macro Recorded ...", with room to add to it.
  const int proposed = description->fontMetrics().horizontalAdvance("Korvane Macro Recorded 12/31/2026");
  // Half as much again as the sample text: a text 200 pixels wide gives a minimum of 300.
  description->setMinimumWidth(proposed * 3 / 2);
  grid->addWidget(description, 3, 0);
  QPushButton* ok = Button(w, ui::IDOK, "OK");
  // The default button is the one Enter presses while a field has the focus.
  ok->setDefault(true);
  grid->addWidget(ok, 0, 1);
  grid->addWidget(Button(w, ui::IDCANCEL, "Cancel"), 1, 1);
}

void BuildAssignMacro(DialogWindow& w) {
  w.setWindowTitle("Assign Macros");
  auto* grid = new QGridLayout(&w);
  grid->addWidget(new QLabel("Macro Button:", &w), 0, 0);
  grid->addWidget(w.add(CAssignMacroDlg::IDC_MACRO_BUTTON, new QComboBox(&w)), 1, 0);
  grid->addWidget(new QLabel("Macro to run:", &w), 2, 0);
  grid->addWidget(w.add(CAssignMacroDlg::IDC_MACRO_TO_RUN, new QComboBox(&w)), 3, 0);
  QPushButton* ok = Button(w, ui::IDOK, "Assign");
  ok->setDefault(true);
  grid->addWidget(ok, 0, 1);
  grid->addWidget(Button(w, ui::IDCANCEL, "Cancel"), 1, 1);
  // Has an id of its own, apart from OK and Cancel, so the dialog can tell clearing an assignment
  // from making one.
  grid->addWidget(Button(w, CAssignMacroDlg::IDC_DEASSIGN, "De-assign"), 2, 1);
}

void BuildAutoMacroSetup(DialogWindow& w) {
  using D = CAutoMacroSetupDlg;
  w.setWindowTitle("Automatic Macro Setup");
  auto* outer = new QGridLayout(&w);
  auto* group = new QGroupBox("Macro Selections", &w);
  auto* grid = new QGridLayout(group);
  // Each check box shares a row with the combo box that names its macro. Both are children of the
  // group box, while their ids are registered with the window.
  grid->addWidget(w.add(D::IDC_FILE_OPEN_ON, new QCheckBox("File Open Macro", group)), 0, 0);
  grid->addWidget(w.add(D::IDC_FILE_OPEN_MACRO, new QComboBox(group)), 0, 1);
  grid->addWidget(w.add(D::IDC_FILE_CLOSE_ON, new QCheckBox("File Close  Macro", group)), 1, 0);
  grid->addWidget(w.add(D::IDC_FILE_CLOSE_MACRO, new QComboBox(group)), 1, 1);
  // Spans two rows, so that OK and Cancel can stand one above the other beside it.
  outer->addWidget(group, 0, 0, 2, 1);
  QPushButton* ok = Button(w, ui::IDOK, "OK");
  ok->setDefault(true);
  outer->addWidget(ok, 0, 1);
  // Without the top alignment the button would be centred in a row stretched by the group box.
  outer->addWidget(Button(w, ui::IDCANCEL, "Cancel"), 1, 1, Qt::AlignTop);
}

}  // namespace

int RunMacroDialogWindow(ui::DialogBase& dialog, QWidget* parent) {
  void (*build)(DialogWindow&) = nullptr;
  if (dynamic_cast<CRecordMacroDlg*>(&dialog)) build = BuildRecordMacro;
  if (dynamic_cast<CAssignMacroDlg*>(&dialog)) build = BuildAssignMacro;
  if (dynamic_cast<CAutoMacroSetupDlg*>(&dialog)) build = BuildAutoMacroSetup;
  // A dialog of another type has no builder here, so it runs without a DialogWindow.
  if (!build) return dialog.DoModal();
  // Must be created before the dialog runs and outlive DoModal, since it holds the widgets.
  DialogWindow window(dialog, parent);
  build(window);
  const int code = dialog.DoModal();
  return code;
}

}  // namespace korvane::automation
