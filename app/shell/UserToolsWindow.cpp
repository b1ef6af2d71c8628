/*
 * Builds the editor for user tools from Qt widgets and launches a tool as a separate process. The
 * window holds layout only: add() ties each widget to the CUserToolsDlg control ID it stands for.
 * StartUserTool needs no window, just a UserTool.
 */
#include "app/shell/UserToolsWindow.h"

#include "platform/ui/QtText.h"

#include "platform/ui/core/MessageBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::shell {

using namespace korvane::ui;
using Dlg = CUserToolsDlg;

UserToolsWindow::UserToolsWindow(CUserToolsDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Customize Tool Menu");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(add(Dlg::IDC_TOOL_LIST, new QListWidget(this)), 1);
  auto* side = new QVBoxLayout;
  for (auto [id, text] : {std::pair{Dlg::IDC_TOOL_NEW, "&New"}, std::pair{Dlg::IDC_TOOL_DELETE, "&Delete"},
                          std::pair{Dlg::IDC_TOOL_UP, "Move &Up"}, std::pair{Dlg::IDC_TOOL_DOWN, "Move Do&wn"}})
    side->addWidget(add(id, new QPushButton(text, this)));
  // The stretch takes up the spare height, so the four buttons stay together beside the top of the
  // list.
  side->addStretch();
  top->addLayout(side);
  layout->addLayout(top);
  auto* form = new QFormLayout;
  form->addRow("&Menu text:", add(Dlg::IDC_TOOL_MENU, new QLineEdit(this)));
  form->addRow("&Program:", add(Dlg::IDC_TOOL_COMMAND, new QLineEdit(this)));
  form->addRow("&Arguments:", add(Dlg::IDC_TOOL_ARGUMENTS, new QLineEdit(this)));
  form->addRow("&Working folder:", add(Dlg::IDC_TOOL_FOLDER, new QLineEdit(this)));
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add(IDOK, new QPushButton("OK", this)));
  buttons->addWidget(add(IDCANCEL, new QPushButton("Cancel", this)));
  layout->addLayout(buttons);
}

// An empty command is refused before Qt is asked. Arguments travel as a list, so a space inside
// one doesn't split it again. True means the process started; its exit code is not followed.
bool StartUserTool(const UserTool& tool) {
  if (tool.command.empty()) return false;
  QStringList args;
  for (const std::string& a : SplitArguments(tool.arguments)) args << ToQt(a);
  return QProcess::startDetached(ToQt(tool.command), args, ToQt(tool.folder));
}

}  // namespace korvane::shell
