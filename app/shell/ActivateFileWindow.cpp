/*
 * Lays out the dialog's controls and registers those the user works with under the ids of
 * CActivateFileDlg, through which the base window and the dialog logic can reach them.
 */
#include "app/shell/ActivateFileWindow.h"

#include "platform/ui/core/MessageBox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvane::shell {

using namespace korvane::ui;

ActivateFileWindow::ActivateFileWindow(CActivateFileDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Select File to Activate");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Current Data Files:", this));
  auto* list = add(CActivateFileDlg::IDC_FILE_LIST, new QListWidget(this));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(list);
  // Both radio buttons have this box as parent, and Qt makes radio buttons of one parent
  // exclusive, so checking Maximize clears Activate.
  auto* group = new QGroupBox(this);
  auto* radios = new QHBoxLayout(group);
  radios->addWidget(add(CActivateFileDlg::IDC_MAXIMIZE, new QRadioButton("Maximize", group)));
  radios->addWidget(add(CActivateFileDlg::IDC_ACTIVATE, new QRadioButton("Activate", group)));
  layout->addWidget(group);
  // Made without a parent: addLayout below hands the row to the main layout, which then owns it.
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add(IDOK, new QPushButton("OK", this)));
  buttons->addWidget(add(IDCANCEL, new QPushButton("Close", this)));
  layout->addLayout(buttons);
}

}  // namespace korvane::shell
