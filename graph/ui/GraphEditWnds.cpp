/*
 * Gives the graph's editing dialogs a Qt window and runs them modally. RunGraphEditDialog finds
 * the concrete dialog type, builds the matching window on the stack and calls DoModal on the
 * dialog itself. The windows hold layout only: edits, boxes and buttons go through add() under
 * their dialog ids, while behaviour stays in the dialog classes. FormWnd stacks labelled rows for
 * the two object editors, AnnotationTextWnd holds a single edit, and AddButtons ends both with OK
 * and Cancel.
 */
#include "graph/ui/GraphEditWnds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "graph/ui/logic/ObjectEditDlg.h"
#include "graph/ui/logic/TextAnnotationDlg.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

namespace {

void AddButtons(DialogWindow& w, QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(w.add(IDOK, new QPushButton("OK", &w)));
  row->addWidget(w.add(IDCANCEL, new QPushButton("Cancel", &w)));
  layout->addLayout(row);
}

// One edit in the group "Text String ".
class AnnotationTextWnd : public DialogWindow {
 public:
  AnnotationTextWnd(DialogBase& dialog, int editId, QWidget* parent) : DialogWindow(dialog, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Text String ", this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(add(editId, new QLineEdit(group)));
    layout->addWidget(group);
    AddButtons(*this, layout);
  }
};

// Labelled controls one per row, the buttons below.
class FormWnd : public DialogWindow {
 protected:
  FormWnd(DialogBase& dialog, QWidget* parent)
      : DialogWindow(dialog, parent), m_layout(new QVBoxLayout(this)), m_grid(new QGridLayout) {
    m_layout->addLayout(m_grid);
  }
  // The row counter advances only once the control is placed, so label and control share a row. A
  // null label leaves column 0 empty, which lines the check boxes up with the edits above them.
  void Row(const char* label, int id, QWidget* control) {
    if (label) m_grid->addWidget(new QLabel(label, this), m_row, 0);
    m_grid->addWidget(add(id, control), m_row++, 1);
  }
  // The constructor has already put the grid into m_layout, so the buttons land beneath it however
  // many rows it gets.
  void Finish() { AddButtons(*this, m_layout); }

 private:
  QVBoxLayout* m_layout;
  QGridLayout* m_grid;
  int m_row = 0;
};

class TextObjectWnd : public FormWnd {
 public:
  TextObjectWnd(VXTextObjectDlg& dialog, QWidget* parent) : FormWnd(dialog, parent) {
    Row("&Text", VXTextObjectDlg::IDC_TEXT, new QLineEdit(this));
    Row("&Colour", VXTextObjectDlg::IDC_COLOR, new QComboBox(this));
    Row("&Font", VXTextObjectDlg::IDC_FACE, new QLineEdit(this));
    Row("&Size", VXTextObjectDlg::IDC_SIZE, new QLineEdit(this));
    Row(nullptr, VXTextObjectDlg::IDC_BOLD, new QCheckBox("&Bold", this));
    Row(nullptr, VXTextObjectDlg::IDC_ITALIC, new QCheckBox("&Italic", this));
    Row(nullptr, VXTextObjectDlg::IDC_UNDERLINE, new QCheckBox("&Underline", this));
    Finish();
  }
};

class PlotObjectWnd : public FormWnd {
 public:
  PlotObjectWnd(VXPlotObjectDlg& dialog, QWidget* parent) : FormWnd(dialog, parent) {
    Row("&Colour", VXPlotObjectDlg::IDC_COLOR, new QComboBox(this));
    Row("Line &style", VXPlotObjectDlg::IDC_STYLE, new QComboBox(this));
    Row("Plot &type", VXPlotObjectDlg::IDC_TYPE, new QComboBox(this));
    Row("Line &width", VXPlotObjectDlg::IDC_WIDTH, new QLineEdit(this));
    Finish();
  }
};

}  // namespace

int RunGraphEditDialog(DialogBase& dialog, QWidget* parent) {
  // The window is a local that has to exist for the whole modal run, so each branch calls DoModal
  // itself; leaving the branch for the shared call at the end would destroy the window first.
  if (auto* d = dynamic_cast<VXAddTextDlg*>(&dialog)) {
    AnnotationTextWnd window(*d, VXAddTextDlg::IDC_TEXT, parent);
    return dialog.DoModal();
  }
  if (auto* d = dynamic_cast<VXEditTextDlg*>(&dialog)) {
    AnnotationTextWnd window(*d, VXEditTextDlg::IDC_TEXT, parent);
    return dialog.DoModal();
  }
  if (auto* d = dynamic_cast<VXTextObjectDlg*>(&dialog)) {
    TextObjectWnd window(*d, parent);
    return dialog.DoModal();
  }
  if (auto* d = dynamic_cast<VXPlotObjectDlg*>(&dialog)) {
    PlotObjectWnd window(*d, parent);
    return dialog.DoModal();
  }
  return dialog.DoModal();
}
