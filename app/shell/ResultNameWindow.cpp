#include "app/shell/ResultNameWindow.h"

#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "platform/ui/core/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace korvane::shell {

using namespace korvane::ui;

ResultNameWindow::ResultNameWindow(CResultNameDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Dialog");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Title", this), 0, 0);
  auto* edit = add(CResultNameDlg::IDC_RESULT_NAME, new QLineEdit(this));
  grid->addWidget(edit, 1, 0);
  // The name starts selected, so typing replaces it.
  QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
  auto* list = add(CResultNameDlg::IDC_RESULT_LIST, new QListWidget(this));
  list->setSelectionMode(dialog.mode() == CResultNameDlg::kDelete ? QAbstractItemView::ExtendedSelection
                                                                  : QAbstractItemView::SingleSelection);
  grid->addWidget(list, 2, 0, 3, 1);
  grid->addWidget(add(IDOK, new QPushButton("OK", this)), 1, 1);
  grid->addWidget(add(IDCANCEL, new QPushButton("Cancel", this)), 2, 1, Qt::AlignTop);
}

std::optional<std::vector<std::string>> RunResultNameDialog(const ResultNameRequest& request, QWidget* parent) {
  CResultNameDlg dialog;
  dialog.SetMode(request.mode);
  dialog.SetCaption(request.caption);
  dialog.SetNames(request.names);
  if (request.mode == CResultNameDlg::kSave) dialog.SetName(request.proposed);
  CKorvaneApp* app = CKorvaneApp::Get();
  if (!parent && app) parent = app->mainFrame();
  dialog.showHelp = [app](UINT context) {
    if (app && app->mainFrame()) app->mainFrame()->ShowHelp(app->GetHelpFilePath(), context);
  };
  ResultNameWindow window(dialog, parent);
  if (dialog.DoModal() != IDOK) return std::nullopt;
  std::vector<std::string> names;
  if (request.mode == CResultNameDlg::kDelete)
    dialog.GetNameList(names);
  else
    names.push_back(dialog.name());
  return names;
}

}  // namespace korvane::shell
