// The windows of the graph's own dialogs: the annotation texts and the text and plot editors.
#pragma once

class QWidget;

namespace korvane::ui {
class DialogBase;
}  // namespace korvane::ui

// Gives the dialog its window and runs it modally; dialogs without a window here run headless.
int RunGraphDialog(korvane::ui::DialogBase& dialog, QWidget* parent);
