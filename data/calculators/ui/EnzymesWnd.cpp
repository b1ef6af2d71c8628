/*
 * Builds the windows of three dialogs: the enzyme list, the form for a new enzyme and the options
 * for peak labels. Each window's constructor creates its widgets, registers them through add()
 * under the dialog's control ids and puts the returned widgets into layouts, so widgets and logic
 * meet by id. The enzyme window also gives its dialog the width of the list and a callback that
 * opens the new-enzyme form on top of it. That callback captures the window, so the destructor
 * takes it away again.
 */
#include "data/calculators/ui/EnzymesWnd.h"

#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace korvane::ui;

namespace {

enum class Glyph { plus, pencil, cross };

// Our images of the three list buttons: the glyph up, shifted down, and greyed.
QPixmap Paint(Glyph glyph, int shift, QColor color) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined contents, so it is cleared before the strokes go on.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Moves the whole drawing right and down: with a shift of 1 the plus's upright runs from (8, 3)
  // to (8, 13), still inside the 16 by 16 pixmap.
  p.translate(shift, shift);
  p.setPen(QPen(color, 2));
  switch (glyph) {
    case Glyph::plus:
      p.drawLine(7, 2, 7, 12);
      p.drawLine(2, 7, 12, 7);
      break;
    case Glyph::pencil:
      p.drawLine(3, 12, 12, 3);
      p.drawLine(2, 13, 4, 13);
      break;
    case Glyph::cross:
      p.drawLine(3, 3, 12, 12);
      p.drawLine(12, 3, 3, 12);
      break;
  }
  return pixmap;
}

BitmapButton* ListButton(Glyph glyph, const char* tip) {
  auto* button = new BitmapButton;
  button->setImages(Paint(glyph, 0, Qt::black), Paint(glyph, 1, Qt::black), Paint(glyph, 0, Qt::gray));
  button->setToolTip(tip);
  button->setFixedSize(22, 22);
  return button;
}

}  // namespace

CEnzymeListCtrl::CEnzymeListCtrl(QWidget* parent) : ReportList(parent) {
  setMultipleSelection(true);
  setRootIsDecorated(false);
  setSortingEnabled(false);
  setFrameShadow(QFrame::Sunken);
  // The selection stays visible while another control has the focus.
  QPalette pal = palette();
  // Background and text colour are copied as a pair; with one alone, selected rows could become
  // hard to read when the focus leaves.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
}

CEnzymesWnd::CEnzymesWnd(CEnzymesDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent), m_dlg(dialog) {
  setWindowTitle("Enzymes");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("&Enzyme List");
  auto* inner = new QVBoxLayout(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(add(CEnzymesDlg::IDC_ADD, ListButton(Glyph::plus, "Add")));
  buttons->addWidget(add(CEnzymesDlg::IDC_EDIT, ListButton(Glyph::pencil, "Edit")));
  buttons->addWidget(add(CEnzymesDlg::IDC_DELETE, ListButton(Glyph::cross, "Delete")));
  inner->addLayout(buttons);
  // add() hands back the widget with its own type, so the pointer can be kept for List() and for
  // the width below.
  m_list = add(CEnzymesDlg::IDC_LIST, new CEnzymeListCtrl);
  m_list->setMinimumSize(480, 200);
  inner->addWidget(m_list);
  layout->addWidget(group);
  auto* close = add(IDOK, new QPushButton("Close"));
  close->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(close);
  layout->addLayout(row);
  // The columns take a quarter of the list's width each, as laid out when the dialog opens.
  adjustSize();
  // The minimum size set above keeps this at 480 or more; 480 makes columns of 120 pixels.
  dialog.m_listWidth = m_list->width();
  // The form lives on the stack for one modal run: it is built around the dialog first, then
  // DoModal() runs, and its result goes back to the caller. The dialog object belongs to the
  // caller and outlives the form.
  dialog.m_runAddEnzyme = [this](CAddEnzymeDlg& addDlg) {
    CAddEnzymeWnd window(addDlg, this);
    return addDlg.DoModal();
  };
}

// The dialog is held by reference and may live on, so its callback must not keep pointing at a
// destroyed window.
CEnzymesWnd::~CEnzymesWnd() { m_dlg.m_runAddEnzyme = nullptr; }

CAddEnzymeWnd::CAddEnzymeWnd(CAddEnzymeDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Add New Enzyme");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const std::pair<const char*, int> fields[] = {{"Enzyme &name", CAddEnzymeDlg::IDC_NAME},
                                                {"&Specificity", CAddEnzymeDlg::IDC_SPECIFICITY},
                                                {"&Description", CAddEnzymeDlg::IDC_DESCRIPTION}};
  int r = 0;
  for (const auto& [label, id] : fields) {
    auto* edit = add(id, new QLineEdit);
    auto* text = new QLabel(label);
    // The buddy makes the letter after the ampersand move the focus to the edit, since a label
    // cannot take it.
    text->setBuddy(edit);
    grid->addWidget(text, r, 0);
    // The row advances here, after label and edit have both used it, giving rows 0, 1 and 2.
    grid->addWidget(edit, r++, 1);
  }
  layout->addLayout(grid);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  auto* explanation = new QLabel(QString::fromLatin1(CAddEnzymeDlg::kExplanation).replace('\t', "    "));
  explanation->setObjectName("explanation");
  layout->addWidget(explanation);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = add(IDOK, new QPushButton("OK"));
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(add(IDCANCEL, new QPushButton("Cancel")));
  layout->addLayout(row);
}

// The check boxes are independent, so several columns can be ticked together; the group box only
// frames them.
CPFragmLblOptsWnd::CPFragmLblOptsWnd(CPFragmLblOptsDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Label Options");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(add(CPFragmLblOptsDlg::IDC_APPEND, new QCheckBox("&Append label to peak mass")));
  auto* group = new QGroupBox("&Column(s) used for labeling:");
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(add(CPFragmLblOptsDlg::IDC_SEQUENCE, new QCheckBox("&Sequence")));
  inner->addWidget(add(CPFragmLblOptsDlg::IDC_FROM_TO, new QCheckBox("&From-To indeces")));
  inner->addWidget(add(CPFragmLblOptsDlg::IDC_THEO_MASS, new QCheckBox("Theoretical &mass")));
  inner->addWidget(add(CPFragmLblOptsDlg::IDC_ERROR, new QCheckBox("&Error")));
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = add(IDOK, new QPushButton("OK"));
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(add(IDCANCEL, new QPushButton("Cancel")));
  layout->addLayout(row);
}
