// The windows of the graph's own dialogs: the annotation texts and the text and plot editors.
#pragma once

class QWidget;

namespace korvane::ui {
class DialogBase;
}  // namespace korvane::ui

// Gives an annotation or object-editor dialog its window and runs it modally; others run headless.
int RunGraphEditDialog(korvane::ui::DialogBase& dialog, QWidget* parent);
