/*
 * Builds the ion fragmentation calculator's window and its options window and ties them to their
 * dialogs. Inputs and buttons are registered with add() under the dialog's ids, while the two
 * result lists read straight from the dialog's table objects. The dialog calls back into the
 * window to refresh the lists, run the options or amino acid dialogs, ask for a file name or
 * choose a printer. The constructor sets these callbacks and attaches the tables; the destructor
 * undoes both.
 */
#include "data/calculators/ui/IonFragmCalcWnd.h"

#include "data/calculators/ui/IonTableCtrls.h"
#include "data/calculators/ui/UserDefAAsWnd.h"
#include "data/records/ui/QtPrintSurface.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace korvane::ui;
using Calc = CIonFragmCalcDlg;
using Opts = CFragmentationOptionsDlg;

namespace {

// Ties the caption's ampersand letter to the buddy, so the buddy has to exist before its label is
// made.
QLabel* Label(const char* text, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(text));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

CIonFragmCalcWnd::CIonFragmCalcWnd(CIonFragmCalcDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), m_dlg(dialog) {
  setWindowTitle("Ion Fragmentation Calculator");
  auto* grid = new QGridLayout(this);
  auto* nTerm = add(Calc::IDC_NTERM, new QComboBox);
  auto* sequence = add(Calc::IDC_SEQUENCE, new QLineEdit);
  auto* cTerm = add(Calc::IDC_CTERM, new QComboBox);
  grid->addWidget(Label("&N-terminus", nTerm), 0, 0);
  grid->addWidget(Label("&Sequence:", sequence), 0, 1);
  grid->addWidget(Label("C-&terminus", cTerm), 0, 2);
  grid->addWidget(nTerm, 1, 0);
  grid->addWidget(sequence, 1, 1);
  grid->addWidget(cTerm, 1, 2);
  auto* fragment = add(Calc::IDC_FRAGMENT, new QPushButton("Induce &Fragmentation"));
  fragment->setDefault(true);
  fragment->setAutoDefault(true);
  grid->addWidget(fragment, 1, 3);

  auto* cystines = add(Calc::IDC_CYSTINES, new QComboBox);
  auto* mass = add(Calc::IDC_MASS, new QComboBox);
  grid->addWidget(Label("C&ysteines are modified by:", cystines), 2, 0);
  grid->addWidget(cystines, 2, 1);
  grid->addWidget(Label("Calculate fragment ion &masses as:", mass), 3, 0);
  grid->addWidget(mass, 3, 1);
  // Average and monoisotopic mass differ in id, caption and grid row only: rows 2 and 3, caption
  // in column 2, value in column 3. Naming std::tuple in the first entry fixes the type for the
  // braces after it.
  for (auto [id, text, row] : {std::tuple{Calc::IDC_MH_AVERAGE, "Peptide Mass MH+ (average):", 2},
                               {Calc::IDC_MH_MONO, "Peptide Mass MH+ (monoisotopic):", 3}}) {
    auto* field = add(id, new QLabel);
    field->setAlignment(Qt::AlignCenter);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(new QLabel(QString::fromLatin1(text)), row, 2);
    grid->addWidget(field, row, 3);
  }

  // The lists are not registered with add(); they take their contents from the tables attached
  // further down.
  m_ions = new CIonsReportListCtrl;
  m_internal = new CIntrnlFragmListCtrl;
  m_ions->setObjectName("ionsTable");
  m_internal->setObjectName("internalTable");
  grid->addWidget(Label("&Ions table", m_ions), 4, 0, 1, 4);
  grid->addWidget(m_ions, 5, 0, 1, 4);
  // Here the caption itself is registered, so the dialog can address it by id although the list
  // beneath has none.
  grid->addWidget(add(Calc::IDC_INTERNAL_LABEL, Label("Internal fra&gments table", m_internal)), 6, 0, 1, 4);
  grid->addWidget(m_internal, 7, 0, 1, 4);
  // Spare height goes to the lists at about 2 to 1: of 90 extra pixels, the ions list gets 60 and
  // the internal list 30.
  grid->setRowStretch(5, 2);
  grid->setRowStretch(7, 1);

  auto* buttons = new QHBoxLayout;
  for (auto [id, text] : {std::pair<int, const char*>{Calc::IDC_OPTIONS, "&Options..."},
                          {Calc::IDC_USER_AAS, "&User-defined Amino Acids..."},
                          {Calc::IDC_LABEL_PEAKS, "&Label Peaks"},
                          {Calc::IDC_PRINT, "&Print..."},
                          {Calc::IDC_CLEAR, "Cle&ar Table Info"},
                          {Calc::IDC_REF_FILE, "Create &Reference File"},
                          {IDCANCEL, "&Close"}}) {
    auto* b = add(id, new QPushButton(QString::fromLatin1(text)));
    // An auto-default button takes over the Enter key while it has the focus; switching this off
    // leaves Enter with Induce Fragmentation.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, 8, 0, 1, 4);

  // The lists keep pointers to the dialog's tables, not copies, so the tables must stay alive
  // until the destructor detaches them.
  m_ions->Attach(&dialog.IonsTable());
  m_internal->Attach(&dialog.InternalTable());
  // With this handler set, the list neither sorts nor refreshes itself on a header click. The
  // dialog gets the click as a notification carrying the column and decides what happens.
  m_internal->m_onColClick = [this](int column) {
    Notification n{Calc::IDC_INTERNAL_TABLE, Notify::headerClick};
    n.column = column;
    m_dlg.notify(n);
  };
  // The views cannot notice a change in the tables, so the dialog has to report it here after
  // changing them.
  dialog.m_onTablesChanged = [this] {
    m_ions->Refresh();
    m_internal->Refresh();
  };
  dialog.m_runOptions = [this](CFragmentationOptionsDlg& options) {
    CFragmentationOptionsWnd window(options, this);
    return options.DoModal();
  };
  // Captures nothing and passes no parent, so this window is not made a child of the calculator,
  // unlike the options window.
  dialog.m_runUserDefAAs = [](CUserDefAAsDlg& aas) {
    CUserDefAAsWnd window(aas, nullptr);
    return aas.DoModal();
  };
  // Translates the dialog's request into a save prompt. The answer is the first path, or an empty
  // string when none was chosen.
  dialog.m_fileDialog = [this](const CIonFragmCalcDlg::FileRequest& r) {
    FileDialogRequest request;
    request.open = false;
    request.filter = r.filter;
    request.defaultExtension = r.defaultExtension;
    request.overwritePrompt = r.overwritePrompt;
    const std::vector<std::string> paths = RunFileDialog(request, this);
    return paths.empty() ? std::string() : paths.front();
  };
  // The return type is spelled out so that the lambda yields a pointer to the surface interface,
  // whatever type Choose() returns. Ownership passes to the dialog.
  dialog.m_choosePrinter = [this]() -> std::unique_ptr<VXPrintSurface> {
    return QtPrintSurface::Choose("Korvane: Ion Fragm Calc", this, {}, false);
  };
  resize(830, 560);
}

// The dialog is held by reference and may outlive the window, so the callbacks are cleared. The
// lists are child widgets, destroyed only later by the base class; detaching them now means they
// no longer hold the dialog's tables in the meantime.
CIonFragmCalcWnd::~CIonFragmCalcWnd() {
  m_dlg.m_onTablesChanged = nullptr;
  m_dlg.m_runOptions = nullptr;
  m_dlg.m_runUserDefAAs = nullptr;
  m_dlg.m_fileDialog = nullptr;
  m_dlg.m_choosePrinter = nullptr;
  m_ions->Attach(nullptr);
  m_internal->Attach(nullptr);
}

void CIonFragmCalcWnd::changeEvent(QEvent* event) {
  DialogWindow::changeEvent(event);
  // This event comes both when the window gains and when it loses activation; isActiveWindow()
  // lets the gain alone through.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) m_dlg.OnActivate(true);
}

CFragmentationOptionsWnd::CFragmentationOptionsWnd(CFragmentationOptionsDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Options");
  auto* layout = new QVBoxLayout(this);
  auto* ions = new QGroupBox("Ions");
  auto* grid = new QGridLayout(ions);
  struct Row {
    const char* label;
    std::vector<std::pair<int, const char*>> checks;
  };
  // One entry makes one grid row, so a new ion type needs just an id and a caption in the right
  // row.
  const Row rows[] = {
      {"AA composition ions:", {{Opts::IDC_M, "&m"}, {Opts::IDC_I, "&i"}}},
      {"N-term sequencing ions:", {{Opts::IDC_A, "&a"}, {Opts::IDC_B, "&b"}, {Opts::IDC_C, "&c"}}},
      {"C-term sequencing ions:",
       {{Opts::IDC_X, "&x"}, {Opts::IDC_Y, "&y"}, {Opts::IDC_YCAP, "Y"}, {Opts::IDC_Z, "&z"}}},
      {"Satellite sequence ions:", {{Opts::IDC_D, "&d"}, {Opts::IDC_V, "&v"}, {Opts::IDC_W, "&w"}}},
      {"Neutral-loss sequence ions:",
       {{Opts::IDC_H2O, "- H&2O"},
        {Opts::IDC_NH3, "- NH&3"},
        {Opts::IDC_H3PO4, "- H3PO&4"},
        {Opts::IDC_SOCH4, "- &SOCH4"}}},
      {"Peeling sequence ions:", {{Opts::IDC_B_H2O, "b + H2&O"}}},
  };
  int r = 0;
  for (const Row& row : rows) {
    grid->addWidget(new QLabel(QString::fromLatin1(row.label)), r, 0);
    int c = 1;
    // Column 0 holds the row's label and the boxes follow from column 1: x, y, Y and z fill
    // columns 1 to 4.
    for (auto [id, text] : row.checks) grid->addWidget(add(id, new QCheckBox(QString::fromLatin1(text))), r, c++);
    ++r;
  }
  // After the six rows above, r is 6, so this box lands directly beneath them. The reversed layout
  // direction puts the box to the right of its text.
  auto* internal = add(Opts::IDC_INTERNAL, new QCheckBox("Internal &fragmentation:"));
  internal->setLayoutDirection(Qt::RightToLeft);
  grid->addWidget(internal, r, 0, 1, 2);
  layout->addWidget(ions);

  auto* charge = new QGroupBox("Multiple charge");
  auto* chargeRow = new QHBoxLayout(charge);
  auto* multi = add(Opts::IDC_MULTI_CHARGE, new QCheckBox("Calculate multiple char&ge states:"));
  multi->setLayoutDirection(Qt::RightToLeft);
  chargeRow->addWidget(multi);
  chargeRow->addWidget(add(Opts::IDC_MAX_CHARGE_SET, new QCheckBox("S&et max charge:")));
  chargeRow->addWidget(add(Opts::IDC_MAX_CHARGE, new QLineEdit));
  layout->addWidget(charge);

  auto* labels = new QGroupBox("Peak labeling");
  auto* labelRow = new QHBoxLayout(labels);
  auto* tolerance = add(Opts::IDC_TOLERANCE, new QLineEdit);
  labelRow->addWidget(Label("Mass &tolerance:", tolerance));
  labelRow->addWidget(tolerance);
  labelRow->addWidget(new QLabel("m/z"));
  auto* append = add(Opts::IDC_APPEND, new QCheckBox("A&ppend new labels to existing User label list"));
  labelRow->addWidget(append);
  layout->addWidget(labels);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = add(IDOK, new QPushButton("OK"));
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(add(IDCANCEL, new QPushButton("Cancel")));
  layout->addLayout(buttons);
}
