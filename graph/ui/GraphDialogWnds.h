// The Qt windows of the plot library's dialogs, and how the graph runs them modally.
#pragma once

#include <functional>

class QWidget;
class GraphFontSource;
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

// Runs the options sheet modally (its window by default) and returns IDOK or IDCANCEL.
using SheetRunner = std::function<int(VXGraphOptsSheet& sheet, QWidget* parent)>;
SheetRunner SetSheetRunner(SheetRunner runner);
int RunSheet(VXGraphOptsSheet& sheet, QWidget* parent);

// The desktop's font database as the options pages list it.
GraphFontSource& DesktopFonts();

}  // namespace vxgraphdlg
