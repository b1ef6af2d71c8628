// The Qt windows of the plot library's dialogs, and how the graph runs them modally.
#pragma once

#include <functional>

class QWidget;
class VXGraphOptsSheet;
namespace korvane::ui {
class DialogBase;
}

namespace vxgraphdlg {

// Runs a dialog modally and returns its end code. The default shows the dialog's window; tests put a runner of their
// own in place (the previous one is returned so a scope can restore it).
using DialogRunner = std::function<int(korvane::ui::DialogBase& dialog, QWidget* parent)>;
DialogRunner SetDialogRunner(DialogRunner runner);
int RunDialog(korvane::ui::DialogBase& dialog, QWidget* parent);

}  // namespace vxgraphdlg
